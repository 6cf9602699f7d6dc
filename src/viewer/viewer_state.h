// Where the reader is and what is marked, and the values start-up settles
// for the whole run. One instance each; display, search, output, menus and
// the launcher read and change them.

#ifndef QUIRE_VIEWER_VIEWER_STATE_H_
#define QUIRE_VIEWER_VIEWER_STATE_H_

#include <cstdint>
#include <string>

namespace quire {

// The widest sideways offset: the single-column step stops at 186, Tab at 193.
constexpr uint8_t MaxColumnOffset = 193;

struct ViewerState {
  uint32_t TopLine = 1;      // Book line shown on screen row 2.
  uint8_t ColumnOffset = 0;  // Columns scrolled off to the left, 0..193.
  bool BlockMarked = false;
  bool BlockFollows = false;  // The block's moving end follows the page.
  uint32_t MarkAnchor = 0;    // Last visible line when the block was begun.
  uint32_t MarkFirst = 0;
  uint32_t MarkLast = 0;
  uint32_t BookmarkLine = 0;  // 0: no bookmark.
  uint8_t BookmarkColumn = 0;
  bool EnterRepeats = false;  // A plain Enter repeats the last search.
  uint8_t LastKey = 0;        // Upper-cased.
};

extern ViewerState Viewer;

// Start-up values.
extern uint8_t ScreenRows;    // Row 1 top bar, 2 .. ScreenRows - 1 text.
extern uint8_t AdapterClass;  // 1 monochrome, 2 CGA, 3 EGA or VGA.
extern bool CgaRescroll;
extern uint8_t SavedTextAttr;
extern std::string HelpFilePath;  // Full path, empty when none was found.
extern bool HelpFound;
extern uint8_t TitleWidth;      // Longest section title after trimming.
extern std::string MarginText;  // LeftMargin blanks.

// Everything above back to its start value, ScreenRows from the console.
void ResetViewerState();

}  // namespace quire

#endif  // QUIRE_VIEWER_VIEWER_STATE_H_
