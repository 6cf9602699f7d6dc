// Wrapping between wide characters: a paragraph of CJK has no blanks, and
// would otherwise be one word longer than any line.

#include "tools/bind/wrapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/code_page_437.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/manuscript.h"
#include "tools/bind/markdown.h"
#include "tools/bind/unbind.h"

namespace quire {
namespace {

// The lines of `m` as UTF-8, the style codes left out.
std::vector<std::string> LinesOf(const Manuscript& m) {
  std::vector<std::string> lines;
  for (const BookLine& line : m.Lines) {
    std::string text;
    for (std::size_t i = 0; i < line.Chars.size(); ++i) {
      const uint16_t glyph = i < line.Glyphs.size() ? line.Glyphs[i] : 0;
      const auto byte = static_cast<uint8_t>(line.Chars[i]);
      if (glyph != 0) {
        if ((glyph & SecondHalfOfGlyph) == 0) {
          text += m.Glyphs[glyph - 1].Text;
        }
      } else if (!IsStyleCode(byte)) {
        AppendUtf8(Cp437ToUnicode(byte), text);
      }
    }
    lines.push_back(text);
  }
  return lines;
}

std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

const std::string Ten =
    "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341";

struct WrapCase {
  const char* Name;
  std::string Source;  // A manuscript's.
  std::vector<std::string> Lines;
};

TEST(WrapBetweenWideCharacters, BreaksWhereAReaderOfTheScriptExpects) {
  const WrapCase cases[] = {
      // Ten columns a line: five ideographs.
      {"Ideographs",
       "Wrap: 10\n\n" + Ten + Ten.substr(0, 9),
       {Ten.substr(0, 15), Ten.substr(15), Ten.substr(0, 9)}},
      // A full stop or comma never begins a line: the ideograph before it
      // goes down with it.
      {"FullStopKeptWithItsCharacter",
       "Wrap: 10\n\n" + Ten.substr(0, 15) + "\u3002" + Ten.substr(15, 6),
       {Ten.substr(0, 12), Ten.substr(12, 3) + "\u3002" + Ten.substr(15, 6)}},
      // Nor does an opening bracket end one.
      {"OpeningBracketGoesDown",
       "Wrap: 10\n\n" + Ten.substr(0, 12) + "\u300C" + Ten.substr(12, 9) +
           "\u300D",
       {Ten.substr(0, 12), "\u300C" + Ten.substr(12, 9) + "\u300D"}},
      // Kana wrap as ideographs do; small kana stay with the one before.
      {"Kana",
       "Wrap: 10\n\n\u3072\u3089\u304C\u306A\u304B\u3063\u3066",
       {"\u3072\u3089\u304C\u306A", "\u304B\u3063\u3066"}},
      // Between a wide character and a Latin word too, and at blanks as
      // ever.
      {"MixedWithLatin",
       "Wrap: 12\n\n" + Ten.substr(0, 9) + "Quire, " + Ten.substr(0, 6) + " ok",
       {Ten.substr(0, 9) + "Quire,", Ten.substr(0, 6) + " ok"}},
      // An ASCII comma keeps to the character before it.
      {"AsciiComma",
       "Wrap: 12\n\n" + Ten.substr(0, 18) + ", ok",
       {Ten.substr(0, 15), Ten.substr(15, 3) + ", ok"}},
      // A line of narrow letters without blanks is still one word.
      {"CyrillicWordStaysWhole",
       "Wrap: 10\n\n\u0441\u043B\u043E\u0432\u043E\u0441\u043B\u043E\u0432"
       "\u043E\u0441\u043B",
       {"\u0441\u043B\u043E\u0432\u043E\u0441\u043B\u043E\u0432\u043E\u0441"
        "\u043B"}},
  };
  const ManuscriptSource source{.FileName = "book.txt", .Glyphs = true};
  for (const WrapCase& c : cases) {
    Manuscript m;
    std::string error;
    ASSERT_TRUE(ParseManuscript(c.Source, source, &m, &error))
        << c.Name << ": " << error;
    EXPECT_EQ(c.Lines, LinesOf(m)) << c.Name;
  }
}

// A Markdown paragraph of Japanese, longer than the page: every line within
// the width, none beginning with a closing mark, nothing lost.
TEST(WrapBetweenWideCharacters, AMarkdownParagraphFillsItsLines) {
  const std::string sentence =
      "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3092\u66F8\u304D\u307E\u3057"
      "\u305F\u3002\u300C\u5F15\u7528\u300D\u3082\u3001";
  const std::string text = Repeated(sentence, 12);
  const ManuscriptSource source{.FileName = "book.md", .Glyphs = true};
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseMarkdown(text, source, &m, &error)) << error;
  const std::vector<std::string> lines = LinesOf(m);
  ASSERT_GT(lines.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < m.Lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(m.Lines[i].Chars.size(), 76u);
    // Lines but the last are full to within the pair a mark holds together.
    if (i + 1 < m.Lines.size()) {
      EXPECT_GE(m.Lines[i].Chars.size(), 72u);
    }
    for (const char* closing : {"\u3002", "\u3001", "\u300D"}) {
      EXPECT_NE(0u, lines[i].rfind(closing, 0)) << lines[i];
    }
    EXPECT_FALSE(lines[i].ends_with("\u300C")) << lines[i];
    joined += lines[i];
  }
  EXPECT_EQ(text, joined);
}

// The rest of a code line too long for one stored line goes on in the next
// behind a mark: ↪ in a book that holds glyphs anyway, else code page 437's
// », as ever; a wide character is never cut between the two lines.
TEST(ContinuationMark, IsAnArrowInABookOfGlyphs) {
  const std::string ideographs = Repeated(Ten, 13);  // 260 columns.
  struct Case {
    const char* Name;
    std::string Source;
    std::vector<std::string> Lines;
    std::size_t FirstColumns;
  };
  const std::string ascii(300, 'x');
  const Case cases[] = {
      {"CodePage437Book",
       "```\n" + ascii + "\n```\n",
       {"    " + ascii.substr(0, 251), "\u00BB" + ascii.substr(251)},
       255},
      {"GlyphBook",
       "\u0416\n\n```\n" + ascii + "\n```\n",
       {"\u0416", "", "    " + ascii.substr(0, 251),
        "\u21AA" + ascii.substr(251)},
       1},
      // A book of code page 437 whose text has ↪ of its own.
      {"OwnArrow",
       "\u21AA\n\n```\n" + ascii + "\n```\n",
       {"\u21AA", "", "    " + ascii.substr(0, 251),
        "\u21AA" + ascii.substr(251)},
       1},
      {"WideCharactersKeptWhole",
       "```\n" + ideographs + "\n```\n",
       {"    " + ideographs.substr(0, 125 * 3),
        "\u21AA" + ideographs.substr(125 * 3)},
       254},
  };
  const ManuscriptSource source{.FileName = "book.md", .Glyphs = true};
  for (const Case& c : cases) {
    Manuscript m;
    std::string error;
    ASSERT_TRUE(ParseMarkdown(c.Source, source, &m, &error))
        << c.Name << ": " << error;
    EXPECT_EQ(c.Lines, LinesOf(m)) << c.Name;
    EXPECT_EQ(c.FirstColumns, m.Lines.front().Chars.size()) << c.Name;
    const std::string mark = c.Name[0] == 'C' ? "\u00BB" : "\u21AA";
    ASSERT_FALSE(m.Warnings.empty()) << c.Name;
    EXPECT_NE(std::string::npos,
              m.Warnings.back().find("marked " + mark + " at its start"))
        << c.Name << ": " << m.Warnings.back();
  }
}

std::vector<uint8_t> Bound(const Manuscript& m) {
  std::vector<std::unique_ptr<BoundBook>> volumes;
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(BindVolumes(m, &volumes, &bytes, &error)) << error;
  return bytes;
}

// Wrapped CJK, titles and marked code lines come back from --unbind as a
// manuscript that binds to the same bytes, glyph numbers included.
TEST(ContinuationMark, AWrappedBookOfGlyphsUnbindsToTheSameBook) {
  const std::string sentence =
      "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3092\u66F8\u304D\u307E\u3057"
      "\u305F\u3002";
  const std::string text =
      "# " + Ten + "\n\n## \u7B2C\u4E00\u7AE0\n\n" + Repeated(sentence, 10) +
      "\n\n```\n" + std::string(300, 'x') + "\n" + Repeated("\u4E2D", 130) +
      "\n```\n\n## \u0413\u043B\u0430\u0432\u0430\n\n"
      "\u0422\u0435\u043A\u0441\u0442 \u00E9\n";
  Manuscript m;
  std::string error;
  ASSERT_TRUE(
      ParseMarkdown(text, {.FileName = "book.md", .Glyphs = true}, &m, &error))
      << error;
  const std::vector<uint8_t> bytes = Bound(m);
  std::vector<uint8_t> payload;
  ASSERT_TRUE(ReadBookPayload(bytes, &payload, &error)) << error;
  const std::string manuscript = UnbindPayload(payload);
  Manuscript again;
  ASSERT_TRUE(ParseManuscript(
      manuscript, {.FileName = "book.txt", .Glyphs = true}, &again, &error))
      << error;
  EXPECT_EQ(bytes, Bound(again));
}

}  // namespace
}  // namespace quire
