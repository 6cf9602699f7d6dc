// The browser window as the reader's terminal: screen memory is drawn by the
// page as rows of text, and keys come as the bytes an xterm sends for them,
// decoded by the terminal's own key table. Waits go back to the browser
// (the module is built with Asyncify), so the page stays live while the
// reader waits for a key.

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "document/code_page_437.h"
#include "platform/key_input.h"
#include "platform/key_sequences.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"
#include "platform/touch_input.h"
#include "platform/web/page.h"

namespace quire {

void (*ResizeHook)() = nullptr;
void (*FirstWaitHook)() = nullptr;

namespace {

constexpr int MinRows = 24;

// A long command polls for Esc at every line or so; it gives the browser a
// turn (to paint its progress and hand over keys) as often as the eye can
// follow, and no more.
constexpr double PollFrameMs = 40;
double LastFrameMs = 0;

bool Open = false;
bool TooSmall = false;
bool NoticeShown = false;
uint8_t Rows = 25;
// The glyph shapes the page has: the book's table, sent with the first
// screen, and the characters typed since.
std::size_t ShapesSent = 0;
// Each key, and for a tap the cell tapped.
struct QueuedKey {
  PcKey Key;
  TapCell Tap;
};
std::deque<QueuedKey> Keys;

// What the page sends for a tap on a cell: ESC [ < T ROW ; COLUMN t, a
// sequence no terminal sends.
constexpr std::string_view TapPrefix = "\x1b[<T";

bool TakeTap(const std::string& bytes, TapCell* cell) {
  if (bytes.size() < TapPrefix.size() + 4 ||
      bytes.compare(0, TapPrefix.size(), TapPrefix) != 0 ||
      bytes.back() != 't') {
    return false;
  }
  int row = 0;
  int column = 0;
  char end = 0;
  if (std::sscanf(bytes.c_str() + TapPrefix.size(), "%d;%d%c", &row, &column,
                  &end) != 3 ||
      end != 't') {
    return false;
  }
  *cell = {.Row = row, .Column = column};
  return true;
}

void QueueKey(PcKey key, TapCell tap = {}) {
  // As on a terminal too small for the reader: keys are not taken while
  // their effect cannot be seen.
  if (TooSmall) {
    return;
  }
  Keys.push_back({.Key = key, .Tap = tap});
}

void DecodeKey(std::string bytes) {
  TapCell tap;
  if (TakeTap(bytes, &tap)) {
    QueueKey({.Ascii = 0, .ScanCode = ScanTap}, tap);
    return;
  }
  // A key event arrives whole: nothing more can follow its bytes.
  while (!bytes.empty()) {
    const DecodedKey decoded = DecodeKeyBytes(bytes, false, {});
    if (decoded.Result == DecodeResult::Key) {
      QueueKey(decoded.Key);
    } else if (decoded.Result == DecodeResult::CodePoint) {
      QueueKey(CharacterKey(decoded.CodePoint));
    }
    bytes.erase(0, decoded.Length == 0 ? bytes.size() : decoded.Length);
  }
}

// A change of the window's rows: the console and whoever owns the screen
// follow it at once, and it is shown.
void TakeResize() {
  const int rows = PageTakeResize();
  if (rows == PageNoInput) {
    return;
  }
  if (rows == PageWindowTooSmall) {
    TooSmall = true;
  } else {
    TooSmall = false;
    NoticeShown = false;
    Rows = static_cast<uint8_t>(rows);
    ResizeConsole(Rows);
    if (ResizeHook != nullptr) {
      ResizeHook();
    }
  }
  PresentScreen();
}

void TakeInput() {
  TakeResize();
  for (std::string bytes = PageTakeKey(); !bytes.empty();
       bytes = PageTakeKey()) {
    DecodeKey(bytes);
  }
}

}  // namespace

bool OpenTerminal(std::string* /*error*/) {
  // As on a terminal: every byte shows its glyph, 0 and 255 as blanks.
  uint32_t glyphs[256];
  for (int byte = 0; byte < 256; ++byte) {
    glyphs[byte] = byte == 0 || byte == 255
                       ? U' '
                       : Cp437ToUnicode(static_cast<uint8_t>(byte));
  }
  PageSetGlyphs(glyphs);
  PageSetTitle(PageBookTitle());
  TextEntryHook = PageTextEntry;
  const int rows = PageRows();
  TooSmall = rows == PageWindowTooSmall;
  Rows = static_cast<uint8_t>(TooSmall ? MinRows : rows);
  Open = true;
  return true;
}

void CloseTerminal() {
  if (!Open) {
    return;
  }
  Open = false;
  // The reader gives the window back as it ends; a main that returns after
  // waiting through Asyncify returns to no one, so the program ends here.
  ExitProgram(0);
}

// A browser runs no programs, so nothing ever has the window but the reader.
bool TerminalRunsPrograms() {
  return false;
}
void SuspendTerminalForChild() {}
void ResumeTerminalAfterChild() {}
void StartChildScreen(std::string_view /*firstLine*/) {}
void WriteOverChildScreen(int /*column*/, int /*row*/, uint8_t /*attr*/,
                          std::string_view /*text*/) {}

void RepaintTerminal() {}

void PresentScreen() {
  if (!Open) {
    return;
  }
  if (TooSmall) {
    PendingBells = 0;
    ScrollsSinceLastPresent = {};
    if (!NoticeShown) {
      int columns = 0;
      int rows = 0;
      PageWindowCells(&columns, &rows);
      PageShowNotice(
          "The window is too small.\n"
          "Quire needs at least 80 x 24; this one is " +
          std::to_string(columns) + " x " + std::to_string(rows) +
          ".\nMake the window larger, or zoom out.");
      NoticeShown = true;
    }
    return;
  }
  if (ScreenGlyphShapes.size() != ShapesSent) {
    ShapesSent = std::min(ShapesSent, ScreenGlyphShapes.size());
    PageSetGlyphShapes(ScreenGlyphShapes, ShapesSent);
    ShapesSent = ScreenGlyphShapes.size();
  }
  PagePresent(ScreenMemory.data(), ScreenGlyphs.data(), Console.Rows,
              ConsoleCursorVisible(), Console.CursorRow, Console.CursorColumn,
              PendingBells);
  PendingBells = 0;
  ScrollsSinceLastPresent = {};
}

uint8_t TerminalVideoMode() {
  return 3;
}

uint8_t TerminalRows() {
  return Rows;
}

void ExitProgram(int code) {
  std::fflush(nullptr);
  // Even from within a wait (the page going away), where Asyncify keeps
  // the runtime alive: what the reader keeps at its end is kept.
  emscripten_force_exit(code);
  std::abort();  // Not reached: the runtime has ended.
}

PcKey ReadPcKey() {
  if (!Open) {
    return {.Ascii = 27};
  }
  for (;;) {
    TakeInput();
    if (!Keys.empty() && !TooSmall) {
      const PcKey key = Keys.front().Key;
      LastTap = Keys.front().Tap;
      Keys.pop_front();
      LastFrameMs = emscripten_get_now();
      return key;
    }
    PresentScreen();
    if (FirstWaitHook != nullptr) {
      void (*hook)() = FirstWaitHook;
      FirstWaitHook = nullptr;
      hook();
      continue;
    }
    PageWaitForInput(-1, true);
  }
}

bool KeyWaiting() {
  if (!Open) {
    return false;
  }
  const double now = emscripten_get_now();
  if (now - LastFrameMs >= PollFrameMs) {
    PresentScreen();
    // The browser's turn: it paints, and hands over what was typed.
    PageWaitForInput(0, true);
    TakeInput();
    LastFrameMs = emscripten_get_now();
  }
  return !Keys.empty() && !TooSmall;
}

void DiscardTypedKeys() {
  if (!Open) {
    return;
  }
  // What the page holds, then what was taken of it before.
  while (!PageTakeKey().empty()) {
  }
  Keys.clear();
}

void WaitMilliseconds(unsigned milliseconds) {
  PresentScreen();
  if (!Open) {
    return;
  }
  const double deadline = emscripten_get_now() + milliseconds;
  for (double now = emscripten_get_now(); now < deadline;
       now = emscripten_get_now()) {
    // Keys typed meanwhile stay queued; only a resize ends the sleep early,
    // to be shown at once.
    if (PageWaitForInput(static_cast<int>(deadline - now) + 1, false)) {
      TakeResize();
    }
  }
}

}  // namespace quire

// The page is going away: the reader ends as at Q, so that what it keeps at
// its end (the reading place) is kept.
extern "C" EMSCRIPTEN_KEEPALIVE void QuireLeavePage() {
  quire::ExitProgram(0);
}
