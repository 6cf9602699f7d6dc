// Where the bytes of one stored line land on the page: each piece the row
// shows, with its screen column, its attribute and the position in the
// line's text of the character it starts with. DrawTextLine draws the
// pieces; the find highlight maps text positions to columns through them.
// Nothing else walks stored bytes by the page's rules.

#ifndef QUIRE_DISPLAY_LINE_LAYOUT_H_
#define QUIRE_DISPLAY_LINE_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/screen_memory.h"

namespace quire {

// The TextIndex of a piece that stands for no character of the text: the
// margin, blanks after the line, the continuation marks.
constexpr uint32_t NoTextIndex = std::numeric_limits<uint32_t>::max();

// One write onto the row, wholly inside columns 1 .. 80.
struct LayoutPiece {
  std::string_view Text = {};        // Shown as it stands, when not empty.
  uint32_t TextIndex = NoTextIndex;  // Text position (from 0) of Column's
                                     // character; the rest follow one a column.
  uint8_t Column = 0;
  uint8_t Width = 0;  // Columns taken; Text.size() when Text is set.
  uint8_t Attr = 0;
  uint8_t Character = 0;  // Shown Width times when Text is empty.
  // A glyph of the book's table, over Width columns (its stand-in in
  // Character); 0 for none.
  uint16_t Glyph = 0;
};

// The pieces of one row, in the order they are written: a later piece may
// cover a cell of an earlier one (the marks do).
struct LineLayout {
  // Fill, margin, at most one piece per column, the right mark, the blanks
  // after the line and the left mark.
  std::array<LayoutPiece, ScreenColumns + 8> Pieces = {};
  std::size_t PieceCount = 0;
  // False when the text of the line (GetLineText) is not what the page
  // shows: a literal line whose bytes the page reads as runs.
  bool TextMapped = true;
  bool RightMarked = false;  // The » covers column 80.
  bool LeftMarked = false;   // The « covers column 1.
};

// Lays out `line` as the page shows it now (ColumnOffset, the marked block,
// the colours, DrawBeyondEnd), all 80 columns. Reads nothing past the line's
// carriage return.
void LayOutLine(uint32_t line, LineLayout& layout);

// The column (1 .. 80) in which the page shows character `index` (from 0)
// of the line's text as GetLineText gives it without style codes; 0 when it
// shows it nowhere: hidden, scrolled off, past column 80 or under a mark.
int ColumnOfText(const LineLayout& layout, std::size_t index);

}  // namespace quire

#endif  // QUIRE_DISPLAY_LINE_LAYOUT_H_
