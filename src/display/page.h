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

// Draws `line` on screen `row`, all 80 columns.
void DrawTextLine(uint16_t line, uint8_t row);
// Draws every text row.
void DrawPage();
// Moves text rows 2 .. ScreenRows - 1 by one row; the freed row is blank in
// NormalAttr.
void ScrollTextArea(ScrollDirection direction);
// One line forward by scrolling; nothing at the end of the book.
void StepForward();
void ShiftLeft();
void ShiftRight();
// min(TopLine + ScreenRows - 3, LineCount).
uint16_t LastVisibleLine();
void FollowBlock();
void ToggleBlock();

}  // namespace quire

#endif  // QUIRE_DISPLAY_PAGE_H_
