// What every output test starts from: the display layers' start (the
// headless terminal, viewer and colours) and the output modules' state at
// their start values, with the check that the test scripted every key it
// read.

#ifndef QUIRE_OUTPUT_OUTPUT_TEST_FIXTURE_H_
#define QUIRE_OUTPUT_OUTPUT_TEST_FIXTURE_H_

#include <cstdint>

#include "output/output_range.h"
#include "output/printing.h"
#include "output/text_file.h"
#include "tests/support/display_fixture.h"

namespace quire {

// ResetDisplayLayers, then the output range, printing and file output.
inline void ResetOutputLayers(uint8_t videoMode = ColourMode,
                              uint8_t rows = 25) {
  ResetDisplayLayers(videoMode, rows);
  ResetOutputRange();
  ResetPrintingState();
  ResetFileOutputState();
}

class OutputTest : public DisplayTest {
 protected:
  void UseDisplay(uint8_t videoMode, uint8_t rows) override {
    ResetOutputLayers(videoMode, rows);
  }

  static constexpr int BottomRow = 25;
};

}  // namespace quire

#endif  // QUIRE_OUTPUT_OUTPUT_TEST_FIXTURE_H_
