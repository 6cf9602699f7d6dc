// The meaning of the stored bytes of one line: line kinds, runs, escapes,
// fragment codes, tabs and style codes. Search, file output, printing and the
// program list read lines only through GetLineText; the page's line layout
// walks the same bytes itself with ReadRun, because it also needs attributes
// and columns. The binder encodes lines with the same constants.

#ifndef QUIRE_DOCUMENT_LINE_DECODING_H_
#define QUIRE_DOCUMENT_LINE_DECODING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_header.h"
#include "document/glyph_table.h"

namespace quire {

// No decoded line is longer than this; the rest of a longer one is cut off.
constexpr std::size_t MaxLineLength = 255;

// Stored bytes with a meaning of their own.
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t Tab = 9;
constexpr uint8_t FormFeed = 12;
constexpr uint8_t EscByte =
    27;  // First byte of an attribute-coded line, ESC form.
constexpr uint8_t NulByte =
    0;  // First byte of an attribute-coded line, NUL form.
constexpr uint8_t LiteralMarker = 0x01;  // In a compressed book: no fragments.
constexpr uint8_t FirstFragmentCode = 127;
constexpr uint8_t LastFragmentCode = 254;
constexpr std::size_t TabWidth = 8;

// Style codes: they take no column.
constexpr uint8_t UnderlineOn = 3;
constexpr uint8_t UnderlineOff = 4;
constexpr uint8_t BoldOff = 5;
constexpr uint8_t BoldOn = 6;
constexpr uint8_t ItalicOn = 16;
constexpr uint8_t ItalicOff = 17;

// The third byte of an escape (NUL, NUL, digit) and what it stands for; any
// other third byte stands for 0.
constexpr uint8_t EscapeDigitTab = '1';
constexpr uint8_t EscapeDigitLineFeed = '2';
constexpr uint8_t EscapeDigitCarriageReturn = '3';
constexpr uint8_t EscapeDigit26 = '4';
constexpr uint8_t EscapeDigitEsc = '5';
constexpr uint8_t EscapeDigitNul = '0';

// Line prefixes acted on by the display, file output and the launcher.
constexpr char ScreenOnlyPrefix[] = "-C-";
constexpr char ProgramTagPrefix[] = "[X";

constexpr bool IsStyleCode(uint8_t byte) {
  return byte == UnderlineOn || byte == UnderlineOff || byte == BoldOff ||
         byte == BoldOn || byte == ItalicOn || byte == ItalicOff;
}

// Whether `byte` lies in the range of fragment codes. Only the caller knows
// whether they count: in a compressed book's plain, non-literal lines.
constexpr bool IsFragmentCode(uint8_t byte) {
  return byte >= FirstFragmentCode && byte <= LastFragmentCode;
}

// What one escape's third byte stands for.
uint8_t EscapedByte(uint8_t digit);

struct LineText {
  std::string Text = {};        // At most MaxLineLength characters.
  bool AttributeCoded = false;  // Stored as runs; Text holds no attributes.
};

// Decodes `line` (1 .. LineCount) of the loaded book. Style codes stay in the
// text only when `keepStyleCodes` is set. A line past the end is an empty
// plain line, not an error.
LineText GetLineText(uint32_t line, bool keepStyleCodes);

// Same, into `text` (cleared first), for the hot paths that reuse one buffer.
// Returns whether the line is attribute-coded.
bool GetLineTextInto(uint32_t line, bool keepStyleCodes, std::string& text);

// Same, with the glyph of each character of `text` in `glyphs` (glyph
// table's GlyphCell), left empty for a line that shows no glyph of the
// book's table.
bool GetLineTextInto(uint32_t line, bool keepStyleCodes, std::string& text,
                     std::vector<GlyphCell>& glyphs);

// Same with style codes kept, except that an attribute-coded line gives its
// characters as they are, those below 32 included (where GetLineText gives
// blanks): for text files, which show them as their glyphs, as the screen
// does.
bool GetLineGlyphsInto(uint32_t line, std::string& text);
bool GetLineGlyphsInto(uint32_t line, std::string& text,
                       std::vector<GlyphCell>& glyphs);

// A scan of stored bytes for the characters of an upper-cased text, so that
// lines which cannot show them all are passed over without being decoded.
// Bit k of a byte's entry is set when the byte may put character k into a
// line's text (GetLineText without style codes) once the letters a to z are
// upper-cased: the character itself, its lower-case form for A to Z, a tab
// for a blank, every fragment code whose text holds one of them.
struct TextScan {
  std::array<uint8_t, 256> Shows = {};
  uint8_t All = 0;  // One bit for each character looked for.
};

// The most characters one scan looks for; the top bit marks the carriage
// return.
constexpr std::size_t MaxScanCharacters = 7;

// The scan for the first MaxScanCharacters of `characters`, in lines whose
// volume has the fragment table `fragments`.
TextScan ScanForCharacters(std::string_view characters,
                           const FragmentTableBlock& fragments);

// False only when `line` is a plain line whose stored bytes cannot show
// every character of the scan, made for the fragment table of the line's
// volume: its upper-cased text then does not hold them all. True for a line
// of runs, whose bytes are not looked at.
bool LineMayShow(uint32_t line, const TextScan& scan);

struct Run {
  uint8_t Attr = 0;  // ESC form only.
  uint8_t Character = 0;
  uint8_t Count = 0;
  uint16_t Next = 0;  // Position after the run.
  uint8_t ByteCount =
      0;  // Bytes the run occupied: 1 per raw unit, 3 per escape.
};

// Reads the run at position `position` of `store`, in an attribute-coded
// line of the form `escForm`. Never reads past the line's carriage return: at
// the carriage return nothing is read (ByteCount 0, Next == position), and a
// run cut short by it stops before it with the units read so far.
Run ReadRun(const TextStoreBlock& store, uint16_t position, bool escForm);

// A blank for any character below 32: runs may repeat control bytes that
// must not be taken as text.
inline uint8_t Printable(uint8_t character) {
  return character < 32 ? ' ' : character;
}

}  // namespace quire

#endif  // QUIRE_DOCUMENT_LINE_DECODING_H_
