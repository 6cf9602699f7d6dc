// The terminal's life around the reader: what kind of display it is, the
// alternate screen while the viewer shows its screens, and a clean terminal
// on every way out. The reader links terminal_session.cc (terminfo); unit tests
// link a headless twin whose display kind and size a test sets.

#ifndef QUIRE_PLATFORM_TERMINAL_H_
#define QUIRE_PLATFORM_TERMINAL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

// Takes the terminal for full-screen use (alternate screen, keys raw, flow
// control off, signals hooked so that every way out restores it). Reads from
// /dev/tty when standard input is not a terminal. Returns false and fills
// `error` when no terminal can be used.
bool OpenTerminal(std::string* error);

// Gives the terminal back as it was. Safe to call more than once.
void CloseTerminal();

// Whether a child program can have the terminal at all: not in a browser,
// which runs no programs.
bool TerminalRunsPrograms();

// Around a child program: the normal screen and the terminal's own modes
// while it runs, then the viewer's screen again (fully repainted).
void SuspendTerminalForChild();
void ResumeTerminalAfterChild();

// Forgets what the terminal is believed to show, so that the next
// PresentScreen sends the whole screen again: for text that something else
// wrote on the terminal.
void RepaintTerminal();

// Console output on the normal screen while a child has the terminal.
// StartChildScreen clears it and writes `firstLine` at its top, for the
// child's output to follow below. WriteOverChildScreen writes `text` in
// `attr` at (column, row) over what the child left, hides the cursor, and
// takes the keys raw again, so that ReadPcKey can wait there for a key.
void StartChildScreen(std::string_view firstLine);
void WriteOverChildScreen(int column, int row, uint8_t attr,
                          std::string_view text);

// Shows screen memory on the terminal now: only what changed since the last
// call, scrolls as scrolls. ReadPcKey, KeyWaiting and WaitMilliseconds call it.
void PresentScreen();

// The terminal as a PC display: 3 (colour text) or 7 (monochrome text, when
// NO_COLOR is set to a non-empty value or the terminal has fewer than 8
// colours).
uint8_t TerminalVideoMode();

// The terminal's rows, at most 50 (and at least 24 once the reader shows its
// screens: a smaller terminal gets a notice until it is large enough).
uint8_t TerminalRows();

// Restores the terminal and ends the program with `code`.
[[noreturn]] void ExitProgram(int code);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_H_
