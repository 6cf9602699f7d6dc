#include "screen/windows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "platform/screen_memory.h"
#include "screen/video.h"

namespace quire {

WindowStackState WindowStack;
uint8_t NormalCursorStart = 6;

namespace {

constexpr uint16_t MonochromeSegment = 0xB000;

uint8_t NormalCursorEnd() {
  return NormalCursorStart == 12 ? 13 : 7;
}

// Byte offset of a cell in 64 bits, checked against the buffer before use.
int64_t OffsetOf(int64_t column, int64_t row) {
  // Columns and rows count from 1, so (1, 1) is offset 0 and column 0 is the last cell of the row
  // before.
  return (row - 1) * RowBytes + (column - 1) * 2;
}

bool CellInside(int64_t offset) {
  // Both bytes of the cell must fit, hence the + 1. Only the offset counts: a column past 80
  // passes as a cell of the next row.
  return offset >= 0 && offset + 1 < static_cast<int64_t>(ScreenBytes);
}

// Besides refusing empty rectangles, this bounds the coordinates so that the byte casts in
// OpenWindow lose nothing.
bool OnScreenBuffer(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && left <= right && top <= bottom &&
         right <= ScreenColumns && bottom <= MaxScreenRows;
}

}  // namespace

void InitWindows() {
  NormalCursorStart = ScreenSegment == MonochromeSegment ? 12 : 6;
  // Resetting a slot frees the record without putting its cells back on the screen.
  for (std::unique_ptr<PopupWindow>& slot : WindowStack.Slots) {
    slot.reset();
  }
  WindowStack.Depth = 0;
}

void SaveArea(int left, int top, int right, int bottom, uint8_t* buffer,
              uint16_t* glyphs) {
  const int64_t width = static_cast<int64_t>(right) - left + 1;
  if (width <= 0) {
    return;
  }
  std::size_t out = 0;
  for (int64_t row = top; row <= bottom; ++row) {
    int64_t offset = OffsetOf(left, row);
    for (int64_t i = 0; i < width; ++i, offset += 2, out += 2) {
      const bool inside = CellInside(offset);
      const auto at = static_cast<std::size_t>(offset);
      buffer[out] = inside ? ScreenMemory[at] : 0;
      buffer[out + 1] = inside ? ScreenMemory[at + 1] : 0;
      if (glyphs != nullptr) {
        glyphs[out / 2] = inside ? ScreenGlyphs[at / 2] : 0;
      }
    }
  }
}

void RestoreArea(int left, int top, int right, int bottom,
                 const uint8_t* buffer, const uint16_t* glyphs) {
  const int64_t width = static_cast<int64_t>(right) - left + 1;
  if (width <= 0) {
    return;
  }
  std::size_t in = 0;
  for (int64_t row = top; row <= bottom; ++row) {
    int64_t offset = OffsetOf(left, row);
    for (int64_t i = 0; i < width; ++i, offset += 2, in += 2) {
      if (CellInside(offset)) {
        const auto at = static_cast<std::size_t>(offset);
        ScreenMemory[at] = buffer[in];
        ScreenMemory[at + 1] = buffer[in + 1];
        ScreenGlyphs[at / 2] = glyphs != nullptr ? glyphs[in / 2] : 0;
      }
    }
  }
}

void FillArea(int left, int top, int right, int bottom, uint8_t fore,
              uint8_t back, uint8_t ch) {
  PaintArea(left, top, right, bottom, fore, back);
  const std::string run = CharRun(static_cast<uint8_t>(right - left + 1), ch);
  // Only rows whose run can reach screen memory are written, so that a
  // far-off rectangle does not loop over rows that would all be dropped.
  int64_t row = top;
  // Byte offset just past the first row's run; at 0 or below, that run ends before the screen. For
  // left 1, top -1 and 80 characters it is -320 + 160 = -160, so the row moves on by 160 / 160 + 1
  // = 2, to row 1.
  const int64_t endOfFirst =
      OffsetOf(left, top) + 2 * static_cast<int64_t>(run.size());
  if (endOfFirst <= 0) {
    row += -endOfFirst / RowBytes + 1;
  }
  for (; row <= bottom; ++row) {
    // Later rows start even further on, so the loop can end here.
    if (OffsetOf(left, row) >= static_cast<int64_t>(ScreenBytes)) {
      return;
    }
    WriteCharsAt(left, static_cast<int>(row), run);
  }
}

Cell ReadCell(int column, int row) {
  // A one-cell SaveArea brings its bounds check along, so a cell outside the screen reads as
  // zeros.
  uint8_t cell[2] = {0, 0};
  SaveArea(column, row, column, row, cell);
  return {.Attr = cell[1], .Character = cell[0]};
}

uint8_t CharAt(int column, int row) {
  return ReadCell(column, row).Character;
}

void MoveCursor(int column, int row) {
  // Positions that do not fit a byte cannot be inside the console window.
  if (column < 1 || column > 255 || row < 1 || row > 255) {
    return;
  }
  // The range check has to come before these casts, which would turn row 257 into row 1.
  ConsoleGotoXY(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

uint8_t CursorColumn() {
  return ConsoleWhereX();
}

uint8_t CursorRow() {
  return ConsoleWhereY();
}

CursorInfo GetCursor() {
  return {.Column = Console.CursorColumn,
          .Row = Console.CursorRow,
          .StartLine = static_cast<uint8_t>(Console.CursorStart & 0x0F),
          .EndLine = static_cast<uint8_t>(Console.CursorEnd & 0x0F)};
}

void SetCursorPos(int column, int row) {
  if (column < 1 || column > ScreenColumns || row < 1 || row > MaxScreenRows) {
    return;
  }
  Console.CursorColumn = static_cast<uint8_t>(column);
  Console.CursorRow = static_cast<uint8_t>(row);
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
  Console.CursorStart = startLine;
  Console.CursorEnd = endLine;
}

void ShowCursor() {
  SetCursorShape(NormalCursorStart, NormalCursorEnd());
}

void HideCursor() {
  SetCursorShape(0, 0);
}

bool OpenWindow(int left, int top, int right, int bottom, uint8_t fore,
                uint8_t back, uint8_t style) {
  // The slots are fixed, and the record keeps its rectangle in bytes: a
  // window that fits neither could not be put back.
  if (WindowStack.Depth >= MaxWindows ||
      !OnScreenBuffer(left, top, right, bottom)) {
    return false;
  }
  std::unique_ptr<PopupWindow> window(new (std::nothrow) PopupWindow);
  if (window == nullptr) {
    return false;
  }
  const std::size_t width = static_cast<std::size_t>(right - left + 1);
  const std::size_t height = static_cast<std::size_t>(bottom - top + 1);
  window->SavedCells.resize(width * height * 2);
  window->SavedGlyphs.resize(width * height);
  SaveArea(left, top, right, bottom, window->SavedCells.data(),
           window->SavedGlyphs.data());
  window->Left = static_cast<uint8_t>(left);
  window->Top = static_cast<uint8_t>(top);
  window->Right = static_cast<uint8_t>(right);
  window->Bottom = static_cast<uint8_t>(bottom);
  const CursorInfo cursor = GetCursor();
  window->CursorColumn = cursor.Column;
  window->CursorRow = cursor.Row;
  window->CursorStart = cursor.StartLine;
  window->CursorEnd = cursor.EndLine;
  WindowStack.Slots[WindowStack.Depth] = std::move(window);
  ++WindowStack.Depth;
  DrawBox(left, top, right, bottom, fore, back, style);
  return true;
}

void CloseWindow() {
  if (WindowStack.Depth == 0) {
    return;
  }
  --WindowStack.Depth;
  std::unique_ptr<PopupWindow> window =
      std::move(WindowStack.Slots[WindowStack.Depth]);
  RestoreArea(window->Left, window->Top, window->Right, window->Bottom,
              window->SavedCells.data(), window->SavedGlyphs.data());
  SetCursorPos(window->CursorColumn, window->CursorRow);
  SetCursorShape(window->CursorStart, window->CursorEnd);
}

}  // namespace quire
