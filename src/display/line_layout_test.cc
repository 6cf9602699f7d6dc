#include "display/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "tests/support/display_fixture.h"
#include "tests/support/line_bytes.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// The byte stands for this text only in a compressed, non-literal line; the LiteralLine case
// expects it to stay one character.
const std::string Fragment127 = Code(127);  // "ABCDEF"
const std::string Fragment128 = Code(128);  // "tion"

// Stored holds the bytes as the book keeps them, with prefixes, style codes and fragment codes
// still in place.
struct LayoutCase {
  const char* Name = "";
  std::string Stored;
  uint8_t LeftMargin = 0;
  bool Compressed = false;
  uint8_t PageBreakMarker = 0;
};

// Lines of every kind the page knows, each drawn at many sideways offsets.
const LayoutCase LayoutCases[] = {
    {.Name = "Plain", .Stored = "The quick brown fox"},
    {.Name = "Margin", .Stored = "The quick brown fox", .LeftMargin = 3},
    {.Name = "ScreenOnly", .Stored = "-C-shown without its prefix"},
    {.Name = "ProgramTag", .Stored = "[X:run.sh]Start it", .LeftMargin = 2},
    {.Name = "UnclosedTag", .Stored = "[Xrun it now"},
    {.Name = "Tabs", .Stored = "a\tbb\tccc\td" + TabByte + "end"},
    {.Name = "StyleCodes",
     .Stored = "a" + Bold + "bold" + Unbold + " plain " + Bold + "x"},
    {.Name = "PageBreakMarker", .Stored = "ab~cd~ef", .PageBreakMarker = '~'},
    {.Name = "FormFeed", .Stored = "ab" + FormFeedByte + "cd"},
    {.Name = "Fragments",
     .Stored = "in " + Fragment127 + "end " + Fragment128 + "s",
     .Compressed = true},
    {.Name = "FragmentsInATag",
     .Stored = "[X:" + Fragment128 + "]go " + Fragment127,
     .Compressed = true},
    {.Name = "LiteralLine",
     .Stored = Lit + "plain " + Fragment127 + " bytes",
     .Compressed = true},
    {.Name = "LongLine", .Stored = Letters(200)},
    {.Name = "LongLineWithMargin", .Stored = Letters(120), .LeftMargin = 5},
    {.Name = "LongCompressedLine",
     .Stored = Letters(77) + Fragment127 + Fragment128 + "xyz",
     .Compressed = true},
    {.Name = "TabsPastColumn80",
     .Stored = Letters(76) + TabByte + "ab" + TabByte + "cd"},
    {.Name = "NulFormRuns",
     .Stored = Nul + NulRun('a', 3) + NulRun('b', 100) + NulRun('c', 2)},
    {.Name = "EscFormRuns",
     .Stored = Esc + EscRun(0x1E, 'q', 200) + EscRun(0x4F, 'r', 3)},
    {.Name = "RunOfControlBytes",
     .Stored = Nul + NulRun(2, 5) + NulRun('z', 2)},
};

// 0 skips the left-edge walk in LayOutLine, the small values cut through margins, tabs and
// fragments, and 120 lies past the end of most lines. At 193 a line of 200 letters still shows its
// last six, in columns 2 to 7.
const uint8_t Offsets[] = {0, 1, 2, 3, 4, 5, 7, 8, 16, 40, 75, 80, 120, 193};

class LineLayoutTest : public DisplayTest {
 protected:
  void Use(const LayoutCase& c) {
    TestBook book{.Lines = {c.Stored},
                  .Compressed = c.Compressed,
                  .LeftMargin = c.LeftMargin,
                  .PageBreakMarker = c.PageBreakMarker};
    // Codes 127 and 128 need entries 0 and 1 of the table; an uncompressed line never looks them
    // up.
    if (c.Compressed) {
      book.Fragments = {"ABCDEF", "tion"};
    }
    UseBook(book);
  }
};

// The page and the find highlight both take their columns from the layout:
// every character of the text that the layout places is the one the page
// drew there, in the text's order, and every character the page drew (other
// than the marks) is one the layout can place.
TEST_F(LineLayoutTest, PageShowsEachCharacterWhereTheHighlightLooks) {
  for (const LayoutCase& c : LayoutCases) {
    for (uint8_t offset : Offsets) {
      SCOPED_TRACE(std::string(c.Name) + " at offset " +
                   std::to_string(offset));
      Use(c);
      // Both DrawTextLine and LayOutLine read this from Viewer, so it has to be in place before
      // either call.
      Viewer.ColumnOffset = offset;
      DrawTextLine(1, 2);
      LineLayout layout;
      LayOutLine(1, layout);
      // Without style codes, because a style code does not advance TextIndex and ColumnOfText
      // counts the same way.
      const std::string text = GetLineText(1, false).Text;
      std::vector<bool> placed(ScreenColumns + 1, false);
      int lastColumn = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const int column = ColumnOfText(layout, i);
        // Hidden, scrolled off or under a mark. Skipping it loses nothing: if the page did draw
        // the character, the column check below finds a column that was not placed.
        if (column == 0) {
          continue;
        }
        // Strictly greater, so two characters can neither swap places nor share a column.
        EXPECT_GT(column, lastColumn) << "character " << i;
        lastColumn = column;
        placed[column] = true;
        // Compared through Printable because the page does not draw every byte as itself: a form
        // feed comes out as a blank.
        EXPECT_EQ(Printable(static_cast<uint8_t>(text[i])),
                  Printable(CharCodeAt(column, 2)))
            << "character " << i << " in column " << column;
      }
      for (int column = 1; column <= ScreenColumns; ++column) {
        const bool mark = (column == 1 && layout.LeftMarked) ||
                          (column == ScreenColumns && layout.RightMarked);
        if (!mark && !placed[column]) {
          // What remains is margin, the fill at the left edge or the blanks after the line.
          EXPECT_EQ(' ', CharCodeAt(column, 2)) << "column " << column;
        }
      }
    }
  }
}

// Fragments are only a way of storing text: the row, its marks included,
// is the one the same text stored without them gives.
TEST_F(LineLayoutTest, CompressedLineLooksLikeItsText) {
  // The counts step across the edge of the row. 77 letters and "tion" make 81 characters, so one
  // is hidden and no mark appears; 78 and "tion" make 82, and the mark covers column 80.
  const struct {
    const char* Name;
    std::string Compressed;
  } cases[] = {
      {"FragmentInside", "in " + Fragment127 + "end"},
      {"FragmentEndsInColumn80", Letters(76) + Fragment128},
      {"FragmentOneCharacterPast80", Letters(77) + Fragment128},
      {"FragmentTwoCharactersPast80", Letters(78) + Fragment128},
      {"HiddenTailAllFragments", Letters(79) + Fragment127 + Fragment128},
      {"FragmentStartsPast80", Letters(80) + Fragment128},
      {"FragmentAfterATabPast80",
       Letters(78) + TabByte + Fragment127 + Fragment128},
      {"StyleAfterAFragmentPast80",
       Letters(78) + Fragment128 + Bold + "x" + Unbold},
      {"FragmentAcrossTheLeftEdge", "ab" + Fragment127 + "xyz"},
  };
  for (const auto& c : cases) {
    for (uint8_t offset : Offsets) {
      SCOPED_TRACE(std::string(c.Name) + " at offset " +
                   std::to_string(offset));
      Use({.Stored = c.Compressed, .Compressed = true});
      Viewer.ColumnOffset = offset;
      // Taken while the compressed book is loaded, since the next Use replaces it.
      const std::string text = GetLineText(1, true).Text;
      DrawTextLine(1, 2);
      const std::string compressedRow = RowText(2);
      Use({.Stored = text});
      Viewer.ColumnOffset = offset;
      DrawTextLine(1, 2);
      EXPECT_EQ(RowText(2), compressedRow);
    }
  }
}

TEST_F(LineLayoutTest, LineWithHiddenFragmentsIsMarked) {
  // "A" would land in column 80 with five more characters and another fragment behind it, so the
  // mark covers it.
  Use({.Stored = Letters(79) + Fragment127 + Fragment128, .Compressed = true});
  DrawTextLine(1, 2);
  EXPECT_EQ(Letters(79) + Code(ContinuesRightMark), RowText(2));
}

TEST_F(LineLayoutTest, LiteralRunsAreNotMappedToText) {
  Use({.Stored = Lit + Esc + EscRun(0x1E, 'q', 4), .Compressed = true});
  LineLayout layout;
  LayOutLine(1, layout);
  EXPECT_FALSE(layout.TextMapped);
  // The page shows four q's whose piece starts at TextIndex 0, so without the TextMapped check
  // indexes 0 to 3 would give columns 1 to 4.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(0, ColumnOfText(layout, i));
  }
}

}  // namespace
}  // namespace quire

namespace quire {
namespace {

// A book with a glyph table: a Cyrillic letter, an ideograph two columns
// wide, and a cluster with no code page 437 form.
class GlyphLayoutTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    BookHasGlyphTable = true;
    BookHasGlyphTable = true;
    BookGlyphs = {
        {.Text = "\u0416", .Folded = "\u0436", .StandIn = "?", .Width = 1},
        {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
        {.Text = "\u2764\uFE0F",
         .Folded = "\u2764\uFE0F",
         .StandIn = "?",
         .Width = 2}};
    for (const BookGlyph& glyph : BookGlyphs) {
      ScreenGlyphShapes.push_back(
          {.Text = glyph.Text, .StandIn = glyph.StandIn, .Width = glyph.Width});
    }
  }
  void TearDown() override {
    BookGlyphs.clear();
    BookHasGlyphTable = false;
    ScreenGlyphShapes.clear();
    DisplayTest::TearDown();
  }
};

std::string E(uint8_t letter) {
  std::string bytes;
  AppendCharacterEscape(letter, bytes);
  return bytes;
}

std::string G(std::size_t number) {
  std::string bytes;
  AppendGlyphReference(number, bytes);
  return bytes;
}

TEST_F(GlyphLayoutTest, GlyphsShowOverTheirColumnsAndEdgesCutThemWhole) {
  const std::string Zhe = G(1);
  const std::string Zhong = G(2);
  struct Case {
    const char* Name;
    std::string Stored;
    uint8_t Offset;
    // Columns 1 .. 80 as a UTF-8 terminal shows them, a code page byte
    // above 127 as "?" (the headless reader's), and the column and byte of
    // each such one.
    std::string Row;
    std::vector<std::pair<int, uint8_t>> Bytes = {};
    bool Compressed = false;
  };
  const std::string dots(78, '.');
  const Case cases[] = {
      {"Narrow", "a" + Zhe + "b", 0, "a\u0416b" + std::string(77, ' ')},
      {"Wide", Zhong + Zhong + "x", 0, "\u4E2D\u4E2Dx" + std::string(75, ' ')},
      {"Cluster", G(3) + "!", 0, "\u2764\uFE0F!" + std::string(77, ' ')},
      {"CodePageLetterEscapedAmongFragments",
       "caf" + E(0x82) + " " + Code(127),
       0,
       "caf? ABCDEF" + std::string(69, ' '),
       {{4, 0x82}},
       true},
      {"WideInColumns79And80", dots + Zhong, 0, dots + "\u4E2D"},
      {"WideCutByTheRightEdge",
       std::string(79, '.') + Zhong + "x",
       0,
       std::string(79, '.') + "?",
       {{80, ContinuesRightMark}}},
      {"WideCutByTheSidewaysView",
       Zhong + "abc",
       1,
       "?abc" + std::string(76, ' '),
       {{1, ContinuesLeftMark}}},
      {"WideAfterTheSidewaysEdge",
       "a" + Zhong + "bc",
       1,
       "? bc" + std::string(76, ' '),
       {{1, ContinuesLeftMark}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestBook book{.Lines = {c.Stored}, .Compressed = c.Compressed};
    if (c.Compressed) {
      book.Fragments = {"ABCDEF", "tion"};
    }
    UseBook(book);
    Viewer.ColumnOffset = c.Offset;
    DrawPage();
    EXPECT_EQ(c.Row, RowUtf8(2));
    for (const auto& [column, byte] : c.Bytes) {
      EXPECT_EQ(byte, CharCodeAt(column, 2)) << "column " << column;
      EXPECT_EQ(0, ScreenGlyphs[GlyphOffset(column, 2)]) << "column " << column;
    }
  }
}

TEST_F(GlyphLayoutTest, TheTextOfAGlyphTakesItsColumns) {
  UseBook(TestBook{.Lines = {"a" + G(2) + "b" + G(1)}});
  std::string text;
  std::vector<GlyphCell> glyphs;
  GetLineTextInto(1, false, text, glyphs);
  EXPECT_EQ("a? b?", text);
  EXPECT_EQ((std::vector<GlyphCell>{0, 2, 2 | SecondHalfOfGlyph, 0, 1}),
            glyphs);
  LineLayout layout;
  LayOutLine(1, layout);
  EXPECT_EQ(2, ColumnOfText(layout, 1));
  EXPECT_EQ(4, ColumnOfText(layout, 3));
  EXPECT_EQ(5, ColumnOfText(layout, 4));
}

}  // namespace
}  // namespace quire
