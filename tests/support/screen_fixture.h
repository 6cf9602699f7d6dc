// What every test above the platform starts from: the headless terminal of
// the kind and size it wants, blank, nothing scripted, the platform and
// screen modules at their start values. Each layer above adds its own reset
// on top of this one (display_fixture.h, and the fixtures of menus, search
// and the program), so that a new piece of module state is reset in one
// place for every test.

#ifndef QUIRE_TESTS_SUPPORT_SCREEN_FIXTURE_H_
#define QUIRE_TESTS_SUPPORT_SCREEN_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace quire {

// The video modes a terminal is taken for.
constexpr uint8_t ColourMode = 3;
constexpr uint8_t MonochromeMode = 7;

// The platform and screen layers at their start values, on a blank headless
// display of `videoMode` with `rows` rows: no key scripted, the virtual
// clock at 0, no window open, insert mode on.
inline void ResetScreenLayers(uint8_t videoMode = ColourMode,
                              uint8_t rows = 25) {
  ResetHeadless();
  SetHeadlessDisplay(videoMode, rows);
  ClearScreenMemory(rows);
  Console.VideoMode = videoMode;
  ResetVideoState();
  InitWindows();
  ResetKeyboardState();
}

// Expects `text` from `column` of `row`, all in `attr`, as the reader last
// saw it (the screen of the last present).
inline void ExpectShown(int column, int row, const std::string& text,
                        uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    SCOPED_TRACE("column " + std::to_string(c) + ", row " +
                 std::to_string(row));
    EXPECT_EQ(static_cast<uint8_t>(text[i]),
              static_cast<uint8_t>(PresentedRowText(row)[c - 1]));
    EXPECT_EQ(attr, PresentedAttrAt(c, row));
  }
}

// Starts every test from ResetScreenLayers on a 25-row colour display and
// fails it if it read more keys than it scripted. Fixtures of the layers
// above override UseDisplay with their own reset.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override { UseDisplay(ColourMode, 25); }
  void TearDown() override { EXPECT_FALSE(KeyScriptRanOut); }

  // Starts again on a display of the given kind and size.
  virtual void UseDisplay(uint8_t videoMode, uint8_t rows) {
    ResetScreenLayers(videoMode, rows);
  }
};

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_SCREEN_FIXTURE_H_
