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
#include "tools/bind/epub.h"
#include "tools/bind/html.h"
#include "tools/bind/manuscript.h"
#include "tools/bind/markdown.h"
#include "tools/bind/zip_maker.h"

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

// An EPUB of one page, `title` by `creator`.
std::vector<std::pair<std::string, std::string>> EpubOf(
    const std::string& title, const std::string& creator,
    const std::string& page) {
  return {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:"
       "names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
       "full-path=\"content.opf\" media-type=\"application/"
       "oebps-package+xml\"/></rootfiles></container>"},
      {"content.opf",
       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/"
       "opf\" version=\"3.0\"><metadata xmlns:dc=\"http://purl.org/dc/"
       "elements/1.1/\"><dc:title>" +
           title + "</dc:title><dc:creator>" + creator +
           "</dc:creator></metadata><manifest><item id=\"p\" href=\"p.xhtml\" "
           "media-type=\"application/xhtml+xml\"/></manifest><spine>"
           "<itemref idref=\"p\"/></spine></package>"},
      {"p.xhtml", page},
  };
}

// The bytes that begin an escape in a glyph book (☻ ♫ ☼) in every kind of
// header string, however the author wrote them: beside a glyph the header
// strings block gives them as glyphs, and the book loads and shows them.
TEST_F(HeaderTextTest, TheBytesThatBeginAnEscapeShowInEveryHeaderString) {
  enum class Source { Manuscript, Markdown, Html, Epub };
  struct Case {
    const char* Name;
    Source From;
    std::string Text;  // '@' is the character, as `forms` write it.
    std::vector<std::string> Forms;
    Expected Shown;  // '@' is the character.
  };
  const std::string zhe = "\u0436";
  const std::string quoted = "\u201Cb\u201D";
  const std::vector<std::string> anyForm = {"\\x02", "\\x0E", "\\x0F"};
  const Case cases[] = {
      {"Settings",
       Source::Manuscript,
       "Banner: x @ " + zhe + "\nTitle: A @ " + quoted + "\nInfo: i @" + zhe +
           "@\n\n# S @ " + zhe + "\ntext @\n",
       {"\\x@", "@raw", "@char"},
       {.Banner = "x @ " + zhe,
        .TitleLines = {"A @ " + quoted},
        .Sections = {"S @ " + zhe},
        .InfoLines = {"i @" + zhe + "@"}}},
      // Glyph 1 is a mark's first number: the byte is never taken for one.
      {"BeforeTwoLetters",
       Source::Manuscript,
       "Title: @\u00C7\u00C7 " + zhe + "\n\n# @\u00C7\u00C7\ntext\n",
       {"\\x@", "@char"},
       {.Banner = "",
        .TitleLines = {"@\u00C7\u00C7 " + zhe},
        .Sections = {"@\u00C7\u00C7"},
        .InfoLines = {}}},
      {"Heading",
       Source::Markdown,
       "# A @ " + quoted + "\n\ntext\n\n## B @" + zhe + "\n\nmore\n",
       {"@raw", "@char"},
       {.Banner = "A @ " + quoted,
        .TitleLines = {"A @ " + quoted},
        .Sections = {"B @" + zhe},
        .InfoLines = {"A @ " + quoted}}},
      {"FrontMatter",
       Source::Markdown,
       "---\ntitle: A @ " + quoted + "\nauthor: B @ " + zhe + "\n---\n\ntext\n",
       {"@raw", "@char"},
       {.Banner = "A @ " + quoted,
        .TitleLines = {"A @ " + quoted},
        .Sections = {},
        .InfoLines = {"A @ " + quoted, "B @ " + zhe}}},
      {"WebPage",
       Source::Html,
       "<html><head><title>A @ " + quoted +
           "</title><meta name=\"author\" content=\"B @ " + zhe +
           "\"></head><body><h1>H @" + zhe + "</h1><p>t</p></body></html>",
       {"@char"},
       {.Banner = "A @ " + quoted,
        .TitleLines = {"H @" + zhe, "A @ " + quoted},
        .Sections = {},
        .InfoLines = {"H @" + zhe, "B @ " + zhe}}},
      // Without a table of contents the page's heading is a title line.
      {"Epub",
       Source::Epub,
       "A @ " + quoted,
       {"@char"},
       {.Banner = "A @ " + quoted,
        .TitleLines = {"H @" + zhe, "A @ " + quoted},
        .Sections = {},
        .InfoLines = {"A @ " + quoted, "B @" + zhe}}},
  };
  const std::string Page =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://"
      "www.w3.org/1999/xhtml\"><head><title>t</title></head><body><h1>H @" +
      zhe + "</h1><p>t</p></body></html>";
  const char escapes[] = {'\x02', '\x0E', '\x0F'};
  const char* const characters[] = {"\u263B", "\u266B", "\u263C"};
  const auto put = [](std::string text, const std::string& what) {
    for (std::size_t at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + what.size())) {
      text.replace(at, 1, what);
    }
    return text;
  };
  for (const Case& c : cases) {
    for (std::size_t e = 0; e < 3; ++e) {
      for (const std::string& form : c.Forms) {
        const std::string written = form == "\\x@" ? std::string(anyForm[e])
                                    : form == "@raw"
                                        ? std::string(1, escapes[e])
                                        : std::string(characters[e]);
        SCOPED_TRACE(std::string(c.Name) + " " + characters[e] + " " + form);
        const std::string text = put(c.Text, written);
        Manuscript m;
        std::string error;
        bool parsed = false;
        switch (c.From) {
          case Source::Manuscript:
            parsed = ParseManuscript(
                text, {.FileName = "b.txt", .Glyphs = true}, &m, &error);
            break;
          case Source::Markdown:
            parsed = ParseMarkdown(text, {.FileName = "b.md", .Glyphs = true},
                                   &m, &error);
            break;
          case Source::Html:
            parsed = ParseHtml(text, {.FileName = "b.html", .Glyphs = true}, &m,
                               &error);
            break;
          case Source::Epub:
            parsed =
                ParseEpub(MakeZip(EpubOf(text, put("B @" + zhe, written),
                                         put(Page, written))),
                          {.FileName = "b.epub", .Glyphs = true}, &m, &error);
            break;
        }
        ASSERT_TRUE(parsed) << error;
        std::vector<uint8_t> bytes;
        BindAndLoad(m, &bytes);
        ASSERT_FALSE(BookBlock(HeaderStringsTag).empty());
        Expected shown = c.Shown;
        shown.Banner = put(shown.Banner, characters[e]);
        for (auto* strings :
             {&shown.TitleLines, &shown.Sections, &shown.InfoLines}) {
          for (std::string& s : *strings) {
            s = put(s, characters[e]);
          }
        }
        ExpectHeader(shown);
      }
    }
  }
}

// A page-break character that begins an escape is one character still: a
// book of code page 437 takes it; a glyph book refuses it with the reason.
TEST_F(HeaderTextTest, APageBreakThatBeginsAnEscapeIsOneCharacter) {
  const ManuscriptSource source{.FileName = "book.txt", .Glyphs = true};
  for (const char* marker : {"\\x0E", "\u266B"}) {
    SCOPED_TRACE(marker);
    for (const bool glyphBook : {false, true}) {
      Manuscript m;
      std::string error;
      ASSERT_TRUE(ParseManuscript(std::string("Page break: ") + marker +
                                      "\n\ntext" +
                                      (glyphBook ? " \u0436\n" : "\n"),
                                  source, &m, &error))
          << error;
      EXPECT_EQ(0x0E, m.Settings.PageBreakMarker);
      std::vector<std::unique_ptr<BoundBook>> volumes;
      std::vector<uint8_t> bytes;
      EXPECT_EQ(!glyphBook, BindVolumes(m, &volumes, &bytes, &error));
      if (glyphBook) {
        EXPECT_NE(std::string::npos,
                  error.find("the page-break character begins a glyph's"))
            << error;
      } else {
        EXPECT_EQ("", error);
      }
    }
  }
}

}  // namespace
}  // namespace quire
