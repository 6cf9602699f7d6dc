#include "document/header_glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_header.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

const std::vector<BookGlyph> Glyphs = {
    {.Text = "\u0416", .Folded = "\u0436", .StandIn = "Z", .Width = 1},
    {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
};

std::string Ref(std::size_t number) {
  std::string bytes;
  AppendGlyphReference(number, bytes);
  return bytes;
}

constexpr GlyphCell Wide = 2;
constexpr GlyphCell WideRight = 2 | SecondHalfOfGlyph;

// A book of three sections whose banner, second title line, third section
// title and first information line hold glyphs.
TestBook Book() {
  TestBook book = NumberedLines(9);
  book.Banner = "Z? ";
  book.TitleLines = {"plain", "a? "};
  book.Sections = {{1, "One"}, {4, "Two"}, {7, "Z ? "}};
  book.InfoLines = {"? x"};
  return book;
}

std::vector<HeaderStringEntry> Entries() {
  return {{HeaderString::Banner, 1, Ref(1) + Ref(2)},
          {HeaderString::InfoLine, 1, Ref(2) + "x"},
          {HeaderString::SectionTitle, 3, Ref(1) + " " + Ref(2)},
          {HeaderString::TitleLine, 2, "a" + Ref(2)}};
}

bool Load(const TestBook& book, const std::vector<uint8_t>& strings,
          std::string* problem, bool withTable = true) {
  std::vector<BookBlockBytes> blocks;
  if (withTable) {
    blocks.push_back({std::string(GlyphTableTag), EncodeGlyphTable(Glyphs)});
  }
  blocks.push_back({std::string(HeaderStringsTag), strings});
  UseTestVolumes({book}, blocks);
  return LoadBookGlyphs(problem);
}

class HeaderGlyphsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    UseTestBook(NumberedLines(1));
    std::string problem;
    LoadBookGlyphs(&problem);
  }
};

TEST_F(HeaderGlyphsTest, EachStringGivesTheGlyphsOfItsColumns) {
  std::string problem;
  ASSERT_TRUE(Load(Book(), EncodeHeaderStrings(Entries()), &problem))
      << problem;
  using Cells = std::vector<GlyphCell>;
  EXPECT_EQ((Cells{1, Wide, WideRight}),
            HeaderGlyphs(HeaderString::Banner, 1, 3));
  // Padded past the end, as the menu pads titles to one width.
  EXPECT_EQ((Cells{0, Wide, WideRight, 0, 0}),
            HeaderGlyphs(HeaderString::TitleLine, 2, 5));
  // Cut inside the wide glyph: its left half alone, which shows as "?".
  EXPECT_EQ((Cells{1, 0, Wide}),
            HeaderGlyphs(HeaderString::SectionTitle, 3, 3));
  EXPECT_EQ((Cells{Wide, WideRight, 0}),
            HeaderGlyphs(HeaderString::InfoLine, 1, 3));
  // Strings without glyphs have none.
  EXPECT_TRUE(HeaderGlyphs(HeaderString::TitleLine, 1, 5).empty());
  EXPECT_TRUE(HeaderGlyphs(HeaderString::SectionTitle, 2, 3).empty());
}

TEST_F(HeaderGlyphsTest, TrimmingKeepsAWideGlyphsRightHalf) {
  std::string problem;
  ASSERT_TRUE(Load(Book(), EncodeHeaderStrings(Entries()), &problem))
      << problem;
  struct Case {
    HeaderString Kind;
    uint32_t Number;
    std::string Text;
    std::size_t Trimmed;
  };
  const Case cases[] = {
      {HeaderString::SectionTitle, 3, "Z ? ", 4},
      {HeaderString::SectionTitle, 3, "Z ?   ", 4},  // Padded: blanks go.
      {HeaderString::SectionTitle, 3, "Z ", 1},      // A blank of its own goes.
      {HeaderString::SectionTitle, 2, "Two  ", 3},
      {HeaderString::Banner, 1, "Z? ", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Trimmed, TrimmedLength(c.Kind, c.Number, c.Text)) << c.Text;
  }
}

TEST_F(HeaderGlyphsTest, StringsComeOutInUtf8) {
  std::string problem;
  ASSERT_TRUE(Load(Book(), EncodeHeaderStrings(Entries()), &problem))
      << problem;
  EXPECT_EQ("\u0416\u4E2D", HeaderStringUtf8(HeaderString::Banner, 1, "Z? "));
  // Cut in the middle of the wide glyph.
  EXPECT_EQ("\u0416 ?", HeaderStringUtf8(HeaderString::SectionTitle, 3, "Z ?"));
  EXPECT_EQ("plain", HeaderStringUtf8(HeaderString::TitleLine, 1, "plain"));
  EXPECT_EQ("\u00E9", HeaderStringUtf8(HeaderString::TitleLine, 1, "\x82"));
}

TEST_F(HeaderGlyphsTest, ABookWithoutTheBlockHasNone) {
  std::string problem;
  UseTestVolumes({Book()},
                 {{std::string(GlyphTableTag), EncodeGlyphTable(Glyphs)}});
  ASSERT_TRUE(LoadBookGlyphs(&problem)) << problem;
  EXPECT_TRUE(HeaderGlyphs(HeaderString::Banner, 1, 3).empty());
  EXPECT_EQ(2u, TrimmedLength(HeaderString::Banner, 1, "Z? "));
}

TEST_F(HeaderGlyphsTest, RefusesABlockThatDoesNotMatchTheBook) {
  const std::vector<uint8_t> good = EncodeHeaderStrings(Entries());
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<uint8_t> headOnly = good;
  headOnly.insert(headOnly.end(), {'B', 1, 0});
  auto one = [](HeaderString kind, uint32_t number, std::string bytes) {
    const HeaderStringEntry entry{kind, number, std::move(bytes)};
    return EncodeHeaderStrings({&entry, 1});
  };
  std::vector<HeaderStringEntry> reversed = Entries();
  std::swap(reversed[0], reversed[1]);
  std::vector<HeaderStringEntry> twice = Entries();
  twice.insert(twice.begin() + 1, twice[0]);
  TestBook changed = Book();
  changed.Banner = "Z?x";
  struct Case {
    const char* Name;
    std::vector<uint8_t> Block;
    std::string Problem;
    TestBook Book = quire::Book();
    bool WithTable = true;
  };
  const Case cases[] = {
      {"NoGlyphTable", good, "its header strings have no glyph table",
       quire::Book(), false},
      {"CutShort", cut, "its header strings end inside one"},
      {"HeadOnly", headOnly, "its header strings end inside one"},
      {"UnknownKind", one(static_cast<HeaderString>('X'), 1, Ref(1)),
       "its header strings name one it has not"},
      {"SecondBanner", one(HeaderString::Banner, 2, Ref(1)),
       "its header strings name one it has not"},
      {"TitleLinePastCount", one(HeaderString::TitleLine, 3, Ref(1)),
       "its header strings name one it has not"},
      {"SectionPastCount", one(HeaderString::SectionTitle, 4, Ref(1)),
       "its header strings name one it has not"},
      {"OutOfOrder", EncodeHeaderStrings(reversed),
       "its header strings name one it has not"},
      {"Twice", EncodeHeaderStrings(twice),
       "its header strings name one it has not"},
      {"HeaderDiffers", good, "a header string's glyphs do not match it",
       changed},
      {"GlyphNotInTable", one(HeaderString::InfoLine, 1, Ref(3) + " x"),
       "a header string's glyphs do not match it"},
      {"ColumnsDiffer", one(HeaderString::InfoLine, 1, Ref(1) + " x"),
       "a header string's glyphs do not match it"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(Load(c.Book, c.Block, &problem, c.WithTable)) << c.Name;
    EXPECT_EQ(c.Problem, problem) << c.Name;
    // Nothing of a refused block is kept.
    EXPECT_TRUE(HeaderGlyphs(HeaderString::Banner, 1, 3).empty()) << c.Name;
  }
}

}  // namespace
}  // namespace quire
