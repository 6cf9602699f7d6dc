// A line of text as pieces, characters and style codes, each with the
// column it came from: wrapped to a width with the styles carried across
// the breaks, and made into the book line that stores it.

#ifndef QUIRE_TOOLS_BIND_WRAPPING_H_
#define QUIRE_TOOLS_BIND_WRAPPING_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/glyph_table.h"
#include "document/line_decoding.h"

namespace quire {

struct BookLine;

constexpr uint8_t StyleOnCodes[3] = {BoldOn, ItalicOn, UnderlineOn};
constexpr uint8_t StyleOffCodes[3] = {BoldOff, ItalicOff, UnderlineOff};

// One unit of a parsed line: a character or a style code.
struct Piece {
  uint8_t Byte = 0;
  // A glyph of the book's table (Byte its stand-in), its right half with
  // SecondHalfOfGlyph; 0 for none.
  uint16_t Glyph = 0;
  bool Style = false;    // Byte is a style code.
  bool Escaped = false;  // Written with a backslash: never markup.
  bool Tag = false;      // Part of a program tag.
  int Column = 0;
  int Line = 0;       // Of a source whose pieces come from more than one line.
  bool Glue = false;  // A blank no line breaks at.
};
using Pieces = std::vector<Piece>;

inline bool IsBlank(const Piece& p) {
  return !p.Style && !p.Tag && !p.Glue && p.Byte == ' ' && p.Glyph == 0;
}

// Whether the characters from `from` on are `text`, no style code between.
bool BeginsWith(const Pieces& pieces, std::size_t from, std::string_view text);

// The widest run of characters where no wrapping can break.
std::size_t LongestWord(const Pieces& pieces,
                        std::span<const BookGlyph> glyphs = {});

// `pieces` as lines of at most `width` characters where the words allow,
// broken at blanks, which are dropped at a break, and between two
// characters of which one is wide (CJK, kana, hangul: `glyphs` is the
// book's table that the pieces' glyphs name), except before a closing mark
// such as 。、」） or after an opening one such as 「（. A program tag or a
// screen-only mark in front stays in front (the mark on every line), and
// no line after the first begins with either.
std::vector<Pieces> WrapPieces(const Pieces& pieces, std::size_t width,
                               uint8_t pageBreakMarker,
                               std::span<const BookGlyph> glyphs = {});

// Where each line WrapPieces makes of `pieces` begins: 0, then the index of
// the first word of each line after the first.
std::vector<std::size_t> WrapStarts(const Pieces& pieces, std::size_t width,
                                    uint8_t pageBreakMarker,
                                    std::span<const BookGlyph> glyphs = {});

// The book line of `pieces`: an ordinary line, or the characters alone
// (runs) when one of them would otherwise be read as something else.
// Returns false with the column and `problem` when such a character shares
// the line with markup.
bool MakeLine(const Pieces& pieces, uint8_t pageBreakMarker, BookLine* line,
              int* column, std::string* problem);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_WRAPPING_H_
