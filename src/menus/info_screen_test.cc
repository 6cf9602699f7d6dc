/*
 * Checks the information window from opening to closing: its colours, where its lines land, the
 * single key it takes and what it leaves behind. InfoScreen closes the window before it returns,
 * so the window itself is looked at through the Presented functions, and ScreenMemory shows the
 * state afterwards. Keys and resizes are therefore scripted before each call.
 */
#include "menus/info_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/status_line.h"
#include "menus/menus_test_fixture.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// Every cell a different character and attribute, so that a cell put back
// from the wrong place shows.
void FillWithPattern() {
  for (int row = 1; row <= MaxScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const std::size_t cell = CellOffset(column, row);
      // A cell is two bytes, the character and then its attribute. Both sums wrap at 256, and
      // characters do repeat: column 1 of row 8 and column 2 of row 1 both get 15, but their
      // attributes are 25 and 5.
      ScreenMemory[cell] = static_cast<uint8_t>(column * 7 + row);
      ScreenMemory[cell + 1] = static_cast<uint8_t>(column + row * 3);
    }
  }
}

TEST_F(MenusTest, InfoColoursFollowTheDisplay) {
  // The fixture starts on a colour display, so only the monochrome half has to set one.
  const ColourPair colour = InfoColours();
  EXPECT_EQ(15, colour.Fore);
  EXPECT_EQ(1, colour.Back);
  UseDisplay(MonochromeMode, 25);
  const ColourPair mono = InfoColours();
  EXPECT_EQ(7, mono.Fore);
  EXPECT_EQ(0, mono.Back);
}

TEST_F(MenusTest, InfoScreenCentresTheLinesInTheWindow) {
  const struct {
    const char* Name;
    uint8_t VideoMode;
    uint8_t Rows;
    uint8_t Attr;
  } cases[] = {
      {"Colour", ColourMode, 25, 0x1F},
      {"MonochromeOn50Rows", MonochromeMode, 50, 0x07},
  };
  // Lines are centred in the 61 columns from 10 to 70, and an odd blank goes to the right. These
  // 58 characters leave 3 blanks, 1 before and 2 after; the 20 below leave 41, split 20 and 21.
  const std::string longest(58, 'L');
  const std::string twenty = "Twenty characters...";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, c.Rows);
    TestBook book = NumberedLines(60);
    // Line i goes to row 7 + i, so the empty second line leaves row 9 blank and the tenth, "Last",
    // stands on row 17.
    book.InfoLines = {longest, "",  twenty, "x", "x",
                      "x",     "x", "x",    "x", "Last"};
    UseTestBook(book);
    DrawBars();
    DrawPage();
    ScriptKeys({Key('a')});
    InfoScreen();

    // Columns 8 to 72, the whole width of the window with its blank margins.
    auto shown = [](int row) { return PresentedRowText(row).substr(7, 65); };
    // Frame from column 9 to 71 on rows 6 and 20, blank columns 8 and 72.
    EXPECT_EQ(" \xDA" + std::string(61, '\xC4') + "\xBF ", shown(6));
    EXPECT_EQ(" \xC0" + std::string(61, '\xC4') + "\xD9 ", shown(20));
    EXPECT_EQ(" \xB3" + Blanks(61) + "\xB3 ", shown(7));
    EXPECT_EQ(" \xB3 " + longest + "  \xB3 ", shown(8));
    EXPECT_EQ(" \xB3" + Blanks(61) + "\xB3 ", shown(9));
    EXPECT_EQ(" \xB3" + Blanks(20) + twenty + Blanks(21) + "\xB3 ", shown(10));
    EXPECT_EQ(" \xB3" + Blanks(28) + "Last" + Blanks(29) + "\xB3 ", shown(17));
    EXPECT_EQ(" \xB3" + Blanks(61) + "\xB3 ", shown(19));
    for (int row = 6; row <= 20; ++row) {
      for (int column = 8; column <= 72; ++column) {
        // ASSERT stops at the first wrong cell; EXPECT could report all 975 of them.
        ASSERT_EQ(c.Attr, PresentedAttrAt(column, row))
            << "column " << column << ", row " << row;
      }
    }
    // Outside the window the page shows on.
    EXPECT_EQ("Line 5", PresentedRowText(6).substr(0, 6));
    EXPECT_EQ(Colours.NormalAttr, PresentedAttrAt(7, 6));
    EXPECT_EQ(Colours.NormalAttr, PresentedAttrAt(73, 6));
  }
}

// With no lines to write, the window still opens and waits for its key.
TEST_F(MenusTest, InfoScreenWithoutLinesIsAnEmptyWindow) {
  UseTestBook(NumberedLines(3));
  ScriptKeys({Key('a')});
  InfoScreen();
  for (int row = 7; row <= 19; ++row) {
    EXPECT_EQ(" \xB3" + Blanks(61) + "\xB3 ",
              PresentedRowText(row).substr(7, 65));
  }
}

TEST_F(MenusTest, InfoScreenPutsBackEveryCellAndTheCursor) {
  TestBook book = NumberedLines(3);
  book.InfoLines = {"Something over the page"};
  UseTestBook(book);
  FillWithPattern();
  SetCursorPos(12, 9);
  SetCursorShape(6, 7);
  // Differs from NormalAttr on purpose of the last checks: closing resets the attribute to
  // NormalAttr and does not bring this value back.
  Console.TextAttr = 0x4A;
  const auto before = ScreenMemory;
  const CursorInfo cursorBefore = GetCursor();

  ScriptKeys({Scan(ScanF1)});
  InfoScreen();

  // Compared inside EXPECT_TRUE so that a failure does not print both screens in full.
  EXPECT_TRUE(before == ScreenMemory);
  const CursorInfo cursorAfter = GetCursor();
  EXPECT_EQ(cursorBefore.Column, cursorAfter.Column);
  EXPECT_EQ(cursorBefore.Row, cursorAfter.Row);
  EXPECT_EQ(cursorBefore.StartLine, cursorAfter.StartLine);
  EXPECT_EQ(cursorBefore.EndLine, cursorAfter.EndLine);
  EXPECT_EQ(Colours.NormalAttr, Console.TextAttr);
  // The window was taken off the stack again, so repeated calls cannot fill it.
  EXPECT_EQ(0, WindowStack.Depth);
}

TEST_F(MenusTest, InfoScreenTakesExactlyOneKeyOfAnyKind) {
  UseTestBook(NumberedLines(3));
  // An arrow, a function key, Esc and a letter: none is treated specially, and the 'z' behind each
  // is left for the next reader.
  for (PcKey first : {Scan(ScanDown), Scan(ScanF10), Key(KeyEsc), Key('q')}) {
    SCOPED_TRACE(static_cast<int>(first.Ascii + first.ScanCode));
    ScriptKeys({first, Key('z')});
    InfoScreen();
    EXPECT_EQ('z', GetKey());
  }
}

// On a resize the window is closed, the page drawn for the new size and the window opened again.
// Closing it at the end then uncovers the 50-row page, not the cells saved at 25 rows.
TEST_F(MenusTest, InfoScreenAfterAResizeClosesOnThePageAtTheNewSize) {
  TestBook book = NumberedLines(80);
  book.InfoLines = {"Resized"};
  UseTestBook(book);
  DrawBars();
  DrawPage();
  ScriptResize(50);
  ScriptKeys({Key(' ')});
  InfoScreen();
  EXPECT_EQ(50, ScreenRows);
  // While it waited, the window stood over the page drawn for 50 rows.
  EXPECT_EQ(36u, PresentedRowText(8).find("Resized"));
  EXPECT_EQ("Line 48", PresentedRowText(49).substr(0, 7));
  // Drawing the bars and the page afresh must change nothing, which proves that no trace of the
  // window or the old size was left.
  const auto closed = ScreenMemory;
  DrawBars();
  DrawPage();
  EXPECT_TRUE(closed == ScreenMemory);
}

}  // namespace
}  // namespace quire
