// What every menu test starts from: the display layers reset on a blank
// 25-row colour screen, scheme 0 and the first menu item, and a check that
// the test scripted every key it read.

#ifndef QUIRE_MENUS_MENUS_TEST_FIXTURE_H_
#define QUIRE_MENUS_MENUS_TEST_FIXTURE_H_

#include <cstdint>

#include "display/colour_schemes.h"
#include "menus/section_menu.h"
#include "tests/support/display_fixture.h"

namespace quire {

class MenusTest : public DisplayTest {
 protected:
  void UseDisplay(uint8_t videoMode, uint8_t rows) override {
    ResetDisplayLayers(videoMode, rows);
    ResetSectionMenuState();
    SelectScheme(0);
  }
};

}  // namespace quire

#endif  // QUIRE_MENUS_MENUS_TEST_FIXTURE_H_
