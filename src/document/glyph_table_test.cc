#include "document/glyph_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire {
namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(GlyphTable, ComesBackAsItWasWritten) {
  const std::vector<BookGlyph> glyphs = {
      {.Text = "\u0416", .Folded = "\u0436", .StandIn = "?", .Width = 1},
      {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
      {.Text = "\u0153", .Folded = "\u0153", .StandIn = "oe", .Width = 1},
      {.Text = "\U0001F469\u200D\U0001F4BB",
       .Folded = "\U0001F469\u200D\U0001F4BB",
       .StandIn = "?",
       .Width = 2},
      // The first code points past the controls and the last of all.
      {.Text = "\u00A0", .Folded = "~", .StandIn = " ", .Width = 1},
      {.Text = "\U0010FFFD", .Folded = "\U0010FFFD", .StandIn = "?"},
  };
  std::vector<BookGlyph> read;
  std::string error;
  ASSERT_TRUE(DecodeGlyphTable(EncodeGlyphTable(glyphs), &read, &error))
      << error;
  EXPECT_EQ(glyphs, read);
}

TEST(GlyphTable, RefusesABlockItDidNotWrite) {
  const BookGlyph good = {.Text = "\u0436", .Folded = "\u0436", .StandIn = "?"};
  std::vector<uint8_t> one = EncodeGlyphTable(std::vector<BookGlyph>{good});
  struct Case {
    const char* Name;
    std::vector<uint8_t> Block;
    std::string Error;
  };
  std::vector<uint8_t> wide3 = one;
  wide3[2] = 3;
  std::vector<uint8_t> control = EncodeGlyphTable(
      std::vector<BookGlyph>{{.Text = "\x1b", .Folded = "x", .StandIn = "?"}});
  std::vector<uint8_t> notUtf8 = EncodeGlyphTable(
      std::vector<BookGlyph>{{.Text = "\xff", .Folded = "x", .StandIn = "?"}});
  const auto withText = [](const char* text, const char* folded) {
    return EncodeGlyphTable(std::vector<BookGlyph>{
        {.Text = text, .Folded = folded, .StandIn = "?"}});
  };
  std::vector<uint8_t> cut(one.begin(), one.end() - 1);
  std::vector<uint8_t> extra = one;
  extra.push_back(0);
  const Case cases[] = {
      {"NoCount", {1}, "no count"},
      {"TooMany", {0xFF, 0xFF}, "more glyphs than a book may"},
      {"CountPastTheEnd",
       {2, 0, 1, 1, 'a', 1, 'a', 1, '?'},
       "ends before its last glyph"},
      {"ThreeColumns", wide3, "neither one nor two columns wide"},
      {"Control", control, "not a character to show"},
      {"NotUtf8", notUtf8, "not a character to show"},
      {"Delete", withText("a\x7f", "a"), "not a character to show"},
      {"C1Control", withText("\xc2\x85", "x"), "not a character to show"},
      {"Overlong", withText("\xc0\xaf", "x"), "not a character to show"},
      {"Surrogate", withText("\xed\xa0\x80", "x"), "not a character to show"},
      {"PastUnicode", withText("\xf4\x90\x80\x80", "x"),
       "not a character to show"},
      {"CutCharacter", withText("\xe4\xb8", "x"), "not a character to show"},
      {"ControlInFolded", withText("x", "x\n"), "not a character to show"},
      {"NoFolded", withText("x", ""), "not a character to show"},
      {"NoStandIn",
       EncodeGlyphTable(
           std::vector<BookGlyph>{{.Text = "x", .Folded = "x", .StandIn = ""}}),
       "not a character to show"},
      {"Cut", cut, "ends inside a glyph"},
      {"BytesLeftOver", extra, "bytes after its last glyph"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<BookGlyph> read;
    std::string error;
    EXPECT_FALSE(DecodeGlyphTable(c.Block, &read, &error));
    EXPECT_NE(std::string::npos, error.find(c.Error)) << error;
  }
}

// No byte after the escape's first is a carriage return or a fragment code:
// the line around it keeps its meaning, and its checks.
bool Harmless(const std::string& bytes) {
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    const auto b = static_cast<uint8_t>(bytes[k]);
    if (b == 13 || (b >= 127 && b <= 254)) {
      return false;
    }
  }
  return true;
}

TEST(GlyphReference, EveryNumberReadsBackAndKeepsTheLineAsItIs) {
  for (std::size_t number = 1; number <= MaxGlyphs; ++number) {
    std::string bytes;
    AppendGlyphReference(number, bytes);
    ASSERT_EQ(number <= ShortGlyphs ? 2u : 3u, bytes.size()) << number;
    ASSERT_TRUE(Harmless(bytes)) << number;
    const GlyphEscape escape = ReadGlyphEscape(Bytes(bytes + "x"));
    ASSERT_EQ(bytes.size(), escape.Length) << number;
    ASSERT_EQ(number, escape.Glyph) << number;
  }
  EXPECT_LE(5000u, MaxGlyphs);  // A Chinese book's.
}

TEST(GlyphReference, EveryLetterOfTheCodePageEscapesAndReadsBack) {
  for (int c = 128; c <= 254; ++c) {
    std::string bytes;
    AppendCharacterEscape(static_cast<uint8_t>(c), bytes);
    ASSERT_EQ(2u, bytes.size());
    ASSERT_TRUE(Harmless(bytes)) << c;
    const GlyphEscape escape = ReadGlyphEscape(Bytes(bytes));
    ASSERT_EQ(2u, escape.Length) << c;
    EXPECT_EQ(NoGlyph, escape.Glyph);
    EXPECT_EQ(c, escape.Character);
  }
}

TEST(GlyphReference, WhatIsNotAWholeEscape) {
  const std::string cases[] = {
      "\x0E",      // Cut by the line's end.
      "\x0E\x82",  // Not a reference byte.
      "\x0F\x41",  // Cut.
      "\x0F\x41\x0D",
      std::string("\x02\x0D", 2),  // A line end is never escaped.
      "\x02\x82",
      "a",
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(0u, ReadGlyphEscape(Bytes(bytes)).Length) << bytes;
  }
}

}  // namespace
}  // namespace quire
