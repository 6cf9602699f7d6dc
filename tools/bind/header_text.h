// The header's strings (banner, title lines, section titles, information
// lines) on their way into a glyph book. While the binder reads and fits
// them they are code page 437 bytes with each glyph of the book's table
// marked in place by GlyphMark and two bytes of its number, all three above
// the blank, so that a string's blanks are its own wherever it is cut or
// trimmed; a book without glyphs never holds a mark, and its strings are
// what they always were. Their lengths count columns. Where glyphs are
// kept, the bytes that begin an escape (EscapeBytes) are marked too, so
// that a mark is never mistaken and the header strings block can give them
// as the glyphs they become in a glyph book.

#ifndef QUIRE_TOOLS_BIND_HEADER_TEXT_H_
#define QUIRE_TOOLS_BIND_HEADER_TEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/glyph_table.h"
#include "document/header_glyphs.h"

namespace quire {

class ParseReport;
struct Manuscript;

constexpr uint8_t GlyphMark = 0x0F;

// The bytes that begin an escape in a book with a glyph table, in the order
// of the glyphs a glyph book gives them.
constexpr std::array<uint8_t, 3> EscapeBytes = {
    CharacterEscape, ShortGlyphReference, LongGlyphReference};

// The index of `byte` in EscapeBytes, or its size for any other byte.
constexpr std::size_t EscapeByteIndex(uint8_t byte) {
  std::size_t i = 0;
  while (i < EscapeBytes.size() && EscapeBytes[i] != byte) {
    ++i;
  }
  return i;
}

// Glyph numbers of EscapeBytes' characters, 0 where a book has none.
using EscapeByteGlyphNumbers = std::array<uint16_t, EscapeBytes.size()>;

// Appends the mark of glyph `number` (1 .. MaxGlyphs).
void AppendGlyphMark(uint16_t number, std::string* out);

// Appends a code page 437 byte; where `glyphs` are kept, one of
// EscapeBytes as its mark.
void AppendHeaderByte(uint8_t byte, bool glyphs, std::string* out);

// Appends code point `code` as a header string holds it: its code page 437
// byte, or, where the parse keeps glyphs, the mark of its glyph. Errors and
// stand-ins as a line's characters.
void AppendHeaderCharacter(ParseReport* report, char32_t code, int line,
                           int column, std::string* out);

// The columns `text` takes, each glyph its width (a mark of a glyph the
// table lacks is taken as the bytes it is).
std::size_t HeaderColumns(std::string_view text,
                          std::span<const BookGlyph> glyphs);

// The bytes of `text` that fill at most `columns` columns, a glyph kept
// whole or left out.
std::size_t HeaderBytesWithin(std::string_view text, std::size_t columns,
                              std::span<const BookGlyph> glyphs);

// Whether `text` is one code page byte, `*byte` (a marked escape byte too).
bool HeaderSingleByte(std::string_view text, std::span<const BookGlyph> glyphs,
                      uint8_t* byte);

// What the header stores: each glyph as the first byte of its stand-in and
// a blank for a wide one's right half.
std::string HeaderStandIns(std::string_view text,
                           std::span<const BookGlyph> glyphs);

// The string in UTF-8, each glyph its text: for messages.
std::string HeaderTextUtf8(std::string_view text,
                           std::span<const BookGlyph> glyphs);

// The string as the book's header strings block gives it (glyph references
// as in a line, EscapeBytes as the glyphs `escapes` numbers), or empty when
// it holds no glyph of the table.
std::string HeaderGlyphBytes(std::string_view text,
                             std::span<const BookGlyph> glyphs,
                             const EscapeByteGlyphNumbers& escapes);

// Calls `each(index)` for each of EscapeBytes (its index) that the header
// strings block will give as a glyph: those in the strings of `manuscript`
// that hold a glyph of its table.
void ForEachHeaderEscapeByte(const Manuscript& manuscript,
                             const std::function<void(std::size_t)>& each);

// The header strings block of a book: the strings of `manuscript` that
// hold glyphs, sections numbered across the book; empty when none does.
std::vector<HeaderStringEntry> HeaderGlyphStrings(
    const Manuscript& manuscript, const EscapeByteGlyphNumbers& escapes);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_HEADER_TEXT_H_
