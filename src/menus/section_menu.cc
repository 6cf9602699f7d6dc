#include "menus/section_menu.h"

#include <algorithm>
#include <optional>

#include "display/page.h"
#include "display/status_line.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/header_glyphs.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/touch_input.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {

uint32_t SelectedSection = 1;
bool (*MenuBookmarkHook)() = nullptr;

namespace {

constexpr uint8_t Yellow = 14;
constexpr uint8_t UpperHalfBlock = 0xDF;
constexpr uint8_t LowerHalfBlock = 0xDC;
constexpr uint8_t LightShade = 0xB0;
constexpr uint8_t MediumShade = 0xB1;
constexpr uint8_t DarkShade = 0xB2;
constexpr uint8_t FullBlock = 0xDB;
constexpr int BannerMiddle = 41;
constexpr int MaxThreeColumnTitle = 22;
constexpr uint8_t MoreAboveMark = 24;  // An arrow up.
constexpr uint8_t MoreBelowMark = 25;

// Colour styles 2 .. 10; style 1 comes from the header's MenuColours.
constexpr MenuColourSet StyleColours[] = {
    {7, 0, 0x30}, {7, 0, 0x40},  {15, 4, 0x30}, {15, 2, 0x02}, {2, 0, 0x70},
    {2, 0, 0x20}, {15, 6, 0xE0}, {15, 9, 0x0F}, {15, 9, 0xF0},
};

// What the menu shows now, so that a resize can draw it again.
struct MenuScreen {
  MenuColourSet Colours = {};
  bool Long = false;  // The scrolling list rather than the columns.
  MenuLayout Layout = {};
  MenuList List = {};  // Its Top is kept from one opening to the next.
  bool QuitBoxShown = false;
};

// Kept at file level because the resize hook is called without arguments.
MenuScreen Shown;

}  // namespace

void ResetSectionMenuState() {
  SelectedSection = 1;
  Shown = {};
}

namespace {

uint8_t MenuAttr() {
  return MakeAttr(Shown.Colours.Fore, Shown.Colours.Back);
}

int SectionTotal() {
  return static_cast<int>(BookSectionCount());
}

std::string_view TitleOf(int section) {
  return SectionTitle(static_cast<uint32_t>(section)).View();
}

// The title as the menu shows it, trimmed, padded or cut, with its glyphs.
void WriteTitle(int column, int row, uint8_t attr, int item) {
  const std::string_view title = TitleOf(item);
  WriteGlyphsAt(column, row, attr, title,
                HeaderGlyphs(HeaderString::SectionTitle,
                             static_cast<uint32_t>(item), title.size()));
}

void DrawItem(int item, uint8_t attr) {
  if (Shown.Long) {
    const MenuList& list = Shown.List;
    if (item >= list.Top && item < list.Top + list.Rows) {
      WriteTitle(list.Column, list.FirstRow + item - list.Top, attr, item);
    }
    return;
  }
  ItemPlace place = ItemPosition(Shown.Layout, item);
  WriteTitle(place.Column, place.Row, attr, item);
}

// Every row of the long list, the marks that tell of titles above and below
// it, and the highlight.
void DrawList() {
  const MenuList& list = Shown.List;
  const int count = SectionTotal();
  const std::string blankTitle(TitleWidth, ' ');
  for (int k = 0; k < list.Rows; ++k) {
    const int item = list.Top + k;
    if (item <= count) {
      WriteTitle(list.Column, list.FirstRow + k, MenuAttr(), item);
    } else {
      WriteAt(list.Column, list.FirstRow + k, MenuAttr(), blankTitle);
    }
  }
  const int markColumn = list.Column + TitleWidth + 1;
  const bool above = list.Top > 1;
  const bool below = list.Top + list.Rows - 1 < count;
  WriteAt(markColumn, list.FirstRow, MenuAttr(),
          RepeatChar(above ? MoreAboveMark : ' ', 1));
  WriteAt(markColumn, list.FirstRow + list.Rows - 1, MenuAttr(),
          RepeatChar(below ? MoreBelowMark : ' ', 1));
  DrawItem(SelectedSection, Shown.Colours.Highlight);
}

void DrawPicture() {
  const uint8_t savedOffset = Viewer.ColumnOffset;
  const bool savedBeyond = DrawBeyondEnd;
  Viewer.ColumnOffset = 0;
  DrawBeyondEnd = true;
  for (uint32_t k = 1; k <= PictureLineCount() && k <= ScreenRows; ++k) {
    DrawTextLine(PictureLine(k), static_cast<uint8_t>(k));
  }
  Viewer.ColumnOffset = savedOffset;
  DrawBeyondEnd = savedBeyond;
}

void DrawBanner() {
  const uint8_t back = Shown.Colours.Back;
  const uint8_t attr = MenuAttr();
  const BannerShading shading = ShadingFor(Header.MenuStyle);
  auto bannerRow = [&](int row, uint8_t middle) {
    WriteAt(1, row, attr,
            shading.Left + RepeatChar(middle, BannerMiddle) + shading.Right);
  };
  const int lines = std::min<int>(Header.TitleLineCount, MaxTitleLines);
  bannerRow(1, UpperHalfBlock);
  for (int i = 1; i <= lines; ++i) {
    bannerRow(i + 1, ' ');
    const std::string_view line = Header.TitleLines[i - 1].View();
    WriteCentred(1, 80, i + 1, Yellow, back, line,
                 HeaderGlyphs(HeaderString::TitleLine, static_cast<uint32_t>(i),
                              line.size()));
  }
  bannerRow(lines + 2, LowerHalfBlock);
}

// Background, items and hint: everything of the menu but the quit box.
void DrawMenu() {
  const int count = SectionTotal();
  if (Header.MenuPicture != 0) {
    DrawPicture();
  } else {
    DrawFrame(1, 1, 80, ScreenRows, Shown.Colours.Fore, Shown.Colours.Back,
              FrameSingle);
    if (Header.TitleLineCount > 0) {
      DrawBanner();
    }
  }
  int lastItemRow = 0;
  if (Shown.Long) {
    // The screen may have changed size since the list was last shown.
    const int top = Shown.List.Top;
    const int titleLines =
        Header.MenuPicture != 0
            ? 0
            : std::min<int>(Header.TitleLineCount, MaxTitleLines);
    Shown.List = ComputeMenuList(titleLines, TitleWidth);
    Shown.List.Top = top;
    Shown.List.Top = ListTopShowing(Shown.List, count, SelectedSection);
    DrawList();
    lastItemRow = Shown.List.FirstRow + Shown.List.Rows - 1;
  } else {
    for (int item = 1; item <= count; ++item) {
      DrawItem(item, MenuAttr());
    }
    DrawItem(SelectedSection, Shown.Colours.Highlight);
    // The first column is the longest.
    lastItemRow = Shown.Layout.FirstRow + Shown.Layout.C1 - 1;
  }
  Console.TextAttr = MenuAttr();
  // When the items reach the bottom row, the hint would write over them.
  if (Header.MenuPicture == 0 && lastItemRow < ScreenRows) {
    CentreAttr(1, 80, ScreenRows, MenuAttr(), MenuHint);
  }
}

// Top row of the quit box; it sits a row higher with few title lines.
int QuitBoxRow() {
  return ScreenRows / 2 - (Header.TitleLineCount < 3 ? 1 : 0);
}

// Clears the ground for the box and also wipes it away after a no. The wipe leaves a hole in the
// items, which the next DrawMenu fills.
void FillQuitBox() {
  const int r = QuitBoxRow();
  FillArea(21, r - 1, 61, r + 5, Shown.Colours.Fore, Shown.Colours.Back, ' ');
}

void DrawQuitBox() {
  const int r = QuitBoxRow();
  FillQuitBox();
  DrawFrame(21, r - 1, 61, r + 5, Shown.Colours.Fore, Shown.Colours.Back,
            FrameDouble);
  WriteAt(35, r + 2, MenuAttr(), QuitQuestion);
}

// The layout is kept, since it depends on the section count and title width but not on the number
// of rows. The quit box comes last because it covers items.
void RedrawAfterResize() {
  SetUpScreen();
  FillArea(1, 1, 80, ScreenRows, Shown.Colours.Fore, Shown.Colours.Back, ' ');
  DrawMenu();
  if (Shown.QuitBoxShown) {
    DrawQuitBox();
  }
}

// Returns when the reader says no; a yes ends the program. The answer is
// compared without looking at ExtendedKey, so a scan code equal to one of
// the letters answers too.
void AskToQuit() {
  // As at every question, only a key pressed once it shows answers.
  DiscardTypedKeys();
  Shown.QuitBoxShown = true;
  DrawQuitBox();
  for (;;) {
    const uint8_t key = UpperCased(GetKey());
    if (key == 'Y' || key == 'Q') {
      EndViewer(0);
    }
    if (key == 'N' || key == KeyEsc) {
      break;
    }
  }
  Shown.QuitBoxShown = false;
  FillQuitBox();
}

// The item whose title takes the cell tapped, or 0.
int ItemTapped() {
  const int count = SectionTotal();
  const auto inTitle = [](int row, int first) {
    return LastTap.Row == row && LastTap.Column >= first &&
           LastTap.Column < first + TitleWidth;
  };
  if (Shown.Long) {
    const MenuList& list = Shown.List;
    const int item = list.Top + LastTap.Row - list.FirstRow;
    return item >= list.Top && item < list.Top + list.Rows && item <= count &&
                   inTitle(LastTap.Row, list.Column)
               ? item
               : 0;
  }
  for (int item = 1; item <= count; ++item) {
    const ItemPlace place = ItemPosition(Shown.Layout, item);
    if (inTitle(place.Row, place.Column)) {
      return item;
    }
  }
  return 0;
}

// One pass of the key loop: a result, or nothing when the quit question was
// answered no and the menu is to be drawn again.
std::optional<MenuResult> RunKeyLoop() {
  const int count = SectionTotal();
  for (;;) {
    const uint8_t key = UpperCased(GetKey());
    DrawItem(SelectedSection, MenuAttr());
    std::optional<MenuResult> result;
    if (ExtendedKey && key == ScanTap) {
      // A tap on a title opens its section; anywhere else it does nothing.
      const int tapped = ItemTapped();
      if (tapped != 0) {
        SelectedSection = static_cast<uint16_t>(tapped);
        result = MenuResult::Chosen;
      }
    } else if (ExtendedKey && Shown.Long) {
      const int top = Shown.List.Top;
      SelectedSection = static_cast<uint32_t>(
          MoveInList(Shown.List, count, SelectedSection, key));
      if (Shown.List.Top != top) {
        DrawList();
      }
    } else if (ExtendedKey) {
      SelectedSection = static_cast<uint32_t>(
          MoveSelection(Shown.Layout, count, SelectedSection, key));
    } else if (key == KeyEnter) {
      result = MenuResult::Chosen;
    } else if (key == 'C') {
      result = MenuResult::Cancelled;
    } else if (key == 'Q') {
      EndViewer(0);
    } else if (key == KeyEsc) {
      AskToQuit();
      return std::nullopt;
    } else if (key == CtrlS && MenuBookmarkHook != nullptr &&
               MenuBookmarkHook()) {
      result = MenuResult::AtBookmark;
    }
    DrawItem(SelectedSection, Shown.Colours.Highlight);
    if (result) {
      return result;
    }
  }
}

// The layout for the header's sections; three columns cut longer titles
// in the header so that they fit beside each other.
MenuLayout LayoutCuttingTitles() {
  const int count = SectionTotal();
  MenuLayout layout = ComputeMenuLayout(count, TitleWidth);
  if (layout.Columns != 3) {
    return layout;
  }
  bool cut = false;
  for (int i = 1; i <= count; ++i) {
    ShortString<TitleLength>& title = SectionTitle(static_cast<uint32_t>(i));
    if (title.Length > MaxThreeColumnTitle) {
      title.Length = MaxThreeColumnTitle;
      cut = true;
    }
  }
  if (cut) {
    TitleWidth = MaxThreeColumnTitle;
    layout = ComputeMenuLayout(count, TitleWidth);
  }
  return layout;
}

}  // namespace

MenuLayout ComputeMenuLayout(int count, int width) {
  MenuLayout layout;
  const int n = count;
  const int halfWidth = width / 2;
  if (n <= 16) {
    layout.Columns = 1;
    layout.ColumnStart[0] = 41 - halfWidth;
    layout.C1 = n;
    layout.E2 = n;
    // The row above the first item. Six sections give 14 - 3 - 1 = 10, so rows 11 to 16; sixteen
    // give 14 - 8 + 1 = 7, so rows 8 to 23.
    int y0 = 14 - n / 2;
    if (n < 7) {
      y0 -= 1;
    } else if (n == 16) {
      y0 += 1;
    }
    layout.FirstRow = y0 + 1;
  } else if (n <= 32) {
    layout.Columns = 2;
    layout.ColumnStart[0] = 21 - halfWidth;
    layout.ColumnStart[1] = 61 - halfWidth;
    layout.C1 = n - n / 2;
    layout.E2 = n;
    layout.FirstRow = 14 - layout.C1 / 2 + (n > 30 ? 1 : 0) + 1;
  } else {
    layout.Columns = 3;
    layout.ColumnStart[0] = 17 - halfWidth;
    layout.ColumnStart[1] = 41 - halfWidth;
    layout.ColumnStart[2] = 65 - halfWidth;
    // Rounded up, as is the split of the rest, so no column is longer than the one before it: 34
    // sections give 12, 11 and 11, and 35 give 12, 12 and 11.
    layout.C1 = n / 3 + (n % 3 != 0 ? 1 : 0);
    const int rest = n - layout.C1;
    layout.E2 = layout.C1 + rest / 2 + (rest % 2 != 0 ? 1 : 0);
    layout.FirstRow = 14 - layout.C1 / 2 + 1;
  }
  return layout;
}

ItemPlace ItemPosition(const MenuLayout& layout, int item) {
  if (item <= layout.C1) {
    return {layout.ColumnStart[0], layout.FirstRow + item - 1};
  }
  if (item <= layout.E2) {
    return {layout.ColumnStart[1], layout.FirstRow + item - layout.C1 - 1};
  }
  return {layout.ColumnStart[2], layout.FirstRow + item - layout.E2 - 1};
}

// Up and Down follow the item numbers and so pass from column to column. Left and Right add or
// subtract column lengths to keep the row, and std::min stops at the last item where the target
// column is shorter.
int MoveSelection(const MenuLayout& layout, int count, int item,
                  uint8_t scanCode) {
  const int c1 = layout.C1;
  const int e2 = layout.E2;
  const bool inFirst = item <= c1;
  const bool inSecond = !inFirst && item <= e2;
  switch (scanCode) {
    case ScanUp:
      return item > 1 ? item - 1 : count;
    case ScanDown:
      return item < count ? item + 1 : 1;
    case ScanHome:
      return 1;
    case ScanEnd:
      return count;
    case ScanLeft:
      // With two columns either key leads to the other one: of 17, item 9 would go to 18 and stops
      // at 17.
      if (layout.Columns == 2) {
        return inFirst ? std::min(item + c1, count) : item - c1;
      }
      if (layout.Columns == 3) {
        if (inFirst) {
          return std::min(item + e2, count);
        }
        return inSecond ? item - c1 : item - e2 + c1;
      }
      return item;
    case ScanRight:
      if (layout.Columns == 2) {
        return inFirst ? std::min(item + c1, count) : item - c1;
      }
      if (layout.Columns == 3) {
        if (inFirst) {
          // Not held to the second column: of 34, item 12 goes to 24, the first of the third.
          return item + c1;
        }
        return inSecond ? std::min(item - c1 + e2, count) : item - e2;
      }
      return item;
    default:
      return item;
  }
}

MenuList ComputeMenuList(int titleLines, int width) {
  MenuList list;
  // A blank row below the banner (or the frame's top edge), and one above
  // the hint on the bottom row.
  list.FirstRow = (titleLines > 0 ? titleLines + 2 : 1) + 2;
  list.Rows = std::max(1, ScreenRows - 1 - list.FirstRow);
  list.Column = 41 - width / 2;
  return list;
}

int ListTopShowing(const MenuList& list, int count, int item) {
  const int lastTop = std::max(1, count - list.Rows + 1);
  int top = std::clamp(list.Top, 1, lastTop);
  if (item < top) {
    top = item;
  } else if (item > top + list.Rows - 1) {
    top = item - list.Rows + 1;
  }
  return top;
}

int MoveInList(MenuList& list, int count, int item, uint8_t scanCode) {
  list.Top = ListTopShowing(list, count, item);
  const int lastTop = std::max(1, count - list.Rows + 1);
  switch (scanCode) {
    case ScanUp:
      item = item > 1 ? item - 1 : count;
      break;
    case ScanDown:
      item = item < count ? item + 1 : 1;
      break;
    case ScanHome:
      item = 1;
      break;
    case ScanEnd:
      item = count;
      break;
    case ScanPgDn: {
      const int top = std::min(list.Top + list.Rows, lastTop);
      item = top == list.Top ? count : std::min(item + top - list.Top, count);
      list.Top = top;
      break;
    }
    case ScanPgUp: {
      const int top = std::max(list.Top - list.Rows, 1);
      item = top == list.Top ? 1 : item - (list.Top - top);
      list.Top = top;
      break;
    }
    default:
      break;
  }
  list.Top = ListTopShowing(list, count, item);
  return item;
}

MenuColourSet ChooseMenuColours() {
  // Returns before the style is looked at, so on monochrome the header keeps even a MenuStyle
  // above 50.
  if (!IsColourDisplay()) {
    return {.Fore = 15, .Back = 0, .Highlight = 0x70};
  }
  if (Header.MenuStyle > 50) {
    Header.MenuStyle = 1;
  }
  // Colours repeat every ten styles: 28 counts as 8, and 0, 10 and 50 count as 10.
  int style = Header.MenuStyle % 10;
  if (style == 0) {
    style = 10;
  }
  if (style == 1) {
    const uint8_t pair = Header.MenuColours[0];
    return {.Fore = static_cast<uint8_t>(pair & 0x0F),
            .Back = static_cast<uint8_t>(pair >> 4),
            .Highlight = Header.MenuColours[1]};
  }
  return StyleColours[style - 2];
}

// Takes the whole MenuStyle: 8 and 28 share their colours, but 8 has graded ends and 28 plain
// medium shade.
BannerShading ShadingFor(uint8_t menuStyle) {
  if (menuStyle <= 10) {
    return {.Left = RepeatChar(LightShade, 11) + RepeatChar(MediumShade, 5) +
                    RepeatChar(DarkShade, 3) + RepeatChar(FullBlock, 1),
            .Right = RepeatChar(FullBlock, 1) + RepeatChar(DarkShade, 3) +
                     RepeatChar(MediumShade, 5) + RepeatChar(LightShade, 10)};
  }
  uint8_t shade = FullBlock;
  if (menuStyle <= 20) {
    shade = LightShade;
  } else if (menuStyle <= 30) {
    shade = MediumShade;
  } else if (menuStyle <= 40) {
    shade = DarkShade;
  }
  return {.Left = RepeatChar(shade, 20), .Right = RepeatChar(shade, 19)};
}

MenuResult ChooseSection() {
  const int count = SectionTotal();
  if (count == 0) {
    return MenuResult::Cancelled;
  }
  // Another book may have left a selection this one does not have.
  if (SelectedSection < 1 || SelectedSection > BookSectionCount()) {
    SelectedSection = 1;
  }
  Shown.Colours = ChooseMenuColours();
  Shown.Long = count > MaxColumnedSections;
  Shown.QuitBoxShown = false;
  std::optional<MenuResult> result;
  {
    ScopedResizeHook resize(RedrawAfterResize);
    while (!result) {
      if (!Shown.Long) {
        Shown.Layout = LayoutCuttingTitles();
      }
      DrawMenu();
      result = RunKeyLoop();
    }
  }
  HideCursor();
  return *result;
}

void SectionMenu() {
  BlinkOff(AdapterClass);
  const MenuColourSet colours = ChooseMenuColours();
  FillArea(1, 1, 80, ScreenRows, colours.Fore, colours.Back, ' ');
  if (ChooseSection() == MenuResult::Chosen &&
      SelectedSection <= BookSectionCount()) {
    Viewer.TopLine = SectionStart(SelectedSection);
  }
  DrawBars();
  FollowBlock();
  DrawPage();
}

}  // namespace quire
