#include "document/book_payload.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "document/grouped_number.h"
#include "document/line_decoding.h"

namespace quire {
namespace {

constexpr std::size_t MaxLeftMargin = 80;  // The margin text holds 80 blanks.

PayloadCheck Refuse(std::string problem) {
  return {.PayloadValid = false, .Problem = std::move(problem)};
}

// The blocks under check. The header and the fragments are typed records,
// so that no payload byte is ever read as a record it is not.
struct PayloadView {
  const DocumentHeader& Header;
  std::span<const uint8_t, TextStoreSize> Store;
  const FragmentTableBlock& Fragments;
};

// A string slot in use whose length byte exceeds its capacity. The name of
// the slot, `what` and then `number` unless it is 0, is only built for the
// message.
template <std::size_t N>
bool TooLong(const ShortString<N>& text, const char* what, std::size_t number,
             std::string& problem) {
  if (text.Length <= N) {
    return false;
  }
  problem = what;
  if (number != 0) {
    problem += " " + Grouped(number);
  }
  problem += " is " + Grouped(text.Length) + " characters long, more than " +
             Grouped(N);
  return true;
}

std::string CheckCounts(const DocumentHeader& h) {
  std::string problem;
  const std::size_t lines = h.LineCount.Value();
  if (lines == 0) {
    return "the book has no lines";
  }
  if (lines + h.MenuPictureLines > MaxLines) {
    return "the book has " + Grouped(lines) + " lines and " +
           Grouped(h.MenuPictureLines) + " picture lines, more than " +
           Grouped(MaxLines) + " in all";
  }
  if (TooLong(h.Banner, "the banner", 0, problem)) {
    return problem;
  }
  if (h.TitleLineCount > MaxTitleLines) {
    return "the book has " + Grouped(h.TitleLineCount) +
           " title lines, more than " + Grouped(MaxTitleLines);
  }
  for (std::size_t i = 0; i < h.TitleLineCount; ++i) {
    if (TooLong(h.TitleLines[i], "title line", i + 1, problem)) {
      return problem;
    }
  }
  if (h.SectionCount > MaxSections) {
    return "the book has " + Grouped(h.SectionCount) + " sections, more than " +
           Grouped(MaxSections);
  }
  if (h.SectionStartCount != h.SectionCount) {
    return "the book has " + Grouped(h.SectionCount) + " sections but " +
           Grouped(h.SectionStartCount) + " section starts";
  }
  for (std::size_t i = 0; i < h.SectionCount; ++i) {
    if (TooLong(h.SectionTitles[i], "the title of section", i + 1, problem)) {
      return problem;
    }
  }
  if (h.InfoLineCount > MaxInfoLines) {
    return "the book has " + Grouped(h.InfoLineCount) +
           " information lines, more than " + Grouped(MaxInfoLines);
  }
  for (std::size_t i = 0; i < h.InfoLineCount; ++i) {
    if (TooLong(h.InfoLines[i], "information line", i + 1, problem)) {
      return problem;
    }
  }
  if (h.LeftMargin > MaxLeftMargin) {
    return "the left margin is " + Grouped(h.LeftMargin) +
           " columns, more than " + Grouped(MaxLeftMargin);
  }
  return {};
}

std::string CheckSectionStarts(const DocumentHeader& h) {
  const std::size_t lines = h.LineCount.Value();
  std::size_t previous = 0;
  for (std::size_t i = 0; i < h.SectionStartCount; ++i) {
    const std::size_t start = h.SectionStarts[i].Value();
    if (start != 0 && start <= lines && start > previous) {
      previous = start;
      continue;
    }
    const std::string which =
        "section " + Grouped(i + 1) + " starts at line " + Grouped(start);
    if (start == 0) {
      return which + ", before line 1";
    }
    if (start > lines) {
      return which + ", past the last line " + Grouped(lines);
    }
    return which + ", not after section " + Grouped(i) + " at line " +
           Grouped(previous);
  }
  return {};
}

// The runs of an attribute-coded line from `p` (past its first byte) up to
// its carriage return at `end`: every run must be whole.
bool RunsAreWhole(std::span<const uint8_t> store, std::size_t p,
                  std::size_t end, bool escForm) {
  const std::size_t units = escForm ? 3 : 2;
  while (p < end) {
    for (std::size_t u = 0; u < units; ++u) {
      if (p >= end) {
        return false;
      }
      const bool escape =
          store[p] == NulByte && p + 1 < end && store[p + 1] == NulByte;
      p += escape ? 3 : 1;
    }
  }
  // An escape that swallowed the carriage return overshoots it.
  return p == end;
}

// Which bytes of a plain line name a fragment entry that does not hold 2 to
// 6 characters: one look-up per byte instead of a range test and an entry
// read.
// The fragment codes whose entries no line may use; `Any` is false for
// every sound book, whose lines then need no byte-by-byte look.
struct FragmentCodeTable {
  std::array<bool, 256> Bad = {};
  bool Any = false;
};

FragmentCodeTable BadFragmentCodes(const FragmentTableBlock& fragments) {
  FragmentCodeTable table;
  for (std::size_t i = 0; i < FragmentCount; ++i) {
    const std::size_t code = FirstFragmentCode + i;
    if (code <= LastFragmentCode &&
        (fragments[i].Length < 2 || fragments[i].Length > 6)) {
      table.Bad[code] = true;
      table.Any = true;
    }
  }
  return table;
}

std::string CheckLineBytes(const PayloadView& view,
                           const FragmentCodeTable& bad, std::size_t line,
                           std::size_t start, std::size_t end) {
  const std::span<const uint8_t> store = view.Store;
  if (start == end) {
    return {};
  }
  const uint8_t first = store[start];
  if (first == EscByte || first == NulByte) {
    if (!RunsAreWhole(store, start + 1, end, first == EscByte)) {
      return "line " + Grouped(line) +
             " ends with a run cut short by its carriage return";
    }
    return {};
  }
  if (view.Header.Compressed == 0 || first == LiteralMarker || !bad.Any) {
    return {};
  }
  for (std::size_t p = start; p < end; ++p) {
    if (!bad.Bad[store[p]]) {
      continue;
    }
    const FragmentEntry& entry = view.Fragments[store[p] - FirstFragmentCode];
    return "line " + Grouped(line) + " uses fragment code " +
           Grouped(store[p]) + ", whose entry holds " + Grouped(entry.Length) +
           " characters, not 2 to 6";
  }
  return {};
}

// Lines follow each other without gaps from the start of the store, each
// ended by its carriage return; picture lines continue the same chain.
std::string CheckLines(const PayloadView& view) {
  const DocumentHeader& h = view.Header;
  const std::size_t total = h.LineCount.Value() + h.MenuPictureLines;
  const FragmentCodeTable bad = BadFragmentCodes(view.Fragments);
  const uint8_t* store = view.Store.data();
  std::size_t expected = 0;
  for (std::size_t line = 1; line <= total; ++line) {
    const std::size_t start = h.LineOffsets[line - 1].Value();
    if (start != expected || start >= TextStoreSize) {
      const std::string where =
          "line " + Grouped(line) + " starts at offset " + Grouped(start);
      if (start >= TextStoreSize) {
        return where + ", past the text store";
      }
      if (line == 1) {
        return where + ", not at the start of the text store";
      }
      return where + ", not right after line " + Grouped(line - 1) +
             " (offset " + Grouped(expected) + ")";
    }
    const void* cr =
        std::memchr(store + start, CarriageReturn, TextStoreSize - start);
    if (cr == nullptr) {
      return "line " + Grouped(line) +
             " has no carriage return before the end of the text store";
    }
    const std::size_t end =
        static_cast<std::size_t>(static_cast<const uint8_t*>(cr) - store);
    // Most lines cannot break a rule of their bytes: no string is made for
    // them, in a check that a long book makes of every line at the start.
    const uint8_t first = start < end ? store[start] : CarriageReturn;
    if (first == EscByte || first == NulByte ||
        (start < end && h.Compressed != 0 && first != LiteralMarker &&
         bad.Any)) {
      std::string problem = CheckLineBytes(view, bad, line, start, end);
      if (!problem.empty()) {
        return problem;
      }
    }
    expected = end + 1;
  }
  return {};
}

}  // namespace

PayloadCheck CheckPayload(const DocumentHeader& header,
                          std::span<const uint8_t, TextStoreSize> store,
                          const FragmentTableBlock& fragments) {
  for (const auto& check : {CheckCounts, CheckSectionStarts}) {
    std::string problem = check(header);
    if (!problem.empty()) {
      return Refuse(std::move(problem));
    }
  }
  std::string problem = CheckLines({header, store, fragments});
  if (!problem.empty()) {
    return Refuse(std::move(problem));
  }
  return {.PayloadValid = true};
}

PayloadCheck CheckPayload(std::span<const uint8_t> payload) {
  if (payload.size() != PayloadSize) {
    return Refuse("the book is " + Grouped(payload.size()) + " bytes, not " +
                  Grouped(PayloadSize));
  }
  // The bytes may lie anywhere: copied into records of their own first.
  auto header = std::make_unique<DocumentHeader>();
  FragmentTableBlock fragments;
  std::memcpy(header.get(), payload.data(), HeaderSize);
  std::memcpy(fragments.data(), payload.data() + FragmentTableOffset,
              FragmentTableSize);
  return CheckPayload(*header,
                      payload.subspan(TextStoreOffset).first<TextStoreSize>(),
                      fragments);
}

}  // namespace quire
