#include "tools/bind/epub.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/line_decoding.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/html_layout.h"
#include "tools/bind/zip_maker.h"

namespace quire {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

ManuscriptSource Source() {
  ManuscriptSource source;
  source.FileName = "book.epub";
  return source;
}

const std::string Container =
    "<?xml version=\"1.0\"?><container version=\"1.0\" "
    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
    "<rootfile full-path=\"OEBPS/content.opf\" "
    "media-type=\"application/oebps-package+xml\"/></rootfiles></container>";

std::string Package(const std::string& manifest, const std::string& spine,
                    const std::string& toc = "") {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/"
         "opf\" version=\"3.0\"><metadata xmlns:dc=\"http://purl.org/dc/"
         "elements/1.1/\"><dc:title>A Small Book</dc:title><dc:creator>A. "
         "Writer</dc:creator><dc:language>en</dc:language></metadata>"
         "<manifest>" +
         manifest + "</manifest><spine" + toc + ">" + spine +
         "</spine></package>";
}

std::string Page(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://"
         "www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
         "<head><title>t</title></head><body>" +
         body + "</body></html>";
}

// An EPUB 3 book of two chapters, the second in two parts, with a cover,
// a note and links within the book and out of it.
Files Epub3() {
  return {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml", Container},
      {"OEBPS/content.opf",
       Package(
           "<item id=\"nav\" href=\"nav.xhtml\" "
           "media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
           "<item id=\"c\" href=\"img/cover.jpg\" media-type=\"image/jpeg\" "
           "properties=\"cover-image\"/>"
           "<item id=\"t\" href=\"text/title.xhtml\" "
           "media-type=\"application/xhtml+xml\"/>"
           "<item id=\"a\" href=\"text/one.xhtml\" "
           "media-type=\"application/xhtml+xml\"/>"
           "<item id=\"b\" href=\"text/two%20b.xhtml\" "
           "media-type=\"application/xhtml+xml\"/>",
           "<itemref idref=\"t\"/><itemref idref=\"a\"/><itemref "
           "idref=\"b\"/>")},
      {"OEBPS/nav.xhtml",
       Page("<nav epub:type=\"landmarks\"><ol><li><a href=\"text/one.xhtml\">"
            "Wrong</a></li></ol></nav><nav epub:type=\"toc\"><ol>"
            "<li><a href=\"text/one.xhtml\">Chapter One</a></li>"
            "<li><a href=\"text/two%20b.xhtml\">Chapter Two</a><ol>"
            "<li><a href=\"text/two%20b.xhtml#p2\">Part Two</a></li></ol>"
            "</li></ol></nav>")},
      {"OEBPS/text/title.xhtml",
       Page("<p><img src=\"../img/cover.jpg\" alt=\"Cover\"/></p>")},
      {"OEBPS/text/one.xhtml",
       Page("<h1>One</h1><p>First<a epub:type=\"noteref\" "
            "href=\"two%20b.xhtml#n\">1</a>, see <a href=\"two%20b.xhtml\">two"
            "</a> and <a href=\"https://x.example/\">x</a>.</p>")},
      {"OEBPS/text/two b.xhtml",
       Page("<h1>Two</h1><p>Second.</p><h2 id=\"p2\">Part</h2><p>Third.</p>"
            "<aside epub:type=\"footnote\" id=\"n\"><p>The note.</p></aside>")},
  };
}

std::string LinesOf(const Manuscript& m) {
  std::string text;
  for (const BookLine& line : m.Lines) {
    for (char c : line.Chars) {
      if (static_cast<uint8_t>(c) >= 0x20) {
        text += c;  // Style codes left out.
      }
    }
    text += '\n';
  }
  return text;
}

TEST(ParseEpub, SpineInOrderSectionsFromTheTableOfContents) {
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseEpub(MakeZip(Epub3()), Source(), &m, &error)) << error;
  EXPECT_EQ(LinesOf(m),
            "[image: cover]\n\nOne\nFirst[1], see two and x [2].\n\n"
            "[1] The note.\n[2] https://x.example/\n\nTwo\nSecond.\n\n"
            "Part\nThird.\n");
  std::vector<std::pair<std::string, std::string>> sections;
  for (const BookSection& s : m.Sections) {
    sections.emplace_back(s.Title, m.Lines[s.FirstLine].Chars);
  }
  auto bold = [](const char* text) {
    return std::string(1, static_cast<char>(BoldOn)) + text +
           static_cast<char>(BoldOff);
  };
  EXPECT_EQ(sections, (std::vector<std::pair<std::string, std::string>>{
                          {"Chapter One", bold("One")},
                          {"Chapter Two", bold("Two")},
                          {"  Part Two", bold("Part")}}));
  EXPECT_EQ(m.Settings.Banner, "A Small Book");
  EXPECT_EQ(
      m.Settings.InfoLines,
      (std::vector<std::string>{"A Small Book", "A. Writer", "Language: en"}));
}

// Each document's body is walked as it is parsed, one document at a time:
// the book must be the one whole trees give, with notes in a document
// before or after their marks, inside blocks and inside other notes.
TEST(ParseEpub, DocumentsReadAsTheyAreParsedGiveTheWholeTreesBook) {
  Files notesFirst = Epub3();
  notesFirst[6].second = Page(
      "<div><aside epub:type=\"footnote\" id=\"early\"><p>Early "
      "<span id=\"inner\">inner</span>.</p></aside></div><p>Mark<a "
      "epub:type=\"noteref\" href=\"#early\">1</a><a epub:type=\"noteref\" "
      "href=\"one.xhtml#late\">2</a><a epub:type=\"noteref\" "
      "href=\"#inner\">3</a></p><section><h2 id=\"p2\">Part</h2>"
      "<p>x<br></p>y<br></section>");
  notesFirst[5].second = Page(
      "<h1>One</h1><blockquote><p>q</p><aside epub:type=\"footnote\" "
      "id=\"late\">Late.</aside></blockquote>");
  const std::pair<const char*, Files> books[] = {{"Epub3", Epub3()},
                                                 {"NotesFirst", notesFirst}};
  const auto everything = [](const Files& files) {
    Manuscript m;
    std::string error;
    const bool ok = ParseEpub(MakeZip(files), Source(), &m, &error);
    std::string all = (ok ? "ok " : "no ") + error + "\n" + LinesOf(m);
    for (const BookSection& s : m.Sections) {
      all += s.Title + " at " + std::to_string(s.FirstLine) + "\n";
    }
    for (const std::string& w : m.Warnings) {
      all += w + "\n";
    }
    return all;
  };
  for (const auto& [name, files] : books) {
    SCOPED_TRACE(name);
    HtmlStreaming = false;
    const std::string whole = everything(files);
    HtmlStreaming = true;
    EXPECT_EQ(everything(files), whole);
    EXPECT_NE(whole.find("ok"), std::string::npos) << whole;
  }
  HtmlStreaming = true;
}

// More entries than a volume's menu holds: every one is a section, at its
// level (the binder spreads them over volumes).
TEST(ParseEpub, EveryEntryOfTheTableOfContentsIsASection) {
  Files files = Epub3();
  std::string nav = "<nav epub:type=\"toc\"><ol>";
  std::string one = "<h1>One</h1>";
  for (int c = 1; c <= 3; ++c) {
    nav += "<li><a href=\"text/one.xhtml#c" + std::to_string(c) +
           "\">Chapter " + std::to_string(c) + "</a><ol>";
    one += "<h2 id=\"c" + std::to_string(c) + "\">C</h2>";
    for (int p = 1; p <= 25; ++p) {
      const std::string id = std::to_string(c) + "-" + std::to_string(p);
      nav += "<li><a href=\"text/one.xhtml#p" + id + "\">Part " + id +
             "</a><ol><li><a href=\"text/one.xhtml#p" + id + "\">Deep " + id +
             "</a></li></ol></li>";
      one += "<p id=\"p" + id + "\">Text of " + id + ".</p>";
    }
    nav += "</ol></li>";
  }
  files[3].second = Page(nav + "</ol></nav>");
  files[5].second = Page(one);
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseEpub(MakeZip(files), Source(), &m, &error)) << error;
  ASSERT_EQ(m.Sections.size(), 3u + 3 * 25 * 2);
  EXPECT_EQ(m.Sections[0].Title, "Chapter 1");
  EXPECT_EQ(m.Sections[1].Title, "  Part 1-1");
  EXPECT_EQ(m.Sections[2].Title, "    Deep 1-1");
  EXPECT_EQ(m.Sections.back().Title, "    Deep 3-25");
  EXPECT_EQ(m.Lines[m.Sections.back().FirstLine].Chars, "Text of 3-25.");
}

TEST(ParseEpub, Epub2TableOfContentsFromTheNcx) {
  Files files = Epub3();
  files[2].second = Package(
      "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/"
      "x-dtbncx+xml\"/><item id=\"a\" href=\"text/one.xhtml\" "
      "media-type=\"application/xhtml+xml\"/><item id=\"b\" "
      "href=\"text/two%20b.xhtml\" media-type=\"application/xhtml+xml\"/>",
      "<itemref idref=\"a\"/><itemref idref=\"b\"/>", " toc=\"ncx\"");
  files.push_back(
      {"OEBPS/toc.ncx",
       "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/"
       "ncx/\"><navMap><navPoint id=\"a\"><navLabel><text>First</text>"
       "</navLabel><content src=\"text/one.xhtml\"/><navPoint id=\"b\">"
       "<navLabel><text>Inner</text></navLabel><content "
       "src=\"text/two%20b.xhtml#p2\"/></navPoint></navPoint></navMap></ncx>"});
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseEpub(MakeZip(files), Source(), &m, &error)) << error;
  std::vector<std::string> titles;
  for (const BookSection& s : m.Sections) {
    titles.push_back(s.Title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "  Inner"}));
}

TEST(ParseEpub, RefusesProtectedAndMalformedBooks) {
  Files encrypted = Epub3();
  encrypted.push_back(
      {"META-INF/encryption.xml",
       "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
       "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
       "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/"
       "xmlenc#aes128-cbc\"/><enc:CipherData><enc:CipherReference "
       "URI=\"OEBPS/text/one.xhtml\"/></enc:CipherData></enc:EncryptedData>"
       "</encryption>"});
  Files fontsOnly = encrypted;
  const std::string aes = "http://www.w3.org/2001/04/xmlenc#aes128-cbc";
  std::string& xml = fontsOnly.back().second;
  xml.replace(xml.find(aes), aes.size(), "http://www.idpf.org/2008/embedding");
  Files missing = Epub3();
  missing.pop_back();
  Files noPackage = {{"META-INF/container.xml", "<container/>"}};
  Files emptyDocument = Epub3();
  emptyDocument[4].second = "<!-- no element at all -->";
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Error;  // "" when the book binds.
  } cases[] = {
      {"Encrypted", MakeZip(encrypted),
       "book.epub: the book is protected (DRM: its documents are encrypted) "
       "and cannot be read"},
      {"ObfuscatedFontsAreNoProtection", MakeZip(fontsOnly), ""},
      {"ADocumentOfNothing", MakeZip(emptyDocument), ""},
      {"NotAZip", "<html>not a zip</html>",
       "book.epub: not an EPUB: the zip archive cannot be read (Not a zip "
       "archive)"},
      {"NoContainer", MakeZip({{"a.txt", "a"}}),
       "book.epub: not an EPUB: the book names META-INF/container.xml, which "
       "it does not hold"},
      {"NoPackage", MakeZip(noPackage),
       "book.epub: not an EPUB: META-INF/container.xml names no package "
       "document"},
      {"MissingDocument", MakeZip(missing),
       "book.epub: the book names OEBPS/text/two b.xhtml, which it does not "
       "hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    std::string error;
    EXPECT_EQ(ParseEpub(c.Bytes, Source(), &m, &error), c.Error.empty());
    EXPECT_EQ(error, c.Error);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The words of `text`: runs of ASCII letters and digits.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9')) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

// Debian's live manual in English, as a reader of EPUBs has it: its menu
// is its table of contents, and its text holds every word of its
// documents in their order, with only the numbers of links and lists, image
// marks and the lists of link addresses added.
TEST(ParseEpub, TheLiveManual) {
  const std::string path =
      "/usr/share/doc/live-manual/epub/live-manual.en.epub";
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "live-manual-epub is not installed";
  }
  const std::string bytes = ReadFile(path);
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseEpub(bytes, Source(), &m, &error)) << error;
  // The menu: the table of contents, every entry; the long titles of its
  // deeper levels cut, with one warning for them all.
  ASSERT_EQ(m.Warnings.size(), 1u);
  EXPECT_NE(m.Warnings[0].find(" titles of the table of contents are longer "
                               "than the menu's 40 characters"),
            std::string::npos)
      << m.Warnings[0];
  ASSERT_GE(m.Sections.size(), 100u);
  EXPECT_EQ(m.Sections[0].Title, "Table of Contents");
  EXPECT_EQ(m.Sections[1].Title, "Live Systems Manual");
  EXPECT_EQ(m.Sections[2].Title, "  About");
  EXPECT_EQ(m.Sections[4].Title, "    1. About this manual");
  for (std::size_t i = 1; i < m.Sections.size(); ++i) {
    EXPECT_LT(m.Sections[i - 1].FirstLine, m.Sections[i].FirstLine);
  }
  // Longer than one volume: bound into as many as it needs.
  BindOptions quick;
  quick.Choice.PoolSize = FragmentCount;
  quick.Choice.SwapRounds = 0;
  std::vector<std::unique_ptr<BoundBook>> volumes;
  std::vector<uint8_t> bound;
  EXPECT_TRUE(BindVolumes(m, &volumes, &bound, &error, quick)) << error;
  EXPECT_GE(volumes.size(), 2u);

  std::vector<std::string> expected;
  for (const std::string& name : EpubSpine(bytes)) {
    std::string page;
    ASSERT_TRUE(EpubFile(bytes, name, &page)) << name;
    const std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        ParseHtmlDocument(page), xmlFreeDoc);
    ASSERT_NE(doc, nullptr) << name;
    const std::vector<std::string> words =
        Words(TextOf(FindElement(xmlDocGetRootElement(doc.get()), "body")));
    expected.insert(expected.end(), words.begin(), words.end());
  }
  // The book's own text: the lists of link addresses left out.
  std::string text;
  std::istringstream lines(LinesOf(m));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t close = line.find("] ");
    const bool address = line.starts_with("[") && close != std::string::npos &&
                         line.find(' ', close + 2) == std::string::npos;
    text += address ? "\n" : line + "\n";
  }
  const std::vector<std::string> book = Words(text);
  ASSERT_GT(expected.size(), 20000u);
  std::size_t next = 0;
  std::vector<std::string> added;
  for (const std::string& word : book) {
    if (next < expected.size() && word == expected[next]) {
      ++next;
    } else {
      added.push_back(word);
    }
  }
  ASSERT_EQ(next, expected.size())
      << "missing from the book: " << expected[next];
  for (const std::string& word : added) {
    EXPECT_TRUE(word == "image" || word == "cover" ||
                word.find_first_not_of("0123456789") == std::string::npos)
        << word;
  }
}

}  // namespace
}  // namespace quire
