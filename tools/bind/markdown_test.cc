#include "tools/bind/markdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/document_header.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/layout.h"
#include "tools/bind/unbind.h"

namespace quire {
namespace {

ManuscriptSource Source(bool strict = false) {
  ManuscriptSource source;
  source.FileName = "book.md";
  source.Strict = strict;
  return source;
}

// The book text a document gives, as --unbind writes it, without the
// settings block in front.
std::string BookText(const std::string& markdown, Manuscript* m = nullptr) {
  Manuscript local;
  m = m == nullptr ? &local : m;
  std::string error;
  EXPECT_TRUE(ParseMarkdown(markdown, Source(), m, &error)) << error;
  BindOptions quick;
  quick.Choice.PoolSize = 300;
  quick.Choice.SwapRounds = 1;
  const auto book = BindManuscript(*m, &error, quick);
  EXPECT_NE(book, nullptr) << error;
  if (book == nullptr) {
    return {};
  }
  const std::string text = UnbindPayload(BookPayload(*book));
  const std::size_t end = text.find("\n\n");
  return end == std::string::npos ? text : text.substr(end + 2);
}

// A thematic break across the page.
std::string Rule() {
  std::string rule;
  for (int i = 0; i < 76; ++i) {
    rule += "\xE2\x94\x80";
  }
  return rule;
}

struct TextCase {
  const char* Name;
  std::string Markdown;
  std::string Book;
};

TEST(ParseMarkdown, GivesTheBookText) {
  const TextCase cases[] = {
      {"ParagraphsWrapAt76",
       "A paragraph written on two lines\nof the source, long enough to be "
       "wrapped at the width of seventy-six characters.\n\nAnother.\n",
       "A paragraph written on two lines of the source, long enough to be "
       "wrapped at\nthe width of seventy-six characters.\n\nAnother.\n"},
      {"Emphasis", "*italic* **bold** `code` ~~gone~~ ***both***\n",
       "//italic// **bold** __code__ gone //**both**//\n"},
      {"NestedEmphasis", "*a **b** c* **x *y* z**\n",
       "//a **b** c// **x //y// z**\n"},
      {"BackslashEscapes", "\\*not\\* \\# \\[x\\] C:\\\\DOS\n",
       "*not* # [x] C:\\\\DOS\n"},
      {"EntityReferences", "&amp; &eacute; &#8212; &#x41; &Omega; &nosuch;\n",
       "& \xC3\xA9 -- A \xCE\xA9 &nosuch;\n"},
      {"HardBreaksKept", "one  \ntwo\\\nthree\nfour\n",
       "one\ntwo\nthree four\n"},
      {"BulletsHangAndNest",
       "- a long item whose text goes on past the width of the page so that it "
       "must wrap\n  - nested\n- two\n",
       "\xE2\x80\xA2 a long item whose text goes on past the width of the page "
       "so that it must\n  wrap\n  \xE2\x80\xA2 nested\n\xE2\x80\xA2 two\n"},
      {"OrderedAndTasks", "3. three\n4. four\n\n- [ ] to do\n- [x] done\n",
       "3. three\n4. four\n\n\xE2\x80\xA2 [ ] to do\n\xE2\x80\xA2 [x] done\n"},
      {"TightItemsBeginningWithASpan",
       "- **bold** x\n- [a](https://a.example) y\n- [Show](run:date)\n",
       "\xE2\x80\xA2 **bold** x\n\xE2\x80\xA2 a [1] y\n[X:date]\xE2\x80\xA2 "
       "Show\n\n[1] https:\\/\\/a.example\n"},
      {"NestedListsTwoBlanksInFromTheMarker",
       "1. one\n   - nested\n     text\n2. two\n",
       "1. one\n  \xE2\x80\xA2 nested text\n2. two\n"},
      {"LooseListsKeepTheirBlankLines", "- a\n\n- b\n",
       "\xE2\x80\xA2 a\n\n\xE2\x80\xA2 b\n"},
      {"BlockQuotes", "Before.\n\n> one\n>\n> two\n",
       "Before.\n\n\xE2\x94\x82 one\n\xE2\x94\x82\n\xE2\x94\x82 two\n"},
      {"LazyContinuation", "> quoted\nlazy line\n\n- item\nlazy too\n",
       "\xE2\x94\x82 quoted lazy line\n\n\xE2\x80\xA2 item lazy too\n"},
      {"ListInsideAQuote", "> - a\n> - b\n",
       "\xE2\x94\x82 \xE2\x80\xA2 a\n\xE2\x94\x82 \xE2\x80\xA2 b\n"},
      {"CodeFenceInsideAList", "- item\n  ```\n  **code**  kept\n  ```\n",
       "\xE2\x80\xA2 item\n      \\*\\*code\\*\\*  kept\n"},
      {"CodeBlocksLineForLine",
       "```\nint a;\tx // *y*\n\n  indented\n```\n\n    indented block\n",
       "    int a;  x \\/\\/ *y*\n\n      indented\n\n    indented block\n"},
      {"CodeTabsFromTheSourceToAMultipleOfEight",
       "```\n\tall:\n  \t x\n```\n\n    \tindented\n",
       "            all:\n             x\n\n            indented\n"},
      {"ThematicBreak", "above\n\n***\n\nbelow\n",
       "above\n\n{normal}" +
           [] {
             std::string rule;
             for (int i = 0; i < 76; ++i) {
               rule += "\xE2\x94\x80";
             }
             return rule;
           }() +
           "\n\nbelow\n"},
      {"DeeperHeadingsAreBold", "text\n### Deeper\nmore\n",
       "text\n\n**Deeper**\nmore\n"},
      {"LinksAreNumberedAndListed",
       "See [one](https://a.example/x) and [two](https://b.example), [one "
       "again](https://a.example/x), <https://c.example> and "
       "[here](#anchor).\n",
       "See one [1] and two [2], one again [1], https:\\/\\/c.example and "
       "here.\n\n[1] https:\\/\\/a.example/x\n[2] https:\\/\\/b.example\n"},
      {"Images", "![a cat](cat.png) and [![logo](l.png)](https://x.example)\n",
       "[image: a cat] and [image: logo] [1]\n\n[1] https:\\/\\/x.example\n"},
      {"ProgramLinks", "[Show the date](run:date%20-u)\n",
       "[X:date -u]Show the date\n"},
      {"Tables",
       "| Name | Size |\n|:-----|-----:|\n| a | 1 |\n| **bb** | 22 |\n",
       "{normal}\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"
       "\xE2\x94\x82 **Name** \xE2\x94\x82 **Size** \xE2\x94\x82\n"
       "{normal}\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
       "\xE2\x94\x82 a    \xE2\x94\x82    1 \xE2\x94\x82\n"
       "\xE2\x94\x82 **bb**   \xE2\x94\x82   22 \xE2\x94\x82\n"
       "{normal}\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n"},
      {"HtmlGoesThroughTheHtmlReader",
       "<div>\nblock\n</div>\n\nkept <b>bold</b> text, line one<br>line two "
       "<img src=\"c.png\" alt=\"a cat\"> <em>open\n\nnext</em> para\n",
       "block\n\nkept **bold** text, line one\nline two [image: a cat] "
       "//open//\n\nnext para\n"},
      {"HtmlTablesAreTables",
       "<table>\n<tr><th>A</th><th>B</th></tr>\n<tr><td>1</td><td>22</td>"
       "</tr>\n</table>\n",
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"
       "\xE2\x94\x82 **A** \xE2\x94\x82 **B**  \xE2\x94\x82\n"
       "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
       "\xE2\x94\x82 1 \xE2\x94\x82 22 \xE2\x94\x82\n"
       "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n"},
      {"MarkdownInHtmlCells",
       "<table>\n<tr>\n<th>Left</th><th>Right</th>\n</tr>\n<tr>\n<td>\n\n"
       "**bold** [x](https://x.example)\n\n</td>\n<td>\n\n- one\n- two\n\n"
       "</td>\n</tr>\n</table>\n\nAfter.\n",
       "{normal}"
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2"
       "\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x90\n"
       "\xE2\x94\x82 **Left**       \xE2\x94\x82 **Right**   \xE2\x94\x82\n"
       "{normal}"
       "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2"
       "\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\xA4\n"
       "\xE2\x94\x82 **bold** x [1] \xE2\x94\x82 one two \xE2\x94\x82\n"
       "{normal}"
       "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2"
       "\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
       "\x80\xE2\x94\x98\n"
       "\nAfter.\n\n[1] https:\\/\\/x.example\n"},
      {"AnHtmlTableNeverClosedLeavesTheMarkdownOutside",
       "<table><tr><td>\n\n**loose**\n",
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n\xE2\x94\x82  "
       "\xE2\x94\x82\n"
       "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n\n**loose**\n"},
      {"HtmlAfterACommentInItsBlock",
       "<!-- badges -->\n<p align=\"center\"><b>Centred</b></p>\n\ntext\n",
       "**Centred**\n\ntext\n"},
      {"HtmlDetails",
       "<details><summary>More</summary>\n\nHidden.\n\n</details>\n",
       "**More**\n\nHidden.\n"},
      {"OrderedListsFrom1000", "999. a\n1000. b\n", "999. a\n1000. b\n"},
      {"ThematicBreakFirstIsNoFrontMatter",
       "---\nA paragraph, no setting.\n\n---\nMore.\n",
       "{normal}" + Rule() + "\n\nA paragraph, no setting.\n\n{normal}" +
           Rule() + "\n\nMore.\n"},
      {"LinkNumberStaysWithItsWord",
       std::string(70, 'a') + " [bbb](https://b.example) c\n",
       "{normal}" + std::string(70, 'a') +
           "\nbbb [1] c\n\n[1] https:\\/\\/b.example\n"},
      {"TabAndLineFeedReferencesAreBlanks", "a&#9;b&#10;c&#13;d\n",
       "a b c d\n"},
      {"HeadingAfterHeading", "### One\n### Two\ntext\n",
       "**One**\n\n**Two**\ntext\n"},
      {"EmptyHeadingsAreNoLines", "text\n\n###\n\nmore\n", "text\n\nmore\n"},
      {"StylesEndWithTheirWrappedLine",
       "**a bold phrase long enough that the wrap at seventy-six columns cuts "
       "it in two** x\n",
       "**a bold phrase long enough that the wrap at seventy-six columns cuts "
       "it in**\n**two** x\n"},
      {"LongCodeLinesGoOn", "```\n" + std::string(300, 'x') + "\n```\n",
       "    " + std::string(251, 'x') + "\n{normal}\xC2\xBB" +
           std::string(49, 'x') + "\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BookText(c.Markdown), c.Book);
  }
}

TEST(ParseMarkdown, OneLevelOneHeadingFirstIsTheTitle) {
  Manuscript m;
  const std::string text = BookText(
      "# The Book\n\nForeword.\n\n## One\n\nA.\n\n## "
      "Two\n\n[l](https://l.example)"
      "\n\n### Deeper\n\nB.\n",
      &m);
  EXPECT_EQ(m.Settings.Banner, "The Book");
  ASSERT_EQ(m.Settings.TitleLines.size(), 1u);
  EXPECT_EQ(m.Settings.TitleLines[0], "The Book");
  ASSERT_EQ(m.Sections.size(), 2u);
  EXPECT_EQ(m.Sections[0].Title, "One");
  EXPECT_EQ(m.Sections[1].Title, "Two");
  EXPECT_EQ(
      text,
      "**The Book**\n\nForeword.\n\n# One\n**One**\n\nA.\n\n# Two\n**Two**"
      "\n\nl [1]\n\n**Deeper**\nB.\n\n[1] https:\\/\\/l.example\n");
}

TEST(ParseMarkdown, LevelOneAndTwoHeadingsAreSections) {
  const struct {
    const char* Name;
    std::string Markdown;
    std::vector<std::string> Titles;
  } cases[] = {
      {"TwoLevelOne",
       "# A\n\ntext\n\n## A.1\n\ntext\n\n# B\n\ntext\n",
       {"A", "  A.1", "B"}},
      {"TextBeforeTheOnlyLevelOne",
       "Intro.\n\n# A\n\n## A.1\n\ntext\n",
       {"A", "  A.1"}},
      {"SetextHeadings",
       "A\n=\n\ntext\n\nB\n-\n\ntext\n\nC\n=\n",
       {"A", "  B", "C"}},
      {"ImagesAndLinksStayOutOfTitles",
       "# A ![pic](p.png) [l](https://l.example) end\n\n# B\n",
       {"A l end", "B"}},
      {"HeadingsInContainersAreNot",
       "# A\n\n> # quoted\n\n- # listed\n\n# B\n",
       {"A", "B"}},
      {"LongTitlesCutAtAWord",
       "# A title that is much longer than the forty characters\n\n"
       "## A sub-section title much longer than forty\n\n# "
       "Averyveryveryveryveryverylongwordwithoutanyblankinit\n",
       {"A title that is much longer than the",
        "  A sub-section title much longer than",
        "Averyveryveryveryveryverylongwordwithout"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    std::string error;
    ASSERT_TRUE(ParseMarkdown(c.Markdown, Source(), &m, &error)) << error;
    std::vector<std::string> titles;
    for (const BookSection& s : m.Sections) {
      titles.push_back(s.Title);
      EXPECT_LT(s.FirstLine, m.Lines.size());
    }
    EXPECT_EQ(titles, c.Titles);
  }
}

// md4c reads past the end of a document that ends in an unclosed link; the
// bytes there are never text. An exact-size buffer lets the sanitizers see
// a read past it.
TEST(ParseMarkdown, ReadsNothingPastTheEnd) {
  for (const std::string text : {"[a](r", "x ![pic\x1C\x1C](r", "[a]: <b"}) {
    SCOPED_TRACE(text);
    const std::vector<char> exact(text.begin(), text.end());
    Manuscript m;
    std::string error;
    ASSERT_TRUE(ParseMarkdown(std::string_view(exact.data(), exact.size()),
                              Source(), &m, &error))
        << error;
    ASSERT_EQ(m.Lines.size(), 1u);
    EXPECT_EQ(m.Lines[0].Chars.find('\0'), std::string::npos);
  }
}

TEST(ParseMarkdown, CutTitlesAreWarnedOfWithTheirPlace) {
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown(
      "# One\n\n# A title that is much longer than the forty characters\n",
      Source(), &m, &error));
  ASSERT_EQ(m.Warnings.size(), 1u);
  EXPECT_EQ(m.Warnings[0],
            "book.md:3:3: warning: the section title is 53 characters long, "
            "more than 40; it is cut to \"A title that is much longer than "
            "the\"");
}

TEST(ParseMarkdown, FrontMatterTakesTheSettings) {
  Manuscript m;
  const std::string text = BookText(
      "---\ntitle: 'The Long Title of This Very Book'\nauthor: A. Writer\n"
      "Scheme: 3\nWrap: 20\nlayout: post\ntags:\n  - one\n---\n\nWords that "
      "wrap at twenty columns.\n",
      &m);
  EXPECT_EQ(m.Settings.StartScheme, 3);
  ASSERT_EQ(m.Settings.TitleLines.size(), 1u);
  EXPECT_EQ(m.Settings.TitleLines[0], "The Long Title of This Very Book");
  EXPECT_EQ(m.Settings.Banner, "The Long Title of This Very");
  EXPECT_EQ(m.Settings.InfoLines,
            (std::vector<std::string>{"The Long Title of This Very Book",
                                      "A. Writer"}));
  EXPECT_EQ(text, "Words that wrap at\ntwenty columns.\n");
  EXPECT_EQ(m.Warnings,
            (std::vector<std::string>{
                "book.md:6:1: warning: \"layout\" is not a setting of the "
                "book; it is left out",
                "book.md:7:1: warning: \"tags\" is not a setting of the book; "
                "it is left out",
                "book.md:1:1: warning: the title, as banner, is 32 characters "
                "long, more than 30; it is cut to \"The Long Title of This "
                "Very\"; \"Banner:\" in the front matter sets a shorter one"}));
}

// The information screen shows the title and the author where no Info
// lines are given: the text's own title too, which is found after the
// front matter is read.
TEST(ParseMarkdown, TitleAndAuthorFillTheInformationScreen) {
  const struct {
    const char* Name;
    std::string Markdown;
    std::vector<std::string> Info;
  } cases[] = {
      {"HeadingAlone", "# The Book\n\ntext\n", {"The Book"}},
      {"HeadingAndAuthor",
       "---\nauthor: A. Writer\n---\n# The Book\n\ntext\n",
       {"The Book", "A. Writer"}},
      {"FrontMatterTitle",
       "---\ntitle: Given\nauthor: A. Writer\n---\ntext\n",
       {"Given", "A. Writer"}},
      {"InfoLinesWin", "---\nInfo: Mine\n---\n# The Book\n\ntext\n", {"Mine"}},
      // Two level-1 headings are sections, not a title.
      {"NoTitle", "# One\n\na\n\n# Two\n\nb\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    BookText(c.Markdown, &m);
    EXPECT_EQ(c.Info, m.Settings.InfoLines);
  }
}

TEST(ParseMarkdown, ALongTitleHeadingCutForTheBannerSaysHowToSetOne) {
  Manuscript m;
  BookText("# A Title Far Longer Than Any Banner Holds\n\ntext\n", &m);
  EXPECT_EQ("A Title Far Longer Than Any", m.Settings.Banner);
  EXPECT_EQ(m.Warnings,
            (std::vector<std::string>{
                "book.md:1:3: warning: the title, as banner, is 40 characters "
                "long, more than 30; it is cut to \"A Title Far Longer Than "
                "Any\"; \"Banner:\" in the front matter sets a shorter one"}));
}

TEST(ParseMarkdown, FrontMatterLinesThatAreNoSettingsAreLeftOut) {
  Manuscript m;
  EXPECT_EQ(BookText("---\nno colon\n  - item\n\xE2\x80\x8B\nScheme: 1\n"
                     "---\ntext\n",
                     &m),
            "text\n");
  EXPECT_EQ(m.Warnings,
            (std::vector<std::string>{
                "book.md:2:1: warning: the front matter holds \"Name: "
                "value\" lines; this line is left out",
                "book.md:3:1: warning: the front matter holds \"Name: "
                "value\" lines; this line is left out",
                "book.md:4:1: warning: the front matter holds \"Name: "
                "value\" lines; this line is left out"}));
}

TEST(ParseMarkdown, GivenSettingsWin) {
  Manuscript m;
  BookText("---\nTitle: T\nBanner: B\nInfo: I\n---\n# H\n\ntext\n", &m);
  EXPECT_EQ(m.Settings.Banner, "B");
  EXPECT_EQ(m.Settings.TitleLines, (std::vector<std::string>{"H", "T"}));
  EXPECT_EQ(m.Settings.InfoLines, (std::vector<std::string>{"I"}));
}

struct ErrorCase {
  const char* Name;
  std::string Markdown;
  std::string Error;  // All of them, one a line.
};

TEST(ParseMarkdown, ReportsEveryProblemWithItsPlace) {
  const ErrorCase cases[] = {
      {"SettingsAreChecked", "---\nScheme: 40\nMargin: x\n---\ntext\n",
       "book.md:2:9: the colour scheme must be a number from 0 to 18\n"
       "book.md:3:9: the margin must be a number from 0 to 40"},
      {"CharactersWithoutCodePage437",
       "# T\n\nline \xE4\xB8\xAD and "
       "\xE4\xB8\xAD\n\n`\xE2\x82\xAC\xE2\x9C\x93`\n",
       "book.md:3:6: character \"中\" U+4E2D has no code page 437 form (2 "
       "times)\n"
       "book.md:5:3: character \"✓\" U+2713 has no code page 437 form"},
      {"NotUtf8", "fine\nbad \xFF here\nbad \xC3 too\n",
       "book.md:2:5: the bytes are not UTF-8 (a code page 437 file needs "
       "--cp437)\nbook.md:3:5: the bytes are not UTF-8 (a code page 437 file "
       "needs --cp437)"},
      {"ProgramLinkWithABracket", "[x](<run:a]b>)\n",
       "book.md:1:2: a program link's command cannot hold ], a TAB or a line "
       "end"},
      {"HtmlBlocksKeepTheirLines",
       "text\n\n<div>\n<p>\xE4\xB8\xAD</p>\n</div>\n",
       "book.md:4:1: character \"\xE4\xB8\xAD\" U+4E2D has no code page 437 "
       "form"},
      {"NulByte", std::string("a\0b\n", 4),
       "book.md:1:2: a NUL byte; a Markdown text cannot hold character 0"},
      {"Empty", "<!-- only a comment -->\n",
       "book.md: the document has no text"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    std::string error;
    EXPECT_FALSE(ParseMarkdown(c.Markdown, Source(), &m, &error));
    EXPECT_EQ(error, c.Error);
  }
}

TEST(ParseMarkdown, StandInsAndStrict) {
  const std::string text = "\xE2\x80\x9Cquoted\xE2\x80\x9D &ldquo;too&rdquo;\n";
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown(text, Source(), &m, &error)) << error;
  ASSERT_EQ(m.Lines.size(), 1u);
  EXPECT_EQ(m.Lines[0].Chars, "\"quoted\" \"too\"");
  EXPECT_EQ(m.Replacements,
            (std::vector<std::string>{
                "book.md:1:1: U+201C left double quotation mark replaced by "
                "'\"' (2 times)",
                "book.md:1:8: U+201D right double quotation mark replaced by "
                "'\"' (2 times)"}));
  EXPECT_FALSE(ParseMarkdown(text, Source(true), &m, &error));
  EXPECT_NE(
      error.find("book.md:1:1: character \"“\" U+201C has no code page 437 "
                 "form (2 times; without --strict it becomes '\"')"),
      std::string::npos)
      << error;
}

// Only HTML without text is left out: once a warning for each kind, with
// its first place and a count.
TEST(ParseMarkdown, HtmlWithoutTextIsWarnedOfOnceForEachKind) {
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown(
      "text\n\n<!-- a -->\n\nmore <b>x</b> <br> <!-- b --> <b>y</b>\n\n"
      "<script>\nvar z;\n</script>\n\n<div>\nz\n</div>\n",
      Source(), &m, &error))
      << error;
  EXPECT_EQ(m.Warnings,
            (std::vector<std::string>{
                "book.md:3:1: warning: HTML comment left out (2 times)",
                "book.md:7:1: warning: HTML <script> left out (1 time)"}));
}

// Code lines too long for a stored line go on in the next: one warning for
// the document, at the first of them.
TEST(ParseMarkdown, LongCodeLinesAreWarnedOfOnce) {
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown("text\n\n```\n" + std::string(300, 'x') + "\n" +
                                std::string(600, 'y') + "\n```\n",
                            Source(), &m, &error))
      << error;
  EXPECT_EQ(m.Lines.size(), 7u);  // text, blank, 2 + 3 of code.
  EXPECT_EQ(m.Warnings,
            (std::vector<std::string>{
                "book.md:4:1: warning: a line of code or of a table is "
                "longer than the 255 characters a line holds: it goes on in "
                "the next, marked \xC2\xBB at its start (2 times)"}));
}

// What a document of a thousand links or more shows: each number as its
// entry in the list has it.
TEST(ParseMarkdown, LinkNumbersFrom1000MatchTheirList) {
  std::string text;
  for (int i = 1; i <= 1000; ++i) {
    text += "[l](https://l.example/" + std::to_string(i) + ")\n";
  }
  const std::string book = BookText(text);
  EXPECT_NE(book.find("l [1000]\n"), std::string::npos);
  EXPECT_NE(book.find("\n[1000] https:\\/\\/l.example/1000\n"),
            std::string::npos);
}

// The book a Markdown document makes, unbound, binds again as it was and
// without a warning, wherever a style crossed a wrapped line.
TEST(ParseMarkdown, UnboundBooksBindBackWithoutWarnings) {
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown(
      "# Title\n\nSome text with **a long bold phrase that is going to cross "
      "the wrap boundary of the line** and more.\n\n- item *italic that "
      "goes on and on across the wrapped line of the list item for sure* "
      "end\n\n#\n\ntext\n",
      Source(), &m, &error))
      << error;
  BindOptions quick;
  quick.Choice.PoolSize = 300;
  quick.Choice.SwapRounds = 1;
  const auto book = BindManuscript(m, &error, quick);
  ASSERT_NE(book, nullptr) << error;
  const std::string unbound = UnbindPayload(BookPayload(*book));
  EXPECT_EQ(unbound.find("****"), std::string::npos) << unbound;
  Manuscript again;
  ManuscriptSource source;
  source.FileName = "again.txt";
  ASSERT_TRUE(ParseManuscript(unbound, source, &again, &error)) << error;
  EXPECT_TRUE(again.Warnings.empty()) << again.Warnings[0];
  const auto rebound = BindManuscript(again, &error, quick);
  ASSERT_NE(rebound, nullptr) << error;
  EXPECT_EQ(BookPayload(*rebound), BookPayload(*book));
}

// More lines and sections than one volume holds: the binder cuts them
// into as many as they need.
TEST(ParseMarkdown, TakesAnyNumberOfLinesAndSections) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "# S" + std::to_string(i) + "\n\n";
    for (int k = 0; k < 30; ++k) {
      text += "line  \nline\n\n";
    }
  }
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown(text, Source(), &m, &error)) << error;
  ASSERT_EQ(300u, m.Sections.size());
  EXPECT_EQ("S299", m.Sections.back().Title);
  EXPECT_GT(m.Lines.size(), 26000u);
}

// The Markdown example of the format's documentation binds as it stands.
TEST(ParseMarkdown, DocumentedExampleBinds) {
  std::ifstream in(QUIRE_FORMAT_DOCUMENT);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string doc = bytes.str();
  const std::size_t heading = doc.find("### A Markdown example");
  ASSERT_NE(heading, std::string::npos);
  const std::size_t open = doc.find("~~~markdown\n", heading);
  const std::size_t close = doc.find("\n~~~\n", open);
  ASSERT_NE(close, std::string::npos);
  Manuscript m;
  const std::string text =
      BookText(doc.substr(open + 12, close - open - 11), &m);
  EXPECT_TRUE(m.Warnings.empty());
  EXPECT_EQ(m.Settings.Banner, "The Lighthouse Keeper");
  EXPECT_EQ(
      m.Settings.InfoLines,
      (std::vector<std::string>{"The Lighthouse Keeper", "A. N. Author"}));
  ASSERT_EQ(m.Sections.size(), 2u);
  EXPECT_EQ(m.Sections[0].Title, "The storm");
  EXPECT_EQ(m.Sections[1].Title, "The morning");
  EXPECT_NE(text.find("[1] https:\\/\\/example.com/lamp\n\n# The morning"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[X:date]Press X to see today's date"),
            std::string::npos);
}

// The Markdown files of this machine's documentation, as other people wrote
// them: each binds, or is refused only for what a book cannot hold.
TEST(ParseMarkdown, BindsTheMachinesDocumentation) {
  // What a book cannot hold, as the messages say it.
  const char* const limits[] = {"has no code page 437 form",
                                "characters long, more than 255",
                                "section 57 starts here",
                                ": the book has ",
                                "stopped after 50 errors",
                                ": the document has no text",
                                "the text needs "};
  // A message with its numbers and characters left out, as a kind.
  auto kindOf = [](std::string line) {
    line = line.substr(0, line.find(" ("));
    std::string kind;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const bool digit = line[i] >= '0' && line[i] <= '9';
      const bool hex = line.compare(i, 2, "U+") == 0;
      if (!digit && !hex) {
        kind += line[i];
        continue;
      }
      kind += 'N';
      i += hex ? 2 : 0;
      auto more = [&](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                   : (c >= '0' && c <= '9') || c == ',';
      };
      while (i + 1 < line.size() && more(line[i + 1])) {
        ++i;
      }
    }
    return kind;
  };
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           "/usr/share/doc",
           std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().string();
    if (it->is_regular_file(ec) && IsMarkdownName(name)) {
      files.push_back(it->path());
    }
  }
  if (files.empty()) {
    GTEST_SKIP() << "no Markdown under /usr/share/doc";
  }
  std::size_t bound = 0;
  std::map<std::string, std::size_t> refusals;  // Files, by first error.
  BindOptions quick;
  quick.Choice.PoolSize = FragmentCount;
  quick.Choice.SwapRounds = 0;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    Manuscript m;
    std::string error;
    if (ParseMarkdown(bytes.str(), Source(), &m, &error) &&
        BindManuscript(m, &error, quick) != nullptr) {
      ++bound;
      continue;
    }
    std::istringstream lines(error);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
      EXPECT_TRUE(std::any_of(std::begin(limits), std::end(limits),
                              [&](const char* limit) {
                                return line.find(limit) != std::string::npos;
                              }))
          << path << ": " << line;
      if (first) {
        first = false;
        ++refusals[kindOf(line)];
      }
    }
  }
  std::cout << bound << " of " << files.size() << " bound\n";
  for (const auto& [kind, count] : refusals) {
    std::cout << count << " refused: " << kind << "\n";
  }
}

}  // namespace
}  // namespace quire

namespace quire {
namespace {

// A long paragraph goes out as it comes, its finished lines ahead of its
// end: the book is the same as when it is held whole.
TEST(ParseMarkdown, LongParagraphsComeOutAsWhole) {
  std::string markdown = "# Long\n\n";
  for (int i = 0; i < 40; ++i) {
    markdown += "Word" + std::to_string(i) + " **bold across many words " +
                std::to_string(i) + "** and _italic_ with [a link](http://e/" +
                std::to_string(i % 7) + ") ![an image](i.png) ";
    if (i % 9 == 4) {
      markdown += "-C-marked [Xlike words ";
    }
    if (i % 13 == 6) {
      markdown += "a hard break  \nafter it ";
    }
  }
  markdown += "the end.\n\n> Quoted and long: ";
  for (int i = 0; i < 60; ++i) {
    markdown += "quoted" + std::to_string(i) + " ";
  }
  markdown += "\n\n- An item, long: ";
  for (int i = 0; i < 60; ++i) {
    markdown += "item" + std::to_string(i) + " ";
  }
  markdown += "\n\n```\ncode 1\n\ncode 3\n```\n\nA last, short one.\n";

  const std::size_t usual = Layout::StreamPieces;
  Manuscript whole, streamed;
  std::string error;
  Layout::StreamPieces = std::size_t{1} << 30;
  ASSERT_TRUE(ParseMarkdown(markdown, Source(), &whole, &error)) << error;
  Layout::StreamPieces = 16;
  const bool parsed = ParseMarkdown(markdown, Source(), &streamed, &error);
  Layout::StreamPieces = usual;
  ASSERT_TRUE(parsed) << error;
  ASSERT_GT(whole.Lines.size(), 40u);
  ASSERT_EQ(whole.Lines.size(), streamed.Lines.size());
  for (std::size_t i = 0; i < whole.Lines.size(); ++i) {
    EXPECT_EQ(whole.Lines[i].Chars, streamed.Lines[i].Chars) << "line " << i;
  }
  EXPECT_EQ(whole.Warnings, streamed.Warnings);
}

}  // namespace
}  // namespace quire
