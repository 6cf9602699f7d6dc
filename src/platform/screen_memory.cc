// Screen memory and the console runtime on it. Every operation clamps what it
// touches to the array, since Console is a plain record anyone may set.

#include "platform/screen_memory.h"

#include <algorithm>
#include <cstring>

namespace quire {

std::array<uint8_t, ScreenBytes> ScreenMemory = {};
GlyphPlane ScreenGlyphs = {};
std::vector<ScreenGlyphShape> ScreenGlyphShapes;

const ScreenGlyphShape* ShapeOfGlyph(uint16_t cell) {
  const std::size_t number = cell & ~ScreenSecondHalf;
  if (number == 0 || number > ScreenGlyphShapes.size()) {
    return nullptr;
  }
  return &ScreenGlyphShapes[number - 1];
}
ConsoleState Console = {};
PendingScrolls ScrollsSinceLastPresent = {};
unsigned PendingBells = 0;

namespace {

constexpr uint8_t BlankAttr = 0x07;

// Set after a character went into the last cell of the window: the next one
// has nowhere to go. Valid only while the cursor still stands on that cell.
bool WrapPending = false;

struct RowRange {
  int Top = 1;
  int Bottom = 0;  // Below Top when there is no usable window.
};

int ModeRows() {
  return std::clamp<int>(Console.Rows, 1, MaxScreenRows);
}

RowRange WindowRows() {
  return {std::max<int>(Console.WindowTop, 1),
          std::min<int>(Console.WindowBottom, ModeRows())};
}

void FillRow(int row, uint8_t attr) {
  uint8_t* cell = &ScreenMemory[CellOffset(1, row)];
  for (int column = 0; column < ScreenColumns; ++column) {
    cell[2 * column] = ' ';
    cell[2 * column + 1] = attr;
  }
  std::fill_n(&ScreenGlyphs[GlyphOffset(1, row)], ScreenColumns, 0);
}

void CopyRow(int from, int to) {
  std::memcpy(&ScreenMemory[CellOffset(1, to)],
              &ScreenMemory[CellOffset(1, from)], RowBytes);
  std::copy_n(&ScreenGlyphs[GlyphOffset(1, from)], ScreenColumns,
              &ScreenGlyphs[GlyphOffset(1, to)]);
}

void RecordScroll(int top, int bottom, bool up) {
  if (ScrollsSinceLastPresent.Count >= MaxPendingScrolls) {
    ScrollsSinceLastPresent.Overflowed = true;
    return;
  }
  ScrollsSinceLastPresent.Scrolls[ScrollsSinceLastPresent.Count++] = {
      .Top = static_cast<uint8_t>(top),
      .Bottom = static_cast<uint8_t>(bottom),
      .Up = up};
}

// The cursor's row when it is inside the window, else 0.
int CursorRowInWindow(RowRange window) {
  int row = Console.CursorRow;
  return (row >= window.Top && row <= window.Bottom) ? row : 0;
}

void MoveCursorTo(int column, int row) {
  Console.CursorColumn = static_cast<uint8_t>(column);
  Console.CursorRow = static_cast<uint8_t>(row);
  WrapPending = false;
}

}  // namespace

bool ConsoleCursorVisible() {
  if ((Console.CursorStart & 0x20) != 0) {
    return false;
  }
  return Console.CursorStart != 0 || Console.CursorEnd != 0;
}

void ClearScreenMemory(uint8_t rows) {
  for (int row = 1; row <= MaxScreenRows; ++row) {
    FillRow(row, BlankAttr);
  }
  // The display kind belongs to the terminal, not to the console's state.
  uint8_t videoMode = Console.VideoMode;
  Console = {};
  Console.VideoMode = videoMode;
  Console.Rows = static_cast<uint8_t>(std::clamp<int>(rows, 1, MaxScreenRows));
  Console.WindowBottom = Console.Rows;
  ScrollsSinceLastPresent = {};
  PendingBells = 0;
  WrapPending = false;
}

void SetConsoleWindow(uint8_t top, uint8_t bottom) {
  int first = std::max<int>(top, 1);
  int last = std::min<int>(bottom, ModeRows());
  if (first > last) {
    return;
  }
  Console.WindowTop = static_cast<uint8_t>(first);
  Console.WindowBottom = static_cast<uint8_t>(last);
  MoveCursorTo(1, first);
}

void ConsoleGotoXY(uint8_t column, uint8_t row) {
  RowRange window = WindowRows();
  int absoluteRow = window.Top + row - 1;
  if (column < 1 || column > ScreenColumns || row < 1 ||
      absoluteRow > window.Bottom) {
    return;
  }
  MoveCursorTo(column, absoluteRow);
}

uint8_t ConsoleWhereX() {
  return Console.CursorColumn;
}

uint8_t ConsoleWhereY() {
  return static_cast<uint8_t>(Console.CursorRow - WindowRows().Top + 1);
}

void ConsoleInsertRow() {
  RowRange window = WindowRows();
  int row = CursorRowInWindow(window);
  if (row == 0) {
    return;
  }
  for (int to = window.Bottom; to > row; --to) {
    CopyRow(to - 1, to);
  }
  FillRow(row, Console.TextAttr);
  RecordScroll(row, window.Bottom, false);
}

void ConsoleDeleteRow() {
  RowRange window = WindowRows();
  int row = CursorRowInWindow(window);
  if (row == 0) {
    return;
  }
  for (int to = row; to < window.Bottom; ++to) {
    CopyRow(to + 1, to);
  }
  FillRow(window.Bottom, Console.TextAttr);
  RecordScroll(row, window.Bottom, true);
}

void ConsoleClearWindow() {
  RowRange window = WindowRows();
  if (window.Top > window.Bottom) {
    return;
  }
  for (int row = window.Top; row <= window.Bottom; ++row) {
    FillRow(row, Console.TextAttr);
  }
  MoveCursorTo(1, window.Top);
}

void ConsoleWrite(std::string_view text) {
  RowRange window = WindowRows();
  if (window.Top > window.Bottom) {
    return;
  }
  // A cursor moved outside the window by a direct write to Console starts
  // again at the window's top left rather than writing out of bounds.
  if (CursorRowInWindow(window) == 0 || Console.CursorColumn < 1 ||
      Console.CursorColumn > ScreenColumns) {
    MoveCursorTo(1, window.Top);
  }
  if (WrapPending && (Console.CursorColumn != ScreenColumns ||
                      Console.CursorRow != window.Bottom)) {
    WrapPending = false;
  }
  for (char c : text) {
    uint8_t byte = static_cast<uint8_t>(c);
    int column = Console.CursorColumn;
    int row = Console.CursorRow;
    switch (byte) {
      case 7:
        ++PendingBells;
        continue;
      case 8:
        if (column > 1) {
          MoveCursorTo(column - 1, row);
        }
        continue;
      case 10:
        if (row < window.Bottom) {
          Console.CursorRow = static_cast<uint8_t>(row + 1);
          WrapPending = false;
        }
        continue;
      case 13:
        MoveCursorTo(1, row);
        continue;
      default:
        break;
    }
    if (WrapPending) {
      continue;
    }
    std::size_t offset = CellOffset(column, row);
    ScreenMemory[offset] = byte;
    ScreenMemory[offset + 1] = Console.TextAttr;
    ScreenGlyphs[GlyphOffset(column, row)] = 0;
    if (column < ScreenColumns) {
      Console.CursorColumn = static_cast<uint8_t>(column + 1);
    } else if (row < window.Bottom) {
      MoveCursorTo(1, row + 1);
    } else {
      WrapPending = true;
    }
  }
}

void ResizeConsole(uint8_t rows) {
  int oldRows = ModeRows();
  int newRows = std::clamp<int>(rows, 1, MaxScreenRows);
  for (int row = oldRows + 1; row <= newRows; ++row) {
    FillRow(row, BlankAttr);
  }
  bool wholeScreen = Console.WindowBottom >= oldRows;
  Console.Rows = static_cast<uint8_t>(newRows);
  if (wholeScreen || Console.WindowBottom > newRows) {
    Console.WindowBottom = static_cast<uint8_t>(newRows);
  }
  if (Console.WindowTop > Console.WindowBottom || Console.WindowTop < 1) {
    Console.WindowTop = 1;
  }
  if (Console.CursorRow > Console.WindowBottom) {
    Console.CursorRow = Console.WindowBottom;
  }
  if (Console.CursorRow < Console.WindowTop) {
    Console.CursorRow = Console.WindowTop;
  }
  // Rows that vanished or appeared make every recorded scroll meaningless.
  ScrollsSinceLastPresent = {.Overflowed = true};
  WrapPending = false;
}

}  // namespace quire
