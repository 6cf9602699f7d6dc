// What the terminal files share: the terminal the reader took, its kind and
// size, and the events that signal handlers leave for the main flow. Nothing
// outside src/platform/terminal/ includes this,
// except the probe and benchmark programs that drive the real terminal.

#ifndef QUIRE_PLATFORM_TERMINAL_TERMINAL_SESSION_H_
#define QUIRE_PLATFORM_TERMINAL_TERMINAL_SESSION_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_sequences.h"
#include "platform/terminal/terminal_output.h"

namespace quire {

struct TerminalSessionState {
  bool Open = false;
  int InputFd = -1;   // Keys are read here (standard input or /dev/tty).
  int OutputFd = -1;  // What the presenter writes to.
  ColourDepth Colours = ColourDepth::Sixteen;
  bool Utf8 = false;  // Glyphs as Unicode; else line drawing and ASCII.
  int Rows = 25;      // The terminal's own size.
  int Columns = 80;
  bool TooSmall = false;     // Below 80 x 24: a notice instead of the screen.
  bool WithChild = false;    // A child program has the terminal.
  bool TypeUnknown = false;  // TERM unknown: the built-in ANSI description.
  std::vector<KeySequence> KeySequences = {};  // From terminfo for TERM.
};

extern TerminalSessionState Session;

// OpenTerminal on given descriptors, which must be a terminal: for the
// probe and the benchmark, which run on a terminal of their own.
bool OpenTerminalOn(int inputFd, int outputFd, std::string* error);

// The descriptor that becomes readable when a signal left an event.
int TerminalWakeFd();

// Handles what signals left (a resize, a return from Ctrl+Z): new size,
// Console.Rows and ResizeHook, a full repaint next time. Returns whether
// anything happened.
bool HandleTerminalEvents();

// Holds back the signals whose handlers write to the terminal while the
// presenter is writing to it.
void HoldTerminalSignals(bool hold);

// Keys raw again while a child's screen is still shown.
void TakeKeysWithChild();

// Whether a signal has asked the reader to end. The waits for a key end it
// (EndForSignal); a long command that polls sees Esc first, so that it
// stops as cancelled, with nothing half done.
bool EndRequested();

// Ends the reader for the signal that asked: children told, the place kept
// (the exit handlers run), the terminal given back, then the signal raised
// again with its default action.
[[noreturn]] void EndForSignal();

// The modes a child may have left on that change where and how text lands,
// back to those the reader's drawing relies on.
std::string TerminalDrawingResets();

// Writes all of `bytes` to the terminal.
void WriteTerminal(std::string_view bytes);

// Presenter hooks used by the session.
void StartPresenter();         // After terminfo is loaded: codes, glyphs.
void ForgetPresentedScreen();  // The next present repaints everything.
// What gives the terminal of `rows` rows back in a plain state (scroll
// region, looks, cursor), before the alternate screen is left.
std::string PresenterLeaveSequence(int rows);
// The return prompt written over a child's screen again, after fg.
void RedrawChildScreenOverlay();

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_TERMINAL_SESSION_H_
