// A tiny full-screen program on the real terminal layer, for the end-to-end
// tests of keys, glyphs, colours, resizes and the terminal's restoration.
//
//   quire_terminal_probe keys     shows each key's PC code until 'q'
//   quire_terminal_probe glyphs   every byte 0-255 on screen until a key
//   quire_terminal_probe scroll   a page that scrolls a line per key until 'q'

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"

namespace quire {
namespace {

void WriteRow(int row, uint8_t attr, const std::string& text) {
  for (int column = 1; column <= ScreenColumns; ++column) {
    std::size_t offset = CellOffset(column, row);
    ScreenMemory[offset] = column <= static_cast<int>(text.size())
                               ? static_cast<uint8_t>(text[column - 1])
                               : ' ';
    ScreenMemory[offset + 1] = attr;
  }
}

std::string LastKeyText;

void DrawKeys() {
  WriteRow(1, 0x1F, "keys: rows " + std::to_string(Console.Rows));
  WriteRow(2, 0x07, LastKeyText);
  WriteRow(Console.Rows, 0x70, "bottom row");
}

int RunKeys() {
  DrawKeys();
  ResizeHook = DrawKeys;
  for (int count = 1;; ++count) {
    PcKey key = ReadPcKey();
    if (key.Ascii == 'q') {
      return 0;
    }
    LastKeyText =
        "key " + std::to_string(count) + ": " + std::to_string(key.Ascii) +
        " " + std::to_string(key.ScanCode) +
        (key.Character != 0
             ? " " + std::to_string(static_cast<uint32_t>(key.Character))
             : "");
    DrawKeys();
  }
}

// Rows 3-18 hold the bytes 16 per row, each followed by a blank, in light
// grey on black; row 20 shows every attribute of the first 16 in turn.
void DrawGlyphs() {
  WriteRow(1, 0x07, "glyphs");
  for (int byte = 0; byte < 256; ++byte) {
    int row = 3 + byte / 16;
    int column = 1 + (byte % 16) * 2;
    ScreenMemory[CellOffset(column, row)] = static_cast<uint8_t>(byte);
    ScreenMemory[CellOffset(column, row) + 1] = 0x07;
  }
  for (int attr = 0; attr < 16; ++attr) {
    std::size_t offset = CellOffset(1 + attr * 2, 20);
    ScreenMemory[offset] = 'A';
    ScreenMemory[offset + 1] = static_cast<uint8_t>(attr << 4 | 0x0F);
  }
  const uint8_t monochrome[] = {0x07, 0x70, 0x0F, 0x01, 0x00, 0x88, 0x7F};
  for (std::size_t i = 0; i < sizeof monochrome; ++i) {
    std::size_t offset = CellOffset(1 + static_cast<int>(i) * 2, 21);
    ScreenMemory[offset] = 'M';
    ScreenMemory[offset + 1] = monochrome[i];
  }
}

int RunGlyphs() {
  DrawGlyphs();
  ResizeHook = DrawGlyphs;
  ReadPcKey();
  return 0;
}

int ScrollTop = 1;

void DrawScrollRow(int row) {
  WriteRow(row, 0x1E, "line " + std::to_string(ScrollTop + row - 2));
}

void DrawScrollPage() {
  WriteRow(1, 0x70, "scroll");
  for (int row = 2; row < Console.Rows; ++row) {
    DrawScrollRow(row);
  }
  WriteRow(Console.Rows, 0x70, "bottom");
}

int RunScroll() {
  DrawScrollPage();
  ResizeHook = DrawScrollPage;
  for (;;) {
    PcKey key = ReadPcKey();
    if (key.Ascii == 'q') {
      return 0;
    }
    // The viewer's one-line scroll: delete the first text row, draw the last.
    ++ScrollTop;
    Console.TextAttr = 0x1E;
    SetConsoleWindow(2, Console.Rows - 1);
    ConsoleDeleteRow();
    SetConsoleWindow(1, Console.Rows);
    DrawScrollRow(Console.Rows - 1);
  }
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  using namespace quire;
  const char* mode = argc > 1 ? argv[1] : "keys";
  std::string error;
  if (!OpenTerminal(&error)) {
    std::fprintf(stderr, "quire_terminal_probe: %s\n", error.c_str());
    return 1;
  }
  ClearScreenMemory(TerminalRows());
  Console.VideoMode = TerminalVideoMode();
  Console.CursorStart = 0;
  Console.CursorEnd = 0;
  int code = 2;
  if (std::strcmp(mode, "keys") == 0) {
    code = RunKeys();
  } else if (std::strcmp(mode, "glyphs") == 0) {
    code = RunGlyphs();
  } else if (std::strcmp(mode, "scroll") == 0) {
    code = RunScroll();
  }
  ExitProgram(code);
}
