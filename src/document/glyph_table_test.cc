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
  const std::vector<Glyph> glyphs = {
      {.Text = "\u0416", .Folded = "\u0436", .StandIn = "?", .Width = 1},
      {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
      {.Text = "\u0153", .Folded = "\u0153", .StandIn = "oe", .Width = 1},
      {.Text = "\U0001F469\u200D\U0001F4BB",
       .Folded = "\U0001F469\u200D\U0001F4BB",
       .StandIn = "?",
       .Width = 2},
  };
  std::vector<Glyph> read;
  std::string error;
  ASSERT_TRUE(DecodeGlyphTable(EncodeGlyphTable(glyphs), &read, &error))
      << error;
  EXPECT_EQ(glyphs, read);
}

TEST(GlyphTable, RefusesABlockItDidNotWrite) {
  const Glyph good = {.Text = "\u0436", .Folded = "\u0436", .StandIn = "?"};
  std::vector<uint8_t> one = EncodeGlyphTable(std::vector<Glyph>{good});
  struct Case {
    const char* Name;
    std::vector<uint8_t> Block;
    std::string Error;
  };
  std::vector<uint8_t> wide3 = one;
  wide3[2] = 3;
  std::vector<uint8_t> control = EncodeGlyphTable(
      std::vector<Glyph>{{.Text = "\x1b", .Folded = "x", .StandIn = "?"}});
  std::vector<uint8_t> notUtf8 = EncodeGlyphTable(
      std::vector<Glyph>{{.Text = "\xff", .Folded = "x", .StandIn = "?"}});
  std::vector<uint8_t> cut(one.begin(), one.end() - 1);
  std::vector<uint8_t> extra = one;
  extra.push_back(0);
  const Case cases[] = {
      {"NoCount", {1}, "no count"},
      {"TooMany", {0xFF, 0xFF}, "more than 16,512"},
      {"CountPastTheEnd",
       {2, 0, 1, 1, 'a', 1, 'a', 1, '?'},
       "ends before glyph 2"},
      {"ThreeColumns", wide3, "glyph 1 is neither one nor two columns wide"},
      {"Control", control, "glyph 1 is not a character to show"},
      {"NotUtf8", notUtf8, "glyph 1 is not a character to show"},
      {"Cut", cut, "ends inside glyph 1"},
      {"BytesLeftOver", extra, "bytes after its last glyph"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Glyph> read;
    std::string error;
    EXPECT_FALSE(DecodeGlyphTable(c.Block, &read, &error));
    EXPECT_NE(std::string::npos, error.find(c.Error)) << error;
  }
}

TEST(GlyphReference, EveryNumberReadsBackAndNoneHoldsALineEnd) {
  for (std::size_t number = 1; number <= MaxGlyphs; ++number) {
    std::string bytes;
    AppendGlyphReference(number, bytes);
    ASSERT_EQ(number <= ShortGlyphs ? 2u : 3u, bytes.size()) << number;
    ASSERT_EQ(std::string::npos, bytes.find('\r')) << number;
    const GlyphEscape escape = ReadGlyphEscape(Bytes(bytes + "x"));
    ASSERT_EQ(bytes.size(), escape.Length) << number;
    ASSERT_EQ(number, escape.Glyph) << number;
  }
}

TEST(GlyphReference, WhatIsNotAWholeEscape) {
  const std::string cases[] = {
      "\x0E",      // Cut by the line's end.
      "\x0E\x41",  // Not a reference byte.
      "\x0F\x80",  // Cut.
      "\x0F\x80\x0D",
      std::string("\x02\x0D", 2),  // A line end is never escaped.
      "a",
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(0u, ReadGlyphEscape(Bytes(bytes)).Length) << bytes;
  }
  const GlyphEscape escaped = ReadGlyphEscape(Bytes("\x02\x82"));
  EXPECT_EQ(2u, escaped.Length);
  EXPECT_EQ(NoGlyph, escaped.Glyph);
  EXPECT_EQ(0x82, escaped.Character);
}

}  // namespace
}  // namespace quire
