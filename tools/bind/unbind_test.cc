#include "tools/bind/unbind.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/book_payload.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/manuscript.h"

#ifndef QUIRE_GUIDE_MANUSCRIPT
// A relative path, so unless the build defines its own, the tests must run from a directory where
// it resolves.
#define QUIRE_GUIDE_MANUSCRIPT "book/guide.txt"
#endif

namespace quire {
namespace {

// Parses and binds `text` (with a glyph table where it needs one when
// `glyphs`); the book's bytes, its blocks included.
std::vector<uint8_t> Bind(const std::string& text, std::string* error,
                          bool glyphs = false) {
  ManuscriptSource source;
  source.FileName = "book.txt";
  source.Glyphs = glyphs;
  Manuscript manuscript;
  if (!ParseManuscript(text, source, &manuscript, error)) {
    return {};
  }
  BindOptions quick;
  quick.Choice.SwapRounds = 1;
  BoundBook book;
  std::vector<uint8_t> bytes;
  if (!BindManuscriptInto(manuscript, &book, &bytes, error, quick)) {
    return {};
  }
  return bytes;
}

// The manuscript unbound from the book of `text`, which binds to the same
// book again.
std::string ExpectBindsBack(const std::string& text, bool glyphs = false) {
  std::string error;
  const std::vector<uint8_t> first = Bind(text, &error, glyphs);
  EXPECT_FALSE(first.empty()) << error;
  const std::string again = UnbindPayload(first);
  const std::vector<uint8_t> second = Bind(again, &error, glyphs);
  EXPECT_FALSE(second.empty()) << error << "\n" << again;
  EXPECT_TRUE(first == second) << again;
  return again;
}

// Manuscripts with every kind of line and the markup characters in awkward
// places: next to markers, at line starts, in tags and in colours.
std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// With `glyphs`, characters beyond code page 437 too, and the bytes that
// would begin their escapes.
std::string RandomManuscript(uint32_t seed, bool glyphs = false) {
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return random() % n; };
  static const char* const CodePagePieces[] = {
      "the ", "reader ", "**", "//",       "__",        "\\*", "\\/",
      "\\_",  "\\\\",    "*",  "/",        "_",         ":",   "://",
      "é",    "░",       "☺",  "\t",       "{",         "}",   "#",
      "%",    "@",       "  ", "        ", "C:\\UTIL ", "♀"};
  static const char* const GlyphPieces[] = {
      "Привет ",     "σοφία",   "日本語", "中文",  "❤️",
      "👩‍💻", "q\u0303", "☻",      "\\x0E", "\\x7F",
      "œ",           "Größe",   "⌂",      "—",     "★"};
  std::vector<const char*> Pieces(std::begin(CodePagePieces),
                                  std::end(CodePagePieces));
  if (glyphs) {
    Pieces.insert(Pieces.end(), std::begin(GlyphPieces), std::end(GlyphPieces));
  }
  static const char* const Starts[] = {
      "w",   "w",    "w",         "-C-", "[X:date -u]", "\\#", "\\@",
      "\\{", "\\%%", "\\Title: ", " ",   "☺",           "**",  "//"};
  static const char* const RunPieces[] = {
      "♥", "○", "♪", "◙", "←", "\\x00", "a", "   ", "\\{", "\\\\", "é"};
  std::string text;
  if (pick(2) == 0) {
    text += "Banner: \"  spaced \\\\ banner \"\nTitle: One\nInfo:\nInfo: i\n";
    text += "Margin: " + std::to_string(pick(3)) + "\n";
    text += pick(2) == 0 ? "Page break: \\x0C\n" : "";
    text += pick(3) == 0 ? "Compression: off\n" : "";
    text += "\n";
  }
  const std::size_t lines = 1 + pick(60);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t kind = pick(12);
    if (kind == 0) {
      text += "# Section " + std::to_string(i) + "\n";
    } else if (kind == 1) {
      text += "{yellow on blue}x{1E}\\{y{0D}  z\n";
    } else if (kind == 2) {
      text += "{normal}";
      for (std::size_t k = pick(8); k > 0; --k)
        text += RunPieces[pick(std::size(RunPieces))];
      text += "\n";
    } else if (kind == 3) {
      text += pick(2) == 0 ? "\\-C-" : "\\[X";
      for (std::size_t k = pick(6); k > 0; --k)
        text += RunPieces[pick(std::size(RunPieces))];
      text += "\n";
    } else {
      text += Starts[pick(std::size(Starts))];
      for (std::size_t k = pick(20); k > 0; --k)
        text += Pieces[pick(Pieces.size())];
      text += "\n";
    }
  }
  text += "last line\n";
  if (pick(3) == 0) {
    text += "@picture\n{white on red}  picture  \nplain **picture**\n@end\n";
  }
  return text;
}

TEST(UnbindPayload, RandomManuscriptsBindBackToTheSameBook) {
  for (const bool glyphs : {false, true}) {
    SCOPED_TRACE(glyphs ? "with glyphs" : "code page 437");
    int bound = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      const std::string text = RandomManuscript(seed, glyphs);
      std::string error;
      // Some random texts are refused (styles next to a heart, an empty
      // section): those say why and are not books to unbind.
      if (Bind(text, &error, glyphs).empty()) {
        ASSERT_FALSE(error.empty());
        continue;
      }
      ++bound;
      ExpectBindsBack(text, glyphs);
      if (HasFailure())
        return;
    }
    EXPECT_GT(bound, 75);
  }
}

// A glyph book unbinds to its characters in UTF-8, as written (composed),
// and binds back to the same bytes.
TEST(UnbindPayload, AGlyphBookUnbindsToItsCharacters) {
  const struct {
    const char* Name;
    const char* Line;     // In the manuscript.
    const char* Written;  // In the manuscript unbound from its book.
  } cases[] = {
      {"Russian", "Привет, **мир**!", "Привет, **мир**!"},
      {"Greek", "Σοφία καὶ ἀλήθεια", "Σοφία καὶ ἀλήθεια"},
      {"Japanese", "日本語の本を読む。", "日本語の本を読む。"},
      {"Chinese", "中文书籍，汉字", "中文书籍，汉字"},
      {"EmojiWithVariationSelector", "I ❤️ books 📚",
       "I ❤️ books 📚"},
      {"ZeroWidthJoinerSequence", "👩‍💻 codes", "👩‍💻 codes"},
      {"CombiningSequenceComposed", "cafe\u0301 ώ", "café ώ"},
      {"ClusterThatDoesNotCompose", "q\u0303 x\u0308\u0301",
       "q\u0303 \u1E8D\u0301"},
      {"FrenchAndGerman", "Œuvre à côté, Größe über Maß",
       "Œuvre à côté, Größe über Maß"},
      {"EscapeBytesAndDel", "☻ \\x0E \\x0F \\x7F ⌂", "☻ ♫ ☼ \\x7F \\x7F"},
      {"ProgramTagWithLetters", "[X:café.sh]Ça", "[X:café.sh]Ça"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = std::string("Title: ") + c.Line +
                             "\n\n# Ελλάδα\n" + c.Line + "\n" + c.Line + "\n";
    const std::string again = ExpectBindsBack(text, true);
    EXPECT_EQ(2u, CountOf(again, std::string("\n") + c.Written + "\n"))
        << again;
    EXPECT_NE(std::string::npos, again.find("\n# Ελλάδα\n")) << again;
  }
}

// Parses and binds `text` into as many volumes as it needs: the book's
// bytes, a container for more than one volume.
std::vector<uint8_t> BindBook(const std::string& text, std::size_t* volumes) {
  ManuscriptSource source;
  source.FileName = "book.txt";
  Manuscript manuscript;
  std::string error;
  EXPECT_TRUE(ParseManuscript(text, source, &manuscript, &error)) << error;
  BindOptions quick;
  quick.Choice.SwapRounds = 0;
  quick.Choice.PoolSize = 500;
  quick.Choice.SampleBytes = 8192;
  std::vector<std::unique_ptr<BoundBook>> bound;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(BindVolumes(manuscript, &bound, &bytes, &error, quick)) << error;
  *volumes = bound.size();
  return bytes;
}

TEST(UnbindPayload, ABookOfVolumesIsOneManuscriptThatBindsBack) {
  for (const char* compression : {"off", "on"}) {
    SCOPED_TRACE(compression);
    std::string text = std::string("Compression: ") + compression + "\n\n";
    std::mt19937 random(5);
    for (int i = 0; i < 4000; ++i) {
      if (i % 700 == 0) {
        text += "# Part " + std::to_string(i / 700 + 1) + "\n";
      }
      text += "line " + std::to_string(i);
      for (int w = 0; w < 18; ++w) {
        text += " w" + std::to_string(random() % 300);
      }
      text += "\n";
    }
    std::size_t volumes = 0;
    const std::vector<uint8_t> first = BindBook(text, &volumes);
    ASSERT_GE(volumes, 2u);
    const std::string again = UnbindPayload(first);
    EXPECT_EQ(1u, CountOf(again, "Banner:"));
    EXPECT_EQ(6u, CountOf(again, "\n# Part "));
    std::size_t volumesAgain = 0;
    EXPECT_TRUE(first == BindBook(again, &volumesAgain));
    EXPECT_EQ(volumes, volumesAgain);
  }
}

// Markers that are also markup must come back as markers, not as text.
TEST(UnbindPayload, PageBreakMarkersBindBack) {
  // The escapes have two layers: "\\x0C" in C++ is the four characters \x0C in the manuscript,
  // which in turn stand for one byte.
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"FormFeed", "Page break: \\x0C\n\n\\x0C\nup\\x0Cdown\n"},
      {"HashAtTheStart", "Page break: #\n\n\\x23 first\n\\# shown\n"},
      {"BraceAtTheStart", "Page break: {\n\n\\x7B first\n"},
      {"StarsSideBySide", "Page break: *\n\n\\x2A\\x2A **bold**\n"},
      {"Backslash", "Page break: \\\\\n\nC:\\UTIL\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectBindsBack(c.Text);
  }
}

TEST(UnbindPayload, GuideBindsBackToTheSameBook) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(QUIRE_GUIDE_MANUSCRIPT, &bytes, &error)) << error;
  ExpectBindsBack(std::string(bytes.begin(), bytes.end()));
}

// The complete example of the README and of the format's documentation
// binds as it stands, with no other file, and binds back.
TEST(UnbindPayload, DocumentedExamplesBindAndBindBack) {
  for (const char* document : {QUIRE_FORMAT_DOCUMENT, QUIRE_README}) {
    SCOPED_TRACE(document);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(document, &bytes, &error)) << error;
    const std::string doc(bytes.begin(), bytes.end());
    const std::size_t heading = doc.find("# A complete example");
    ASSERT_NE(std::string::npos, heading);
    const std::size_t open = doc.find("```\n", heading);
    const std::size_t close = doc.find("\n```", open + 4);
    ASSERT_NE(std::string::npos, close);
    const std::string example = doc.substr(open + 4, close - open - 3);
    ManuscriptSource source;
    source.FileName = "story.txt";
    Manuscript manuscript;
    ASSERT_TRUE(ParseManuscript(example, source, &manuscript, &error)) << error;
    EXPECT_EQ(2u, manuscript.Sections.size());
    EXPECT_EQ(2u, manuscript.PictureLines.size());
    EXPECT_TRUE(manuscript.Warnings.empty());
    const auto book = BindManuscript(manuscript, &error);
    ASSERT_NE(nullptr, book) << error;
    std::vector<uint8_t> payload = BookPayload(*book);
    payload.resize(PayloadSize);
    const std::vector<uint8_t> again = Bind(UnbindPayload(payload), &error);
    ASSERT_FALSE(again.empty()) << error;
    const auto rebound =
        CheckPayload(std::span<const uint8_t>(again).first(PayloadSize));
    EXPECT_TRUE(rebound.PayloadValid) << rebound.Problem;
  }
}

TEST(UnbindPayload, WritesReadableMarkup) {
  std::string error;
  const std::vector<uint8_t> payload = Bind(
      "Banner: B\n\n# Start\n**bold** and a\\*\\*b\n-C-screen\n{red on "
      "black}red\n",
      &error);
  ASSERT_FALSE(payload.empty()) << error;
  const std::string text = UnbindPayload(payload);
  EXPECT_NE(std::string::npos,
            text.find("\n# Start\n**bold** and a\\*\\*b\n-C-screen\n"
                      "{red on black}red\n"))
      << text;
  // A rule of markers stays a rule; next to markup it is escaped.
  const std::vector<uint8_t> rules =
      Bind("******\nfill in ____ here\n**\\*\\*\\***\n", &error);
  ASSERT_FALSE(rules.empty()) << error;
  // In the third line the three stars of the text touch bold markers on both sides, so each is
  // escaped, whereas the six stars alone stand as they are.
  EXPECT_NE(
      std::string::npos,
      UnbindPayload(rules).find("\n******\nfill in ____ here\n**\\*\\*\\***\n"))
      << UnbindPayload(rules);
}

TEST(DescribePayload, NamesLinesSectionsSizeAndCompression) {
  std::string error;
  const std::vector<uint8_t> payload =
      Bind("Banner: Tiny\n\n# One\nthe the the the\n# Two\nx\n", &error);
  ASSERT_FALSE(payload.empty()) << error;
  const std::string info = DescribePayload(payload);
  EXPECT_NE(std::string::npos, info.find("lines: 2\n")) << info;
  EXPECT_NE(std::string::npos,
            info.find("sections: 2\n  1. One (line 1)\n  2. Two (line 2)\n"))
      << info;
  EXPECT_NE(std::string::npos, info.find("of 64,512 bytes")) << info;
  // "the the the the" has 15 characters and "x" has one; with two line ends that makes 18.
  EXPECT_NE(std::string::npos, info.find("of the text's 18 characters"))
      << info;
  // The number of fragments is left open, since it depends on how the compression chooses them.
  EXPECT_NE(std::string::npos, info.find("compression: on, ")) << info;
  EXPECT_NE(std::string::npos, info.find("banner: Tiny")) << info;
}

// A book's titles and banner come from whoever made it: a control byte in
// them shows as "?", as in every message, and the list goes on past it.
TEST(DescribePayload, ShowsControlsOfTitlesAndBannerAsQuestionMarks) {
  std::string error;
  ManuscriptSource source;
  source.FileName = "book.txt";
  Manuscript m;
  ASSERT_TRUE(ParseManuscript("# One\nx\n# Two\ny\n", source, &m, &error))
      << error;
  m.Settings.Banner = std::string("Ti\0ny", 5);
  m.Sections[0].Title = std::string("O\0ne", 4);
  BindOptions quick;
  quick.Choice.SwapRounds = 1;
  const auto book = BindManuscript(m, &error, quick);
  ASSERT_NE(book, nullptr) << error;
  const std::string info = DescribePayload(BookPayload(*book));
  EXPECT_EQ(info.find('\0'), std::string::npos);
  EXPECT_NE(info.find("  1. O?ne (line 1)\n  2. Two (line 2)\n"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("banner: Ti?ny\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace quire
