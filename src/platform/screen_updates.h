// From the frame the terminal last showed to screen memory now: which
// scrolls to send first (the ones the console recorded, or a shift of rows
// found by comparing the frames), and how the frames compare. Pure, so that
// the presenter's choices can be tested without a terminal.

#ifndef QUIRE_PLATFORM_SCREEN_UPDATES_H_
#define QUIRE_PLATFORM_SCREEN_UPDATES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/screen_memory.h"

namespace quire {

using Frame = std::array<uint8_t, ScreenBytes>;

// What the terminal shows, as far as the presenter knows.
struct ShownScreen {
  Frame Cells = {};
  GlyphPlane Glyphs = {};
  std::array<bool, MaxScreenRows> RowKnown = {};  // False: send every cell.
};

// For each attribute: whether a cell the terminal erases while it shows that
// attribute's look is the same as a blank in that attribute. Decides whether
// erasing (clear to end of line, erase characters, the row a scroll brings
// in) can stand for writing blanks.
using ErasableAttrs = std::array<bool, 256>;

// `Count` scrolls of one row, all of the same window and direction.
struct ScrollStep {
  RowScroll Scroll = {};
  int Count = 0;
};

struct ScrollPlan {
  std::array<ScrollStep, MaxPendingScrolls> Steps = {};  // Sent in order.
  std::size_t StepCount = 0;
  int FillAttr = -1;  // Rows that come in are blanks in this; -1: unknown.
};

// Every row unknown, as after the terminal was cleared or taken again.
void ForgetShownScreen(ShownScreen& shown);

// Moves the rows of `scroll` in `shown` as the terminal will. The row that
// comes in is blank in `fillAttr`, or unknown when `fillAttr` is -1.
void ApplyScroll(ShownScreen& shown, const RowScroll& scroll,
                 int fillAttr = -1);

// The cells of rows 1 .. rows that differ between `shown` and `now` (every
// cell of an unknown row), counted only until the count passes `limit`.
int CountDifferingCells(const ShownScreen& shown, const Frame& now, int rows,
                        int limit);

// The scrolls that bring rows 1 .. rows of `shown` closest to `now`, when
// they save more than they cost. The recorded scrolls are used when they are
// all inside those rows and did not overflow; without them, a block of rows
// that moved up or down together is found by comparing the frames. No
// scrolls when the terminal cannot scroll a window of rows (`canScroll`).
ScrollPlan PlanScrolls(const ShownScreen& shown, const Frame& now, int rows,
                       const PendingScrolls& recorded, bool canScroll,
                       const ErasableAttrs& erasable);

}  // namespace quire

#endif  // QUIRE_PLATFORM_SCREEN_UPDATES_H_
