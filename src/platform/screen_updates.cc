// The frame diff behind the presenter: scroll choices, counted in cells.

#include "platform/screen_updates.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace quire {
namespace {

// What a scroll costs on the wire (scroll region, cursor move and the scroll
// itself), counted in cells.
constexpr int ScrollCostInCells = 16;

// Fewer changed rows than this are not worth looking for a shift.
constexpr int RowsWorthAShift = 3;

const uint8_t* RowOf(const Frame& frame, int row) {
  return &frame[CellOffset(1, row)];
}

// An unknown row counts as different even when the stored bytes match, since those bytes may no
// longer be what the terminal shows.
bool RowsEqual(const ShownScreen& shown, const Frame& now, int row) {
  return shown.RowKnown[row - 1] &&
         std::memcmp(RowOf(shown.Cells, row), RowOf(now, row), RowBytes) == 0;
}

int CountRowCells(const uint8_t* a, const uint8_t* b) {
  int count = 0;
  for (int i = 0; i < RowBytes; i += 2) {
    count += (a[i] != b[i] || a[i + 1] != b[i + 1]) ? 1 : 0;
  }
  return count;
}

bool BlankCharacter(uint8_t c) {
  return c == ' ' || c == 0 || c == 255;
}

// The attribute the rows coming in with a scroll can be erased in: the one of
// the last cell of `row` in `now`, when it is a blank that erasing makes.
int FillAttrFor(const Frame& now, int row, const ErasableAttrs& erasable) {
  std::size_t offset = CellOffset(ScreenColumns, row);
  uint8_t attr = now[offset + 1];
  // The result is an attribute from 0 to 255, or -1 when the incoming rows cannot be taken as
  // erased to a known attribute.
  return BlankCharacter(now[offset]) && erasable[attr] ? attr : -1;
}

// Keeps `plan` when its scrolls leave fewer cells to send than no scroll.
ScrollPlan IfCheaper(const ShownScreen& shown, const Frame& now, int rows,
                     const ScrollPlan& plan) {
  if (plan.StepCount == 0) {
    return {};
  }
  // The scrolls are tried on a copy; `shown` is still needed for the count without them.
  ShownScreen scrolled = shown;
  for (std::size_t i = 0; i < plan.StepCount; ++i) {
    for (int n = 0; n < plan.Steps[i].Count; ++n) {
      ApplyScroll(scrolled, plan.Steps[i].Scroll, plan.FillAttr);
    }
  }
  // The charge is per step, not per row moved: one step of Count 3 that leaves 30 cells costs 46,
  // and is kept only if at least 47 cells differ without it.
  int withScrolls = CountDifferingCells(scrolled, now, rows, INT_MAX) +
                    static_cast<int>(plan.StepCount) * ScrollCostInCells;
  // Passing withScrolls as the limit lets the count stop early; it can only grow, so a partial
  // count above the limit already decides the comparison.
  if (withScrolls < CountDifferingCells(shown, now, rows, withScrolls)) {
    return plan;
  }
  return {};
}

// The recorded scrolls are used all together or not at all: after a dropped or out-of-range one,
// the rest would no longer lead to the current rows.
bool RecordedUsable(const PendingScrolls& scrolls, int rows) {
  if (scrolls.Overflowed || scrolls.Count == 0 ||
      scrolls.Count > MaxPendingScrolls) {
    return false;
  }
  for (std::size_t i = 0; i < scrolls.Count; ++i) {
    const RowScroll& scroll = scrolls.Scrolls[i];
    if (scroll.Top < 1 || scroll.Top > scroll.Bottom || scroll.Bottom > rows) {
      return false;
    }
  }
  return true;
}

bool SameScroll(const RowScroll& a, const RowScroll& b) {
  return a.Top == b.Top && a.Bottom == b.Bottom && a.Up == b.Up;
}

// Needs at least one recorded scroll, which RecordedUsable ensures, because Steps[0] is read at
// the end. Equal neighbours merge, so three deletes at one row become one step of Count 3 and are
// charged once.
ScrollPlan RecordedPlan(const PendingScrolls& scrolls, const Frame& now,
                        const ErasableAttrs& erasable) {
  ScrollPlan plan;
  for (std::size_t i = 0; i < scrolls.Count; ++i) {
    const RowScroll& scroll = scrolls.Scrolls[i];
    if (plan.StepCount > 0 &&
        SameScroll(plan.Steps[plan.StepCount - 1].Scroll, scroll)) {
      ++plan.Steps[plan.StepCount - 1].Count;
    } else {
      plan.Steps[plan.StepCount++] = {.Scroll = scroll, .Count = 1};
    }
  }
  const RowScroll& first = plan.Steps[0].Scroll;
  // One fill attribute serves the whole plan, taken from the row that the first step opens: the
  // bottom for a scroll up, the top for one down.
  plan.FillAttr =
      FillAttrFor(now, first.Up ? first.Bottom : first.Top, erasable);
  return plan;
}

// Takes the row's 160 bytes as 20 words; memcpy reads them without needing alignment. Equal hashes
// are only a hint, so ShiftPlan compares the bytes as well.
uint64_t RowHash(const uint8_t* row) {
  uint64_t hash = 14695981039346656037u;
  for (int i = 0; i < RowBytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, row + i, sizeof word);
    hash = (hash ^ word) * 1099511628211u;
  }
  return hash;
}

// A row of one cell repeated (blank rows, rules) matches too many others to
// tell a shift.
bool Uniform(const uint8_t* row) {
  for (int i = 2; i < RowBytes; i += 2) {
    if (row[i] != row[0] || row[i + 1] != row[1]) {
      return false;
    }
  }
  return true;
}

// The shift that most changed rows of `now` show of rows of `shown`, as one
// scroll step of the window that spans them.
ScrollPlan ShiftPlan(const ShownScreen& shown, const Frame& now, int rows,
                     const ErasableAttrs& erasable) {
  std::array<bool, MaxScreenRows> changed = {};
  int changedCount = 0;
  for (int row = 1; row <= rows; ++row) {
    changed[row - 1] = !RowsEqual(shown, now, row);
    changedCount += changed[row - 1] ? 1 : 0;
  }
  if (changedCount < RowsWorthAShift) {
    return {};
  }
  std::array<uint64_t, MaxScreenRows> shownHash = {};
  std::array<bool, MaxScreenRows> shownUsable = {};
  for (int row = 1; row <= rows; ++row) {
    const uint8_t* cells = RowOf(shown.Cells, row);
    shownUsable[row - 1] = shown.RowKnown[row - 1] && !Uniform(cells);
    if (shownUsable[row - 1]) {
      shownHash[row - 1] = RowHash(cells);
    }
  }
  // Indexed by the shift + MaxScreenRows; a positive shift moves rows up.
  struct Shift {
    int Matches = 0;
    int Top = INT_MAX;
    int Bottom = 0;
  };
  // A shift from -50 to 50 maps to index 0 to 100, so a row 5 that used to be row 7 counts at
  // index 52.
  std::array<Shift, 2 * MaxScreenRows + 1> shifts = {};
  for (int row = 1; row <= rows; ++row) {
    const uint8_t* cells = RowOf(now, row);
    if (!changed[row - 1] || Uniform(cells)) {
      continue;
    }
    uint64_t hash = RowHash(cells);
    for (int from = 1; from <= rows; ++from) {
      if (from == row || !shownUsable[from - 1] ||
          shownHash[from - 1] != hash ||
          std::memcmp(RowOf(shown.Cells, from), cells, RowBytes) != 0) {
        continue;
      }
      Shift& shift = shifts[from - row + MaxScreenRows];
      ++shift.Matches;
      // The window has to hold source and target rows: if rows 5-9 now show what 6-10 showed, it
      // becomes 5-10 with a shift of 1.
      shift.Top = std::min({shift.Top, row, from});
      shift.Bottom = std::max({shift.Bottom, row, from});
    }
  }
  int best = 0;
  // The strict comparison below keeps the shorter shift on a tie, and up before down at equal
  // distance. Index 50 stays at zero matches because a row is not compared with itself, so a best
  // of 0 means no shift.
  for (int d = 1; d <= MaxScreenRows; ++d) {
    for (int sign : {1, -1}) {
      if (shifts[sign * d + MaxScreenRows].Matches >
          shifts[best + MaxScreenRows].Matches) {
        best = sign * d;
      }
    }
  }
  const Shift& shift = shifts[best + MaxScreenRows];
  if (best == 0 || shift.Matches == 0) {
    return {};
  }
  ScrollPlan plan;
  plan.Steps[0] = {.Scroll = {.Top = static_cast<uint8_t>(shift.Top),
                              .Bottom = static_cast<uint8_t>(shift.Bottom),
                              .Up = best > 0},
                   .Count = std::abs(best)};
  plan.StepCount = 1;
  plan.FillAttr =
      FillAttrFor(now, best > 0 ? shift.Bottom : shift.Top, erasable);
  return plan;
}

}  // namespace

void ForgetShownScreen(ShownScreen& shown) {
  shown.RowKnown.fill(false);
  shown.Glyphs.fill(0);
}

void ApplyScroll(ShownScreen& shown, const RowScroll& scroll, int fillAttr) {
  int top = std::max<int>(scroll.Top, 1);
  int bottom = std::min<int>(scroll.Bottom, MaxScreenRows);
  if (top > bottom) {
    return;
  }
  auto moveRows = [&shown](int from, int to, int count) {
    std::memmove(&shown.Cells[CellOffset(1, to)],
                 &shown.Cells[CellOffset(1, from)],
                 static_cast<std::size_t>(count) * RowBytes);
    std::memmove(&shown.RowKnown[to - 1], &shown.RowKnown[from - 1],
                 static_cast<std::size_t>(count) * sizeof(bool));
    std::memmove(
        &shown.Glyphs[GlyphOffset(1, to)], &shown.Glyphs[GlyphOffset(1, from)],
        static_cast<std::size_t>(count) * ScreenColumns * sizeof(uint16_t));
  };
  int incoming = scroll.Up ? bottom : top;
  if (scroll.Up) {
    moveRows(top + 1, top, bottom - top);
  } else {
    moveRows(top, top + 1, bottom - top);
  }
  shown.RowKnown[incoming - 1] = fillAttr >= 0;
  if (fillAttr >= 0) {
    uint8_t* cells = &shown.Cells[CellOffset(1, incoming)];
    std::fill_n(&shown.Glyphs[GlyphOffset(1, incoming)], ScreenColumns, 0);
    for (int i = 0; i < RowBytes; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = static_cast<uint8_t>(fillAttr);
    }
  }
}

int CountDifferingCells(const ShownScreen& shown, const Frame& now, int rows,
                        int limit) {
  int count = 0;
  // The limit is checked between rows, so a result above it may be a partial count.
  for (int row = 1; row <= rows && count <= limit; ++row) {
    if (!shown.RowKnown[row - 1]) {
      count += ScreenColumns;
    } else if (!RowsEqual(shown, now, row)) {
      count += CountRowCells(RowOf(shown.Cells, row), RowOf(now, row));
    }
  }
  return count;
}

ScrollPlan PlanScrolls(const ShownScreen& shown, const Frame& now, int rows,
                       const PendingScrolls& recorded, bool canScroll,
                       const ErasableAttrs& erasable) {
  rows = std::clamp(rows, 0, MaxScreenRows);
  if (!canScroll) {
    return {};
  }
  // Recorded scrolls get the first try; when they are unusable or save nothing, a shift is looked
  // for in the rows themselves.
  if (RecordedUsable(recorded, rows)) {
    ScrollPlan plan =
        IfCheaper(shown, now, rows, RecordedPlan(recorded, now, erasable));
    if (plan.StepCount > 0) {
      return plan;
    }
  }
  return IfCheaper(shown, now, rows, ShiftPlan(shown, now, rows, erasable));
}

}  // namespace quire
