#include "search/candidate_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tests/support/line_bytes.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

std::string UpperText(uint32_t line) {
  std::string text = GetLineText(line, false).Text;
  for (char& c : text) {
    c = UpperCased(c);
  }
  return text;
}

// Every line from `first` to `last` that Next gives, in order.
std::vector<uint32_t> Candidates(std::string_view upperText, uint32_t first,
                                 uint32_t last) {
  CandidateLines candidates(upperText);
  std::vector<uint32_t> lines;
  for (uint32_t line = candidates.Next(first, last); line <= last;
       line = candidates.Next(line + 1, last)) {
    lines.push_back(line);
  }
  return lines;
}

// A plain decode-and-compare over the same lines.
std::vector<uint32_t> Holding(std::string_view upperText, uint32_t first,
                              uint32_t last) {
  std::vector<uint32_t> lines;
  for (uint32_t line = first; line <= last && !upperText.empty(); ++line) {
    if (UpperText(line).find(upperText) != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Lines may be passed over only when they cannot hold the text: every line
// that holds it is among the candidates.
void ExpectNoneMissed(std::string_view upperText, uint32_t first,
                      uint32_t last) {
  const std::vector<uint32_t> candidates = Candidates(upperText, first, last);
  for (uint32_t line : Holding(upperText, first, last)) {
    EXPECT_TRUE(std::binary_search(candidates.begin(), candidates.end(), line))
        << "line " << line << " holds \"" << upperText << "\" but was passed";
  }
}

struct Random {
  uint32_t State = 0;
  std::size_t Next(std::size_t below) {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) % below;
  }
  char From(std::string_view choices) { return choices[Next(choices.size())]; }
};

// Common characters in most fragments, the rare ones (q, z, an accented
// letter) in only a few, so that both ways of looking are taken.
constexpr std::string_view Common = "abet n";
constexpr std::string_view Rare = "qQzZ\x82";
constexpr std::string_view Text = "abet nqQzZxX[{\x82\x90";

std::vector<std::string> MakeFragments(Random& random) {
  std::vector<std::string> fragments;
  for (int f = 0; f < 128; ++f) {
    std::string fragment;
    const std::size_t length = 2 + random.Next(5);
    for (std::size_t i = 0; i < length; ++i) {
      fragment += random.From(Common);
    }
    if (f % 50 == 7) {
      fragment[random.Next(length)] = random.From(Rare);
    }
    fragments.push_back(fragment);
  }
  return fragments;
}

std::string PlainLine(Random& random, bool compressed) {
  std::string line;
  const std::size_t pieces = random.Next(40);
  for (std::size_t i = 0; i < pieces; ++i) {
    switch (random.Next(10)) {
      case 0:
        line += TabByte;
        break;
      case 1:
        line += random.From(Bold + Unbold + Italic + Under);
        break;
      case 2:
      case 3:
        line +=
            compressed
                ? Code(static_cast<int>(FirstFragmentCode + random.Next(128)))
                : Code(static_cast<int>(0x80 + random.Next(100)));
        break;
      default:
        line += random.From(Text);
        break;
    }
  }
  return line;
}

// Runs of characters of the text, with counts and characters now and then
// written as escapes, and attributes that may equal a character looked for.
std::string RunLine(Random& random) {
  const bool escForm = random.Next(2) == 0;
  std::string line = escForm ? Esc : Nul;
  const std::size_t runs = random.Next(8);
  for (std::size_t i = 0; i < runs; ++i) {
    if (escForm) {
      line += random.From("\x07\x1EqZ ");
    }
    line += random.Next(6) == 0 ? Nul + Nul + random.From("012345")
                                : std::string(1, random.From(Text));
    line += random.Next(6) == 0 ? Nul + Nul + "3"
                                : Code(static_cast<int>(random.Next(5)));
  }
  return line;
}

std::string AnyLine(Random& random, bool compressed) {
  switch (random.Next(8)) {
    case 0:
      return RunLine(random);
    case 1:
      if (compressed) {
        // A literal line: its high bytes are characters, not fragments.
        return Lit + PlainLine(random, false);
      }
      [[fallthrough]];
    default:
      return PlainLine(random, compressed);
  }
}

TEST(CandidateLines, NeverPassesOverALineThatHoldsTheText) {
  constexpr int Books = 12;
  constexpr int LinesPerBook = 300;
  int keyed = 0;
  int lineByLine = 0;
  for (int seed = 1; seed <= Books; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random{static_cast<uint32_t>(seed)};
    // Every third book in three volumes, each compressed or not and with a
    // fragment table of its own, so that ranges run across volume ends.
    const int volumeCount = seed % 3 == 0 ? 3 : 1;
    std::vector<TestBook> volumes(static_cast<std::size_t>(volumeCount));
    for (int v = 0; v < volumeCount; ++v) {
      TestBook& book = volumes[static_cast<std::size_t>(v)];
      book.Compressed = (seed + v) % 2 == 0;
      if (book.Compressed) {
        book.Fragments = MakeFragments(random);
      }
      for (int i = 0; i < LinesPerBook / volumeCount; ++i) {
        book.Lines.push_back(AnyLine(random, book.Compressed));
      }
    }
    if (volumeCount == 1) {
      UseTestBook(volumes.front());
    } else {
      UseTestVolumes(volumes);
    }
    std::vector<std::string> texts;
    // Pieces of decoded lines, which some line holds, also across fragments
    // and tabs; and short texts that may be anywhere or nowhere.
    for (int i = 0; i < 40; ++i) {
      const std::string line =
          UpperText(static_cast<uint32_t>(1 + random.Next(LinesPerBook)));
      if (!line.empty()) {
        const std::size_t at = random.Next(line.size());
        texts.push_back(line.substr(at, 1 + random.Next(6)));
      }
      std::string text;
      for (std::size_t n = 1 + random.Next(3); n > 0; --n) {
        text += UpperCased(random.From(Text));
      }
      texts.push_back(text);
    }
    for (const std::string& text : texts) {
      SCOPED_TRACE("text \"" + text + "\"");
      ExpectNoneMissed(text, 1, LinesPerBook);
      const auto first = static_cast<uint32_t>(1 + random.Next(LinesPerBook));
      const auto last =
          static_cast<uint32_t>(first + random.Next(LinesPerBook - first + 1));
      ExpectNoneMissed(text, first, last);
      ++(CandidateLines(text).KeyByteCount() > 0 ? keyed : lineByLine);
    }
  }
  // Both ways of looking were tried often.
  EXPECT_GT(keyed, 100);
  EXPECT_GT(lineByLine, 100);
}

TEST(CandidateLines, PassesOverLinesThatCannotHoldTheText) {
  TestBook book;
  book.Compressed = true;
  book.Fragments.assign(128, "ab");
  book.Fragments[3] = "xqy";
  book.Lines = {
      "plain text",  "a quiet line", "in a " + Code(130) + " fragment",
      "QUIET",       "nothing",      Nul + NulRun('q', 2),
      Lit + "quiet", "the end"};
  UseTestBook(book);
  const std::vector<uint32_t> expected = {2, 3, 4, 6, 7};
  EXPECT_EQ(expected, Candidates("Q", 1, 8));
  EXPECT_GT(CandidateLines("Q").KeyByteCount(), 0u);
  // Only lines within the range, and none past the book's last line.
  EXPECT_EQ((std::vector<uint32_t>{3, 4}), Candidates("Q", 3, 5));
  EXPECT_EQ(9, CandidateLines("Q").Next(8, 8));
  EXPECT_EQ(21, CandidateLines("Q").Next(8, 20));
}

TEST(CandidateLines, EmptyTextHasNoCandidates) {
  UseTestBook(NumberedLines(5));
  EXPECT_EQ(6, CandidateLines("").Next(1, 5));
}

}  // namespace
}  // namespace quire
