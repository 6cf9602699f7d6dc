// Key reading and the one-line input editor. Every key the viewer reacts to
// comes through GetKey; the editor writes through the console output at the
// cursor.

#ifndef QUIRE_SCREEN_KEYBOARD_H_
#define QUIRE_SCREEN_KEYBOARD_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// a-z to A-Z; every other character unchanged (UTF-8 stays UTF-8).
std::string UpperCase(std::string_view text);

// The code point of the last ScanCharacter key GetKey returned: a character
// typed that the PC could not type (beyond code page 437, or one whose code
// page byte is a control).
extern char32_t TypedCharacter;

// Text as the screen shows it: a code page 437 byte per cell, and for a
// character beyond the code page the glyph of the book's table that it is,
// else a glyph shape added for it now, over its columns (the byte its
// stand-in). What the editor and the messages that show typed text use.
struct ShownCells {
  std::string Bytes = {};
  std::vector<uint16_t> Glyphs = {};  // Beside Bytes; empty for none.
};
ShownCells ShowUtf8(std::string_view utf8);

// WriteGlyphsAt of ShowUtf8(utf8).
void WriteUtf8At(int column, int row, uint8_t attr, std::string_view utf8);

// One character of a field: what it is and how it shows.
struct FieldCharacter {
  std::string Text = {};  // UTF-8: a code point and the marks joined to it.
  uint8_t Byte = ' ';     // On the screen: its code page byte or stand-in.
  uint16_t Glyph = 0;     // The screen's glyph (ScreenGlyphShapes), or 0.
  uint8_t Width = 1;      // Columns.
};

// The state of one edit. The text is a list of characters; the position
// (from 1) is a character's, the maximum length is in columns.
struct InputField {
  uint8_t FirstColumn = 0;
  uint8_t Row = 0;
  int16_t MaxLength = 0;
  std::vector<FieldCharacter> InitialText = {};
  std::vector<FieldCharacter> Text = {};
  uint16_t Position = 1;
  bool FirstKey = true;
  uint8_t Key = 0;
};

// Edits a field of `maxLength` cells (0-255) at (column, row) starting from
// `initialText` (UTF-8, its first 255 characters). A printable first key
// replaces the initial text; any other first key keeps it for editing. Any
// character is typed: those of code page 437 as the PC typed them, others
// as the terminal sends them in UTF-8, a wide one over two cells;
// backspace and Del remove a whole character. Returns the text (UTF-8)
// when Enter, Esc (the initial text), Up or Down ends the edit, and that key
// in `lastKey` (ExtendedKey tells which).
std::string EditLine(int column, int row, int maxLength,
                     std::string_view initialText, uint8_t& lastKey);

// Prompt, a highlighted field after it, the edit, then prompt and result in
// the caller's colours. `value` (UTF-8) is the initial text and the result.
void PromptInput(int column, int row, int maxLength, std::string_view prompt,
                 std::string& value, uint8_t& lastKey);

}  // namespace quire

#endif  // QUIRE_SCREEN_KEYBOARD_H_
