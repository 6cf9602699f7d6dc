// Pop-up windows that put back what they covered, the cell-level operations
// beside plain output (save, restore, fill, read back), and the cursor.

#ifndef QUIRE_SCREEN_WINDOWS_H_
#define QUIRE_SCREEN_WINDOWS_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quire {

constexpr int MaxWindows = 10;

struct PopupWindow {
  std::vector<uint8_t> SavedCells =
      {};  // Row by row, character then attribute.
  std::vector<uint16_t> SavedGlyphs = {};  // Their glyphs, a cell each.
  uint8_t Left = 0;
  uint8_t Top = 0;
  uint8_t Right = 0;
  uint8_t Bottom = 0;
  uint8_t CursorColumn = 0;  // The cursor before the window opened.
  uint8_t CursorRow = 0;
  uint8_t CursorStart = 0;
  uint8_t CursorEnd = 0;
};

struct WindowStackState {
  uint8_t Depth = 0;
  std::array<std::unique_ptr<PopupWindow>, MaxWindows> Slots =
      {};  // Top: Depth - 1.
};

extern WindowStackState WindowStack;
extern uint8_t NormalCursorStart;  // 12 on a monochrome screen, else 6.

// Sets NormalCursorStart from ScreenSegment and empties the stack, freeing
// any window still open.
void InitWindows();

// Copies the cells of the rectangle to `buffer` (width * height * 2 bytes)
// and back, with their glyphs to and from `glyphs` (width * height, when
// given). A cell outside screen memory is saved as 0, 0 and not restored.
void SaveArea(int left, int top, int right, int bottom, uint8_t* buffer,
              uint16_t* glyphs = nullptr);
void RestoreArea(int left, int top, int right, int bottom,
                 const uint8_t* buffer, const uint16_t* glyphs = nullptr);

// Every cell of the rectangle gets `ch` in MakeAttr(fore, back).
void FillArea(int left, int top, int right, int bottom, uint8_t fore,
              uint8_t back, uint8_t ch);

struct Cell {
  uint8_t Attr = 0;
  uint8_t Character = 0;
};
Cell ReadCell(int column, int row);
uint8_t CharAt(int column, int row);

// The console cursor, relative to the console window; outside it: ignored.
void MoveCursor(int column, int row);
uint8_t CursorColumn();
uint8_t CursorRow();

struct CursorInfo {
  uint8_t Column = 1;
  uint8_t Row = 1;
  uint8_t StartLine = 0;
  uint8_t EndLine = 0;
};
CursorInfo GetCursor();
void SetCursorPos(int column, int row);
void SetCursorShape(uint8_t startLine, uint8_t endLine);  // 0, 0 hides it.
void ShowCursor();
void HideCursor();

// Saves what the window covers and the cursor, then draws a box. Returns
// false and does nothing when MaxWindows windows are already open or the
// rectangle is not wholly on the 80 x 50 screen buffer.
bool OpenWindow(int left, int top, int right, int bottom, uint8_t fore,
                uint8_t back, uint8_t style);
// Puts back the top window's cells and cursor; nothing with none open.
void CloseWindow();

}  // namespace quire

#endif  // QUIRE_SCREEN_WINDOWS_H_
