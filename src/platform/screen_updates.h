// From the frame the terminal last showed to screen memory now: which
// recorded scrolls to send, and which runs of cells then still differ. Pure,
// so that the presenter's choices can be tested without a terminal.

#ifndef QUIRE_PLATFORM_SCREEN_UPDATES_H_
#define QUIRE_PLATFORM_SCREEN_UPDATES_H_

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen_memory.h"

namespace quire {

// What the terminal shows, as far as the presenter knows.
struct ShownScreen {
  std::array<uint8_t, ScreenBytes> Cells = {};
  std::array<bool, MaxScreenRows> RowKnown = {};  // False: send every cell.
};

// Cells Column .. Column + Count - 1 of Row, to be sent from screen memory.
struct CellRun {
  uint8_t Row = 0;
  uint8_t Column = 0;
  uint8_t Count = 0;
};

struct ScreenUpdate {
  std::vector<RowScroll> Scrolls = {};  // Sent first, in order.
  std::vector<CellRun> Runs = {};       // Then these, top to bottom.
};

// Unchanged cells between two changed ones that are sent anyway, since
// moving the cursor over them costs more than writing them.
constexpr int MergeGap = 4;

// Every row unknown, as after the terminal was cleared or taken again.
void ForgetShownScreen(ShownScreen& shown);

// Moves the rows of `scroll` in `shown` as the terminal will; the row that
// comes in is unknown (terminals differ in how they blank it).
void ApplyScroll(ShownScreen& shown, const RowScroll& scroll);

// Plans how to bring rows 1 .. rows of `shown` to `now`, and makes `shown`
// equal to `now` there. The recorded scrolls are used only when they are
// all inside those rows, did not overflow, and leave fewer cells to send.
ScreenUpdate PlanScreenUpdate(ShownScreen& shown,
                              const std::array<uint8_t, ScreenBytes>& now,
                              int rows, const PendingScrolls& scrolls);

}  // namespace quire

#endif  // QUIRE_PLATFORM_SCREEN_UPDATES_H_
