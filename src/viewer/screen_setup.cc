/*
 * Sorts the display into an adapter class held in shared state, which ShutdownViewer later reads
 * to turn blinking back on.
 */
#include "viewer/screen_setup.h"

#include "platform/screen_memory.h"
#include "platform/terminal.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr uint8_t ColourTextMode = 3;
constexpr uint8_t LastTextMode = 7;

}  // namespace

void SetUpScreen() {
  // A graphics mode cannot show the viewer's text cells.
  if (GetVideoMode() > LastTextMode) {
    Console.VideoMode = ColourTextMode;
  }
  ScreenRows = Console.Rows;
  CgaRescroll = false;
  // Monochrome is ruled out first; a colour display without EGA or VGA ends as 2, the one class
  // that sets CgaRescroll.
  if (!IsColourDisplay()) {
    AdapterClass = 1;
  } else if (HasEgaOrVga()) {
    AdapterClass = 3;
  } else {
    AdapterClass = 2;
    CgaRescroll = true;
  }
  BlinkOff(AdapterClass);
  HideCursor();
}

void ShutdownViewer() {
  BlinkOn(AdapterClass);
  ShowCursor();
  Console.TextAttr = SavedTextAttr;
  // The window is set from row 1 to Console.Rows before the clear.
  SetConsoleWindow(1, Console.Rows);
  ConsoleClearWindow();
}

void EndViewer(int code) {
  ShutdownViewer();
  ExitProgram(code);
}

}  // namespace quire
