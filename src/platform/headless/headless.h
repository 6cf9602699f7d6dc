// The headless platform that unit tests link in place of the terminal: keys
// from a script, a virtual clock, a display kind and size the test chooses,
// and the screen read back cell by cell.

#ifndef QUIRE_PLATFORM_HEADLESS_HEADLESS_H_
#define QUIRE_PLATFORM_HEADLESS_HEADLESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/key_input.h"
#include "platform/printer_port.h"

namespace quire {

// Keys for ReadPcKey, in order. Plain characters and scan codes:
// ScriptKeys({Key('f'), Scan(0x50)}).
constexpr PcKey Key(uint8_t ascii) {
  return {.Ascii = ascii, .ScanCode = 0};
}
constexpr PcKey Scan(uint8_t scanCode) {
  return {.Ascii = 0, .ScanCode = scanCode};
}
void ScriptKeys(std::initializer_list<PcKey> keys);
void ScriptText(const std::string& text);  // One plain key per character.
// UTF-8 text as a terminal's keys bring it: ASCII as plain keys, every other
// code point as a ScanCharacter key.
void ScriptUtf8(const std::string& text);
// Keys typed before the program asks: read as any others, unless a
// DiscardTypedKeys finds them at the front of the script and drops them.
void ScriptTypeAhead(std::initializer_list<PcKey> keys);
// The scripted keys not read (nor dropped) yet.
std::size_t ScriptedKeysLeft();
void ClearKeyScript();

// Called by every ReadPcKey once the screen it waits on is presented (and a
// scripted resize applied), before it takes a key: for a program that
// records each screen the reader waited on.
extern void (*KeyReadHook)();

// Set when ReadPcKey found the script empty; it then answers Esc.
extern bool KeyScriptRanOut;

// In a script: the keys after this mark are typed only once the program
// waits on output that cannot go on (WaitForDescriptorOrKey); KeyWaiting
// does not see them before. ReadPcKey passes over it.
constexpr PcKey TypedWhileBlocked = {.Ascii = 0, .ScanCode = 0xFF};

// Runs `step` when the program reaches this place of the script (ReadPcKey,
// KeyWaiting or a wait on output), before the key that follows it: for
// what happens around the reader between two keys.
void ScriptStep(std::function<void()> step);

// How many times the program waited on output that could not go on, and
// what it runs then, once the screen is presented: the test's look at what
// the reader saw meanwhile.
extern int BlockedWaitCount;
extern void (*BlockedWaitHook)();

// Milliseconds the program has waited since the last reset.
extern uint64_t VirtualClockMs;

// What TerminalVideoMode and TerminalRows answer.
void SetHeadlessDisplay(uint8_t videoMode, uint8_t rows);

// Makes the next ReadPcKey see a resize to `rows` before its next key.
void ScriptResize(uint8_t rows);

// How many times PresentScreen ran (ExitProgram ends the test process with
// its code, for death tests), and the bells it has taken from the console.
extern int PresentCount;
extern unsigned BellCount;

// How many times RepaintTerminal asked for the whole screen again.
extern int RepaintCount;

// What TerminalRunsPrograms answers; true until a test says otherwise.
extern bool HeadlessRunsPrograms;

// How many times a child program had the terminal (SuspendTerminalForChild),
// and whether one has it now.
extern int ChildRunCount;
extern bool TerminalWithChild;

// What the printer status query answers for the printer device a test
// opened: NotAPrinter (as /dev/null answers) until the test sets lines.
extern StatusQuery ScriptedStatusQuery;
extern uint8_t ScriptedStatusLines;

// What StartChildScreen and WriteOverChildScreen wrote since the last
// StartChildScreen: its line, then "column,row attr: text" for each write.
extern std::string ChildScreenText;

// Screen memory read back: the 80 characters of `row`, the attribute of a
// cell, the character of a cell.
std::string RowText(int row);
uint8_t AttrAt(int column, int row);
uint8_t CharCodeAt(int column, int row);
// Whether the cursor shape is a visible one (not 0 and 0, no off bit).
bool CursorShown();

// Screen memory as the last PresentScreen found it: what the reader saw
// during a wait or a poll, even after the screen has been drawn over since.
std::string PresentedRowText(int row);
uint8_t PresentedAttrAt(int column, int row);

// A row as a UTF-8 terminal shows it, glyphs of the book's table included
// (a wide one once; a half without its other half as "?" or a blank), an
// ASCII byte as itself and any other byte as "?"; now and as presented.
std::string RowUtf8(int row);
std::string PresentedRowUtf8(int row);

// The headless platform back to its start state: keys, clock, display
// (colour, 25 rows), counters.
void ResetHeadless();

}  // namespace quire

#endif  // QUIRE_PLATFORM_HEADLESS_HEADLESS_H_
