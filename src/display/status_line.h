// The top and bottom bars, the position indicator and the small text
// operations that prompts and messages use on the bottom row.

#ifndef QUIRE_DISPLAY_STATUS_LINE_H_
#define QUIRE_DISPLAY_STATUS_LINE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quire {

// Both bars, then ShowPosition.
void DrawBars();
// Last visible line and percentage, and the section title when there are
// sections.
void ShowPosition();
// The position indicator for `last`, the last line on the page, in a book
// of `lineCount` lines, eleven columns at most, up to the arrows: the line
// right-aligned in five columns, or as many as `lineCount` has digits, then
// the percentage through the book in four and "%". In a book of more than
// 999,999 lines the percentage takes what is left of the eleven, after a
// blank, and is left out where it does not fit (100% of a seven-digit
// book); the line always shows whole.
std::string PositionText(uint32_t last, uint32_t lineCount);
// last / lineCount * 100 to the nearest whole number, a half going up; 0
// for an empty book.
uint32_t PercentThrough(uint32_t last, uint32_t lineCount);
// The title of `section` centred in the top bar between lo and hi, over
// blanks from the banner's end to hi - 1.
void ShowSectionTitle(uint32_t section, int lo, int hi);
// Text centred between two columns in `attr`; a text at least as wide starts
// at `left`. Whatever would pass column 80 is cut, not wrapped.
void CentreAttr(int left, int right, int row, uint8_t attr,
                std::string_view text, std::span<const uint16_t> glyphs = {});
// At the cursor in the console text attribute; the cursor moves after it.
void WriteAtCursor(std::string_view text);
// The message and ".  Press any key.  " on the bottom row in MessageAttr
// (cut at column 80), a wait for any key, then DrawBars.
void MessageAndWait(std::string_view text);
// Decimal digits of `value`, blanks in front up to `width`; never cut.
std::string NumberText(uint32_t value, int width);

// Reads `text` as a whole number, as typed numbers are read: leading blanks
// and a sign allowed, then digits and nothing after them; with `hexadecimal`
// a "$" before the digits makes them hexadecimal. False when it is not such
// a number or does not fit in 16 bits.
bool ReadWholeNumber(std::string_view text, bool hexadecimal, int* number);
void TrimRight(std::string& text);

}  // namespace quire

#endif  // QUIRE_DISPLAY_STATUS_LINE_H_
