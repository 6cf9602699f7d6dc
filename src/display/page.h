// Puts the book on the screen: one stored line on one row, the whole page,
// the one-line scroll, the sideways offset and the marked block.

#ifndef QUIRE_DISPLAY_PAGE_H_
#define QUIRE_DISPLAY_PAGE_H_

#include <cstdint>

namespace quire {

constexpr uint8_t ContinuesRightMark = 175;  // Column 80: the line goes on.
constexpr uint8_t ContinuesLeftMark = 174;   // Column 1: scrolled sideways.

// Set while the section menu draws picture lines, which lie past LineCount.
extern bool DrawBeyondEnd;

enum class ScrollDirection { Up, Down };

// Draws `line` on screen `row`, all 80 columns, from its stored bytes: the
// margin, the sideways offset, styles, runs, fragments and the continuation
// marks. Whole lines of the marked block are in BlockAttr. Reads nothing past
// the line's carriage return. A line past LineCount is blank unless
// DrawBeyondEnd is set and it is a stored picture line.
void DrawTextLine(uint32_t line, uint8_t row);
// Draws every text row; rows below the last line come out blank.
void DrawPage();
// Moves text rows 2 .. ScreenRows - 1 by one row; the freed row is blank in
// NormalAttr.
void ScrollTextArea(ScrollDirection direction);
// One line forward by scrolling, then only the new bottom row is drawn (the
// whole page while the block follows); nothing at the end of the book.
void StepForward();
// ColumnOffset 8 less (at least 0) and DrawPage.
void ShiftLeft();
// ColumnOffset 8 more and DrawPage, unless that would pass 193.
void ShiftRight();
// min(TopLine + ScreenRows - 3, LineCount).
uint32_t LastVisibleLine();
// Moves the followed end of the block to LastVisibleLine; nothing unless the
// block is marked and follows the page.
void FollowBlock();
// The B command: ends the block, or begins one at LastVisibleLine that
// follows the page; then DrawPage.
void ToggleBlock();

}  // namespace quire

#endif  // QUIRE_DISPLAY_PAGE_H_
