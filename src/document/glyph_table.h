// The book's glyph table: the characters beyond code page 437 that a book
// holds, each with what the reader needs of it (its text after NFC, the
// columns it takes, its case-folded form for find, and a code page 437
// stand-in for a printer or a terminal without UTF-8), so that the reader
// carries no Unicode tables. Also the bytes by which a line refers to them.

#ifndef QUIRE_DOCUMENT_GLYPH_TABLE_H_
#define QUIRE_DOCUMENT_GLYPH_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

// A cell's glyph: 0 for none (its code page 437 byte says what it shows),
// else the number (from 1) of an entry of the table, with SecondHalfOfGlyph
// set on the cell that the right half of a wide one covers.
using GlyphCell = uint16_t;
constexpr GlyphCell NoGlyph = 0;
constexpr GlyphCell SecondHalfOfGlyph = 0x8000;
constexpr GlyphCell GlyphNumberOf(GlyphCell cell) {
  return static_cast<GlyphCell>(cell & ~SecondHalfOfGlyph);
}

// In the plain lines of a book with a glyph table, escapes whose bytes are
// neither a carriage return nor a fragment code, so that the rest of the
// line keeps its meaning: a character escape names a code page 437 letter
// 128-254 (its byte less 128, or 255 for 141); a short reference (one byte
// 20h-7Eh) names glyphs 1-95; a long one (two such bytes, high first)
// glyphs 96 to MaxGlyphs.
constexpr uint8_t CharacterEscape = 0x02;
constexpr uint8_t ShortGlyphReference = 0x0E;
constexpr uint8_t LongGlyphReference = 0x0F;
constexpr std::size_t ReferenceDigits = 0x7F - 0x20;  // 95.
constexpr std::size_t ShortGlyphs = ReferenceDigits;
constexpr std::size_t MaxGlyphs =
    ShortGlyphs + ReferenceDigits * ReferenceDigits;

constexpr std::size_t MaxGlyphText = 32;  // UTF-8 bytes of text or folded.
constexpr std::size_t MaxStandIn = 4;

struct BookGlyph {
  std::string Text = {};     // UTF-8, NFC.
  std::string Folded = {};   // UTF-8, NFC, case-folded; never empty.
  std::string StandIn = {};  // Code page 437, 1 to MaxStandIn bytes.
  uint8_t Width = 1;         // Columns: 1 or 2.
  bool operator==(const BookGlyph&) const = default;
};

// The table's block: a word of the count, then each entry as its width, the
// text, the folded form and the stand-in, each a length byte and its bytes.
std::vector<uint8_t> EncodeGlyphTable(std::span<const BookGlyph> glyphs);

// Reads a block that EncodeGlyphTable wrote; false, with what is wrong in
// `error`, for anything else (a count past MaxGlyphs, a width not 1 or 2, a
// text that is not UTF-8 or holds a control, a length past its limit, bytes
// left over).
bool DecodeGlyphTable(std::span<const uint8_t> block,
                      std::vector<BookGlyph>* glyphs, std::string* error);

// The loaded book's table, glyph n at n - 1, and whether the book has one
// at all (a table of no glyphs still turns its lines' escapes on, for code
// page letters 128-254).
extern std::vector<BookGlyph> BookGlyphs;
extern bool BookHasGlyphTable;

// Reads the loaded book's glyph table block into BookGlyphs (none for a
// book without one); false, with the problem, for a damaged one.
bool LoadBookGlyphs(std::string* problem);

// The entry of a cell's glyph, or null for none or one the table lacks.
const BookGlyph* GlyphOfCell(GlyphCell cell);

// Appends the reference to glyph `number` (1 .. MaxGlyphs).
void AppendGlyphReference(std::size_t number, std::string& out);

// Appends the escape of code page 437 letter `character` (128 .. 254).
void AppendCharacterEscape(uint8_t character, std::string& out);

// What one escape of a glyph book's plain line at `bytes` (its first byte
// CharacterEscape or a reference) stands for.
struct GlyphEscape {
  std::size_t Length = 0;  // Bytes it takes; 0: not a whole escape.
  GlyphCell Glyph = NoGlyph;
  uint8_t Character = 0;  // For CharacterEscape.
};
GlyphEscape ReadGlyphEscape(std::span<const uint8_t> bytes);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_GLYPH_TABLE_H_
