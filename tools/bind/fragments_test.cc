#include "tools/bind/fragments.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/line_decoding.h"

namespace quire {
namespace {

// What a reader makes of stored bytes: codes become entries, TABs eight
// blanks.
std::string Expand(const std::string& stored, const FragmentList& table) {
  std::string text;
  for (char c : stored) {
    const auto b = static_cast<uint8_t>(c);
    if (b == Tab) {
      text.append(TabWidth, ' ');
    } else if (IsFragmentCode(b)) {
      text += table[b - FirstFragmentCode];
    } else {
      text += c;
    }
  }
  return text;
}

TEST(FragmentEncoder, FindsTheShortestParse) {
  struct Case {
    const char* Name;
    FragmentList Table;
    std::string Text;
    std::size_t Size;
  };
  // Size counts stored bytes: 17 blanks and "x" make two TABs, one blank and one letter, so 4,
  // while ten blanks with a two-blank fragment make a TAB and a code, so 2.
  const Case cases[] = {
      // Longest first from the left would take "ab" and leave four letters.
      {"BeatsGreedyMatching", {"bcdef", "ab"}, "abcdef", 2},
      {"EightBlanksAreOneTab", {}, std::string(17, ' ') + "x", 4},
      {"TabsAndFragmentsTogether", {"  "}, std::string(10, ' '), 2},
      {"NothingToMatch", {"zz"}, "abc", 3},
      {"EmptyText", {"ab"}, "", 0},
      {"FragmentsSideBySide", {"the ", "ok"}, "the okthe ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const FragmentEncoder encoder(c.Table);
    const std::string stored = encoder.Encode(c.Text);
    EXPECT_EQ(c.Size, stored.size());
    EXPECT_EQ(c.Size, encoder.EncodedSize(c.Text));
    EXPECT_EQ(c.Text, Expand(stored, c.Table));
  }
}

TEST(ChooseFragments, GivesAValidTableThatShrinksTheText) {
  // The fixed seed and the plain remainder below give the same words with every standard library,
  // so a failure can be repeated.
  std::mt19937 random(11);
  static const char* const Words[] = {"reader", "section", "the", "book",
                                      "and",    "menu",    "of",  "print"};
  std::vector<Segment> segments;
  std::size_t raw = 0;
  for (int i = 0; i < 400; ++i) {
    std::string text;
    for (int w = 0; w < 10; ++w) {
      text += Words[random() % std::size(Words)];
      text += ' ';
    }
    raw += text.size();
    segments.push_back({text, 1});
  }
  const FragmentList table = ChooseFragments(segments);
  // These two stop the test at once, because the loop and the encoder below depend on a usable
  // table.
  ASSERT_LE(table.size(), FragmentCount);
  ASSERT_FALSE(table.empty());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_GE(table[i].size(), MinFragmentLength);
    EXPECT_LE(table[i].size(), MaxFragmentLength);
    if (i > 0) {
      EXPECT_GE(table[i - 1].size(), table[i].size()) << "longest first";
    }
  }
  const FragmentEncoder encoder(table);
  std::size_t stored = 0;
  for (const Segment& s : segments) {
    stored += encoder.EncodedSize(s.Text);
  }
  // Eight words repeated: the table must cover nearly all of each.
  EXPECT_LT(stored * 4, raw);
}

// A bounded search takes its table from the sample alone, and the rest of
// the book is still encoded with it, character for character.
TEST(ChooseFragments, ABoundedSearchLooksOnlyAtItsSample) {
  const std::vector<Segment> segments = {{"the cat sat on the mat", 4},
                                         {"zyxw zyxw zyxw zyxw zyxw", 4}};
  ChoiceOptions bounded;
  bounded.SampleBytes = segments[0].Text.size();
  const FragmentList table = ChooseFragments(segments, bounded);
  ASSERT_FALSE(table.empty());
  for (const std::string& entry : table) {
    EXPECT_NE(segments[0].Text.find(entry), std::string::npos) << entry;
  }
  EXPECT_NE(ChooseFragments(segments), table);
  const FragmentEncoder encoder(table);
  for (const Segment& s : segments) {
    EXPECT_EQ(Expand(encoder.Encode(s.Text), table), s.Text);
  }
}

}  // namespace
}  // namespace quire
