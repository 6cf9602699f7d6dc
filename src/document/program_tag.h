// The program tag at the start of a plain line: "[X", up to two options, a
// ":", the program and its parameters, and a "]" after which the reader's
// text begins. The one owner of the tag's rules: the page and the find
// highlight ask here where it ends, the launcher which lines carry one and
// what they name.

#ifndef QUIRE_DOCUMENT_PROGRAM_TAG_H_
#define QUIRE_DOCUMENT_PROGRAM_TAG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/document_header.h"

namespace quire {

struct ProgramEntry {
  std::string ProgramName = {};  // Letters a to z upper-cased.
  std::string Parameters = {};   // As written; trailing blanks kept.
  bool NoPause = false;  // Straight back to the viewer after a good run.
  bool NoSwap = false;   // Run with the viewer staying in memory.
};

// Whether `line` is a program line: not attribute-coded, and its text (style
// codes kept) begins with "[X". A line past the end never is.
bool IsProgramLine(uint32_t line);

// How many characters of a plain line the page leaves off for its tag: from
// "[X" through the first "]" after it. 0 when `text` does not begin with "[X",
// and when no "]" comes before a carriage return or the end of `text`: such a
// line is shown whole. `text` may be a line's stored bytes, since neither
// bracket is ever a fragment code and a "]" inside a fragment does not count.
std::size_t ProgramTagLength(std::string_view text);

// ProgramTagLength of the stored plain line whose text begins at position
// `position` of `store` (past any literal marker).
std::size_t StoredProgramTagLength(const TextStoreBlock& store,
                                   uint32_t position);

// Reads the tag of a program line's whole text. A tag without a ":" after its
// options, without a "]" after that, or with no program name between them
// gives an empty ProgramName: nothing is to be run.
ProgramEntry ParseProgramTag(std::string_view text);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_PROGRAM_TAG_H_
