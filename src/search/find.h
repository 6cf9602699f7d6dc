// Find and repeat, in the whole book or in the section on the page, and the
// bottom-row text prompt that the output commands share.

#ifndef QUIRE_SEARCH_FIND_H_
#define QUIRE_SEARCH_FIND_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

constexpr std::size_t MaxSearchLength = 37;

struct SearchState {
  std::string Text = {};       // As typed.
  std::string UpperText = {};  // a-z as A-Z.
  bool Global = true;
  uint16_t ResumeLine = 0;     // Where a Repeat starts: after the last hit.
  bool Repeat = false;         // Set by the command loop around a Repeat.
  uint16_t FirstLine = 0;      // The range of the last new search.
  uint16_t LastLine = 0;
  uint16_t CurrentLine = 1;
};

extern SearchState Search;

void ResetSearchState();

// A new search, or a Repeat when Search.Repeat is set.
void FindText();

struct PromptResult {
  std::string Text = {};
  bool Cancelled = false;  // Esc: Text is the default again.
};

// A prompt of up to 37 characters at column 1 of the bottom row.
PromptResult PromptLine(std::string_view prompt, std::string_view defaultText);

// 0 unless `line` begins with "[X"; else the position of the first "]" from
// the fourth character on, or the length + 1 when there is none.
std::size_t TagPrefixLength(std::string_view line);

}  // namespace quire

#endif  // QUIRE_SEARCH_FIND_H_
