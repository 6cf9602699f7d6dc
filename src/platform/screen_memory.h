// Screen memory: 50 rows of 160 bytes, each cell a code page 437 character
// byte and then an attribute byte, and the console runtime that works on the
// same array (text attribute, a window of rows with row insert and delete,
// clear, cursor, write at the cursor). Every drawing operation writes here;
// the presenter shows the array on the terminal.

#ifndef QUIRE_PLATFORM_SCREEN_MEMORY_H_
#define QUIRE_PLATFORM_SCREEN_MEMORY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

constexpr int ScreenColumns = 80;
constexpr int MaxScreenRows = 50;
constexpr int RowBytes = 160;
constexpr std::size_t ScreenBytes = MaxScreenRows * RowBytes;

// Cell (column, row), both from 1, is at (row - 1) * RowBytes + (column - 1)
// * 2.
extern std::array<uint8_t, ScreenBytes> ScreenMemory;

inline std::size_t CellOffset(int column, int row) {
  return static_cast<std::size_t>((row - 1) * RowBytes + (column - 1) * 2);
}

// Beside each cell, what it shows when its byte alone cannot say it: 0 for
// nothing (the byte is the character), else the number (from 1) of a glyph
// of the book's table, with ScreenSecondHalf set on the cell that the right
// half of a wide glyph covers. The byte of such a cell is the glyph's
// stand-in, so that whatever reads bytes alone reads something sensible.
// Every copy of cells carries both.
constexpr uint16_t ScreenSecondHalf = 0x8000;
using GlyphPlane = std::array<uint16_t, MaxScreenRows * ScreenColumns>;
extern GlyphPlane ScreenGlyphs;

inline std::size_t GlyphOffset(int column, int row) {
  return static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1));
}

// How the glyphs of the book's table look: glyph n at n - 1. Set once the
// book is loaded.
struct ScreenGlyphShape {
  std::string Text = {};     // UTF-8.
  std::string StandIn = {};  // Code page 437, for a terminal without UTF-8.
  uint8_t Width = 1;         // 1 or 2 columns.
};
extern std::vector<ScreenGlyphShape> ScreenGlyphShapes;

// The shape of a cell's glyph; null for none, or for a number the table
// does not hold.
const ScreenGlyphShape* ShapeOfGlyph(uint16_t cell);

// A scroll of a window of rows by one row, recorded for the presenter so
// that it reaches the terminal as a scroll and not as a repaint.
struct RowScroll {
  uint8_t Top = 0;     // First row of the window.
  uint8_t Bottom = 0;  // Last row of the window.
  bool Up = false;     // Rows moved up (a row deleted at Top), else down.
};

struct ConsoleState {
  uint8_t TextAttr = 0x07;  // Attribute of console output and clears.
  uint8_t WindowTop = 1;    // Console window rows; columns are always 1-80.
  uint8_t WindowBottom = 25;
  uint8_t CursorColumn = 1;  // Absolute screen position, from 1.
  uint8_t CursorRow = 1;
  uint8_t CursorStart = 6;  // Scan lines of the cursor; 0 and 0 hide it.
  uint8_t CursorEnd = 7;
  uint8_t Rows = 25;      // Text rows of the current mode, at most 50.
  uint8_t VideoMode = 3;  // 3 colour text, 7 monochrome text.
};

extern ConsoleState Console;

// Whether the cursor's shape is a visible one: not 0 and 0, no off bit
// (20h in its start line).
bool ConsoleCursorVisible();

// Blank cells in light grey on black everywhere, the console back to its
// start state for `rows` rows, and no scrolls pending.
void ClearScreenMemory(uint8_t rows = 25);

// Limits the console window to rows top .. bottom (clamped to the mode's rows)
// and puts the cursor at its top left, as the PC runtime's window call does.
// A window whose top is past its bottom is ignored.
void SetConsoleWindow(uint8_t top, uint8_t bottom);

// Cursor positions relative to the console window, as the runtime reports
// them. A position outside the window is ignored.
void ConsoleGotoXY(uint8_t column, uint8_t row);
uint8_t ConsoleWhereX();
uint8_t ConsoleWhereY();

// Row insert and delete at the cursor's row inside the window; the freed row
// is blank in TextAttr. Each records a RowScroll.
void ConsoleInsertRow();
void ConsoleDeleteRow();

// Clears the window in TextAttr and puts the cursor at its top left.
void ConsoleClearWindow();

// Writes bytes at the cursor in TextAttr and advances the cursor; output that
// passes column 80 goes on at the next row, and is dropped past the window's
// last row rather than scrolling it. As on the PC console, 7 rings the bell
// (counted in PendingBells), 8 moves the cursor left, 10 moves it down a row
// and 13 back to column 1; every other byte is stored as a character.
void ConsoleWrite(std::string_view text);

// Bells written since the presenter last took them.
extern unsigned PendingBells;

// The console after the terminal changed to `rows` text rows (clamped to
// 1 .. MaxScreenRows): Console.Rows, a window that covered the whole screen
// or reached past the new last row ends at it, the cursor kept inside the
// window, and rows that come into view blank in light grey on black. The
// owner of the screen redraws it afterwards.
void ResizeConsole(uint8_t rows);

// The scrolls since the presenter last took them, oldest first; at most
// MaxPendingScrolls are kept (more are dropped and counted as a repaint).
constexpr std::size_t MaxPendingScrolls = 64;
struct PendingScrolls {
  std::array<RowScroll, MaxPendingScrolls> Scrolls = {};
  std::size_t Count = 0;
  bool Overflowed = false;
};
extern PendingScrolls ScrollsSinceLastPresent;

}  // namespace quire

#endif  // QUIRE_PLATFORM_SCREEN_MEMORY_H_
