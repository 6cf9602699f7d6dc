#include "launcher/program_list.h"

#include <string_view>

#include "display/page.h"
#include "display/status_line.h"
#include "document/line_decoding.h"
#include "document/program_tag.h"
#include "launcher/launch.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/settings.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr std::string_view SelectPrompt =
    " Select program to execute with arrow keys, Press Enter or X to execute, "
    "or Esc ";
static_assert(SelectPrompt.size() == ScreenColumns);

constexpr uint8_t Black = 0;
constexpr uint8_t Red = 4;
constexpr uint8_t Cyan = 3;
constexpr uint8_t LightGrey = 7;
constexpr uint8_t Yellow = 14;

// The line on the text area's last row; wider than a line number, since the
// page may reach past the last one.
uint32_t LastLineShown() {
  return Viewer.TopLine + ScreenRows - 3u;
}

int RowOf(uint32_t line) {
  return static_cast<int>(line - Viewer.TopLine) + 2;
}

uint8_t PromptAttr() {
  return IsColourDisplay() ? MakeAttr(Yellow, Red) : MakeAttr(Black, LightGrey);
}

uint8_t HighlightAttr() {
  return IsColourDisplay() ? MakeAttr(Black, Cyan) : MakeAttr(Black, LightGrey);
}

// A bar over the line exactly as the page shows it.
void PaintHighlight(uint32_t line) {
  const int row = RowOf(line);
  for (int column = 1; column <= ScreenColumns; ++column) {
    const char c = static_cast<char>(CharAt(column, row));
    WriteAt(column, row, HighlightAttr(), std::string_view(&c, 1));
  }
}

int CountProgramLines(uint32_t* first) {
  int count = 0;
  for (uint32_t line = Viewer.TopLine; line <= LastLineShown(); ++line) {
    if (IsProgramLine(line)) {
      if (count == 0) {
        *first = line;
      }
      ++count;
    }
  }
  return count;
}

// The selection, kept for a redraw after a resize.
uint32_t Highlighted = 0;

void ShowSelection() {
  WriteAt(1, ScreenRows, PromptAttr(), SelectPrompt);
  if (Highlighted >= Viewer.TopLine && Highlighted <= LastLineShown()) {
    PaintHighlight(Highlighted);
    return;
  }
  // The highlighted line fell off a smaller page: start again at its top.
  uint32_t first = 0;
  Highlighted = Viewer.TopLine - 1;
  if (CountProgramLines(&first) > 0) {
    MoveProgramHighlight(Highlighted, true);
  }
}

void RedrawSelection() {
  ScopedResizeHook::RedrawUnderneath();
  ShowSelection();
}

// The reader's choice among several program lines; 0 for none.
uint32_t ChooseProgram() {
  Highlighted = Viewer.TopLine - 1;
  WriteAt(1, ScreenRows, PromptAttr(), SelectPrompt);
  MoveProgramHighlight(Highlighted, true);
  ScopedResizeHook resize(RedrawSelection);
  uint32_t chosen = 0;
  for (;;) {
    const uint8_t key = GetKey();
    if (ExtendedKey) {
      if (key == ScanUp || key == ScanLeft) {
        MoveProgramHighlight(Highlighted, false);
      } else if (key == ScanDown || key == ScanRight) {
        MoveProgramHighlight(Highlighted, true);
      }
      continue;
    }
    if (key == KeyEnter || key == 'x' || key == 'X') {
      chosen = Highlighted >= Viewer.TopLine ? Highlighted : 0;
      break;
    }
    if (key == KeyEsc) {
      break;
    }
  }
  return chosen;
}

}  // namespace

bool ProgramsAllowed() {
  return !SecureMode();
}

void MoveProgramHighlight(uint32_t& current, bool down) {
  const uint32_t last = LastLineShown();
  if (current >= Viewer.TopLine && current <= last) {
    DrawTextLine(current, static_cast<uint8_t>(RowOf(current)));
  }
  // One round of the page at most, so that a page without a program line
  // cannot keep it stepping.
  for (uint32_t steps = 0; steps <= last - Viewer.TopLine; ++steps) {
    if (down) {
      current = current >= last ? Viewer.TopLine : current + 1;
    } else {
      current = current <= Viewer.TopLine ? last : current - 1;
    }
    if (IsProgramLine(current)) {
      PaintHighlight(current);
      return;
    }
  }
}

void SelectAndRunProgram() {
  if (!ProgramsAllowed()) {
    return;
  }
  uint32_t first = 0;
  const int count = CountProgramLines(&first);
  uint32_t chosen = count == 1 ? first : 0;
  if (count > 1) {
    chosen = ChooseProgram();
  }
  if (chosen != 0) {
    LaunchProgram(GetLineText(chosen, true).Text);
  }
  DrawBars();
  DrawPage();
}

}  // namespace quire
