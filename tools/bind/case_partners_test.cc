#include "tools/bind/case_partners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/character_folding.h"
#include "document/code_page_437.h"
#include "tools/bind/characters_unicode.h"

namespace quire {
namespace {

std::vector<BookGlyph> PartneredTable(const std::string& text) {
  ManuscriptSource source{.FileName = "book.txt", .Glyphs = true};
  Manuscript m;
  std::string error;
  EXPECT_TRUE(ParseManuscript(text, source, &m, &error)) << error;
  std::vector<BookGlyph> table = m.Glyphs;
  AddCasePartners(m, &table);
  // The lines' own glyphs first, their numbers unchanged.
  EXPECT_TRUE(std::equal(m.Glyphs.begin(), m.Glyphs.end(), table.begin()));
  return table;
}

const BookGlyph* Entry(const std::vector<BookGlyph>& table,
                       const std::string& text) {
  for (const BookGlyph& glyph : table) {
    if (glyph.Text == text) {
      return &glyph;
    }
  }
  return nullptr;
}

TEST(AddCasePartners, AddsTheOtherCasedFormsOfTheBooksLetters) {
  struct Case {
    const char* Name;
    std::string Line;
    std::string Partner;  // Beyond code page 437, no line uses it.
    std::string Folded;
  };
  const Case cases[] = {
      {"CyrillicCapital", "\u043F\u0440\u0438\u0432\u0435\u0442", "\u041F",
       "\u043F"},
      {"CyrillicSmall", "\u041C\u0418\u0420", "\u043C", "\u043C"},
      {"GreekCapitalWithTonos", "\u03AF", "\u038A", "\u03AF"},
      // σ is a code page letter: its final form is beyond the code page.
      {"FinalSigmaOfACodePageSigma", "\u03C3\u03BF\u03C6", "\u03C2", "\u03C3"},
      {"CapitalOfACodePageLetter", "\u00E0 la", "\u00C0", "\u00E0"},
      {"GreekCapitalOfACodePageAlpha", "\u03B1", "\u0391", "\u03B1"},
      {"ArmenianCapital", "\u0561", "\u0531", "\u0561"},
      {"GeorgianCapitalInAnotherBlock", "\u10D0", "\u1C90", "\u10D0"},
      {"LigatureCapital", "c\u0153ur", "\u0152", "\u0153"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<BookGlyph> table = PartneredTable(c.Line + "\n");
    const BookGlyph* partner = Entry(table, c.Partner);
    ASSERT_NE(nullptr, partner);
    EXPECT_EQ(c.Folded, partner->Folded);
    EXPECT_EQ(1, partner->Width);
    EXPECT_FALSE(partner->StandIn.empty());
  }
}

TEST(AddCasePartners, AddsNothingWithoutCaseOrTwice) {
  // Ideographs and kana have no case; the capital that a line uses is not
  // added again.
  const std::string text = "\u65E5\u672C\u8A9E\u306E \u041F\u043F\n";
  ManuscriptSource source{.FileName = "book.txt", .Glyphs = true};
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseManuscript(text, source, &m, &error)) << error;
  std::vector<BookGlyph> table = m.Glyphs;
  AddCasePartners(m, &table);
  EXPECT_EQ(m.Glyphs.size(), table.size());
  // A book of ASCII alone gets no table entries at all.
  EXPECT_TRUE(PartneredTable("Plain text\n").empty());
}

// The reader folds code page 437 by a table of its own: it must be what
// Unicode's case folding gives for every character the screen shows.
TEST(CodePageFolded, IsUnicodesCaseFolding) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t code = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_EQ(FoldedUtf8Of(std::u32string(1, code)),
              CodePageFolded(static_cast<uint8_t>(byte)));
  }
}

}  // namespace
}  // namespace quire
