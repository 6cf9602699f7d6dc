// The bottom-row text prompt: the search text, and the file names and
// answers of the output commands.

#ifndef QUIRE_DISPLAY_PROMPT_LINE_H_
#define QUIRE_DISPLAY_PROMPT_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quire {

// The longest text PromptLine takes.
constexpr std::size_t MaxPromptLength = 37;

struct PromptResult {
  std::string Text = {};
  bool Cancelled = false;  // Esc: Text is the default again.
};

// A text of up to 37 characters typed at column 1 of the bottom row after
// `prompt` (with a blank put in front), starting from `defaultText`. Esc
// cancels. Afterwards the cursor is hidden at the top left, the console
// attribute is NormalAttr again and the bars are drawn.
PromptResult PromptLine(std::string_view prompt, std::string_view defaultText);

}  // namespace quire

#endif  // QUIRE_DISPLAY_PROMPT_LINE_H_
