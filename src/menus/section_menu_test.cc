#include "menus/section_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/document_header.h"
#include "menus/menus_test_fixture.h"
#include "platform/headless/headless.h"
#include "platform/touch_input.h"
#include "screen/keyboard.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr PcKey EnterKey = Key(KeyEnter);
constexpr PcKey EscKey = Key(KeyEsc);
constexpr PcKey UpKey = Scan(ScanUp);
constexpr PcKey DownKey = Scan(ScanDown);

std::string Repeat(uint8_t ch, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
}

// Also cuts a text longer than `width`, since resize works both ways.
std::string Padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

// `count` sections of three lines each, titled "Title 1", "Title 2", ...
// and padded to `width` as start-up leaves them.
TestBook MenuBook(int count, int width) {
  TestBook book;
  for (int i = 1; i <= count; ++i) {
    book.Sections.push_back(
        {.FirstLine = static_cast<uint16_t>(3 * i - 2),
         .Title = Padded("Title " + std::to_string(i), width)});
    for (int k = 1; k <= 3; ++k) {
      book.Lines.push_back("Section " + std::to_string(i) + " line " +
                           std::to_string(k));
    }
  }
  return book;
}

// `width` must be the one the titles were padded to, because the menu places its columns by
// TitleWidth and not by the titles themselves.
void UseMenuBook(const TestBook& book, int width) {
  UseTestBook(book);
  TitleWidth = static_cast<uint8_t>(width);
}

// Starts holds zeros for columns the layout does not have; they are not compared.
struct LayoutCase {
  const char* Name;
  int Count;
  int Width;
  int Columns;
  int Starts[3];
  int C1;
  int E2;
  int FirstRow;
};

// The counts lie on both sides of each change of rule: 6 and 7, 16 and 17, 30 and 32, 32 and 33.
// From 33 to 35 the remainder by three runs through 0, 1 and 2, which shows where the extra items
// go.
const LayoutCase LayoutCases[] = {
    {"OneSection", 1, 10, 1, {36, 0, 0}, 1, 1, 14},
    {"TwoSectionsOnRows13And14", 2, 10, 1, {36, 0, 0}, 2, 2, 13},
    {"SixSectionsOnRows11To16", 6, 10, 1, {36, 0, 0}, 6, 6, 11},
    {"SevenSectionsNoLongerRaised", 7, 10, 1, {36, 0, 0}, 7, 7, 12},
    {"SixteenOfWidth30AtColumn26", 16, 30, 1, {26, 0, 0}, 16, 16, 8},
    {"SeventeenInColumnsOf9And8", 17, 30, 2, {6, 46, 0}, 9, 17, 11},
    {"ThirtyInColumnsOf15NotLowered", 30, 20, 2, {11, 51, 0}, 15, 30, 8},
    {"ThirtyTwoInColumnsOf16", 32, 20, 2, {11, 51, 0}, 16, 32, 8},
    {"ThirtyThreeInEqualColumns", 33, 22, 3, {6, 30, 54}, 11, 22, 10},
    {"ThirtyFourInColumnsOf12And11And11", 34, 22, 3, {6, 30, 54}, 12, 23, 9},
    {"ThirtyFiveInColumnsOf12And12And11", 35, 22, 3, {6, 30, 54}, 12, 24, 9},
    {"FiftySixInColumnsOf19And19And18", 56, 10, 3, {12, 36, 60}, 19, 38, 6},
};

TEST(ComputeMenuLayout, GivesColumnsRowsAndFirstRow) {
  for (const LayoutCase& c : LayoutCases) {
    SCOPED_TRACE(c.Name);
    const MenuLayout layout = ComputeMenuLayout(c.Count, c.Width);
    EXPECT_EQ(c.Columns, layout.Columns);
    for (int column = 0; column < c.Columns; ++column) {
      EXPECT_EQ(c.Starts[column], layout.ColumnStart[column]);
    }
    EXPECT_EQ(c.C1, layout.C1);
    EXPECT_EQ(c.E2, layout.E2);
    EXPECT_EQ(c.FirstRow, layout.FirstRow);
  }
}

// Takes the first and last item of each column. With 12, 11 and 11 items from row 9, the first
// column ends on row 20 and the other two on row 19.
TEST(ItemPosition, StartsEveryColumnOnTheFirstRow) {
  const MenuLayout layout = ComputeMenuLayout(34, 22);
  const struct {
    int Item;
    int Column;
    int Row;
  } cases[] = {{1, 6, 9},    {12, 6, 20}, {13, 30, 9},
               {23, 30, 19}, {24, 54, 9}, {34, 54, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    const ItemPlace place = ItemPosition(layout, c.Item);
    EXPECT_EQ(c.Column, place.Column);
    EXPECT_EQ(c.Row, place.Row);
  }
}

// Count alone fixes the layout a move is made in; From and To are item numbers from 1.
struct MoveCase {
  const char* Name;
  int Count;
  int From;
  uint8_t ScanCode;
  int To;
};

// 6 sections make one column, 17 make columns of 9 and 8, 34 make 12, 11 and 11, and 56 make 19,
// 19 and 18. The uneven ones show what happens when the same row does not exist in the next
// column.
const MoveCase MoveCases[] = {
    {"UpFromFirstWrapsToLast", 6, 1, ScanUp, 6},
    {"DownFromLastWrapsToFirst", 6, 6, ScanDown, 1},
    {"UpGoesToPrevious", 6, 3, ScanUp, 2},
    {"DownGoesToNext", 6, 3, ScanDown, 4},
    {"HomeGoesToFirst", 6, 4, ScanHome, 1},
    {"EndGoesToLast", 6, 2, ScanEnd, 6},
    {"LeftInOneColumnStays", 6, 3, ScanLeft, 3},
    {"RightInOneColumnStays", 6, 3, ScanRight, 3},
    {"OtherExtendedKeyStays", 6, 3, ScanPgDn, 3},
    {"TwoColumnsRightFromFirst", 17, 1, ScanRight, 10},
    {"TwoColumnsRightFromLastRowStopsAtLast", 17, 9, ScanRight, 17},
    {"TwoColumnsRightFromSecond", 17, 17, ScanRight, 8},
    {"TwoColumnsLeftActsAsRight", 17, 9, ScanLeft, 17},
    {"TwoColumnsLeftFromSecond", 17, 10, ScanLeft, 1},
    {"TwoColumnsUpCrossesColumns", 17, 10, ScanUp, 9},
    {"ThreeColumnsRightFromFirst", 34, 1, ScanRight, 13},
    {"ThreeColumnsRightFromFirstMayReachThird", 34, 12, ScanRight, 24},
    {"ThreeColumnsRightFromSecond", 34, 13, ScanRight, 24},
    {"ThreeColumnsRightFromSecondStopsAtLast", 34, 23, ScanRight, 34},
    {"ThreeColumnsRightFromThird", 34, 24, ScanRight, 1},
    {"ThreeColumnsRightFromLast", 34, 34, ScanRight, 11},
    {"ThreeColumnsLeftFromFirst", 34, 1, ScanLeft, 24},
    {"ThreeColumnsLeftFromFirstStopsAtLast", 34, 12, ScanLeft, 34},
    {"ThreeColumnsLeftFromSecond", 34, 13, ScanLeft, 1},
    {"ThreeColumnsLeftFromThird", 34, 24, ScanLeft, 13},
    {"ThreeColumnsLeftFromLast", 34, 34, ScanLeft, 23},
    {"ThreeColumnsEnd", 56, 20, ScanEnd, 56},
    {"FiftySixRightFromLastOfFirst", 56, 19, ScanRight, 38},
};

TEST(MoveSelection, MovesAsEachLayoutSays) {
  for (const MoveCase& c : MoveCases) {
    SCOPED_TRACE(c.Name);
    // Any width would do here, as a move uses the column lengths and not the column starts.
    const MenuLayout layout = ComputeMenuLayout(c.Count, 20);
    EXPECT_EQ(c.To, MoveSelection(layout, c.Count, c.From, c.ScanCode));
  }
}

struct ListGeometryCase {
  const char* Name;
  uint8_t Rows;
  int TitleLines;
  int Width;
  int FirstRow;
  int ListRows;
  int Column;
};

const ListGeometryCase ListGeometryCases[] = {
    {"BelowThreeTitleLines", 25, 3, 40, 7, 17, 21},
    {"BelowTheFrameWithoutBanner", 25, 0, 40, 3, 21, 21},
    {"OneTitleLine", 25, 1, 11, 5, 19, 36},
    {"FiftyRows", 50, 2, 20, 6, 43, 31},
};

TEST_F(MenusTest, LongListFillsTheRowsBetweenBannerAndHint) {
  for (const ListGeometryCase& c : ListGeometryCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(3, c.Rows);
    const MenuList list = ComputeMenuList(c.TitleLines, c.Width);
    EXPECT_EQ(c.FirstRow, list.FirstRow);
    EXPECT_EQ(c.ListRows, list.Rows);
    EXPECT_EQ(c.Column, list.Column);
    EXPECT_EQ(1, list.Top);
  }
}

struct ListMoveCase {
  const char* Name;
  int Count;
  int From;
  int TopBefore;
  uint8_t ScanCode;
  int To;
  int TopAfter;
};

// A list of 21 rows.
const ListMoveCase ListMoveCases[] = {
    {"DownPastTheLastRowScrollsOne", 57, 21, 1, ScanDown, 22, 2},
    {"DownWithinTheListStays", 57, 5, 1, ScanDown, 6, 1},
    {"UpFromFirstWrapsToLastPage", 57, 1, 1, ScanUp, 57, 37},
    {"DownFromLastWrapsToFirstPage", 57, 57, 37, ScanDown, 1, 1},
    {"UpAboveTheFirstRowScrollsOne", 300, 40, 40, ScanUp, 39, 39},
    {"PgDnKeepsTheRow", 300, 5, 1, ScanPgDn, 26, 22},
    {"PgDnStopsAtTheLastPage", 300, 270, 260, ScanPgDn, 290, 280},
    {"PgDnOnTheLastPageGoesToLast", 300, 290, 280, ScanPgDn, 300, 280},
    {"PgUpKeepsTheRow", 300, 60, 50, ScanPgUp, 39, 29},
    {"PgUpStopsAtTheFirstPage", 300, 30, 22, ScanPgUp, 9, 1},
    {"PgUpOnTheFirstPageGoesToFirst", 300, 10, 1, ScanPgUp, 1, 1},
    {"EndShowsTheLastPage", 300, 1, 1, ScanEnd, 300, 280},
    {"HomeShowsTheFirstPage", 300, 300, 280, ScanHome, 1, 1},
    {"LeftStays", 300, 150, 140, ScanLeft, 150, 140},
    {"RightStays", 300, 150, 140, ScanRight, 150, 140},
    // A Top kept from an opening that showed another part of the list.
    {"TopThatHidesTheItemIsMoved", 300, 3, 100, ScanRight, 3, 3},
    {"TopPastTheLastPageIsMoved", 57, 57, 50, ScanLeft, 57, 37},
};

TEST(MoveInList, KeepsTheHighlightOnScreen) {
  for (const ListMoveCase& c : ListMoveCases) {
    SCOPED_TRACE(c.Name);
    MenuList list = {
        .FirstRow = 3, .Rows = 21, .Column = 21, .Top = c.TopBefore};
    EXPECT_EQ(c.To, MoveInList(list, c.Count, c.From, c.ScanCode));
    EXPECT_EQ(c.TopAfter, list.Top);
    EXPECT_GE(c.To, list.Top);
    EXPECT_LT(c.To, list.Top + list.Rows);
  }
}

// `count` sections of two lines each, titled "Title 1", "Title 2", ...
// padded to 10, in as many volumes of at most 50 sections as they need.
std::vector<TestBook> SectionVolumes(int count) {
  std::vector<TestBook> volumes;
  for (int i = 1; i <= count; ++i) {
    if ((i - 1) % 50 == 0) {
      volumes.emplace_back();
    }
    TestBook& volume = volumes.back();
    volume.Sections.push_back(
        {.FirstLine = static_cast<uint16_t>(volume.Lines.size() + 1),
         .Title = Padded("Title " + std::to_string(i), 10)});
    for (int k = 1; k <= 2; ++k) {
      volume.Lines.push_back("Section " + std::to_string(i) + " line " +
                             std::to_string(k));
    }
  }
  return volumes;
}

struct LongMenuCase {
  const char* Name;
  int Count;
  std::vector<PcKey> Keys;
  int Selected;
  int FirstShown;  // The item on the list's first row, row 3.
};

// 25 rows and no title lines: a list of 21 rows, 3 to 23, titles from
// column 36 and the marks in column 47.
const LongMenuCase LongMenuCases[] = {
    {"FiftySevenEnd", 57, {Scan(ScanEnd)}, 57, 37},
    {"FiftySevenDownPastTheLastRow", 57, std::vector<PcKey>(21, DownKey), 22,
     2},
    {"FiftySevenUpFromTheFirstWraps", 57, {UpKey}, 57, 37},
    {"ThreeHundredTwoPages", 300, {Scan(ScanPgDn), Scan(ScanPgDn)}, 43, 43},
    {"ThreeHundredEndThenPgUp", 300, {Scan(ScanEnd), Scan(ScanPgUp)}, 279, 259},
};

TEST_F(MenusTest, LongMenuScrollsOneListOfEveryTitle) {
  for (const LongMenuCase& c : LongMenuCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    UseTestVolumes(SectionVolumes(c.Count));
    TitleWidth = 10;
    for (PcKey key : c.Keys) {
      ScriptKeys({key});
    }
    ScriptKeys({Key('C')});
    ChooseSection();
    EXPECT_EQ(c.Selected, SelectedSection);
    for (int row = 3; row <= 23; ++row) {
      const int item = c.FirstShown + row - 3;
      SCOPED_TRACE(item);
      ExpectShown(36, row, Padded("Title " + std::to_string(item), 10),
                  item == c.Selected ? 0x70 : 0x1F);
    }
    // Rows 2 and 24 stay blank: a title above or below the list would sit
    // on the frame or the hint's row next.
    EXPECT_EQ(Repeat(' ', 10), PresentedRowText(2).substr(35, 10));
    EXPECT_EQ(Repeat(' ', 10), PresentedRowText(24).substr(35, 10));
    ExpectShown(47, 3, c.FirstShown > 1 ? "\x18" : " ", 0x1F);
    ExpectShown(47, 23, c.FirstShown + 20 < c.Count ? "\x19" : " ", 0x1F);
    ExpectShown(4, 25, std::string(MenuHint), 0x1F);
  }
}

// The last section lies in the last volume; the top bar then shows its
// title, past the 56 that one volume can name.
TEST_F(MenusTest, ChoosingFromTheLongMenuOpensASectionOfALaterVolume) {
  UseTestVolumes(SectionVolumes(300));
  TitleWidth = 10;
  ScriptKeys({Scan(ScanEnd), EnterKey});
  SectionMenu();
  EXPECT_EQ(300, SelectedSection);
  EXPECT_EQ(599, Viewer.TopLine);
  EXPECT_EQ(Padded("Section 300 line 1", 80), RowText(2));
  EXPECT_NE(std::string::npos, RowText(1).find("-Title 300"));
}

// A smaller screen after a resize keeps the highlighted title on it.
TEST_F(MenusTest, LongMenuKeepsTheHighlightThroughAResize) {
  UseDisplay(ColourMode, 50);
  UseTestVolumes(SectionVolumes(300));
  TitleWidth = 10;
  // Item 41, on row 43 of the rows 3-48 that 50 rows give the list.
  for (int i = 1; i < 41; ++i) {
    ScriptKeys({DownKey});
  }
  ScriptResize(25);
  ScriptKeys({Key('C')});
  ChooseSection();
  EXPECT_EQ(41, SelectedSection);
  ExpectShown(36, 23, "Title 41  ", 0x70);
  ExpectShown(36, 3, "Title 21  ", 0x1F);
}

struct StyleCase {
  const char* Name;
  uint8_t MenuStyle;
  MenuColourSet Expected;
  // What Header.MenuStyle holds after the call: it differs from MenuStyle just for styles above
  // 50.
  uint8_t StyleAfter;
};

// The book's own style-1 colours: yellow on red, highlight white on green.
constexpr uint8_t OwnColours[2] = {0x4E, 0x2F};

// 50 is the last style taken by its final digit, so it counts as 10; from 51 on the style becomes
// 1 and the book's own colours apply. 0x4E splits into foreground 14 and background 4.
const StyleCase ColourStyleCases[] = {
    {"OneUsesTheBooksColours", 1, {14, 4, 0x2F}, 1},
    {"Two", 2, {7, 0, 0x30}, 2},
    {"Three", 3, {7, 0, 0x40}, 3},
    {"Four", 4, {15, 4, 0x30}, 4},
    {"Five", 5, {15, 2, 0x02}, 5},
    {"Six", 6, {2, 0, 0x70}, 6},
    {"Seven", 7, {2, 0, 0x20}, 7},
    {"EightWhiteOnBrown", 8, {15, 6, 0xE0}, 8},
    {"Nine", 9, {15, 9, 0x0F}, 9},
    {"ZeroCountsAsTen", 0, {15, 9, 0xF0}, 0},
    {"Ten", 10, {15, 9, 0xF0}, 10},
    {"ElevenIsOne", 11, {14, 4, 0x2F}, 11},
    {"TwentyEightIsEight", 28, {15, 6, 0xE0}, 28},
    {"FiftyIsTen", 50, {15, 9, 0xF0}, 50},
    {"FiftyOneBecomesOne", 51, {14, 4, 0x2F}, 1},
    {"SixtyBecomesOne", 60, {14, 4, 0x2F}, 1},
    {"TwoHundredFiftyFiveBecomesOne", 255, {14, 4, 0x2F}, 1},
};

class MenuColoursTest : public MenusTest {
 protected:
  // Loads a fresh book for each case, because ChooseMenuColours may have changed the style in the
  // header during the case before.
  void UseStyle(uint8_t style) {
    TestBook book = MenuBook(2, 10);
    book.MenuStyle = style;
    book.MenuColours[0] = OwnColours[0];
    book.MenuColours[1] = OwnColours[1];
    UseMenuBook(book, 10);
  }
};

TEST_F(MenuColoursTest, FollowTheStyleOnAColourDisplay) {
  for (const StyleCase& c : ColourStyleCases) {
    SCOPED_TRACE(c.Name);
    UseStyle(c.MenuStyle);
    const MenuColourSet colours = ChooseMenuColours();
    EXPECT_EQ(c.Expected.Fore, colours.Fore);
    EXPECT_EQ(c.Expected.Back, colours.Back);
    EXPECT_EQ(c.Expected.Highlight, colours.Highlight);
    // Tells a style that is merely reduced for the choice, such as 28, from one that is rewritten
    // in the header, such as 51.
    EXPECT_EQ(c.StyleAfter, Header.MenuStyle);
  }
}

// Style 60 matters most here: on a colour display it would be set to 1, but on monochrome the
// header must keep it.
TEST_F(MenuColoursTest, AreWhiteOnBlackForEveryStyleOnMonochrome) {
  UseDisplay(MonochromeMode, 25);
  const uint8_t styles[] = {0, 1, 5, 8, 28, 60};
  for (uint8_t style : styles) {
    SCOPED_TRACE(static_cast<int>(style));
    UseStyle(style);
    const MenuColourSet colours = ChooseMenuColours();
    EXPECT_EQ(15, colours.Fore);
    EXPECT_EQ(0, colours.Back);
    EXPECT_EQ(0x70, colours.Highlight);
    EXPECT_EQ(style, Header.MenuStyle);
  }
}

// The styles are the ends of each range of ten, where the shade changes. The left end has 20
// characters and the right one 19, so the graded right end mirrors the left with one light cell
// less.
TEST(ShadingFor, GradesOrShadesByStyle) {
  const std::string graded =
      Repeat(0xB0, 11) + Repeat(0xB1, 5) + Repeat(0xB2, 3) + Repeat(0xDB, 1);
  const std::string gradedRight =
      Repeat(0xDB, 1) + Repeat(0xB2, 3) + Repeat(0xB1, 5) + Repeat(0xB0, 10);
  const struct {
    uint8_t Style;
    std::string Left;
    std::string Right;
  } cases[] = {
      {0, graded, gradedRight},
      {10, graded, gradedRight},
      {11, Repeat(0xB0, 20), Repeat(0xB0, 19)},
      {20, Repeat(0xB0, 20), Repeat(0xB0, 19)},
      {21, Repeat(0xB1, 20), Repeat(0xB1, 19)},
      {28, Repeat(0xB1, 20), Repeat(0xB1, 19)},
      {31, Repeat(0xB2, 20), Repeat(0xB2, 19)},
      {40, Repeat(0xB2, 20), Repeat(0xB2, 19)},
      {41, Repeat(0xDB, 20), Repeat(0xDB, 19)},
      {60, Repeat(0xDB, 20), Repeat(0xDB, 19)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    const BannerShading shading = ShadingFor(c.Style);
    EXPECT_EQ(c.Left, shading.Left);
    EXPECT_EQ(c.Right, shading.Right);
  }
}

// The attributes follow from the menu colours: white 15 on 6 is 0x6F, and a yellow title 14 on the
// same background is 0x6E.
struct ScreenCase {
  const char* Name;
  uint8_t VideoMode;
  uint8_t Rows;
  uint8_t MenuStyle;
  uint8_t Attr;
  uint8_t Highlight;
  uint8_t TitleAttr;
};

// Style 28 must give the colours of style 8 with another shading. On monochrome the colours stay
// the same for styles 8 and 41, but the banner's ends still differ.
const ScreenCase ScreenCases[] = {
    {"ColourStyleEightOn25Rows", ColourMode, 25, 8, 0x6F, 0xE0, 0x6E},
    {"ColourStyleTwentyEightOn50Rows", ColourMode, 50, 28, 0x6F, 0xE0, 0x6E},
    {"MonochromeOn25Rows", MonochromeMode, 25, 8, 0x0F, 0x70, 0x0E},
    {"MonochromeOn50Rows", MonochromeMode, 50, 41, 0x0F, 0x70, 0x0E},
};

TEST_F(MenusTest, MenuScreenCellByCell) {
  for (const ScreenCase& c : ScreenCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, c.Rows);
    TestBook book = MenuBook(6, 10);
    book.MenuStyle = c.MenuStyle;
    book.TitleLines = {"A Guide", "to Everything"};
    UseMenuBook(book, 10);
    // Set after the book is loaded and off the first item, so that the highlight on row 12 shows
    // the menu opened on a kept selection.
    SelectedSection = 2;
    ScriptKeys({Key('c')});
    SectionMenu();

    const BannerShading shading = ShadingFor(c.MenuStyle);
    const int rows = c.Rows;
    ExpectShown(1, 1, shading.Left + Repeat(0xDF, 41) + shading.Right, c.Attr);
    ExpectShown(1, 2, shading.Left, c.Attr);
    // The shading ends at column 20 and the seven letters of the title start at 37, which leaves
    // 16 blanks between them.
    ExpectShown(21, 2, Repeat(' ', 16), c.Attr);
    ExpectShown(37, 2, "A Guide", c.TitleAttr);
    ExpectShown(34, 3, "to Everything", c.TitleAttr);
    // The right end starts after 20 shaded and 41 middle cells, at column 62, and its 19 cells
    // reach column 80.
    ExpectShown(62, 3, shading.Right, c.Attr);
    ExpectShown(1, 4, shading.Left + Repeat(0xDC, 41) + shading.Right, c.Attr);
    // Two title lines make a banner of four rows, so the sides of the frame are first seen on row
    // 5.
    for (int row = 5; row < rows; ++row) {
      ExpectShown(1, row, "\xB3", c.Attr);
      ExpectShown(80, row, "\xB3", c.Attr);
    }
    ExpectShown(1, rows, "\xC0\xC4\xC4", c.Attr);
    // The hint has 74 characters, which leaves three cells of the bottom frame line on either
    // side.
    ExpectShown(4, rows, std::string(MenuHint), c.Attr);
    ExpectShown(78, rows, "\xC4\xC4\xD9", c.Attr);
    // Six items of width 10 at column 36, rows 11-16.
    ExpectShown(36, 11, "Title 1   ", c.Attr);
    ExpectShown(36, 12, "Title 2   ", c.Highlight);
    ExpectShown(36, 16, "Title 6   ", c.Attr);
    // Blank from the frame to the first column of titles, so nothing of the page is left in the
    // background.
    ExpectShown(2, 11, Repeat(' ', 34), c.Attr);
    EXPECT_EQ(c.Attr, Console.TextAttr);
    EXPECT_FALSE(CursorShown());
  }
}

// Three columns of 19 fill rows 6-24: on 24 rows the hint would share its
// row with the items, and is left out as it is over a picture.
TEST_F(MenusTest, HintIsLeftOutWhenTheItemsReachItsRow) {
  // Both counts have 19 items in the first column. They differ in the second, which has 18 items
  // with 55 sections and 19 with 56, so with 56 two columns reach row 24.
  const struct {
    int Count;
    uint8_t Rows;
    bool HintShown;
  } cases[] = {{55, 24, false}, {56, 24, false}, {56, 25, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Count) + " sections on " +
                 std::to_string(c.Rows) + " rows");
    UseDisplay(ColourMode, c.Rows);
    UseMenuBook(MenuBook(c.Count, 10), 10);
    // Down to item 19, the last of the first column, on row 24.
    for (int i = 1; i < 19; ++i) {
      // Eighteen moves down lead from item 1 to item 19.
      ScriptKeys({Scan(ScanDown)});
    }
    ScriptKeys({Key('C')});
    // Called without SectionMenu, so no page is drawn after the menu.
    ChooseSection();
    EXPECT_EQ(19, SelectedSection);
    ExpectShown(12, 24, "Title 19  ", 0x70);
    // The third column has 18 items in both cases and ends a row above the first, on row 23.
    ExpectShown(60, 23, c.Count == 55 ? "Title 55  " : "Title 56  ", 0x1F);
    if (c.Count == 56) {
      ExpectShown(36, 24, "Title 38  ", 0x1F);
    }
    const bool hint =
        PresentedRowText(c.Rows).find("Escape or") != std::string::npos;
    EXPECT_EQ(c.HintShown, hint);
  }
}

// With no title lines the banner is skipped altogether, so the top line of the frame stays visible
// from corner to corner.
TEST_F(MenusTest, MenuWithoutTitleLinesHasOnlyTheFrame) {
  UseMenuBook(MenuBook(3, 10), 10);
  ScriptKeys({Key('C')});
  SectionMenu();
  // The default style 1 of a test book: white on blue.
  ExpectShown(1, 1, "\xDA" + Repeat(0xC4, 78) + "\xBF", 0x1F);
  ExpectShown(1, 2, "\xB3", 0x1F);
}

TEST_F(MenusTest, PictureReplacesFrameBannerAndHint) {
  TestBook book = MenuBook(6, 10);
  book.TitleLines = {"Not shown"};
  // Five lines more than the screen has rows, so that drawing has to stop at row 25.
  for (int i = 1; i <= 30; ++i) {
    book.PictureLines.push_back("Picture row " + std::to_string(i));
  }
  UseMenuBook(book, 10);
  // An offset other than 0 shows two things: the picture is drawn without it, and the viewer has
  // it back afterwards.
  Viewer.ColumnOffset = 5;
  ScriptKeys({Key('C')});
  SectionMenu();

  // Picture lines are drawn as text lines from row 1, unshifted, and only as
  // far as the screen goes.
  EXPECT_EQ(Padded("Picture row 1", 80), PresentedRowText(1));
  EXPECT_EQ(Padded("Picture row 2", 80), PresentedRowText(2));
  EXPECT_EQ(Padded("Picture row 10", 80), PresentedRowText(10));
  // The bottom row belongs to the picture as well: neither frame nor hint is drawn over it.
  EXPECT_EQ(Padded("Picture row 25", 80), PresentedRowText(25));
  EXPECT_EQ(Colours.NormalAttr, PresentedAttrAt(1, 1));
  // The titles go over the picture.
  EXPECT_EQ(Padded("Picture row 11", 35) + "Title 1   ",
            PresentedRowText(11).substr(0, 45));
  EXPECT_EQ(5, Viewer.ColumnOffset);
  EXPECT_FALSE(DrawBeyondEnd);
}

TEST_F(MenusTest, ThreeColumnsCutLongTitlesInTheHeader) {
  TestBook book = MenuBook(34, 30);
  book.Sections[11].Title = Padded("Title 12 with a long name", 30);
  // 25 letters before padding, so the cut to 22 takes away real text and not just blanks.
  UseMenuBook(book, 30);
  SelectedSection = 12;
  // Item 12 is the last of the first column, and the second column has just 11 items, so Right
  // goes to 12 + 12 = 24.
  ScriptKeys({Scan(ScanRight), Key('C')});
  SectionMenu();

  EXPECT_EQ(22, TitleWidth);
  for (int i = 0; i < 34; ++i) {
    // Shorter names are cut too, since their padding had made them 30 long.
    EXPECT_EQ(22, Header.SectionTitles[i].Length);
  }
  EXPECT_EQ("Title 12 with a long n", Header.SectionTitles[11].View());
  // Item 12 is on row 9 + 11 = 20. The 24 characters from column 6 are the title and the two
  // blanks before the second column.
  const std::string row20 = PresentedRowText(20);
  EXPECT_EQ("Title 12 with a long n  ", row20.substr(5, 24));
  const std::string row9 = PresentedRowText(9);
  EXPECT_EQ("Title 13", row9.substr(29, 8));
  EXPECT_EQ("Title 24", row9.substr(53, 8));
  // Right on item 12 went to item 24, the first of the third column.
  EXPECT_EQ(24, SelectedSection);
}

// Two moves down from item 1 select section 3, whose first line is 3 * 3 - 2 = 7.
TEST_F(MenusTest, EnterJumpsToTheChosenSection) {
  UseMenuBook(MenuBook(6, 10), 10);
  Viewer.TopLine = 2;
  ScriptKeys({DownKey, DownKey, EnterKey});
  SectionMenu();
  EXPECT_EQ(3, SelectedSection);
  EXPECT_EQ(7, Viewer.TopLine);
  // The page is back: bars and the section's first line on row 2.
  EXPECT_EQ(Padded("Section 3 line 1", 80), RowText(2));
  EXPECT_EQ(Colours.BarAttr, AttrAt(1, 25));
}

TEST_F(MenusTest, CancelKeepsThePageWhereItWas) {
  UseMenuBook(MenuBook(6, 10), 10);
  Viewer.TopLine = 5;
  ScriptKeys({UpKey, Key('c')});
  SectionMenu();
  EXPECT_EQ(6, SelectedSection);
  EXPECT_EQ(5, Viewer.TopLine);
  EXPECT_EQ(Padded("Section 2 line 2", 80), RowText(2));
}

TEST_F(MenusTest, SelectionIsKeptForTheNextOpening) {
  UseMenuBook(MenuBook(6, 10), 10);
  ScriptKeys({DownKey, Key('C')});
  SectionMenu();
  ScriptKeys({EnterKey});
  SectionMenu();
  EXPECT_EQ(2, SelectedSection);
  EXPECT_EQ(0x70, PresentedAttrAt(36, 12));
  EXPECT_EQ(4, Viewer.TopLine);
}

// A tap on an entry's title opens its section, in each of the menu's
// layouts; a tap beside the titles does nothing.
TEST_F(MenusTest, TapOnATitleOpensItsSection) {
  struct Case {
    int Sections;
    int Width;
    int Item;
  };
  for (const Case c : {Case{6, 10, 4}, Case{20, 20, 17}, Case{34, 20, 29}}) {
    SCOPED_TRACE(c.Sections);
    UseMenuBook(MenuBook(c.Sections, c.Width), c.Width);
    SelectedSection = 1;
    const std::string title = "Title " + std::to_string(c.Item) + " ";
    TapCell cell;
    TapCell beside;
    ScriptStep([&] {
      for (int row = 1; row <= ScreenRows && cell.Row == 0; ++row) {
        const std::size_t at = RowText(row).find(title);
        if (at != std::string::npos) {
          cell = {.Row = row, .Column = static_cast<int>(at) + 3};
          beside = {.Row = row, .Column = static_cast<int>(at) + c.Width + 1};
        }
      }
      LastTap = beside;
    });
    ScriptKeys({Scan(ScanTap)});
    ScriptStep([&] { LastTap = cell; });
    ScriptKeys({Scan(ScanTap)});
    SectionMenu();
    ASSERT_NE(0, cell.Row) << title << "is not on the menu";
    EXPECT_EQ(c.Item, SelectedSection);
    EXPECT_EQ(0u, ScriptedKeysLeft());
  }
}

// In the long list, scrolled to its end, a tap opens the title on the row
// tapped, and one on the mark beside the titles does nothing.
TEST_F(MenusTest, TapInTheScrolledLongListOpensTheTitleOnItsRow) {
  UseTestVolumes(SectionVolumes(300));
  TitleWidth = 10;
  TapCell cell;
  TapCell mark;
  ScriptKeys({Scan(ScanEnd)});
  ScriptStep([&] {
    for (int row = 1; row <= ScreenRows && cell.Row == 0; ++row) {
      const std::size_t at = RowText(row).find("Title 290 ");
      if (at != std::string::npos) {
        cell = {.Row = row, .Column = static_cast<int>(at) + 1};
        mark = {.Row = row, .Column = static_cast<int>(at) + 12};
      }
    }
    LastTap = mark;
  });
  ScriptKeys({Scan(ScanTap)});
  ScriptStep([&] { LastTap = cell; });
  ScriptKeys({Scan(ScanTap)});
  SectionMenu();
  ASSERT_NE(0, cell.Row);
  EXPECT_EQ(290, SelectedSection);
  EXPECT_NE(std::string::npos, RowText(1).find("-Title 290"));
}

// N has a meaning at the quit question but none in the menu itself.
TEST_F(MenusTest, OtherPlainKeysAreIgnored) {
  UseMenuBook(MenuBook(6, 10), 10);
  ScriptKeys({Key('x'), Key(' '), Key('N'), DownKey, EnterKey});
  SectionMenu();
  EXPECT_EQ(2, SelectedSection);
  EXPECT_EQ(4, Viewer.TopLine);
}

TEST_F(MenusTest, OnlyTheCurrentItemIsHighlighted) {
  UseMenuBook(MenuBook(17, 10), 10);
  // End goes to item 17 and Left to 17 - 9 = 8, so both columns have been highlighted by the time
  // the screen is checked.
  ScriptKeys({Scan(ScanEnd), Scan(ScanLeft), Key('C')});
  SectionMenu();
  EXPECT_EQ(8, SelectedSection);
  // Columns at 16 and 56; item 8 on row 18, item 17 on row 18 too.
  EXPECT_EQ(0x70, PresentedAttrAt(16, 18));
  EXPECT_EQ(0x1F, PresentedAttrAt(56, 18));
}

TEST_F(MenusTest, QuitQuestionAnsweredNoDrawsTheMenuAgain) {
  TestBook book = MenuBook(6, 10);
  book.TitleLines = {"Guide"};
  UseMenuBook(book, 10);
  // The x and the arrow are read by the quit question, which goes on waiting; n closes it and C
  // then leaves the menu that was drawn again.
  ScriptKeys({DownKey, EscKey, Key('x'), Scan(ScanDown), Key('n'), Key('C')});
  SectionMenu();
  // Neither the stray key nor the arrow at the question moved anything.
  EXPECT_EQ(2, SelectedSection);
  // r = 11: the box covered columns 21-61 of rows 10-16.
  EXPECT_EQ(0x70, PresentedAttrAt(36, 12));
  EXPECT_EQ("Title 3   ", PresentedRowText(13).substr(35, 10));
  // The left part of the box's top edge was here, in columns 21 to 35.
  EXPECT_EQ(Repeat(' ', 15), PresentedRowText(10).substr(20, 15));
  EXPECT_EQ(std::string::npos, PresentedRowText(13).find("Quit"));
}

TEST_F(MenusTest, KeysTypedBeforeTheQuitQuestionAnswerNothing) {
  EXPECT_EXIT(
      {
        UseMenuBook(MenuBook(6, 10), 10);
        ScriptKeys({EscKey});
        ScriptTypeAhead({Key('y')});
        ScriptKeys({Key('n'), Key('C')});
        SectionMenu();
        std::exit(ScriptedKeysLeft() == 0 ? 5 : 6);
      },
      testing::ExitedWithCode(5), "");
}

// The first Esc opens the question and the second answers it; C is then needed to leave the menu.
TEST_F(MenusTest, EscAtTheQuitQuestionAlsoSaysNo) {
  UseMenuBook(MenuBook(6, 10), 10);
  ScriptKeys({EscKey, EscKey, Key('C')});
  SectionMenu();
  EXPECT_EQ(std::string::npos, PresentedRowText(13).find("Quit"));
}

// At exit, the rows the reader last saw, on standard error, so that a
// death test can look at the screen its quit left behind.
int ReportRowsFrom = 0;
// The range is kept in variables because a function given to std::atexit takes no arguments.
int ReportRowsTo = 0;
void ReportPresentedRows() {
  for (int row = ReportRowsFrom; row <= ReportRowsTo; ++row) {
    std::fprintf(stderr, "%02d|%s|\n", row, PresentedRowText(row).c_str());
  }
}

// Everything is set up before SectionMenu, which does not return when the reader quits.
// EXPECT_EXIT runs this in a child process, so the exit handler is not left behind in the test
// program itself.
void QuitAndReport(std::initializer_list<PcKey> keys, int from, int to) {
  ScriptKeys(keys);
  ReportRowsFrom = from;
  ReportRowsTo = to;
  std::atexit(ReportPresentedRows);
  SectionMenu();
}

TEST_F(MenusTest, QEndsTheProgramAtOnce) {
  UseMenuBook(MenuBook(6, 10), 10);
  // Q in the menu quits without the question. The 35 characters before the title put it at column
  // 36, so the menu was still on the screen at the end.
  EXPECT_EXIT(QuitAndReport({Key('q')}, 11, 11), testing::ExitedWithCode(0),
              "11\\|.{35}Title 1   ");
}

TEST_F(MenusTest, QuitQuestionBoxAndYesAnswers) {
  const struct {
    const char* Name;
    PcKey Answer;
    uint8_t Rows;
    int TitleLines;
    // Half the rows, less one with fewer than three title lines: 25 rows give 11 or 12, and 50
    // rows with one title line give 24.
    int R;  // The box's row r.
  } cases[] = {
      {"YesOn25Rows", Key('y'), 25, 1, 11},
      {"QOn25Rows", Key('Q'), 25, 2, 11},
      {"PgDnAnswersQ", Scan(ScanPgDn), 25, 1, 11},
      {"ThreeTitleLinesLowerTheBox", Key('Y'), 25, 3, 12},
      {"YesOn50Rows", Key('Y'), 50, 1, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, c.Rows);
    TestBook book = MenuBook(6, 10);
    book.TitleLines.assign(static_cast<std::size_t>(c.TitleLines), "Guide");
    UseMenuBook(book, 10);
    const std::string r = std::to_string(c.R);
    const std::string top = std::to_string(c.R - 1);
    const std::string bottom = std::to_string(c.R + 5);
    // Double-line box over columns 21-61 of rows r-1 .. r+5, the question
    // at column 35 of row r+2.
    const std::string expected =
        top + "\\|.{20}\xC9\xCD{39}\xBB.{19}\\|\n" + "(.|\n)*" +
        std::to_string(c.R + 2) +
        "\\|.{20}\xBA {13}Quit \\? \\(Y/N\\) {14}\xBA" + "(.|\n)*" + bottom +
        "\\|.{20}\xC8\xCD{39}\xBC";
    // The x must not count as an answer. PgDn does, since its scan code equals the letter Q and
    // the question does not look at ExtendedKey. Inside the box 13 blanks, 12 characters and 14
    // blanks make up its 39 columns.
    EXPECT_EXIT(QuitAndReport({EscKey, Key('x'), c.Answer}, c.R - 1, c.R + 5),
                testing::ExitedWithCode(0), expected);
  }
}

TEST_F(MenusTest, ResizeDrawsTheMenuForTheNewSize) {
  UseMenuBook(MenuBook(6, 10), 10);
  // The resize comes while the menu is open, so the hook has to draw the frame and hint for 50
  // rows.
  ScriptResize(50);
  ScriptKeys({Key('C')});
  SectionMenu();
  EXPECT_EQ(50, ScreenRows);
  ExpectShown(1, 50, "\xC0\xC4\xC4", 0x1F);
  ExpectShown(4, 50, std::string(MenuHint), 0x1F);
  // Row 25 was the bottom of the frame before and now shows just its side.
  ExpectShown(1, 25, "\xB3", 0x1F);
  // The items stay on their rows, as the layout does not depend on the screen height.
  ExpectShown(36, 11, "Title 1   ", 0x70);
}

// No keys are scripted: with no sections the call has to return before it reads one.
TEST_F(MenusTest, NoSectionsMeansNothingToChoose) {
  UseTestBook(NumberedLines(5));
  EXPECT_EQ(MenuResult::Cancelled, ChooseSection());
}

}  // namespace
}  // namespace quire
