/*
 * Runs one text input on the bottom row, then hides the cursor, resets the attribute and redraws
 * the bars, which the typing has overwritten.
 */
#include "display/prompt_line.h"

#include <cstdint>

#include "display/colour_schemes.h"
#include "display/status_line.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {

PromptResult PromptLine(std::string_view prompt, std::string_view defaultText) {
  std::string value(defaultText);
  std::string shown = " ";
  shown += prompt;
  uint8_t lastKey = 0;
  PromptInput(1, ScreenRows, MaxPromptLength, shown, value, lastKey);
  PromptResult result;
  // An extended key whose code equals KeyEsc does not cancel.
  result.Cancelled = lastKey == KeyEsc && !ExtendedKey;
  result.Text = result.Cancelled ? std::string(defaultText) : value;
  HideCursor();
  MoveCursor(1, 1);
  ResetTextAttr();
  DrawBars();
  return result;
}

}  // namespace quire
