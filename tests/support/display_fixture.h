// The viewer and display layers on top of the screen fixture: the viewer's
// state, the colours and the page's own flags at their start values, and the
// book installed as start-up would install it.

#ifndef QUIRE_TESTS_SUPPORT_DISPLAY_FIXTURE_H_
#define QUIRE_TESTS_SUPPORT_DISPLAY_FIXTURE_H_

#include <cstdint>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "document/document_header.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {

// ResetScreenLayers, then the viewer and display modules.
inline void ResetDisplayLayers(uint8_t videoMode = ColourMode,
                               uint8_t rows = 25) {
  ResetScreenLayers(videoMode, rows);
  ResetViewerState();
  ResetColourState();
  DrawBeyondEnd = false;
}

// Installs `book` with the margin start-up derives from it.
inline void UseBook(const TestBook& book) {
  UseTestBook(book);
  MarginText.assign(Header.LeftMargin, ' ');
}

class DisplayTest : public ScreenTest {
 protected:
  void UseDisplay(uint8_t videoMode, uint8_t rows) override {
    ResetDisplayLayers(videoMode, rows);
  }
};

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_DISPLAY_FIXTURE_H_
