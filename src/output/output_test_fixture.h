// What every output test starts from: the headless terminal, the viewer,
// colour and output state at their start values, a blank screen, and a
// check that the test scripted every key it read.

#ifndef QUIRE_OUTPUT_OUTPUT_TEST_FIXTURE_H_
#define QUIRE_OUTPUT_OUTPUT_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include "display/colour_schemes.h"
#include "output/output_range.h"
#include "output/printing.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {

class OutputTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    ClearScreenMemory();
    ResetViewerState();
    ResetColourState();
    ResetOutputRange();
    ResetPrintingState();
    InsertMode = true;
  }
  void TearDown() override { EXPECT_FALSE(KeyScriptRanOut); }

  // Installs `book` with the margin start-up would set for it.
  void Use(const TestBook& book) {
    UseTestBook(book);
    MarginText.assign(book.LeftMargin, ' ');
  }

  static constexpr int BottomRow = 25;
};

}  // namespace quire

#endif  // QUIRE_OUTPUT_OUTPUT_TEST_FIXTURE_H_
