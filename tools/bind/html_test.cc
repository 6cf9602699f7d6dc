#include "tools/bind/html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/bind/bind_book.h"
#include "tools/bind/html_layout.h"
#include "tools/bind/unbind.h"

namespace quire {
namespace {

ManuscriptSource Source() {
  ManuscriptSource source;
  source.FileName = "page.html";
  return source;
}

// The book text a page gives, as --unbind writes it, without the settings
// block in front.
std::string BookText(const std::string& html, Manuscript* m = nullptr) {
  Manuscript local;
  m = m == nullptr ? &local : m;
  std::string error;
  EXPECT_TRUE(ParseHtml(html, Source(), m, &error)) << error;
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

const std::string Bullet = "\xE2\x80\xA2";
const std::string Bar = "\xE2\x94\x82";

TEST(ParseHtml, GivesTheBookText) {
  const struct {
    const char* Name;
    std::string Html;
    std::string Book;
  } cases[] = {
      {"BlanksRunTogether",
       "<p>one\n   two <span> three </span>  four</p>\n\n<p>five</p>",
       "one two three four\n\nfive\n"},
      {"Styles",
       "<p><em>a</em> <i>b</i> <strong>c</strong> <b>d</b> <u>e</u> "
       "<code>f</code> <s>g</s></p>",
       "//a// //b// **c** **d** __e__ __f__ g\n"},
      {"LineBreaksButNotAtTheEnd", "<p>a<br>b<br><br>c<br></p><p>d</p>",
       "a\nb\n\nc\n\nd\n"},
      {"TextOutsideParagraphs", "<div>loose <b>text</b></div><div>more</div>",
       "loose **text**\nmore\n"},
      {"ListsNestedNumberedAndTasks",
       "<ul><li><input type=checkbox checked> done</li><li>two<ul><li>in"
       "</li></ul></li></ul><ol start=\"7\"><li>seven</li><li>eight</li>"
       "</ol>",
       Bullet + " [x] done\n" + Bullet + " two\n  " + Bullet + " in\n\n" +
           "7. seven\n8. eight\n"},
      {"ListItemsWithParagraphsAreLoose",
       "<ol><li><p>a</p></li><li><p>b</p></li></ol>", "1. a\n\n2. b\n"},
      {"Quote", "<p>x</p><blockquote><p>q</p><p>r</p></blockquote>",
       "x\n\n" + Bar + " q\n" + Bar + "\n" + Bar + " r\n"},
      {"PreformattedLineForLine", "<pre>\nint a;\n  **b**\tc\n</pre>",
       "    int a;\n      \\*\\*b\\*\\* c\n"},
      {"LinksNumberedAnchorsNot",
       "<p><a href=\"https://a.example/\">one</a>, <a href=\"#x\">here</a>, "
       "<a name=\"y\">there</a>, <a href=\"https://a.example/\">again</a></p>",
       "one [1], here, there, again [1]\n\n[1] https:\\/\\/a.example/\n"},
      {"Images",
       "<p><img src=\"a.png\" alt=\"a cat\"> <img src=\"dir/b.png?s=2\"> "
       "<img src=\"spacer.gif\" alt=\"\">.</p>",
       "[image: a cat] [image: b.png] .\n"},
      {"Definitions",
       "<dl><dt>Term</dt><dd>What it means.</dd><dt>Two</dt>"
       "<dd>More.</dd></dl>",
       "**Term**\n    What it means.\n\n**Two**\n    More.\n"},
      {"DetailsAndSummary",
       "<details><summary>More</summary><p>Hidden.</p></details>",
       "**More**\nHidden.\n"},
      {"NoTextLeftOutUnknownElementsKept",
       "<p>a<script>x()</script><style>p{}</style><!-- c --><custom>b"
       "</custom><noscript>n</noscript></p>",
       "ab\n"},
      {"References", "<p>&eacute; &amp; &mdash; &#x41; &hellip;</p>",
       "\xC3\xA9 & -- A ...\n"},
      {"Notes",
       "<p>Said<a epub:type=\"noteref\" href=\"#n1\">1</a> and "
       "<a role=\"doc-noteref\" href=\"#n2\">2</a>.</p>"
       "<aside epub:type=\"footnote\" id=\"n1\"><p>The first.</p></aside>"
       "<aside id=\"n2\">Second.</aside>",
       "Said[1] and [2].\n\n[1] The first.\n[2] Second.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BookText(c.Html), c.Book);
  }
}

TEST(ParseHtml, TablesKeepTheirColumns) {
  // A cell across two columns leaves the second empty; one down two rows
  // leaves the cell below it empty; the first row of header cells is the
  // head; alignment comes from align or the style.
  const std::string text = BookText(
      "<table><caption>Sizes</caption>"
      "<tr><th>Name</th><th>Kind</th><th>Size</th></tr>"
      "<tr><td colspan=2>both</td><td align=right>1</td></tr>"
      "<tr><td rowspan=2>tall</td><td>x</td><td style=\"text-align: "
      "right\">22</td></tr>"
      "<tr><td>y</td><td>333</td></tr></table>");
  const std::string h = "\xE2\x94\x80";
  auto rule = [&](const char* left, const char* mid, const char* right,
                  std::vector<int> widths) {
    std::string line = std::string("{normal}") + left;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      for (int k = 0; k < widths[i] + 2; ++k) {
        line += h;
      }
      line += i + 1 < widths.size() ? mid : right;
    }
    return line + "\n";
  };
  const std::vector<int> w = {4, 4, 4};
  EXPECT_EQ(text,
            "**Sizes**\n" +
                rule("\xE2\x94\x8C", "\xE2\x94\xAC", "\xE2\x94\x90", w) + Bar +
                " **Name** " + Bar + " **Kind** " + Bar + " **Size** " + Bar +
                "\n" + rule("\xE2\x94\x9C", "\xE2\x94\xBC", "\xE2\x94\xA4", w) +
                Bar + " both " + Bar + "      " + Bar + "    1 " + Bar + "\n" +
                Bar + " tall " + Bar + " x    " + Bar + "   22 " + Bar + "\n" +
                Bar + "      " + Bar + " y    " + Bar + "  333 " + Bar + "\n" +
                rule("\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\x98", w));
}

TEST(ParseHtml, TitleAuthorAndHeadingsAsMarkdownHasThem) {
  Manuscript m;
  const std::string text = BookText(
      "<html><head><title>The Page</title><meta name=\"author\" "
      "content=\"A. Writer\"></head><body><h1>Main</h1><p>Intro.</p>"
      "<h2>One</h2><p>A.</p><h2> </h2><h2>Two <img src=x.png alt=pic></h2>"
      "<h3>Deeper</h3><p>B.</p></body></html>",
      &m);
  EXPECT_EQ(m.Settings.Banner, "The Page");
  EXPECT_EQ(m.Settings.TitleLines,
            (std::vector<std::string>{"Main", "The Page"}));
  EXPECT_EQ(m.Settings.InfoLines,
            (std::vector<std::string>{"Main", "A. Writer"}));
  std::vector<std::string> titles;
  for (const BookSection& s : m.Sections) {
    titles.push_back(s.Title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two"}));
  EXPECT_NE(text.find("**Deeper**\nB."), std::string::npos) << text;
}

TEST(ParseHtml, ReadsTheCharsetThePageDeclares) {
  Manuscript m;
  EXPECT_EQ(BookText("<html><head><meta charset=\"iso-8859-1\"></head>"
                     "<body><p>caf\xE9</p></body></html>",
                     &m),
            "caf\xC3\xA9\n");
}

TEST(ParseHtml, ReportsWhatABookCannotHold) {
  const struct {
    const char* Name;
    std::string Html;
    std::string Error;
  } cases[] = {
      {"NoText", "<html><head><title>T</title></head><body> </body></html>",
       "page.html: the page has no text"},
      {"CharacterWithoutCodePage437", "<p>a</p>\n<p>\xE4\xB8\xAD</p>",
       "page.html:2:1: character \"\xE4\xB8\xAD\" U+4E2D has no code page 437 "
       "form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    std::string error;
    EXPECT_FALSE(ParseHtml(c.Html, Source(), &m, &error));
    EXPECT_EQ(error, c.Error);
  }
}

// Everything a parse gives: its result, messages, lines (style codes and
// source lines with them), sections and settings.
std::string Everything(const std::string& html) {
  Manuscript m;
  std::string error;
  std::string all = ParseHtml(html, Source(), &m, &error) ? "ok\n" : "no\n";
  all += error + "\n";
  for (const std::string& w : m.Warnings) {
    all += "warning " + w + "\n";
  }
  for (const BookLine& line : m.Lines) {
    all += std::to_string(line.SourceLine) + ": " + line.Chars + "\n";
  }
  for (const BookSection& s : m.Sections) {
    all += "section " + s.Title + " at " + std::to_string(s.FirstLine) + "\n";
  }
  all += "banner " + m.Settings.Banner + "\n";
  for (const std::string& info : m.Settings.InfoLines) {
    all += "info " + info + "\n";
  }
  return all;
}

// A body is walked as it is parsed, what has been walked freed: the book
// must be the one the whole tree gives, where a line break waits for what
// follows it, where blanks follow what was freed, where notes stand before
// or after their marks, where the parse is given up.
TEST(ParseHtml, ABodyReadAsItIsParsedIsTheWholeTreesBook) {
  std::string manyRefused = "<div>";
  for (int i = 0; i < 60; ++i) {
    manyRefused += "<p>a \xE4\xB8\xAD</p>\n";
  }
  manyRefused += "</div><p>after</p>";
  const struct {
    const char* Name;
    std::string Html;
  } cases[] = {
      {"BreaksInTheBody",
       "<body>a<br>b<br>  <div>c</div>d<br>\n<span></span> <br>"
       "<img alt=i><br></body>"},
      {"BreaksBeforeBlocksAndEmptyElements",
       "<div>x<br><span></span> <img alt=i> </div><div>y<br></div>z<br>"
       "<!-- c --><p>p</p>"},
      {"BlanksAfterImagesAndBlocks",
       "<div><img alt=a> <b>b</b></div> text <img alt=c>\n <p>p</p>"
       "<div><hr> <table><tr><td>t</td></tr></table> <b>x</b></div>"},
      {"FramesWithinFrames",
       "<body><section id=s><article><blockquote><div>q1</div><p>q2</p>"
       "</blockquote><li>loose item</li><dd>def</dd></article></section>"
       "<font>plain <b>x</b> <center>c</center></font></body>"},
      {"BlocksInFrames",
       "<div><ul><li>a</li><li><p>b</p></li></ul><table><tr><th>h</th></tr>"
       "<tr><td>c</td></tr></table><pre>\nx\n y</pre><hr><dl><dt>t</dt>"
       "<dd>d</dd></dl><h3>h3</h3></div>"},
      {"NotesAfterTheirMarks",
       "<p>Mark<a epub:type=\"noteref\" href=\"#n1\">1</a> and "
       "<a role=\"doc-noteref\" href=\"#n2\">2</a></p><div><aside "
       "id=\"n1\">First <b>note</b><span id=n2>inner</span></aside></div>"
       "<aside id=\"n2\">Second</aside><p id=\"n1\">dup</p>"},
      {"ANoteBeforeItsMark",
       "<div><aside id=n>Early</aside></div><p>x<a role=doc-noteref "
       "href=\"#n\">*</a></p>"},
      {"ANoteThatIsTheBody",
       "<body id=b><p>x<a role=doc-noteref href=\"#b\">*</a></p></body>"},
      {"TextAfterTheBody",
       "<html><body><p>in</p></body></html>after<p>more</p>"},
      {"NoBody", "<html><head><title>T</title></head></html>"},
      {"TitleAndSections",
       "<title>The Page</title><meta name=author content=Me><h1>Title</h1>"
       "<div><h2>A</h2><p>a</p><blockquote><h2>q</h2></blockquote><h2>B</h2>"
       "<p>b</p></div>"},
      {"TextBeforeTheFirstHeading",
       "<div>text</div><h1>A</h1><p>a</p><h1>B</h1><p>b</p>"},
      {"UnclosedElements",
       "<div><p>one<div>two<li>three</div>four<blockquote>five"},
      {"CommentsAndScriptsBetween",
       "<body><!-- c --><script>x</script>a<!-- d --><br><!-- e -->b"
       "<style>s</style></body>"},
      {"GivenUpAfterTooManyProblems", manyRefused},
      {"ListsTightLooseAndTasks",
       "<ul><li>a</li><li>b<ul><li>in</li></ul></li></ul><ol start=7><li>"
       "<p>p</p></li><li>q</li>x<div><p>not an item's</p></div></ol><ul><li>"
       " <input type=checkbox checked> done</li><li id=i>plain</li></ul>"
       "<menu><li>m</li></menu>"},
      {"ListsInFramesAndAfterBreaks",
       "<div>t<br><ul><li>a</li></ul><section><ol><li>b</li><li>c<br>d</li>"
       "</ol></section></div>"},
      {"TablesWithGroupsAndCaptions",
       "<table><caption>Cap</caption><thead><tr><th>h</th><th>i</th></tr>"
       "</thead><tbody><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td>"
       "</tr></tbody><tfoot><tr><td colspan=2 align=right>f</td></tr></tfoot>"
       "</table><table><tr><th>x</th><th>y</th></tr><tr><td>1</td><td>2</td>"
       "</tr></table><table><tr><th>x</th><td>y</td></tr></table>"
       "<table><tr><th>top</th></tr><thead><tr><th>h</th></tr></thead><tr>"
       "<td>x</td></tr></table>"},
      {"TablesThatCannotGoOpen",
       "<table><tr><td>a</td></tr><caption>late</caption></table>"
       "<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>"
       "<table><caption>no cells</caption><tr></tr></table>"
       "<table>text<colgroup></colgroup><tbody><tbody><tr><td>deep</td></tr>"
       "</tbody></tbody></table>"},
      {"GivenUpInAListAndATable", "<ul><li>\xE4\xB8\xAD</li>" +
                                      std::string(60 * 18, ' ') +
                                      manyRefused.substr(5, 900) +
                                      "</ul><table><tr><td>t</td></tr>"
                                      "</table>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    HtmlStreaming = false;
    const std::string whole = Everything(c.Html);
    HtmlStreaming = true;
    EXPECT_EQ(Everything(c.Html), whole);
  }
  HtmlStreaming = true;
}

TEST(ParseHtml, APageTheBinderWroteIsABook) {
  EXPECT_EQ(QuirePageOf("<script type=\"application/octet-stream\" "
                        "id=\"quire-book\" data-packing=\"deflate\">eJ"
                        "</script>"),
            QuirePage::Book);
  EXPECT_EQ(QuirePageOf("<script type=\"application/octet-stream\" "
                        "id=\"quire-book\"></script>"),
            QuirePage::Reader);
  EXPECT_EQ(QuirePageOf("<p>quire-book</p>"), QuirePage::None);
  EXPECT_TRUE(IsHtmlName("A.HTM"));
  EXPECT_TRUE(IsHtmlName("b.xhtml"));
  EXPECT_FALSE(IsHtmlName("c.md"));
}

}  // namespace
}  // namespace quire
