#include "platform/screen_updates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/screen_memory.h"

namespace quire {
namespace {

using Frame = std::array<uint8_t, ScreenBytes>;

// A page as the viewer draws it: a different text on every row.
Frame PageOfText() {
  Frame frame = {};
  for (int row = 1; row <= MaxScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      frame[CellOffset(column, row)] =
          static_cast<uint8_t>('!' + (row * 7 + column) % 90);
      frame[CellOffset(column, row) + 1] = row == 1 ? 0x70 : 0x1E;
    }
  }
  return frame;
}

// A terminal that follows the plan: it scrolls, fills the incoming row with
// junk, then takes the runs from `now`.
void ShowOnTerminal(Frame& terminal, const ScreenUpdate& update,
                    const Frame& now) {
  for (const RowScroll& scroll : update.Scrolls) {
    ShownScreen moved;
    moved.Cells = terminal;
    moved.RowKnown.fill(true);
    ApplyScroll(moved, scroll);
    for (int row = 1; row <= MaxScreenRows; ++row) {
      if (!moved.RowKnown[row - 1]) {
        std::memset(&moved.Cells[CellOffset(1, row)], 0xEE, RowBytes);
      }
    }
    terminal = moved.Cells;
  }
  for (const CellRun& run : update.Runs) {
    std::size_t offset = CellOffset(run.Column, run.Row);
    std::memcpy(&terminal[offset], &now[offset], run.Count * 2u);
  }
}

int CellsSent(const ScreenUpdate& update) {
  int cells = 0;
  for (const CellRun& run : update.Runs) {
    cells += run.Count;
  }
  return cells;
}

class PlanScreenUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    ForgetShownScreen(Shown);
    Now = PageOfText();
    PlanScreenUpdate(Shown, Now, 25, NoScrolls);
  }
  ShownScreen Shown;
  Frame Now;
  const PendingScrolls NoScrolls = {};
};

TEST_F(PlanScreenUpdateTest, UnknownRowsAreSentWhole) {
  ShownScreen fresh;
  ForgetShownScreen(fresh);
  ScreenUpdate update = PlanScreenUpdate(fresh, Now, 25, NoScrolls);
  ASSERT_EQ(25u, update.Runs.size());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(row, update.Runs[row - 1].Row);
    EXPECT_EQ(1, update.Runs[row - 1].Column);
    EXPECT_EQ(80, update.Runs[row - 1].Count);
  }
  EXPECT_TRUE(PlanScreenUpdate(fresh, Now, 25, NoScrolls).Runs.empty());
}

TEST_F(PlanScreenUpdateTest, OnlyChangedCellsAreSentAndCloseOnesMerge) {
  struct Case {
    const char* Name;
    int Columns[3];  // Changed cells on row 5 (0: none).
    int ExpectedRuns;
    int ExpectedCells;
  };
  const Case cases[] = {
      {"OneCell", {40, 0, 0}, 1, 1},
      {"AttributeOnly", {-40, 0, 0}, 1, 1},
      {"GapOfMergeGapJoins", {10, 10 + MergeGap + 1, 0}, 1, MergeGap + 2},
      {"WiderGapSplits", {10, 10 + MergeGap + 2, 0}, 2, 2},
      {"RowEnds", {1, 80, 0}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int column : c.Columns) {
      if (column > 0) {
        Now[CellOffset(column, 5)] ^= 0x40;
      } else if (column < 0) {
        Now[CellOffset(-column, 5) + 1] ^= 0x40;
      }
    }
    Frame terminal = Shown.Cells;
    ScreenUpdate update = PlanScreenUpdate(Shown, Now, 25, NoScrolls);
    EXPECT_EQ(c.ExpectedRuns, static_cast<int>(update.Runs.size()));
    EXPECT_EQ(c.ExpectedCells, CellsSent(update));
    ShowOnTerminal(terminal, update, Now);
    EXPECT_EQ(0, std::memcmp(&terminal[0], &Now[0], 25 * RowBytes));
  }
}

// The viewer's one-line scroll: rows 2-24 move up and row 24 is drawn anew.
void ScrollTextRowsUp(Frame& frame, PendingScrolls& scrolls) {
  std::memmove(&frame[CellOffset(1, 2)], &frame[CellOffset(1, 3)],
               22 * RowBytes);
  for (int column = 1; column <= 80; ++column) {
    frame[CellOffset(column, 24)] = static_cast<uint8_t>('a' + column % 26);
  }
  scrolls.Scrolls[scrolls.Count++] = {.Top = 2, .Bottom = 24, .Up = true};
}

TEST_F(PlanScreenUpdateTest, AOneLineScrollSendsTheScrollAndOneRow) {
  PendingScrolls scrolls;
  ScrollTextRowsUp(Now, scrolls);
  Frame terminal = Shown.Cells;
  ScreenUpdate update = PlanScreenUpdate(Shown, Now, 25, scrolls);
  ASSERT_EQ(1u, update.Scrolls.size());
  EXPECT_TRUE(update.Scrolls[0].Up);
  ASSERT_EQ(1u, update.Runs.size());
  EXPECT_EQ(24, update.Runs[0].Row);
  EXPECT_EQ(80, update.Runs[0].Count);
  ShowOnTerminal(terminal, update, Now);
  EXPECT_EQ(0, std::memcmp(&terminal[0], &Now[0], 25 * RowBytes));
}

TEST_F(PlanScreenUpdateTest, ScrollsThatSaveNothingAreNotSent) {
  struct Case {
    const char* Name;
    bool RepaintAfter;
    bool Overflowed;
    uint8_t Bottom;
  };
  const Case cases[] = {
      {"WholePageRedrawnAfterTheScroll", true, false, 24},
      {"TooManyScrollsRecorded", false, true, 24},
      {"ScrollBelowTheRowsShown", false, false, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PendingScrolls scrolls;
    ScrollTextRowsUp(Now, scrolls);
    scrolls.Overflowed = c.Overflowed;
    scrolls.Scrolls[0].Bottom = c.Bottom;
    if (c.RepaintAfter) {
      for (int row = 2; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
          Now[CellOffset(column, row)] = static_cast<uint8_t>('0' + row % 10);
        }
      }
    }
    Frame terminal = Shown.Cells;
    ScreenUpdate update = PlanScreenUpdate(Shown, Now, 25, scrolls);
    EXPECT_TRUE(update.Scrolls.empty());
    ShowOnTerminal(terminal, update, Now);
    EXPECT_EQ(0, std::memcmp(&terminal[0], &Now[0], 25 * RowBytes));
  }
}

TEST_F(PlanScreenUpdateTest, RandomEditsAndScrollsAlwaysEndInScreenMemory) {
  const unsigned seed = 20240611;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  Frame terminal = Shown.Cells;
  const int rows = 43;
  PlanScreenUpdate(Shown, Now, rows, NoScrolls);
  terminal = Now;
  for (int step = 0; step < 300; ++step) {
    PendingScrolls scrolls;
    int scrollCount = static_cast<int>(random() % 4);
    for (int i = 0; i < scrollCount; ++i) {
      uint8_t top = static_cast<uint8_t>(1 + random() % rows);
      uint8_t bottom = static_cast<uint8_t>(top + random() % (rows - top + 1));
      RowScroll scroll = {
          .Top = top, .Bottom = bottom, .Up = random() % 2 == 0};
      ShownScreen moved;
      moved.Cells = Now;
      moved.RowKnown.fill(true);
      ApplyScroll(moved, scroll);
      Now = moved.Cells;
      scrolls.Scrolls[scrolls.Count++] = scroll;
    }
    int edits = static_cast<int>(random() % 20);
    for (int i = 0; i < edits; ++i) {
      Now[random() % (rows * RowBytes)] = static_cast<uint8_t>(random());
    }
    ScreenUpdate update = PlanScreenUpdate(Shown, Now, rows, scrolls);
    ShowOnTerminal(terminal, update, Now);
    ASSERT_EQ(0, std::memcmp(&terminal[0], &Now[0], rows * RowBytes))
        << "step " << step;
  }
}

}  // namespace
}  // namespace quire
