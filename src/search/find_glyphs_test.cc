// Find in a book with a glyph table: every script's letters fold as the
// book's table says, code page letters fold too, wherever they are stored,
// and a hit is highlighted over the columns its characters take.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display/colour_schemes.h"
#include "document/code_page_437.h"
#include "document/glyph_table.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "search/find.h"
#include "tests/support/display_fixture.h"
#include "tests/support/line_bytes.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// The book's table as the binder writes it: the letters the lines use, then
// the other cased forms of them that no line uses.
enum Glyph : std::size_t {
  SmallPe = 1,
  SmallEr,
  SmallI,
  SmallVe,
  SmallIe,
  SmallTe,
  CapitalPe,
  CapitalEr,
  CapitalI,
  CapitalVe,
  CapitalIe,
  CapitalTe,
  SmallOmicron,
  SmallIotaTonos,
  FinalSigma,
  CapitalOmicron,
  CapitalIotaTonos,
  CapitalAlpha,
  Zhong,
  Wen,
  SmallOe,
  CapitalOe,
  Cluster,
  Conjunct,
};

const std::vector<BookGlyph> Table = {
    {.Text = "\u043F", .Folded = "\u043F", .StandIn = "?"},
    {.Text = "\u0440", .Folded = "\u0440", .StandIn = "?"},
    {.Text = "\u0438", .Folded = "\u0438", .StandIn = "?"},
    {.Text = "\u0432", .Folded = "\u0432", .StandIn = "?"},
    {.Text = "\u0435", .Folded = "\u0435", .StandIn = "?"},
    {.Text = "\u0442", .Folded = "\u0442", .StandIn = "?"},
    {.Text = "\u041F", .Folded = "\u043F", .StandIn = "?"},
    {.Text = "\u0420", .Folded = "\u0440", .StandIn = "?"},
    {.Text = "\u0418", .Folded = "\u0438", .StandIn = "?"},
    {.Text = "\u0412", .Folded = "\u0432", .StandIn = "?"},
    {.Text = "\u0415", .Folded = "\u0435", .StandIn = "?"},
    {.Text = "\u0422", .Folded = "\u0442", .StandIn = "?"},
    {.Text = "\u03BF", .Folded = "\u03BF", .StandIn = "o"},
    {.Text = "\u03AF", .Folded = "\u03AF", .StandIn = "i"},
    {.Text = "\u03C2", .Folded = "\u03C3", .StandIn = "?"},
    {.Text = "\u039F", .Folded = "\u03BF", .StandIn = "O"},
    {.Text = "\u038A", .Folded = "\u03AF", .StandIn = "I"},
    {.Text = "\u0391", .Folded = "\u03B1", .StandIn = "A"},
    {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
    {.Text = "\u6587", .Folded = "\u6587", .StandIn = "?", .Width = 2},
    {.Text = "\u0153", .Folded = "\u0153", .StandIn = "oe"},
    {.Text = "\u0152", .Folded = "\u0153", .StandIn = "OE"},
    {.Text = "o\u030B", .Folded = "o\u030B", .StandIn = "o"},
    {.Text = "\u0915\u094D\u0937",
     .Folded = "\u0915\u094D\u0937",
     .StandIn = "?"},
};

std::string G(std::size_t number) {
  std::string bytes;
  AppendGlyphReference(number, bytes);
  return bytes;
}

std::string G(std::initializer_list<std::size_t> numbers) {
  std::string bytes;
  for (std::size_t n : numbers) {
    AppendGlyphReference(n, bytes);
  }
  return bytes;
}

std::string E(uint8_t letter) {
  std::string bytes;
  AppendCharacterEscape(letter, bytes);
  return bytes;
}

TestBook LinesAt(int count, std::vector<std::pair<int, std::string>> placed,
                 bool compressed = false) {
  TestBook book = NumberedLines(count);
  book.Compressed = compressed;
  if (compressed) {
    book.Fragments = {"ur", "Line "};
  }
  for (auto& [line, text] : placed) {
    book.Lines[line - 1] = std::move(text);
  }
  return book;
}

class FindGlyphsTest : public DisplayTest {
 protected:
  void UseDisplay(uint8_t videoMode, uint8_t rows) override {
    ResetDisplayLayers(videoMode, rows);
    ResetSearchState();
  }

  void TearDown() override {
    BookGlyphs.clear();
    BookHasGlyphTable = false;
    ScreenGlyphShapes.clear();
    DisplayTest::TearDown();
  }

  void UseGlyphBook(const TestBook& book) {
    UseBook(book);
    BookHasGlyphTable = true;
    BookGlyphs = Table;
    ScreenGlyphShapes.clear();
    for (const BookGlyph& glyph : BookGlyphs) {
      ScreenGlyphShapes.push_back(
          {.Text = glyph.Text, .StandIn = glyph.StandIn, .Width = glyph.Width});
    }
  }

  // F, the text typed in UTF-8 as a terminal sends it, Enter, global.
  void NewSearch(const std::string& typed) {
    ScriptUtf8(typed);
    ScriptKeys({Key(KeyEnter), Key('g')});
    Search.Repeat = false;
    FindText();
  }

  void Repeat() {
    Search.Repeat = true;
    FindText();
    Search.Repeat = false;
  }
};

// The columns shown in FindAttr on `row`: first and count; 0, 0 for none.
std::pair<int, int> HighlightedColumns(int row) {
  int first = 0;
  int count = 0;
  for (int column = 1; column <= ScreenColumns; ++column) {
    if (AttrAt(column, row) == FindAttr) {
      first = first == 0 ? column : first;
      ++count;
    }
  }
  return {first, count};
}

TEST_F(FindGlyphsTest, EveryCasedScriptFoldsAndWideCharactersAreWhole) {
  struct Case {
    const char* Name;
    std::string Stored;  // Line 4 of the book.
    std::string Typed;
    std::string Shown;    // Row 5 after a hit, as a UTF-8 terminal shows it.
    int FirstColumn = 0;  // Of the highlight; 0: not found.
    int Columns = 0;
    bool Compressed = false;
  };
  const std::string privet =
      G({SmallPe, SmallEr, SmallI, SmallVe, SmallIe, SmallTe});
  const Case cases[] = {
      {"SmallLettersFindTheCapital",
       "Say " + G({CapitalPe, SmallEr, SmallI, SmallVe, SmallIe, SmallTe}) +
           " to all",
       "\u043F\u0440\u0438\u0432\u0435\u0442",
       "Say \u041F\u0440\u0438\u0432\u0435\u0442 to all", 5, 6},
      {"CapitalsTheBookLacksFindTheSmallLetters", privet,
       "\u041F\u0420\u0418\u0412\u0415\u0422",
       "\u043F\u0440\u0438\u0432\u0435\u0442", 1, 6},
      // σ, φ and α are code page letters stored as escapes, ο and ί glyphs;
      // Σ and Φ are typed as code page letters, Ο, Ί and Α as glyphs.
      {"GreekAcrossCodePageLettersAndGlyphs",
       "- " + E(0xE5) + G(SmallOmicron) + E(0xED) + G(SmallIotaTonos) + E(0xE0),
       "\u03A3\u039F\u03A6\u038A\u0391", "- ?\u03BF?\u03AF?", 3, 5},
      {"FinalSigmaAtTheLinesEnd", "x " + G({SmallOmicron, FinalSigma}),
       "\u039F\u03A3", "x \u03BF\u03C2", 3, 2},
      {"CodePageLettersStoredAsEscapes", "l'" + E(0x82) + "t" + E(0x82),
       "\u00C9T\u00C9", "l'?t?", 3, 3},
      {"WideCharacters", "ab" + G({Zhong, Wen}) + "cd", "\u4E2D\u6587",
       "ab\u4E2D\u6587cd", 3, 4},
      {"NarrowThenWide", "ab" + G({Zhong, Wen}) + "cd", "b\u4E2D",
       "ab\u4E2D\u6587cd", 2, 3},
      {"LigatureCapitalAmongFragments", "c" + G(SmallOe) + Code(127),
       "C\u0152UR", "c\u0153ur", 1, 4, true},
      {"AsciiBesideGlyphs", "Mir " + G(SmallPe), "mir", "Mir \u043F", 1, 3},
      // What the line holds is compared, never a glyph's stand-in.
      {"StandInIsNotTheCharacter", "c" + G(SmallOe) + "ur", "cour",
       "c\u0153ur"},
      {"NoGlyphIsAQuestionMark", privet, "?",
       "\u043F\u0440\u0438\u0432\u0435\u0442"},
      {"PartOfAClusterIsNotFound", G(Cluster) + "x", "o", "o\u030Bx"},
      {"TheClusterIsFound", "a" + G(Cluster) + "x", "O\u030BX", "ao\u030Bx", 2,
       2},
      // Typed as three code points, of which a line's bytes show none.
      {"ConjunctTypedAsItsCodePoints", "- " + G(Conjunct) + "!",
       "\u0915\u094D\u0937", "- \u0915\u094D\u0937!", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    UseGlyphBook(LinesAt(20, {{4, c.Stored}}, c.Compressed));
    NewSearch(c.Typed);
    EXPECT_EQ(c.FirstColumn != 0 ? 5 : 0, Search.ResumeLine);
    EXPECT_EQ(std::make_pair(c.FirstColumn, c.Columns), HighlightedColumns(5));
    // The page shows the hit, and the highlight keeps each cell's glyph.
    if (c.FirstColumn != 0) {
      EXPECT_EQ(c.Shown, RowUtf8(5).substr(0, c.Shown.size()));
    }
    EXPECT_FALSE(KeyScriptRanOut);
  }
}

TEST_F(FindGlyphsTest, RepeatGoesOnToTheNextLineThatHoldsTheText) {
  UseGlyphBook(LinesAt(300, {{4, G({Zhong, Zhong})},
                             {150, "x" + G({CapitalPe, Zhong})},
                             {290, G(Wen)}}));
  NewSearch("\u043F\u4E2D");
  EXPECT_EQ(151, Search.ResumeLine);
  EXPECT_EQ(140, Viewer.TopLine);
  EXPECT_EQ(std::make_pair(2, 3), HighlightedColumns(12));
  Repeat();
  EXPECT_EQ(151, Search.ResumeLine);  // None after it: nothing changes.
  EXPECT_EQ(1500u, VirtualClockMs);

  ResetSearchState();
  NewSearch("\u4E2D");
  EXPECT_EQ(5, Search.ResumeLine);
  EXPECT_EQ(std::make_pair(1, 2), HighlightedColumns(5));
  Repeat();
  EXPECT_EQ(151, Search.ResumeLine);
  EXPECT_EQ(std::make_pair(3, 2), HighlightedColumns(12));
}

// Glyphs past the first 95 take references of three bytes: lines are
// passed over on the last.
TEST_F(FindGlyphsTest, GlyphsOfLongReferencesAreFound) {
  TestBook book = LinesAt(300, {});
  // Glyph 250's last reference byte is glyph 60's too, whose line does not
  // hold it.
  book.Lines[99] = G(60) + G(61);
  book.Lines[199] = "[" + G(250) + "]";
  UseGlyphBook(book);
  for (char32_t code = 0x4E00; BookGlyphs.size() < 400; ++code) {
    std::string text;
    AppendUtf8(code, text);
    BookGlyphs.push_back(
        {.Text = text, .Folded = text, .StandIn = "?", .Width = 2});
    ScreenGlyphShapes.push_back({.Text = text, .StandIn = "?", .Width = 2});
  }
  NewSearch(BookGlyphs[249].Text);
  EXPECT_EQ(201, Search.ResumeLine);
  EXPECT_EQ(std::make_pair(2, 2), HighlightedColumns(12));
  ResetSearchState();
  NewSearch(BookGlyphs[59].Text + BookGlyphs[60].Text);
  EXPECT_EQ(101, Search.ResumeLine);
}

// A text with a key letter passes over lines on their bytes: a line whose
// only letters of the text are glyphs or escapes is still found.
TEST_F(FindGlyphsTest, LinesPassedOverOnTheirBytesNeverHoldTheText) {
  UseGlyphBook(LinesAt(200, {{120, "z" + E(0x90) + "x" + G(CapitalOe)},
                             {180, "Z" + E(0x82) + "X" + G(SmallOe)}}));
  NewSearch("z\u00E9x\u0153");
  EXPECT_EQ(121, Search.ResumeLine);
  Repeat();
  EXPECT_EQ(181, Search.ResumeLine);
}

}  // namespace
}  // namespace quire
