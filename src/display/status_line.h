// The top and bottom bars, the position indicator and the small text
// operations that prompts and messages use on the bottom row.

#ifndef QUIRE_DISPLAY_STATUS_LINE_H_
#define QUIRE_DISPLAY_STATUS_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

// Both bars, then ShowPosition.
void DrawBars();
// Last visible line and percentage, and the section title when there are
// sections.
void ShowPosition();
// The title of `section` centred in the top bar between lo and hi.
void ShowSectionTitle(uint16_t section, int lo, int hi);
void CentreAttr(int left, int right, int row, uint8_t attr,
                std::string_view text);
// At the cursor in the console text attribute; the cursor moves after it.
void WriteAtCursor(std::string_view text);
// The message on the bottom row, a wait for any key, then DrawBars.
void MessageAndWait(std::string_view text);
// Decimal digits of `value`, blanks in front up to `width`; never cut.
std::string NumberText(uint32_t value, int width);
void TrimRight(std::string& text);

}  // namespace quire

#endif  // QUIRE_DISPLAY_STATUS_LINE_H_
