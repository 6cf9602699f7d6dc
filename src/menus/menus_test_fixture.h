// What every menu test starts from: a blank 25-row colour screen, the
// module state at its start values, and a check that the test scripted
// every key it read.

#ifndef QUIRE_MENUS_MENUS_TEST_FIXTURE_H_
#define QUIRE_MENUS_MENUS_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "menus/section_menu.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {

constexpr uint8_t ColourMode = 3;
constexpr uint8_t MonochromeMode = 7;

class MenusTest : public testing::Test {
 protected:
  void SetUp() override { UseDisplay(ColourMode, 25); }
  void TearDown() override { EXPECT_FALSE(KeyScriptRanOut); }

  // Starts again on a display of the given kind and size.
  void UseDisplay(uint8_t videoMode, uint8_t rows) {
    ResetHeadless();
    SetHeadlessDisplay(videoMode, rows);
    Console.VideoMode = videoMode;
    ClearScreenMemory(rows);
    ResetVideoState();
    ResetKeyboardState();
    InitWindows();
    ResetViewerState();
    ResetColourState();
    SelectScheme(0);
    SelectedSection = 1;
    DrawBeyondEnd = false;
  }
};

}  // namespace quire

#endif  // QUIRE_MENUS_MENUS_TEST_FIXTURE_H_
