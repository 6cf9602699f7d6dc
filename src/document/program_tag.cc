#include "document/program_tag.h"

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"

namespace quire {
namespace {

constexpr std::string_view TagPrefix = ProgramTagPrefix;
constexpr std::size_t OptionSlots = 2;

}  // namespace

bool IsProgramLine(uint32_t line) {
  LineText decoded = GetLineText(line, true);
  return !decoded.AttributeCoded && decoded.Text.starts_with(TagPrefix);
}

std::size_t ProgramTagLength(std::string_view text) {
  if (!text.starts_with(TagPrefix)) {
    return 0;
  }
  for (std::size_t i = TagPrefix.size(); i < text.size(); ++i) {
    if (text[i] == ']') {
      return i + 1;
    }
    // StoredProgramTagLength passes everything up to the end of the store, so without this stop a
    // "]" of a later line would close the tag.
    if (static_cast<uint8_t>(text[i]) == CarriageReturn) {
      break;
    }
  }
  return 0;
}

std::size_t StoredProgramTagLength(const TextStoreBlock& store,
                                   uint32_t position) {
  if (position >= TextStoreSize) {
    return 0;
  }
  const auto* bytes = reinterpret_cast<const char*>(store.data());
  return ProgramTagLength(
      std::string_view(bytes + position, TextStoreSize - position));
}

ProgramEntry ParseProgramTag(std::string_view text) {
  ProgramEntry entry;
  // The prefix is skipped unchecked; the caller must pass a program line's text.
  std::size_t p = TagPrefix.size();
  // Past the end this gives '\0', which is neither blank nor minus, so the option loop needs no
  // bounds checks.
  const auto at = [&](std::size_t i) {
    return i < text.size() ? text[i] : '\0';
  };
  for (std::size_t slot = 0; slot < OptionSlots; ++slot) {
    while (at(p) == ' ') {
      ++p;
    }
    // The letter after a minus is consumed whatever it is, so "-q" is passed
    // over without effect.
    if (at(p) == '-') {
      ++p;
      const char letter = UpperCased(at(p));
      entry.NoPause = entry.NoPause || letter == 'P';
      entry.NoSwap = entry.NoSwap || letter == 'S';
      ++p;
    }
  }
  // A ":" only after the tag's "]" lies in the text the reader sees: such a
  // tag names nothing.
  const std::size_t colon = p < text.size() ? text.find(':', p) : text.npos;
  if (colon == text.npos || text.find(']', p) < colon) {
    return entry;
  }
  // Only the first colon divides, so "[X:C:\DIR\A.COM x]" keeps its drive colon in the name.
  const std::size_t start = colon + 1;
  const std::size_t close = text.find(']', start);
  if (close == text.npos) {
    return entry;
  }
  const std::string_view program = text.substr(start, close - start);
  // A blank right after the colon makes `blank` 0 and the name empty, while the parameters are
  // still read.
  const std::size_t blank = program.find(' ');
  const std::string_view name = program.substr(0, blank);
  if (blank != program.npos) {
    const std::size_t first = program.find_first_not_of(' ', blank);
    if (first != program.npos) {
      entry.Parameters = program.substr(first);
    }
  }
  for (char c : name) {
    entry.ProgramName += UpperCased(c);
  }
  return entry;
}

}  // namespace quire
