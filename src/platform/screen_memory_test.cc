#include "platform/screen_memory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/terminal.h"

namespace quire {
namespace {

// Row r starts with the letter 'A' + r - 1, so moved rows can be told
// apart, and its last cell shows glyph r: rows move with their glyphs.
void LabelRows(int rows) {
  for (int row = 1; row <= rows; ++row) {
    ScreenMemory[CellOffset(1, row)] = static_cast<uint8_t>('A' + row - 1);
    ScreenMemory[CellOffset(1, row) + 1] = 0x1E;
    ScreenGlyphs[GlyphOffset(ScreenColumns, row)] = static_cast<uint16_t>(row);
  }
}

// The first character of each of rows 1 .. rows, '.' for a blank, after
// checking that the row's glyph came with it.
std::string RowLabels(int rows) {
  std::string labels;
  for (int row = 1; row <= rows; ++row) {
    uint8_t c = CharCodeAt(1, row);
    labels.push_back(c == ' ' ? '.' : static_cast<char>(c));
    const uint16_t glyph = ScreenGlyphs[GlyphOffset(ScreenColumns, row)];
    EXPECT_EQ(c == ' ' ? 0 : c - 'A' + 1, glyph) << "row " << row;
  }
  return labels;
}

class ScreenMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    ClearScreenMemory();
  }
};

TEST_F(ScreenMemoryTest, ClearLeavesBlankGreyCellsAndWholeScreenWindow) {
  // Row 50 lies outside the 43-row mode asked for below; the clear has to reach it anyway.
  ScreenMemory[CellOffset(80, 50)] = 'x';
  Console.TextAttr = 0x4F;
  ScrollsSinceLastPresent.Count = 3;
  ClearScreenMemory(43);
  for (int row = 1; row <= MaxScreenRows; ++row) {
    ASSERT_EQ(std::string(80, ' '), RowText(row)) << row;
    ASSERT_EQ(0x07, AttrAt(80, row)) << row;
  }
  EXPECT_EQ(43, Console.Rows);
  EXPECT_EQ(1, Console.WindowTop);
  EXPECT_EQ(43, Console.WindowBottom);
  EXPECT_EQ(0x07, Console.TextAttr);
  EXPECT_EQ(0u, ScrollsSinceLastPresent.Count);
}

struct RowMoveCase {
  const char* Name;
  uint8_t WindowTop;
  uint8_t WindowBottom;
  uint8_t CursorRow;  // Relative to the window.
  bool Delete;
  const char* Expected;  // First characters of rows 1-10.
  RowScroll Recorded;
};

const RowMoveCase RowMoveCases[] = {
    {"DeleteAtWindowTopPullsRowsUp",
     2,
     9,
     1,
     true,
     "ACDEFGHI.J",
     {.Top = 2, .Bottom = 9, .Up = true}},
    {"InsertAtWindowTopPushesRowsDown",
     2,
     9,
     1,
     false,
     "A.BCDEFGHJ",
     {.Top = 2, .Bottom = 9, .Up = false}},
    {"DeleteInsideWindowMovesOnlyRowsBelow",
     2,
     9,
     3,
     true,
     "ABCEFGHI.J",
     {.Top = 4, .Bottom = 9, .Up = true}},
    {"InsertOnLastRowOnlyBlanksIt",
     2,
     9,
     8,
     false,
     "ABCDEFGH.J",
     {.Top = 9, .Bottom = 9, .Up = false}},
};

TEST_F(ScreenMemoryTest, RowInsertAndDeleteStayInsideTheWindow) {
  for (const RowMoveCase& c : RowMoveCases) {
    SCOPED_TRACE(c.Name);
    ClearScreenMemory();
    LabelRows(10);
    // ClearScreenMemory resets the console, so the attribute and window are set after it, and the
    // window before the cursor, whose row counts from the window's top: row 3 in window 2-9 is
    // screen row 4.
    Console.TextAttr = 0x17;
    SetConsoleWindow(c.WindowTop, c.WindowBottom);
    ConsoleGotoXY(1, c.CursorRow);
    if (c.Delete) {
      ConsoleDeleteRow();
    } else {
      ConsoleInsertRow();
    }
    EXPECT_EQ(c.Expected, RowLabels(10));
    int blankRow = static_cast<int>(std::string(c.Expected).find('.')) + 1;
    // LabelRows coloured only column 1, so 0x17 at column 40 can come only from the row being
    // blanked.
    EXPECT_EQ(0x17, AttrAt(40, blankRow));
    ASSERT_EQ(1u, ScrollsSinceLastPresent.Count);
    const RowScroll& scroll = ScrollsSinceLastPresent.Scrolls[0];
    EXPECT_EQ(c.Recorded.Top, scroll.Top);
    EXPECT_EQ(c.Recorded.Bottom, scroll.Bottom);
    EXPECT_EQ(c.Recorded.Up, scroll.Up);
  }
}

TEST_F(ScreenMemoryTest, TooManyScrollsAreCountedAsARepaint) {
  for (std::size_t i = 0; i < MaxPendingScrolls; ++i) {
    ConsoleDeleteRow();
  }
  // All 64 places are taken but nothing is lost yet; the next delete is the one that overflows,
  // and the count stays at 64.
  EXPECT_FALSE(ScrollsSinceLastPresent.Overflowed);
  ConsoleDeleteRow();
  EXPECT_TRUE(ScrollsSinceLastPresent.Overflowed);
  EXPECT_EQ(MaxPendingScrolls, ScrollsSinceLastPresent.Count);
  PresentScreen();
  EXPECT_EQ(0u, ScrollsSinceLastPresent.Count);
  EXPECT_FALSE(ScrollsSinceLastPresent.Overflowed);
}

TEST_F(ScreenMemoryTest, CursorPositionsAreRelativeToTheWindow) {
  SetConsoleWindow(2, 24);
  EXPECT_EQ(1, ConsoleWhereX());
  EXPECT_EQ(1, ConsoleWhereY());
  EXPECT_EQ(2, Console.CursorRow);
  ConsoleGotoXY(10, 5);
  EXPECT_EQ(10, Console.CursorColumn);
  EXPECT_EQ(6, Console.CursorRow);
  EXPECT_EQ(5, ConsoleWhereY());
  // Outside the window: the cursor stays.
  const uint8_t outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 24}};
  // Row 24 is on the screen but not in this window: 2 + 24 - 1 is 25, past the bottom row 24.
  for (const auto& position : outside) {
    ConsoleGotoXY(position[0], position[1]);
    EXPECT_EQ(10, Console.CursorColumn);
    EXPECT_EQ(6, Console.CursorRow);
  }
}

TEST_F(ScreenMemoryTest, WindowIsClampedToTheModeAndAnInvertedOneIgnored) {
  SetConsoleWindow(0, 40);
  EXPECT_EQ(1, Console.WindowTop);
  EXPECT_EQ(25, Console.WindowBottom);
  SetConsoleWindow(10, 5);
  EXPECT_EQ(1, Console.WindowTop);
  EXPECT_EQ(25, Console.WindowBottom);
}

TEST_F(ScreenMemoryTest, WriteUsesTextAttrAndWrapsToTheNextRow) {
  Console.TextAttr = 0x1F;
  ConsoleGotoXY(78, 3);
  // a, b and c fill columns 78 to 80, and d and e go on in columns 1 and 2 of row 4, which leaves
  // the cursor at column 3.
  ConsoleWrite("abcde");
  EXPECT_EQ("abc", RowText(3).substr(77));
  EXPECT_EQ("de ", RowText(4).substr(0, 3));
  EXPECT_EQ(0x1F, AttrAt(80, 3));
  EXPECT_EQ(0x1F, AttrAt(2, 4));
  EXPECT_EQ(0x07, AttrAt(3, 4));
  EXPECT_EQ(3, ConsoleWhereX());
  EXPECT_EQ(4, ConsoleWhereY());
}

TEST_F(ScreenMemoryTest, WritePastTheWindowsLastCellIsDropped) {
  SetConsoleWindow(1, 5);
  ConsoleGotoXY(79, 5);
  // y fills the window's last cell and sets the pending wrap; z then has no cell, and the cursor
  // stays at column 80.
  ConsoleWrite("xyz");
  EXPECT_EQ("xy", RowText(5).substr(78));
  EXPECT_EQ(std::string(80, ' '), RowText(6));
  EXPECT_EQ(0u, ScrollsSinceLastPresent.Count);
  // A carriage return makes room again on the same row.
  ConsoleWrite("\rq");
  EXPECT_EQ('q', CharCodeAt(1, 5));
}

TEST_F(ScreenMemoryTest, WriteTreatsConsoleControlsAsMovesAndBells) {
  const std::string Bell = "\a";
  const std::string Backspace = "\b";
  ConsoleGotoXY(5, 2);
  // The backspace moves from column 7 to 6 without erasing, so c replaces b. The bell takes no
  // cell.
  ConsoleWrite("ab" + Backspace + "c" + Bell + "\r\nd");
  EXPECT_EQ("    ac", RowText(2).substr(0, 6));
  EXPECT_EQ('d', CharCodeAt(1, 3));
  EXPECT_EQ(1u, PendingBells);
  PresentScreen();
  EXPECT_EQ(1u, BellCount);
  // Every other byte, the glyphs below 32 included, is a character.
  ConsoleGotoXY(1, 4);
  ConsoleWrite(std::string{'\x01', '\x1b', '\x7f', '\xff'});
  EXPECT_EQ(std::string({'\x01', '\x1b', '\x7f', '\xff'}),
            RowText(4).substr(0, 4));
}

TEST_F(ScreenMemoryTest, ClearWindowBlanksOnlyTheWindow) {
  LabelRows(25);
  Console.TextAttr = 0x20;
  SetConsoleWindow(2, 24);
  ConsoleClearWindow();
  EXPECT_EQ("A" + std::string(23, '.') + "Y", RowLabels(25));
  EXPECT_EQ(0x20, AttrAt(80, 24));
  EXPECT_EQ(0x1E, AttrAt(1, 25));
  EXPECT_EQ(2, Console.CursorRow);
}

TEST_F(ScreenMemoryTest, ResizeKeepsWindowAndCursorInsideTheNewRows) {
  LabelRows(25);
  ConsoleGotoXY(4, 25);
  // The window covered all 25 rows, so it grows with the screen, while the cursor is still inside
  // it and stays.
  ResizeConsole(30);
  EXPECT_EQ(30, Console.Rows);
  EXPECT_EQ(30, Console.WindowBottom);
  EXPECT_EQ(25, Console.CursorRow);
  EXPECT_EQ(std::string(80, ' '), RowText(26));
  EXPECT_TRUE(ScrollsSinceLastPresent.Overflowed);

  ResizeConsole(24);
  EXPECT_EQ(24, Console.WindowBottom);
  EXPECT_EQ(24, Console.CursorRow);

  // A narrowed window inside the new rows is the owner's and stays.
  SetConsoleWindow(2, 10);
  ResizeConsole(40);
  EXPECT_EQ(2, Console.WindowTop);
  EXPECT_EQ(10, Console.WindowBottom);
  ResizeConsole(200);
  EXPECT_EQ(MaxScreenRows, Console.Rows);
}

TEST_F(ScreenMemoryTest, OperationsNeverReachPastTheArrayWhateverTheConsole) {
  Console.Rows = 255;
  Console.WindowTop = 0;
  Console.WindowBottom = 255;
  Console.CursorRow = 200;
  Console.CursorColumn = 200;
  // The window clamps to rows 1-50 and the cursor, outside it, restarts at its top left. The 200
  // bytes then fill rows 1 and 2 and half of row 3.
  ConsoleWrite(std::string(200, 'z'));
  // On the last row there is nothing below to move, so the insert and the delete only blank row
  // 50.
  Console.CursorRow = 50;
  ConsoleInsertRow();
  ConsoleDeleteRow();
  ConsoleClearWindow();
  EXPECT_EQ(1, Console.CursorRow);
  EXPECT_EQ(std::string(80, ' '), RowText(50));
}

}  // namespace
}  // namespace quire
