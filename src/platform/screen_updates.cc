// The frame diff behind the presenter.

#include "platform/screen_updates.h"

#include <algorithm>
#include <cstring>

namespace quire {
namespace {

// What a scroll costs on the wire (scroll region, cursor move, scroll and
// region reset), counted in cells.
constexpr int ScrollCostInCells = 16;

bool CellDiffers(const ShownScreen& shown,
                 const std::array<uint8_t, ScreenBytes>& now, int column,
                 int row) {
  if (!shown.RowKnown[row - 1]) {
    return true;
  }
  std::size_t offset = CellOffset(column, row);
  return shown.Cells[offset] != now[offset] ||
         shown.Cells[offset + 1] != now[offset + 1];
}

int CountDifferingCells(const ShownScreen& shown,
                        const std::array<uint8_t, ScreenBytes>& now, int rows) {
  int count = 0;
  for (int row = 1; row <= rows; ++row) {
    if (!shown.RowKnown[row - 1]) {
      count += ScreenColumns;
      continue;
    }
    if (std::memcmp(&shown.Cells[CellOffset(1, row)], &now[CellOffset(1, row)],
                    RowBytes) == 0) {
      continue;
    }
    for (int column = 1; column <= ScreenColumns; ++column) {
      count += CellDiffers(shown, now, column, row) ? 1 : 0;
    }
  }
  return count;
}

bool ScrollsUsable(const PendingScrolls& scrolls, int rows) {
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

void AddRuns(const ShownScreen& shown,
             const std::array<uint8_t, ScreenBytes>& now, int row,
             std::vector<CellRun>& runs) {
  int runStart = 0;  // 0: no run open.
  int lastChanged = 0;
  for (int column = 1; column <= ScreenColumns; ++column) {
    if (!CellDiffers(shown, now, column, row)) {
      continue;
    }
    if (runStart != 0 && column - lastChanged - 1 > MergeGap) {
      runs.push_back({static_cast<uint8_t>(row), static_cast<uint8_t>(runStart),
                      static_cast<uint8_t>(lastChanged - runStart + 1)});
      runStart = 0;
    }
    if (runStart == 0) {
      runStart = column;
    }
    lastChanged = column;
  }
  if (runStart != 0) {
    runs.push_back({static_cast<uint8_t>(row), static_cast<uint8_t>(runStart),
                    static_cast<uint8_t>(lastChanged - runStart + 1)});
  }
}

}  // namespace

void ForgetShownScreen(ShownScreen& shown) {
  shown.RowKnown.fill(false);
}

void ApplyScroll(ShownScreen& shown, const RowScroll& scroll) {
  int top = std::max<int>(scroll.Top, 1);
  int bottom = std::min<int>(scroll.Bottom, MaxScreenRows);
  if (top > bottom) {
    return;
  }
  auto moveRow = [&shown](int from, int to) {
    std::memcpy(&shown.Cells[CellOffset(1, to)],
                &shown.Cells[CellOffset(1, from)], RowBytes);
    shown.RowKnown[to - 1] = shown.RowKnown[from - 1];
  };
  if (scroll.Up) {
    for (int row = top; row < bottom; ++row) {
      moveRow(row + 1, row);
    }
    shown.RowKnown[bottom - 1] = false;
  } else {
    for (int row = bottom; row > top; --row) {
      moveRow(row - 1, row);
    }
    shown.RowKnown[top - 1] = false;
  }
}

ScreenUpdate PlanScreenUpdate(ShownScreen& shown,
                              const std::array<uint8_t, ScreenBytes>& now,
                              int rows, const PendingScrolls& scrolls) {
  rows = std::clamp(rows, 0, MaxScreenRows);
  ScreenUpdate update;
  if (ScrollsUsable(scrolls, rows)) {
    ShownScreen scrolled = shown;
    for (std::size_t i = 0; i < scrolls.Count; ++i) {
      ApplyScroll(scrolled, scrolls.Scrolls[i]);
    }
    int withScrolls = CountDifferingCells(scrolled, now, rows) +
                      static_cast<int>(scrolls.Count) * ScrollCostInCells;
    if (withScrolls < CountDifferingCells(shown, now, rows)) {
      shown = scrolled;
      update.Scrolls.assign(scrolls.Scrolls.begin(),
                            scrolls.Scrolls.begin() + scrolls.Count);
    }
  }
  for (int row = 1; row <= rows; ++row) {
    AddRuns(shown, now, row, update.Runs);
    std::memcpy(&shown.Cells[CellOffset(1, row)], &now[CellOffset(1, row)],
                RowBytes);
    shown.RowKnown[row - 1] = true;
  }
  return update;
}

}  // namespace quire
