#include "screen/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/video.h"
#include "tests/support/screen_fixture.h"

namespace quire {
namespace {

class WindowsTest : public ScreenTest {
 protected:
  // Windows left open hold memory until the next test starts.
  void TearDown() override {
    InitWindows();
    ScreenTest::TearDown();
  }

  // A different character and attribute in every cell, so that a cell put
  // back in the wrong place shows.
  static void PatternScreen() {
    for (std::size_t i = 0; i < ScreenBytes; i += 2) {
      ScreenMemory[i] = static_cast<uint8_t>('!' + (i / 2) % 90);
      ScreenMemory[i + 1] = static_cast<uint8_t>((i / 2) % 251);
      ScreenGlyphs[i / 2] = static_cast<uint16_t>((i / 2) % 7);
    }
  }

  // The whole text screen, cursor included, to compare before and after.
  struct Snapshot {
    std::array<uint8_t, ScreenBytes> Cells = {};
    GlyphPlane Glyphs = {};
    uint8_t Column = 0;
    uint8_t Row = 0;
    uint8_t Start = 0;
    uint8_t End = 0;
    // The defaulted comparison covers every member, so a field added here is compared without
    // further code.
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot Take() {
    return {ScreenMemory,      ScreenGlyphs,        Console.CursorColumn,
            Console.CursorRow, Console.CursorStart, Console.CursorEnd};
  }
};

TEST_F(WindowsTest, SaveAreaCopiesRowByRowCharacterThenAttribute) {
  WriteAt(3, 2, 0x1F, "ab");
  WriteAt(3, 3, 0x4E, "cd");
  uint8_t buffer[8] = {};
  SaveArea(3, 2, 4, 3, buffer);
  // Two rows of two cells give 8 bytes. The two rows have different attributes, so swapped rows or
  // swapped byte pairs would not match.
  const uint8_t expected[8] = {'a', 0x1F, 'b', 0x1F, 'c', 0x4E, 'd', 0x4E};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), buffer));
}

TEST_F(WindowsTest, RestoreAreaPutsBackExactlyTheSavedRectangle) {
  PatternScreen();
  const auto before = ScreenMemory;
  std::vector<uint8_t> buffer(10 * 4 * 2);
  SaveArea(20, 5, 29, 8, buffer.data());
  // Overwriting all 50 rows, the source rectangle included, makes sure that matching cells
  // afterwards can only come from the buffer.
  FillArea(1, 1, 80, 50, 15, 1, 'x');
  RestoreArea(20, 5, 29, 8, buffer.data());
  for (int row = 1; row <= 50; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool inside = column >= 20 && column <= 29 && row >= 5 && row <= 8;
      const std::size_t offset = CellOffset(column, row);
      if (inside) {
        // ASSERT ends the test at the first wrong cell instead of reporting up to thousands of
        // them.
        ASSERT_EQ(before[offset], ScreenMemory[offset]) << column << "," << row;
        ASSERT_EQ(before[offset + 1], ScreenMemory[offset + 1]);
      } else {
        ASSERT_EQ('x', ScreenMemory[offset]) << column << "," << row;
      }
    }
  }
}

TEST_F(WindowsTest, SaveAndRestoreBeyondTheLastRowStayInsideScreenMemory) {
  PatternScreen();
  const auto before = ScreenMemory;
  // The buffer starts as 0xEE so that the expected zeros prove SaveArea wrote them for rows 51 and
  // 52 and did not merely skip those cells.
  std::vector<uint8_t> buffer(2 * 3 * 2, 0xEE);
  SaveArea(79, 50, 80, 52, buffer.data());
  const std::vector<uint8_t> expected = {before[CellOffset(79, 50)],
                                         before[CellOffset(79, 50) + 1],
                                         before[CellOffset(80, 50)],
                                         before[CellOffset(80, 50) + 1],
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0};
  EXPECT_EQ(expected, buffer);
  // A value of its own in the buffer shows which cells were restored: columns 79 and 80 of row 50
  // change, while column 78 keeps the pattern.
  std::fill(buffer.begin(), buffer.end(), 'q');
  RestoreArea(79, 50, 80, 52, buffer.data());
  EXPECT_EQ('q', CharCodeAt(79, 50));
  EXPECT_EQ('q', AttrAt(80, 50));
  EXPECT_EQ(before[CellOffset(78, 50)], CharCodeAt(78, 50));
}

TEST_F(WindowsTest, FillAreaOverWholeScreenIsReadBack) {
  FillArea(1, 1, 80, 25, 14, 4, 0xB1);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(std::string(80, '\xB1'), RowText(row));
  }
  // The last cell of the area is read back, character and attribute separately: 14 on 4 is 4 * 16
  // + 14 = 0x4E.
  const Cell cell = ReadCell(80, 25);
  EXPECT_EQ(0xB1, cell.Character);
  EXPECT_EQ(0x4E, cell.Attr);
  EXPECT_EQ(0xB1, CharAt(1, 1));
  EXPECT_EQ(std::string(80, ' '), RowText(26));
}

TEST_F(WindowsTest, FillAreaWiderThanEightyPutsTheCharacterOncePerRow) {
  // The character run is limited to 80, and a count of 90 makes CharRun return a single character.
  // The attributes are painted apart from it and have no such limit.
  FillArea(1, 1, 90, 2, 15, 1, '#');
  EXPECT_EQ("#" + std::string(79, ' '), RowText(1));
  EXPECT_EQ("#" + std::string(79, ' '), RowText(2));
  // The attribute run of 90 cells goes on into the next row.
  EXPECT_EQ(0x1F, AttrAt(80, 2));
  // Row 2 paints 90 cells from column 1: 80 in its own row and 10 in row 3, so column 10 is the
  // last one coloured.
  EXPECT_EQ(0x1F, AttrAt(10, 3));
  EXPECT_EQ(0x07, AttrAt(11, 3));
}

TEST_F(WindowsTest, FillAreaAcrossTheTopEdgeFillsTheRowsOnTheScreen) {
  // Rows -1 and 0 lie above the screen and are skipped. Row 3 is checked to show that the fill
  // still ends at row 2.
  FillArea(1, -1, 80, 2, 15, 1, '#');
  EXPECT_EQ(std::string(80, '#'), RowText(1));
  EXPECT_EQ(std::string(80, '#'), RowText(2));
  EXPECT_EQ(0x1F, AttrAt(1, 1));
  EXPECT_EQ(std::string(80, ' '), RowText(3));
  EXPECT_EQ(0x07, AttrAt(1, 3));
}

TEST_F(WindowsTest, ReadCellOutsideScreenMemoryIsZero) {
  PatternScreen();
  // Row 51 starts just past the end of the buffer, and the (0, 1) read further down lies just
  // before its start, so both limits are covered. The pattern has no character 0, so a zero cannot
  // come from a real cell.
  const Cell cell = ReadCell(1, 51);
  EXPECT_EQ(0, cell.Character);
  EXPECT_EQ(0, cell.Attr);
  EXPECT_EQ(0, CharAt(0, 1));
}

TEST_F(WindowsTest, OpenAndCloseLeaveScreenAndCursorAsTheyWere) {
  struct Case {
    const char* Name;
    bool CursorHidden;
    bool DrawInside;
  };
  const Case cases[] = {
      {"ShownCursor", false, false},
      {"HiddenCursorComesBackHidden", true, false},
      {"WrittenOverInBetween", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PatternScreen();
    SetCursorPos(33, 17);
    if (c.CursorHidden) {
      HideCursor();
    } else {
      ShowCursor();
    }
    // Taken after the cursor is placed and shaped, since these are the settings that closing has
    // to bring back.
    const Snapshot before = Take();
    ASSERT_TRUE(OpenWindow(8, 6, 72, 20, 15, 1, FrameSingle));
    // The cursor is changed while the window is open; otherwise a CloseWindow that forgot it would
    // still pass.
    ShowCursor();
    SetCursorPos(10, 7);
    if (c.DrawInside) {
      FillArea(8, 6, 72, 20, 0, 7, '.');
      // 65 characters from column 8 fill the window's bottom row exactly up to column 72.
      WriteAt(8, 20, 0x4F, std::string(65, 'w'));
    }
    CloseWindow();
    EXPECT_EQ(0, WindowStack.Depth);
    EXPECT_TRUE(before == Take());
    EXPECT_EQ(!c.CursorHidden, CursorShown());
  }
}

TEST_F(WindowsTest, InformationWindowSavesItsCellsAndDrawsAPaddedFrame) {
  FillArea(1, 1, 80, 25, 7, 0, 'z');
  ASSERT_TRUE(OpenWindow(8, 6, 72, 20, 15, 1, FrameSingle));
  ASSERT_EQ(1, WindowStack.Depth);
  const PopupWindow& window = *WindowStack.Slots[0];
  EXPECT_EQ(1950u, window.SavedCells.size());  // 65 x 15 cells.
  const std::string outside(7, 'z');
  // The row adds up to 80: 7 cells outside, a blank, a corner, 61 lines, a corner, a blank and 8
  // cells outside. The blanks are the padding columns 8 and 72, which belong to the window and
  // carry its attribute.
  EXPECT_EQ(outside + " \xDA" + std::string(61, '\xC4') + "\xBF " + "zzzzzzzz",
            RowText(6));
  EXPECT_EQ(outside + " \xB3" + std::string(61, ' ') + "\xB3 " + "zzzzzzzz",
            RowText(13));
  EXPECT_EQ(outside + " \xC0" + std::string(61, '\xC4') + "\xD9 " + "zzzzzzzz",
            RowText(20));
  EXPECT_EQ(std::string(80, 'z'), RowText(5));
  EXPECT_EQ(std::string(80, 'z'), RowText(21));
  EXPECT_EQ(0x1F, AttrAt(8, 6));
  EXPECT_EQ(0x1F, AttrAt(72, 20));
  EXPECT_EQ(0x07, AttrAt(73, 20));
}

TEST_F(WindowsTest, CloseWindowWithNoneOpenChangesNothing) {
  PatternScreen();
  SetCursorPos(5, 5);
  const Snapshot before = Take();
  CloseWindow();
  EXPECT_TRUE(before == Take());
  EXPECT_EQ(0, WindowStack.Depth);
}

TEST_F(WindowsTest, StackedWindowsCloseInReverseOrder) {
  PatternScreen();
  const Snapshot empty = Take();
  // The two windows overlap in columns 20 to 30 and rows 10 to 15, so the second record holds part
  // of the first window. Closing them in the other order would put that part back on the cleared
  // screen.
  ASSERT_TRUE(OpenWindow(5, 5, 30, 15, 15, 1, FrameSingle));
  const Snapshot oneOpen = Take();
  ASSERT_TRUE(OpenWindow(20, 10, 60, 20, 0, 7, FrameDouble));
  EXPECT_EQ(2, WindowStack.Depth);
  CloseWindow();
  EXPECT_TRUE(oneOpen == Take());
  CloseWindow();
  EXPECT_TRUE(empty == Take());
}

TEST_F(WindowsTest, EleventhWindowIsRefused) {
  PatternScreen();
  const Snapshot empty = Take();
  for (int i = 0; i < MaxWindows; ++i) {
    // The largest rectangle, for i = 9, ends at column 49 and row 29, so all ten are valid by
    // position.
    ASSERT_TRUE(OpenWindow(1 + i, 1 + i, 40 + i, 20 + i, 15,
                           static_cast<uint8_t>(i % 8),
                           static_cast<uint8_t>(i)));
  }
  const Snapshot full = Take();
  // This rectangle is on the screen too, so the full stack is the only ground for refusing it.
  // Comparing with the full snapshot shows that the refusal drew nothing and did not move the
  // cursor.
  EXPECT_FALSE(OpenWindow(2, 2, 70, 24, 0, 7, FrameDouble));
  EXPECT_EQ(MaxWindows, WindowStack.Depth);
  EXPECT_TRUE(full == Take());
  for (int i = 0; i < MaxWindows; ++i) {
    CloseWindow();
  }
  EXPECT_EQ(0, WindowStack.Depth);
  EXPECT_TRUE(empty == Take());
}

TEST_F(WindowsTest, WindowOffTheScreenBufferIsRefused) {
  struct Case {
    const char* Name;
    int Left;
    int Top;
    int Right;
    int Bottom;
  };
  // Four cases cross one edge of the buffer each, by a single column or row; the last two stay on
  // it but have their sides the wrong way round.
  const Case cases[] = {
      {"LeftOfColumnOne", 0, 5, 20, 10},   {"AboveRowOne", 5, 0, 20, 10},
      {"PastColumnEighty", 70, 5, 81, 10}, {"PastRowFifty", 5, 45, 20, 51},
      {"RightBeforeLeft", 20, 5, 10, 10},  {"BottomAboveTop", 5, 10, 20, 5},
  };
  PatternScreen();
  const Snapshot before = Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(OpenWindow(c.Left, c.Top, c.Right, c.Bottom, 15, 1, 1));
    EXPECT_EQ(0, WindowStack.Depth);
    EXPECT_TRUE(before == Take());
  }
}

TEST_F(WindowsTest, CursorShapesFollowTheScreenKind) {
  struct Case {
    const char* Name;
    uint8_t VideoMode;
    uint8_t ExpectedStart;
    uint8_t ExpectedEnd;
  };
  const Case cases[] = {
      {"Colour", ColourMode, 6, 7},
      {"Monochrome", MonochromeMode, 12, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, 25);
    // ShowCursor takes its start line from NormalCursorStart, so the expected shape also shows
    // that this value follows the display chosen just before.
    ShowCursor();
    EXPECT_TRUE(CursorShown());
    CursorInfo cursor = GetCursor();
    EXPECT_EQ(c.ExpectedStart, cursor.StartLine);
    EXPECT_EQ(c.ExpectedEnd, cursor.EndLine);
    HideCursor();
    EXPECT_FALSE(CursorShown());
    cursor = GetCursor();
    EXPECT_EQ(0, cursor.StartLine);
    EXPECT_EQ(0, cursor.EndLine);
  }
}

TEST_F(WindowsTest, MoveCursorIsRelativeToTheConsoleWindowAndIgnoresOutside) {
  // The window covers rows 5 to 10, so row 3 inside it is screen row 5 + 3 - 1 = 7.
  SetConsoleWindow(5, 10);
  MoveCursor(2, 3);
  EXPECT_EQ(2, CursorColumn());
  EXPECT_EQ(3, CursorRow());
  EXPECT_EQ(7, GetCursor().Row);  // The BIOS cursor is absolute.
  struct Case {
    const char* Name;
    int Column;
    int Row;
  };
  // The window has six rows, which makes row 7 the first one below it. Row 257 would become 1 if
  // it were cut to a byte and would then move the cursor to a valid place.
  const Case outside[] = {
      {"BelowTheWindow", 1, 7},
      {"PastColumnEighty", 81, 1},
      {"ColumnZero", 0, 1},
      {"RowTooLargeForAByte", 1, 257},
  };
  for (const Case& c : outside) {
    SCOPED_TRACE(c.Name);
    MoveCursor(c.Column, c.Row);
    EXPECT_EQ(2, CursorColumn());
    EXPECT_EQ(3, CursorRow());
  }
}

TEST_F(WindowsTest, SetCursorPosIsAbsolute) {
  SetConsoleWindow(5, 10);
  // Row 20 lies below the console window but is accepted, because only the limits of the screen
  // buffer apply here.
  SetCursorPos(40, 20);
  const CursorInfo cursor = GetCursor();
  EXPECT_EQ(40, cursor.Column);
  EXPECT_EQ(20, cursor.Row);
}

}  // namespace
}  // namespace quire
