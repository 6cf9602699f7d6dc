// The headless screen and terminal: presenting takes what the console
// recorded for the terminal, and tests read screen memory back directly.

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/printer_port.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"

namespace quire {

int PresentCount = 0;
unsigned BellCount = 0;
int ChildRunCount = 0;
bool HeadlessRunsPrograms = true;
StatusQuery ScriptedStatusQuery = StatusQuery::NotAPrinter;
uint8_t ScriptedStatusLines = 0;
int RepaintCount = 0;
bool TerminalWithChild = false;
std::string ChildScreenText;

namespace {

uint8_t DisplayVideoMode = 3;
uint8_t DisplayRows = 25;
std::array<uint8_t, ScreenBytes> PresentedScreen = {};
GlyphPlane PresentedGlyphs = {};

// The machine has no printer port: the status lines are what the test set.
StatusQuery ScriptedPrinterStatus(int /*fd*/, uint8_t* lines) {
  // `lines` is written only for an answered query; otherwise the caller's value stays as it was.
  if (ScriptedStatusQuery == StatusQuery::Answered) {
    *lines = ScriptedStatusLines;
  }
  return ScriptedStatusQuery;
}

// Columns and rows count from 1. The row limit is MaxScreenRows, not DisplayRows, so a test may
// read rows below the display it has set.
bool InScreen(int column, int row) {
  return column >= 1 && column <= ScreenColumns && row >= 1 &&
         row <= MaxScreenRows;
}

}  // namespace

// Shared with the key script, which applies scripted resizes.
void SetHeadlessRows(uint8_t rows) {
  DisplayRows = rows;
}

void SetHeadlessDisplay(uint8_t videoMode, uint8_t rows) {
  DisplayVideoMode = videoMode;
  DisplayRows = rows;
}

// A row outside screen memory gives an empty string rather than 80 blanks, so a wrong row number
// shows up in a comparison.
std::string RowText(int row) {
  std::string text;
  if (row < 1 || row > MaxScreenRows) {
    return text;
  }
  for (int column = 1; column <= ScreenColumns; ++column) {
    text.push_back(static_cast<char>(ScreenMemory[CellOffset(column, row)]));
  }
  return text;
}

uint8_t AttrAt(int column, int row) {
  // A cell is two bytes, the character and then its attribute, hence the + 1.
  return InScreen(column, row) ? ScreenMemory[CellOffset(column, row) + 1] : 0;
}

uint8_t CharCodeAt(int column, int row) {
  return InScreen(column, row) ? ScreenMemory[CellOffset(column, row)] : 0;
}

bool CursorShown() {
  return ConsoleCursorVisible();
}

std::string PresentedRowText(int row) {
  std::string text;
  if (row < 1 || row > MaxScreenRows) {
    return text;
  }
  for (int column = 1; column <= ScreenColumns; ++column) {
    text.push_back(static_cast<char>(PresentedScreen[CellOffset(column, row)]));
  }
  return text;
}

namespace {

std::string RowUtf8Of(const std::array<uint8_t, ScreenBytes>& cells,
                      const GlyphPlane& glyphs, int row) {
  std::string text;
  if (row < 1 || row > MaxScreenRows) {
    return text;
  }
  for (int column = 1; column <= ScreenColumns; ++column) {
    const uint16_t glyph = glyphs[GlyphOffset(column, row)];
    const ScreenGlyphShape* shape = ShapeOfGlyph(glyph);
    if (shape == nullptr) {
      const uint8_t byte = cells[CellOffset(column, row)];
      text += byte == 0                     ? ' '
              : byte < 0x80 && byte >= 0x20 ? static_cast<char>(byte)
                                            : '?';
    } else if ((glyph & ScreenSecondHalf) != 0) {
      text += ' ';  // Its left half took it along, or it has none.
    } else if (shape->Width == 1 || (column < ScreenColumns &&
                                     glyphs[GlyphOffset(column + 1, row)] ==
                                         (glyph | ScreenSecondHalf))) {
      text += shape->Text;
      column += shape->Width - 1;
    } else {
      text += '?';
    }
  }
  return text;
}

}  // namespace

std::string RowUtf8(int row) {
  return RowUtf8Of(ScreenMemory, ScreenGlyphs, row);
}

std::string PresentedRowUtf8(int row) {
  return RowUtf8Of(PresentedScreen, PresentedGlyphs, row);
}

uint8_t PresentedAttrAt(int column, int row) {
  return InScreen(column, row) ? PresentedScreen[CellOffset(column, row) + 1]
                               : 0;
}

void ResetHeadless() {
  ClearKeyScript();
  KeyScriptRanOut = false;
  VirtualClockMs = 0;
  BlockedWaitCount = 0;
  BlockedWaitHook = nullptr;
  DisplayVideoMode = 3;
  DisplayRows = 25;
  PresentCount = 0;
  BellCount = 0;
  ChildRunCount = 0;
  HeadlessRunsPrograms = true;
  RepaintCount = 0;
  TerminalWithChild = false;
  ChildScreenText.clear();
  ResizeHook = nullptr;
  KeyReadHook = nullptr;
  FirstWaitHook = nullptr;
  PresentedScreen = {};
  PresentedGlyphs = {};
  ScriptedStatusQuery = StatusQuery::NotAPrinter;
  ScriptedStatusLines = 0;
  QueryPrinterStatusLines = ScriptedPrinterStatus;
}

void PresentScreen() {
  ++PresentCount;
  PresentedScreen = ScreenMemory;
  PresentedGlyphs = ScreenGlyphs;
  BellCount += PendingBells;
  PendingBells = 0;
  ScrollsSinceLastPresent = {};
}

void RepaintTerminal() {
  ++RepaintCount;
}

bool OpenTerminal(std::string* /*error*/) {
  return true;
}

void CloseTerminal() {}

bool TerminalRunsPrograms() {
  return HeadlessRunsPrograms;
}

void SuspendTerminalForChild() {
  ++ChildRunCount;
  TerminalWithChild = true;
}

void ResumeTerminalAfterChild() {
  TerminalWithChild = false;
}

// Replaces the text of an earlier child screen, while WriteOverChildScreen appends to it.
void StartChildScreen(std::string_view firstLine) {
  ChildScreenText = std::string(firstLine) + "\n";
}

void WriteOverChildScreen(int column, int row, uint8_t attr,
                          std::string_view text) {
  // The attribute is written in decimal: "Hi" at column 5, row 3 with attribute 0x1F adds the line
  // "5,3 31: Hi".
  ChildScreenText += std::to_string(column) + "," + std::to_string(row) + " " +
                     std::to_string(attr) + ": " + std::string(text) + "\n";
}

uint8_t TerminalVideoMode() {
  return DisplayVideoMode;
}

uint8_t TerminalRows() {
  return DisplayRows;
}

void ExitProgram(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace quire
