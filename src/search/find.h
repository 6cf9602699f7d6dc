// Find and repeat, in the whole book or in the section on the page.

#ifndef QUIRE_SEARCH_FIND_H_
#define QUIRE_SEARCH_FIND_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/prompt_line.h"

namespace quire {

// The search text is typed at the bottom-row prompt.
constexpr std::size_t MaxSearchLength = MaxPromptLength;

// What the last new search asked for and where its Repeat goes on. The range
// is the search's own: choosing an output range between a search and its
// Repeat does not change what the Repeat examines.
struct SearchState {
  std::string Text = {};       // As typed.
  std::string UpperText = {};  // a-z as A-Z; no other character changes.
  bool Global = true;          // Also the answer offered next time.
  uint32_t ResumeLine = 0;     // Where a Repeat starts: after the last hit.
  bool Repeat = false;         // Set by the command loop around a Repeat.
  uint32_t FirstLine = 0;      // The range of the last new search.
  uint32_t LastLine = 0;
  uint32_t CurrentLine = 1;  // The line being examined.
};

extern SearchState Search;

// Back to the start values, for start-up and tests.
void ResetSearchState();

// A new search (prompt, global or local question, scan from the start of
// the range), or a Repeat when Search.Repeat is set, which asks nothing and
// scans from ResumeLine; a ResumeLine of 0 or before the range starts at
// the range's first line. A hit is put on row 12 (TopLine = hit - 10, at
// least 1) and shown in FindAttr; a miss shows its message for 1500 ms.
// Sets Viewer.EnterRepeats after the text prompt: on unless it was
// cancelled. Only a hit changes ResumeLine.
void FindText();

}  // namespace quire

#endif  // QUIRE_SEARCH_FIND_H_
