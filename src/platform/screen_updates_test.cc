/*
 * Checks the choice of scrolls and the comparison of frames on made-up pages, with no terminal
 * involved. The PlanScrolls tests build a page with PageOfText, move or repaint rows in a copy of
 * it, and pass both on, the first wrapped by Showing as what the terminal displays. ApplyScroll
 * and CountDifferingCells are also called directly. Rows and columns count from 1, but RowKnown is
 * indexed from 0, so row 24 is RowKnown[23].
 */
#include "platform/screen_updates.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/screen_memory.h"

namespace quire {
namespace {

constexpr uint8_t TextAttr = 0x1E;

// A page as the viewer draws it: a different text on every row, then blanks.
Frame PageOfText(int firstLine) {
  Frame frame = {};
  for (int row = 1; row <= MaxScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      bool text = column <= 60;
      // One row further moves the sequence on by 7, and 7 shares no factor with 90, so two rows
      // less than 90 apart get different text. The characters run from '!' to 'z' and never
      // include a space, which keeps text distinct from the blanks after column 60.
      frame[CellOffset(column, row)] = static_cast<uint8_t>(
          text ? '!' + ((firstLine + row) * 7 + column) % 90 : ' ');
      frame[CellOffset(column, row) + 1] = row == 1 ? 0x70 : TextAttr;
    }
  }
  return frame;
}

ShownScreen Showing(const Frame& frame) {
  ShownScreen shown;
  shown.Cells = frame;
  shown.RowKnown.fill(true);
  return shown;
}

ErasableAttrs AllErasable() {
  ErasableAttrs erasable;
  erasable.fill(true);
  return erasable;
}

const ErasableAttrs NoneErasable = {};
const PendingScrolls NoScrolls = {};

// Rows top .. bottom of `frame` moved by `count` rows, the rows that come in
// drawn with new text.
void ShiftRows(Frame& frame, int top, int bottom, int count, bool up) {
  // The copy is needed because the loop overwrites rows it still has to read: moving down by 1,
  // row 3 takes row 2, which has just been replaced.
  Frame before = frame;
  Frame fresh = PageOfText(500);
  for (int row = top; row <= bottom; ++row) {
    // Moving rows 2 .. 24 up by 1 fills row 2 from row 3; row 24 would need row 25, outside the
    // window, so it is drawn from the fresh page.
    int from = up ? row + count : row - count;
    const Frame& source = (from >= top && from <= bottom) ? before : fresh;
    std::memcpy(
        &frame[CellOffset(1, row)],
        &source[CellOffset(1, from >= top && from <= bottom ? from : row)],
        RowBytes);
  }
}

PendingScrolls Recorded(int top, int bottom, bool up, int count) {
  PendingScrolls scrolls;
  for (int i = 0; i < count; ++i) {
    scrolls.Scrolls[scrolls.Count++] = {.Top = static_cast<uint8_t>(top),
                                        .Bottom = static_cast<uint8_t>(bottom),
                                        .Up = up};
  }
  return scrolls;
}

TEST(PlanScrolls, RecordedOneLineScrollIsPlannedWithItsFill) {
  Frame before = PageOfText(0);
  Frame now = before;
  ShiftRows(now, 2, 24, 1, true);
  ScrollPlan plan = PlanScrolls(Showing(before), now, 25,
                                Recorded(2, 24, true, 1), true, AllErasable());
  ASSERT_EQ(1u, plan.StepCount);
  EXPECT_EQ(2, plan.Steps[0].Scroll.Top);
  EXPECT_EQ(24, plan.Steps[0].Scroll.Bottom);
  EXPECT_TRUE(plan.Steps[0].Scroll.Up);
  EXPECT_EQ(1, plan.Steps[0].Count);
  // The new row ends in blanks of the text's attribute.
  EXPECT_EQ(TextAttr, plan.FillAttr);
  EXPECT_EQ(-1, PlanScrolls(Showing(before), now, 25, Recorded(2, 24, true, 1),
                            true, NoneErasable)
                    .FillAttr);
}

TEST(PlanScrolls, RepeatedScrollsBecomeOneStep) {
  Frame before = PageOfText(0);
  Frame now = before;
  ShiftRows(now, 2, 24, 3, false);
  ScrollPlan plan = PlanScrolls(Showing(before), now, 25,
                                Recorded(2, 24, false, 3), true, AllErasable());
  ASSERT_EQ(1u, plan.StepCount);
  EXPECT_FALSE(plan.Steps[0].Scroll.Up);
  EXPECT_EQ(3, plan.Steps[0].Count);
}

// Recorded scrolls that cannot be trusted give way to what the frames show;
// scrolls that save nothing are not sent at all.
TEST(PlanScrolls, UsesRecordedScrollsOnlyWhenTheyHelp) {
  struct Case {
    const char* Name;
    bool RepaintAfter;
    bool Overflowed;
    uint8_t Bottom;
    bool CanScroll;
    bool Scrolled;
  };
  const Case cases[] = {
      {"WholePageRedrawnAfterTheScroll", true, false, 24, true, false},
      {"TerminalCannotScroll", false, false, 24, false, false},
      {"TooManyScrollsRecorded", false, true, 24, true, true},
      {"ScrollBelowTheRowsShown", false, false, 30, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Frame before = PageOfText(0);
    Frame now = before;
    ShiftRows(now, 2, 24, 1, true);
    if (c.RepaintAfter) {
      for (int row = 2; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
          // Each row becomes one repeated digit, which shares at most one character with any shown
          // row, so moving rows first would save next to nothing.
          now[CellOffset(column, row)] = static_cast<uint8_t>('0' + row % 10);
        }
      }
    }
    PendingScrolls scrolls = Recorded(2, c.Bottom, true, 1);
    scrolls.Overflowed = c.Overflowed;
    ScrollPlan plan = PlanScrolls(Showing(before), now, 25, scrolls,
                                  c.CanScroll, AllErasable());
    ASSERT_EQ(c.Scrolled ? 1u : 0u, plan.StepCount);
    if (c.Scrolled) {
      // The step ends at row 24 even where the recorded scroll ended at 30, which shows that it
      // came from comparing the frames.
      EXPECT_EQ(24, plan.Steps[0].Scroll.Bottom);
      EXPECT_EQ(1, plan.Steps[0].Count);
    }
  }
}

// A page turned by fewer rows than it has, without any scroll recorded: the
// rows that stay on the page are found and scrolled into place.
TEST(PlanScrolls, FindsAShiftNobodyRecorded) {
  struct Case {
    const char* Name;
    int Count;
    bool Up;
  };
  const Case cases[] = {
      {"PageDownKeepingOneRow", 22, true},
      {"ThreeRowsBack", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Frame before = PageOfText(0);
    Frame now = before;
    ShiftRows(now, 2, 24, c.Count, c.Up);
    ScrollPlan plan =
        PlanScrolls(Showing(before), now, 25, NoScrolls, true, AllErasable());
    ASSERT_EQ(1u, plan.StepCount);
    EXPECT_EQ(c.Up, plan.Steps[0].Scroll.Up);
    EXPECT_EQ(c.Count, plan.Steps[0].Count);
    // Applied to what was shown, the rows that moved are where they belong.
    ShownScreen shown = Showing(before);
    for (int i = 0; i < plan.Steps[0].Count; ++i) {
      ApplyScroll(shown, plan.Steps[0].Scroll, plan.FillAttr);
    }
    // The row checked is the one furthest from the incoming rows, so it holds moved text in both
    // cases: old row 24 in row 2 after 22 rows up, old row 21 in row 24 after 3 rows down.
    int kept = c.Up ? 2 : 24;
    EXPECT_EQ(0, std::memcmp(&shown.Cells[CellOffset(1, kept)],
                             &now[CellOffset(1, kept)], RowBytes));
  }
}

TEST(ApplyScroll, IncomingRowIsBlankInTheFillOrUnknown) {
  ShownScreen shown = Showing(PageOfText(0));
  Frame original = shown.Cells;
  ApplyScroll(shown, {.Top = 2, .Bottom = 24, .Up = true}, 0x17);
  EXPECT_EQ(0, std::memcmp(&shown.Cells[CellOffset(1, 2)],
                           &original[CellOffset(1, 3)], 22 * RowBytes));
  EXPECT_TRUE(shown.RowKnown[23]);
  EXPECT_EQ(' ', shown.Cells[CellOffset(80, 24)]);
  EXPECT_EQ(0x17, shown.Cells[CellOffset(80, 24) + 1]);
  // Without a fill argument the default of -1 applies, and row 2 comes in unknown. This scroll
  // undoes the first, so the 21 rows from 3 to 23 hold their original text again.
  ApplyScroll(shown, {.Top = 2, .Bottom = 24, .Up = false});
  EXPECT_FALSE(shown.RowKnown[1]);
  EXPECT_EQ(0, std::memcmp(&shown.Cells[CellOffset(1, 3)],
                           &original[CellOffset(1, 3)], 21 * RowBytes));
  EXPECT_TRUE(shown.RowKnown[0]);
  EXPECT_TRUE(shown.RowKnown[24]);
}

TEST(CountDifferingCells, CountsUnknownRowsWholeAndStopsPastTheLimit) {
  Frame frame = PageOfText(0);
  ShownScreen shown = Showing(frame);
  Frame now = frame;
  now[CellOffset(5, 3)] ^= 1;
  // Changing only the attribute byte still makes the cell differ; with the character changed in
  // column 5 that gives 2 cells.
  now[CellOffset(6, 3) + 1] ^= 1;
  EXPECT_EQ(2, CountDifferingCells(shown, now, 25, 1000));
  // Row 10 now counts as 80 cells although its bytes match, and 80 + 2 = 82.
  shown.RowKnown[9] = false;
  EXPECT_EQ(82, CountDifferingCells(shown, now, 25, 1000));
  // Rows past the one that passes the limit are not looked at.
  shown.RowKnown[19] = false;
  // Row 10 brings the count to 82, past 50, so row 20 adds nothing; a full count would give 162.
  // The result is not cut down to the limit.
  EXPECT_EQ(82, CountDifferingCells(shown, now, 25, 50));
}

}  // namespace
}  // namespace quire
