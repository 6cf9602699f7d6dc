// The full-screen section menu: its colours, banner, layouts, picture, key
// loop and quit question. The layout, the moves and the colour choice are
// pure functions so that they can be checked on their own; the drawing and
// the key loop use them.

#ifndef QUIRE_MENUS_SECTION_MENU_H_
#define QUIRE_MENUS_SECTION_MENU_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

extern uint32_t SelectedSection;  // Kept from one opening to the next.

// SelectedSection back to the first item, for tests.
void ResetSectionMenuState();

// AtBookmark: Ctrl+S moved the page to the bookmark (MenuBookmarkHook).
enum class MenuResult { Chosen, Cancelled, AtBookmark };

// Ctrl+S in the menu: moves the page to the bookmark and returns true, or
// returns false where there is none. Unset, Ctrl+S does nothing there.
extern bool (*MenuBookmarkHook)();

// The hint on the bottom row of a menu without a picture.
constexpr std::string_view MenuHint =
    " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to "
    "quit ";
constexpr std::string_view QuitQuestion = "Quit ? (Y/N)";

// Where the items of the menu go. Item i is in the first column when
// i <= C1, in the second when C1 < i <= E2, otherwise in the third.
struct MenuLayout {
  int Columns = 1;          // 1, 2 or 3.
  int ColumnStart[3] = {};  // Screen column where each column's titles start.
  int C1 = 0;               // Items in the first column.
  int E2 = 0;               // Last item of the second column; n with fewer
                            // than three columns.
  int FirstRow = 0;         // Row of the first item of every column.
};

// The layout for `count` sections whose titles are all `width` long.
MenuLayout ComputeMenuLayout(int count, int width);

struct ItemPlace {
  int Column = 0;
  int Row = 0;
};

// Screen position of item `item` (1 .. count).
ItemPlace ItemPosition(const MenuLayout& layout, int item);

// The item that the extended key `scanCode` selects from `item` among
// `count`; `item` itself for a key that does not move.
int MoveSelection(const MenuLayout& layout, int count, int item,
                  uint8_t scanCode);

// Beyond this many sections the menu is one list of every title that
// scrolls, instead of up to three columns.
constexpr int MaxColumnedSections = 56;

// Where the long list goes: `Rows` items from `FirstRow`, titles starting at
// `Column`, the first item shown being `Top`.
struct MenuList {
  int FirstRow = 0;
  int Rows = 0;
  int Column = 0;
  int Top = 1;
};

// The list's rows for the screen now set up and `titleLines` banner rows,
// with titles `width` long; `Top` is 1.
MenuList ComputeMenuList(int titleLines, int width);

// The first item to show so that `item` (1 .. count) is on screen, moving
// the list as little as possible from `list.Top`.
int ListTopShowing(const MenuList& list, int count, int item);

// The item the extended key `scanCode` selects from `item` among `count` in
// the long list, and the list's new Top in `list`: Up and Down one item
// (from the first to the last and back), PgUp and PgDn a list's height with
// the highlight on the same row (to the first or last item when the list
// cannot move), Home and End the first and last.
int MoveInList(MenuList& list, int count, int item, uint8_t scanCode);

struct MenuColourSet {
  uint8_t Fore = 15;
  uint8_t Back = 0;
  uint8_t Highlight = 0x70;
};

// The menu colours for the display and the header's MenuStyle. On a colour
// display a MenuStyle above 50 is first set to 1 in the header.
MenuColourSet ChooseMenuColours();

struct BannerShading {
  std::string Left = {};   // 20 characters.
  std::string Right = {};  // 19 characters.
};

// The shading at both ends of the banner rows for `menuStyle`.
BannerShading ShadingFor(uint8_t menuStyle);

// Shows the menu and lets the reader choose; on a choice TopLine becomes the
// section's first line. Ends the program on a quit. Redraws the viewer after.
void SectionMenu();

// Draws the menu over a screen already filled in the menu colours and runs
// its key loop; leaves SelectedSection on the chosen item. Ends the program
// on a quit. With no sections there is nothing to choose: Cancelled.
MenuResult ChooseSection();

}  // namespace quire

#endif  // QUIRE_MENUS_SECTION_MENU_H_
