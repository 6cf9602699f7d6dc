#include "tools/bind/characters_unicode.h"

#include <gtest/gtest.h>

#include <string>

#include "document/code_page_437.h"

namespace quire {
namespace {

SourceText Decoded(std::string_view utf8) {
  SourceText text;
  for (std::size_t p = 0; p < utf8.size();) {
    char32_t code = 0;
    EXPECT_TRUE(DecodeUtf8(utf8, &p, &code));
    text.push_back({code, static_cast<int>(text.size()) + 1});
  }
  return text;
}

TEST(ComposeLine, EachClusterIsOneCharacterAtItsFirstColumn) {
  struct Case {
    const char* Name;
    std::string Line;
    std::u32string Codes;  // The characters, a cluster as its code points.
    std::vector<int> Columns;
  };
  const Case cases[] = {
      {"AsciiStaysAsItIs", "ab", U"ab", {1, 2}},
      {"MarkComposesWithItsLetter", "e\u0301x", U"\u00E9x", {1, 3}},
      {"HangulJamoCompose", "\u1100\u1161", U"\uAC00", {1}},
      {"MarksThatDoNotComposeStayWithTheirLetter",
       "a\u0308\u0323b",
       U"\u1EA1\u0308b",
       {1, 4}},
      {"EmojiPresentation", "\u2665\uFE0F!", U"\u2665\uFE0F!", {1, 3}},
      {"JoinedEmoji",
       "\U0001F469\u200D\U0001F4BB",
       U"\U0001F469\u200D\U0001F4BB",
       {1}},
      {"Ideographs", "\u6587\u4E2D", U"\u6587\u4E2D", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClusterTable clusters;
    SourceText line = Decoded(c.Line);
    ComposeLine(&line, &clusters);
    std::u32string codes;
    std::vector<int> columns;
    for (const SourceChar& ch : line) {
      codes += IsClusterCode(ch.Code) ? clusters.CodesOf(ch.Code)
                                      : std::u32string(1, ch.Code);
      columns.push_back(ch.Column);
    }
    EXPECT_EQ(c.Codes, codes);
    EXPECT_EQ(c.Columns, columns);
  }
}

TEST(ComposeLine, TheSameClusterHasOneCode) {
  ClusterTable clusters;
  SourceText line = Decoded("\u2665\uFE0F \u2665\uFE0F \u2764\uFE0F");
  ComposeLine(&line, &clusters);
  ASSERT_EQ(5u, line.size());
  EXPECT_EQ(line[0].Code, line[2].Code);
  EXPECT_NE(line[0].Code, line[4].Code);
}

TEST(ShownWidth, AsATerminalShowsIt) {
  struct Case {
    const char* Name;
    std::u32string Codes;
    Shown Width;
  };
  const Case cases[] = {
      {"Cyrillic", U"\u0434", Shown::Narrow},
      {"Greek", U"\u03C2", Shown::Narrow},
      {"Ideograph", U"\u4E2D", Shown::Wide},
      {"Kana", U"\u30AB", Shown::Wide},
      {"Hangul", U"\uAC00", Shown::Wide},
      {"Emoji", U"\U0001F4DA", Shown::Wide},
      {"TextSymbolAsEmoji", U"\u2665\uFE0F", Shown::Wide},
      {"JoinedEmoji", U"\U0001F469\u200D\U0001F4BB", Shown::Wide},
      {"LetterWithMark", U"\u1EA1\u0308", Shown::Narrow},
      {"LetterWithSpacingMark", U"\u0928\u093F", Shown::Wide},
      {"OldHangulSyllable", U"\u1100\u1161\u11A8", Shown::Wide},
      {"PrivateUse", U"\uE000", Shown::Unknown},
      {"Unassigned", U"\u0378", Shown::Unknown},
      {"Control", U"\u0085", Shown::Unknown},
      {"MarkAlone", U"\u0301", Shown::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Width, ShownWidth(c.Codes));
  }
}

TEST(FoldedUtf8Of, FoldsEveryCasedScript) {
  EXPECT_EQ(FoldedUtf8Of(U"\u041F\u0440\u0438\u0432\u0435\u0442"),
            FoldedUtf8Of(U"\u043F\u0440\u0438\u0432\u0435\u0442"));
  EXPECT_EQ("\u03C3\u03BF\u03C6\u03AF\u03B1",
            FoldedUtf8Of(U"\u03A3\u039F\u03A6\u038A\u0391"));
  EXPECT_EQ("\u03C3", FoldedUtf8Of(U"\u03C2"));  // Final sigma.
  EXPECT_EQ("\u0561", FoldedUtf8Of(U"\u0531"));  // Armenian.
  EXPECT_EQ("\u4E2D", FoldedUtf8Of(U"\u4E2D"));
}

TEST(CharacterName, ShowsTheCharacterAndItsCodePoints) {
  EXPECT_EQ("\"\u2716\" U+2716", CharacterName(U"\u2716"));
  EXPECT_EQ("\"\u2764\uFE0F\" U+2764 U+FE0F", CharacterName(U"\u2764\uFE0F"));
  EXPECT_EQ("U+0085", CharacterName(U"\u0085"));
}

// What a printer gets for a letter the code page lacks: its plain letters
// where Unicode or the language gives them, nothing where neither does.
TEST(AsciiSpellingOf, ALetterThePrinterCanSpell) {
  struct Case {
    char32_t Code;
    std::size_t Limit;
    std::string Letters;
  };
  const Case cases[] = {
      {U'\u0153', 4, "oe"},  // œ, no decomposition.
      {U'\u0152', 4, "OE"},  // Œ
      {U'\u00F8', 4, "o"},   // ø
      {U'\u0142', 4, "l"},   // ł
      {U'\u00FE', 4, "th"},  // þ
      {U'\uFB01', 4, "fi"},  // ﬁ, by its compatibility form.
      {U'\u0133', 4, "ij"},  // ĳ
      {U'\u01C6', 4, "dz"},  // ǆ: d and ž, the caron dropped.
      {U'\uFF21', 4, "A"},   // Full-width A.
      {U'\u2074', 4, "4"},   // Superscript four.
      {U'\u33A1', 4, "m2"},  // ㎡: m and a superscript two.
      {U'\uFDFA', 4, ""},    // A ligature of Arabic words.
      {U'\u2153', 4, ""},    // ⅓: the fraction slash has no form.
      {U'\u0436', 4, ""},    // ж: no letters of its own in ASCII.
      {U'\u4E2D', 4, ""},    // 中
      {U'\u2026', 2, ""},    // … is "...", over the limit.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.Code));
    EXPECT_EQ(c.Letters, AsciiSpellingOf(c.Code, c.Limit));
  }
}

}  // namespace
}  // namespace quire
