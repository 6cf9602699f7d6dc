#include "document/character_folding.h"

#include <gtest/gtest.h>

#include <string>

namespace quire {
namespace {

TEST(CodePageFolded, FoldsTheCodePagesCasedLetters) {
  struct Case {
    uint8_t Byte;
    const char* Folded;
  };
  const Case cases[] = {
      {'A', "a"},       {'z', "z"},       {'@', "@"},
      {0x90, "\u00E9"}, {0x82, "\u00E9"}, {0x80, "\u00E7"},
      {0xA5, "\u00F1"}, {0x8E, "\u00E4"}, {0x9A, "\u00FC"},
      {0xE4, "\u03C3"}, {0xE5, "\u03C3"}, {0xE1, "ss"},
      {0xE6, "\u03BC"}, {0xE9, "\u03B8"}, {0xC4, "\u2500"},
      {0x01, "\u263A"},  // A control byte as the glyph the screen shows.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Byte);
    EXPECT_EQ(c.Folded, CodePageFolded(c.Byte));
  }
}

TEST(CharacterLength, KeepsMarksAndJoinersWithTheirCharacter) {
  struct Case {
    const char* Name;
    std::string Text;
    std::size_t Expected;
  };
  const Case cases[] = {
      {"Ascii", "ab", 1},
      {"Cyrillic", "\u043F\u0440", 2},
      {"CombiningMark", "e\u0301\u0302x", 5},
      {"EmojiWithSelector", "\u2764\uFE0Fx", 6},
      {"ZeroWidthJoinerSequence", "\U0001F469\u200D\U0001F4BBx", 11},
      {"SkinTone", "\U0001F44B\U0001F3FDx", 8},
      {"NotUtf8", "\xFF\x82", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, CharacterLength(c.Text, 0));
  }
  EXPECT_EQ(0u, CharacterLength("a", 1));
}

class FoldedTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Small Cyrillic letters, a capital the binder adds as a case partner,
    // a cluster and a wide ideograph.
    BookGlyphs = {
        {.Text = "\u043F", .Folded = "\u043F", .StandIn = "?", .Width = 1},
        {.Text = "\u041F", .Folded = "\u043F", .StandIn = "?", .Width = 1},
        {.Text = "e\u030B", .Folded = "e\u030B", .StandIn = "e", .Width = 1},
        {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
    };
  }
  void TearDown() override { BookGlyphs.clear(); }
};

TEST_F(FoldedTextTest, FoldsByTheCodePageThenByTheBook) {
  struct Case {
    const char* Name;
    std::string Typed;
    std::string Expected;
  };
  const Case cases[] = {
      {"AsciiLetters", "AbC", "abc"},
      {"CodePageCapitals", "\u00C9\u00D1\u03A3", "\u00E9\u00F1\u03C3"},
      {"CodePageSharpS", "Stra\u00DFe", "strasse"},
      {"GlyphCapital", "\u041F", "\u043F"},
      {"GlyphCluster", "e\u030B", "e\u030B"},
      // Neither the code page nor the book knows it: compared as it is.
      {"UnknownCharacter", "\u0416", "\u0416"},
      {"MarkTheBookLacksWithACodePageBase", "\u00C9\u0331", "\u00E9\u0331"},
      {"WideGlyph", "\u4E2D", "\u4E2D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, FoldedText(c.Typed));
  }
}

TEST_F(FoldedTextTest, GlyphOfTextNamesTheBooksEntry) {
  EXPECT_EQ(2, GlyphOfText("\u041F"));
  EXPECT_EQ(4, GlyphOfText("\u4E2D"));
  EXPECT_EQ(NoGlyph, GlyphOfText("e"));
  EXPECT_EQ(NoGlyph, GlyphOfText("\u0416"));
}

TEST(ColumnsOfUnknownCharacter, WideBlocksTakeTwoColumns) {
  struct Case {
    const char* Text;
    uint8_t Expected;
  };
  const Case cases[] = {
      {"\u4E2D", 2},       {"\u3042", 2}, {"\uAC00", 2}, {"\U0001F600", 2},
      {"\u2764\uFE0F", 2}, {"\u2764", 1}, {"\u0416", 1}, {"\u05D0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(c.Expected, ColumnsOfUnknownCharacter(c.Text));
  }
}

}  // namespace
}  // namespace quire
