// Key reading and the one-line input editor. Every key the viewer reacts to
// comes through GetKey; the editor writes through the console output at the
// cursor.

#ifndef QUIRE_SCREEN_KEYBOARD_H_
#define QUIRE_SCREEN_KEYBOARD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

// Scan codes the toolkit and the viewer test.
constexpr uint8_t ScanHome = 0x47;
constexpr uint8_t ScanUp = 0x48;
constexpr uint8_t ScanPgUp = 0x49;
constexpr uint8_t ScanLeft = 0x4B;
constexpr uint8_t ScanRight = 0x4D;
constexpr uint8_t ScanEnd = 0x4F;
constexpr uint8_t ScanDown = 0x50;
constexpr uint8_t ScanPgDn = 0x51;
constexpr uint8_t ScanIns = 0x52;
constexpr uint8_t ScanDel = 0x53;
constexpr uint8_t ScanF1 = 59;
constexpr uint8_t ScanF10 = 68;

constexpr uint8_t KeyBackspace = 0x08;
constexpr uint8_t KeyEnter = 0x0D;
constexpr uint8_t KeyEsc = 0x1B;
constexpr uint8_t CtrlS = 0x13;  // Flow control is off.

extern bool ExtendedKey;  // The last GetKey returned a scan code.
extern bool InsertMode;   // Typed characters are inserted; kept between fields.
extern bool MonoScreen;   // Video mode 7 at start-up.

void InitKeyboard();
// InitKeyboard, insert mode on and no extended key (for tests).
void ResetKeyboardState();

// Waits for a key: its character, or its scan code with ExtendedKey set.
// Ctrl-Break, a key with both bytes 0, comes back as 3. Ctrl+L also makes
// the terminal show the whole screen again (RepaintTerminal).
uint8_t GetKey();

// Called once, and cleared, when GetKey next has a key, before it gives it:
// for what is shown only until the first key.
extern void (*KeyArrivedHook)();

// Moves the cursor to (column, row) and writes at the cursor in the console
// text attribute.
void WriteTextAt(int column, int row, std::string_view text);

// a-z to A-Z; every other character unchanged.
std::string UpperCase(std::string_view text);

// The state of one edit.
struct InputField {
  uint8_t FirstColumn = 0;
  uint8_t Row = 0;
  int16_t MaxLength = 0;
  std::string InitialText = {};
  std::string Text = {};
  uint16_t Position = 1;
  bool FirstKey = true;
  uint8_t Key = 0;
};

// Edits a field of `maxLength` cells (0-255) at (column, row) starting from
// `initialText` (its first 255 characters). A printable first key replaces the
// initial text; any other first key keeps it for editing. Returns the text when
// Enter, Esc (the initial text), Up or Down ends the edit, and that key in
// `lastKey` (ExtendedKey tells which).
std::string EditLine(int column, int row, int maxLength,
                     std::string_view initialText, uint8_t& lastKey);

// Prompt, a highlighted field after it, the edit, then prompt and result in
// the caller's colours. `value` is the initial text and the result.
void PromptInput(int column, int row, int maxLength, std::string_view prompt,
                 std::string& value, uint8_t& lastKey);

}  // namespace quire

#endif  // QUIRE_SCREEN_KEYBOARD_H_
