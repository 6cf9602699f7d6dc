#include "document/document_header.h"

#include <algorithm>

namespace quire {

DocumentHeader Header;
TextStoreBlock TextStore;
FragmentTableBlock FragmentTable;
uint16_t LineCount = 0;
uint16_t CurrentSection = 0;

namespace {

// A checked book never has more starts than sections; the clamp only keeps
// a header changed in memory from reading past the table.
uint16_t StartCount() {
  return std::min<uint16_t>(Header.SectionStartCount, MaxSectionStarts);
}

}  // namespace

uint16_t SectionFirstLine(uint16_t line) {
  const uint16_t count = StartCount();
  if (count > 0 && line < SectionStart(1)) {
    // The start table has no entry 0: 0 here makes "next section" go to
    // section 1, and the previous-section command treats it as line 1.
    CurrentSection = 0;
    return SectionStart(1);
  }
  CurrentSection = count;
  for (uint16_t i = 1; i < count; ++i) {
    if (SectionStart(i) <= line && line < SectionStart(i + 1)) {
      CurrentSection = i;
      return SectionStart(i);
    }
  }
  return count > 0 ? SectionStart(count) : 1;
}

uint16_t SectionLastLine(uint16_t line) {
  const uint16_t count = StartCount();
  if (count > 0 && line < SectionStart(1)) {
    return count > 1 ? SectionStart(2) - 1 : LineCount;
  }
  for (uint16_t i = 1; i < count; ++i) {
    if (SectionStart(i + 1) > line) {
      return SectionStart(i + 1) - 1;
    }
  }
  return LineCount;
}

}  // namespace quire
