// What the output commands send: the range the reader chooses, the whole
// book, the section on the page, the screen or the marked block. Sending to
// a file and printing read it.

#ifndef QUIRE_OUTPUT_OUTPUT_RANGE_H_
#define QUIRE_OUTPUT_OUTPUT_RANGE_H_

#include <cstdint>

namespace quire {

// The last choice; the search keeps a range of its own.
struct OutputRangeState {
  uint32_t FirstLine = 0;
  uint32_t LastLine = 0;  // Inclusive; nothing goes out when below FirstLine.
  bool MarkedBlock = false;  // Chosen as the marked block; set by every choice.
};

extern OutputRangeState OutputRange;

// Back to the start values, for tests.
void ResetOutputRange();

// Asks on the bottom row for the whole book, the section, the screen or the
// marked block (the default M when a block is marked, else S) and sets
// OutputRange. Returns true when the reader cancelled: Esc, or M with no
// block marked (after its message); OutputRange is then unchanged. A block
// being marked stops following the page either way.
bool ChooseOutputRange();

}  // namespace quire

#endif  // QUIRE_OUTPUT_OUTPUT_RANGE_H_
