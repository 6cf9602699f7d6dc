#include "tools/bind/header_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/book_loading.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/header_glyphs.h"
#include "document/payload_trailer.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/manuscript.h"
#include "tools/bind/markdown.h"

namespace quire {
namespace {

// A header string as the reader shows it: each glyph's text, every other
// column its code page character.
std::string Shown(HeaderString kind, uint32_t number, std::string_view text) {
  const std::vector<GlyphCell> cells = HeaderGlyphs(kind, number, text.size());
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const GlyphCell cell = i < cells.size() ? cells[i] : NoGlyph;
    if (const BookGlyph* glyph = GlyphOfCell(cell); glyph != nullptr) {
      shown += (cell & SecondHalfOfGlyph) != 0 ? "" : glyph->Text;
    } else {
      AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(text[i])), shown);
    }
  }
  return shown;
}

// Binds `m` and loads the book as the reader does; its bytes in `bytes`.
void BindAndLoad(const Manuscript& m, std::vector<uint8_t>* bytes) {
  std::vector<std::unique_ptr<BoundBook>> volumes;
  std::string error;
  ASSERT_TRUE(BindVolumes(m, &volumes, bytes, &error)) << error;
  const PayloadCheck check = InstallBook(*bytes);
  ASSERT_TRUE(check.PayloadValid) << check.Problem;
  std::string problem;
  ASSERT_TRUE(LoadBookGlyphs(&problem)) << problem;
}

class HeaderTextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    BookGlyphs.clear();
    BookHasGlyphTable = false;
  }
};

struct Expected {
  std::string Banner;
  std::vector<std::string> TitleLines;
  std::vector<std::string> Sections;
  std::vector<std::string> InfoLines;
};

void ExpectHeader(const Expected& e) {
  EXPECT_EQ(e.Banner, Shown(HeaderString::Banner, 1, Header.Banner.View()));
  ASSERT_EQ(e.TitleLines.size(), Header.TitleLineCount);
  for (uint32_t i = 1; i <= e.TitleLines.size(); ++i) {
    EXPECT_EQ(e.TitleLines[i - 1], Shown(HeaderString::TitleLine, i,
                                         Header.TitleLines[i - 1].View()));
  }
  ASSERT_EQ(e.Sections.size(), BookSectionCount());
  for (uint32_t i = 1; i <= e.Sections.size(); ++i) {
    EXPECT_EQ(e.Sections[i - 1],
              Shown(HeaderString::SectionTitle, i, SectionTitle(i).View()));
  }
  ASSERT_EQ(e.InfoLines.size(), Header.InfoLineCount);
  for (uint32_t i = 1; i <= e.InfoLines.size(); ++i) {
    EXPECT_EQ(e.InfoLines[i - 1],
              Shown(HeaderString::InfoLine, i, Header.InfoLines[i - 1].View()));
  }
}

TEST_F(HeaderTextTest, AManuscriptsStringsKeepTheirGlyphs) {
  const ManuscriptSource source{.FileName = "book.txt", .Glyphs = true};
  const std::string text =
      "Banner: \u0412\u043E\u0439\u043D\u0430 \u4E2D\n"
      "Title: \u03A3\u03BF\u03C6\u03AF\u03B1 caf\u00E9\n"
      "Title: plain\n"
      "Info: \u65E5\u672C\u8A9E \\x0E\n"
      "\n"
      "# \u0413\u043B\u0430\u0432\u0430 1\n"
      "text\n"
      "# Chapter \u4E8C\n"
      "text\n"
      "# Plain\n"
      "text\n";
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseManuscript(text, source, &m, &error)) << error;
  std::vector<uint8_t> bytes;
  BindAndLoad(m, &bytes);
  ExpectHeader(
      {.Banner = "\u0412\u043E\u0439\u043D\u0430 \u4E2D",
       .TitleLines = {"\u03A3\u03BF\u03C6\u03AF\u03B1 caf\u00E9", "plain"},
       .Sections = {"\u0413\u043B\u0430\u0432\u0430 1", "Chapter \u4E8C",
                    "Plain"},
       .InfoLines = {"\u65E5\u672C\u8A9E \u266B"}});
  // The header itself holds the stand-ins, one a column; é is code page 437.
  EXPECT_EQ(8u, Header.Banner.View().size());
  EXPECT_EQ("Chapter ? ", SectionTitle(2).View());
  EXPECT_EQ(10u, Header.TitleLines[0].View().size());
  EXPECT_EQ('\x82', Header.TitleLines[0].View().back());
}

TEST_F(HeaderTextTest, MarkdownTitlesKeepTheirGlyphsAndAreCutInColumns) {
  const ManuscriptSource source{.FileName = "book.md", .Glyphs = true};
  // Twenty ideographs: the title line holds all forty columns; the banner
  // only fifteen ideographs, never half of one.
  const std::string twenty =
      "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341"
      "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341";
  const std::string text = "# " + twenty +
                           "\n\n## \u0413\u043B\u0430\u0432\u0430\n\ntext\n\n"
                           "## a" +
                           twenty + twenty + "\n\ntext\n";
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown(text, source, &m, &error)) << error;
  std::vector<uint8_t> bytes;
  BindAndLoad(m, &bytes);
  // "a" and nineteen ideographs fill 39 of the section title's 40 columns.
  ExpectHeader({.Banner = twenty.substr(0, 15 * 3),
                .TitleLines = {twenty},
                .Sections = {"\u0413\u043B\u0430\u0432\u0430",
                             "a" + twenty.substr(0, 19 * 3)},
                .InfoLines = {twenty}});
  EXPECT_EQ(30u, Header.Banner.View().size());
  EXPECT_EQ(39u, SectionTitle(2).View().size());
  // The warning shows the cut title in its own letters.
  const std::string cut =
      "the section title is 81 characters long, more "
      "than 40; it is cut to \"a" +
      twenty.substr(0, 19 * 3) + "\"";
  EXPECT_TRUE(std::any_of(
      m.Warnings.begin(), m.Warnings.end(),
      [&](const std::string& w) { return w.find(cut) != std::string::npos; }));
}

TEST_F(HeaderTextTest, ALimitCountsColumns) {
  const ManuscriptSource source{.FileName = "book.txt", .Glyphs = true};
  const std::string ten =
      "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B"
      "\u4E5D\u5341";
  struct Case {
    const char* Name;
    std::string Text;
    std::string Error;  // Empty: bound.
  };
  const Case cases[] = {
      {"FortyColumnTitle", "Title: " + ten + ten + "\n", ""},
      {"FortyTwoColumnTitle", "Title: " + ten + ten + "\u4E00\n",
       "book.txt:1:8: the title line is 42 characters long; shorten it to 40"},
      {"ThirtyOneColumnBanner", "Banner: " + ten + ten.substr(0, 15) + "a\n",
       "book.txt:1:9: the banner is 31 characters long; shorten it to 30"},
      // Messages name a title in its own letters.
      {"SectionWithoutLines", "# \u0413\u043B\u0430\u0432\u0430\n# Two",
       "book.txt:1:1: section \"\u0413\u043B\u0430\u0432\u0430\" has no "
       "lines"},
      {"FortyOneColumnSection", "# a" + ten + ten,
       "book.txt:1:3: the section title is 41 characters long; shorten it "
       "to 40"},
  };
  for (const Case& c : cases) {
    Manuscript m;
    std::string error;
    const bool bound = ParseManuscript(c.Text + "\ntext\n", source, &m, &error);
    EXPECT_EQ(c.Error.empty(), bound) << c.Name << ": " << error;
    EXPECT_EQ(c.Error, error.substr(0, error.find('\n'))) << c.Name;
  }
}

// A book whose strings hold no glyph has no block for them, and an ASCII
// book binds to the same bytes whether glyphs are allowed or not.
TEST_F(HeaderTextTest, StringsWithoutGlyphsNeedNoBlock) {
  const std::string text =
      "Banner: Plain\nTitle: A title\nInfo: An author\n\n# One\ntext\n# Two\n"
      "text\n";
  std::vector<uint8_t> withGlyphs;
  std::vector<uint8_t> without;
  for (bool glyphs : {true, false}) {
    const ManuscriptSource source{.FileName = "book.txt", .Glyphs = glyphs};
    Manuscript m;
    std::string error;
    ASSERT_TRUE(ParseManuscript(text, source, &m, &error)) << error;
    BindAndLoad(m, glyphs ? &withGlyphs : &without);
    EXPECT_TRUE(BookBlock(HeaderStringsTag).empty());
  }
  EXPECT_EQ(without, withGlyphs);
  EXPECT_EQ(PayloadSize + TrailerSize, without.size());
}

}  // namespace
}  // namespace quire
