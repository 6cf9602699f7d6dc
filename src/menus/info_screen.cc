#include "menus/info_screen.h"

#include <algorithm>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "document/header_glyphs.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/screen_setup.h"

namespace quire {

namespace {

// The window covers the page; after a resize the page under it is drawn
// again for the new size before the window goes back on top, so that
// closing it shows the page as it now is.
bool OpenInfoWindow() {
  const ColourPair colours = InfoColours();
  if (!OpenWindow(8, 6, 72, 20, colours.Fore, colours.Back, FrameSingle)) {
    return false;
  }
  Console.TextAttr = MakeAttr(colours.Fore, colours.Back);
  const int lines = std::min<int>(Header.InfoLineCount, MaxInfoLines);
  for (int i = 1; i <= lines; ++i) {
    const std::string_view line = Header.InfoLines[i - 1].View();
    WriteCentred(10, 70, 7 + i, colours.Fore, colours.Back, line,
                 HeaderGlyphs(HeaderString::InfoLine, static_cast<uint32_t>(i),
                              line.size()));
  }
  return true;
}

bool WindowOpen = false;

void RedrawAfterResize() {
  if (WindowOpen) {
    CloseWindow();
  }
  SetUpScreen();
  DrawBars();
  DrawPage();
  WindowOpen = OpenInfoWindow();
}

}  // namespace

ColourPair InfoColours() {
  if (IsColourDisplay()) {
    return {.Fore = 15, .Back = 1};
  }
  return {.Fore = 7, .Back = 0};
}

void InfoScreen() {
  // A full window stack leaves nothing to put the page back from.
  WindowOpen = OpenInfoWindow();
  if (!WindowOpen) {
    return;
  }
  {
    ScopedResizeHook resize(RedrawAfterResize);
    GetKey();
  }
  if (WindowOpen) {
    CloseWindow();
    WindowOpen = false;
  }
  ResetTextAttr();
}

}  // namespace quire
