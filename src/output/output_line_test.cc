#include "output/output_line.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "tests/support/line_bytes.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// An attribute-coded line: ESC, then attribute, character and count per run.
std::string Coded(const std::string& text) {
  // Each character becomes a run of count 1. The loop goes by the string's length, so a zero
  // character gets its run too.
  std::string line = Esc;
  for (char c : text) {
    line += EscRun(0x1E, c, 1);
  }
  return line;
}

// One stored line with the book settings that affect it and the two texts expected from it. A case
// with Written false leaves both texts empty.
struct LineCase {
  const char* Name;
  std::string Stored;
  uint8_t LeftMargin = 0;
  uint8_t PageBreakMarker = 0;
  bool Written = true;
  std::string FileLine = {};   // As a text file has it.
  std::string PlainLine = {};  // As the plain output has it.
};

// The string with "\x7F" is closed before its "b", since a hex escape would take the b as one more
// digit. The length 3 given for "a\0b" keeps the characters from the zero on. In the last case 3
// blanks and 254 characters make 257, so two of the x are cut.
const LineCase LineCases[] = {
    {.Name = "PlainLine",
     .Stored = "Hello",
     .FileLine = "Hello",
     .PlainLine = "Hello"},
    {.Name = "MarginInFront",
     .Stored = "Hello",
     .LeftMargin = 3,
     .FileLine = "   Hello",
     .PlainLine = "   Hello"},
    {.Name = "StyleCodesAsMarks",
     .Stored =
         Bold + "b" + Unbold + Italic + "i" + Unitalic + Under + "u" + Ununder,
     .FileLine = "<b><i><u>",
     .PlainLine = "biu"},
    {.Name = "TabAsEightBlanks",
     .Stored = "a\tb",
     .FileLine = "a        b",
     .PlainLine = "a        b"},
    {.Name = "ScreenOnlyLeftOut",
     .Stored = "-C-screen only",
     .LeftMargin = 2,
     .Written = false},
    // The test is made before the margin goes in front.
    {.Name = "ScreenOnlyPrefixAfterABlankIsText",
     .Stored = " -C-x",
     .LeftMargin = 2,
     .FileLine = "   -C-x",
     .PlainLine = "   -C-x"},
    {.Name = "CodedScreenOnlyKept",
     .Stored = Coded("-C-x"),
     .FileLine = "-C-x",
     .PlainLine = "-C-x"},
    {.Name = "ProgramTagKept",
     .Stored = "[X:date]See the date",
     .FileLine = "[X:date]See the date",
     .PlainLine = "[X:date]See the date"},
    {.Name = "PageBreakMarkerLeftOut",
     .Stored = "a~b",
     .PageBreakMarker = '~',
     .FileLine = "ab",
     .PlainLine = "ab"},
    {.Name = "FormFeedIsABlank",
     .Stored = "a\fb",
     .FileLine = "a b",
     .PlainLine = "a b"},
    {.Name = "FormFeedAsMarkerLeftOut",
     .Stored = "\f",
     .PageBreakMarker = 12,
     .FileLine = "",
     .PlainLine = ""},
    {.Name = "ControlCharactersAsTheirGlyphs",
     .Stored = "a\x01\x1F\x1B\x7F"
               "b",
     .FileLine = "a☺▼←⌂b",
     .PlainLine = "a☺▼←⌂b"},
    {.Name = "NulRunAsABlank",
     .Stored = Coded(std::string("a\0b", 3)),
     .FileLine = "a b",
     .PlainLine = "a b"},
    {.Name = "LineDrawingAsUtf8",
     .Stored = "\xC4\xB3\xDB\xC9",
     .FileLine = "─│█╔",
     .PlainLine = "─│█╔"},
    {.Name = "CutTo255WithMargin",
     .Stored = std::string(254, 'x'),
     .LeftMargin = 3,
     .FileLine = "   " + std::string(252, 'x'),
     .PlainLine = "   " + std::string(252, 'x')},
};

TEST(AppendTextFileLine, WritesThePreparedLineAsText) {
  for (const LineCase& c : LineCases) {
    SCOPED_TRACE(c.Name);
    TestBook book;
    book.Lines = {c.Stored};
    book.LeftMargin = c.LeftMargin;
    book.PageBreakMarker = c.PageBreakMarker;
    UseTestBook(book);
    // PrepareOutputLine takes the margin from MarginText, so it is given the same width as the
    // book's LeftMargin.
    MarginText.assign(c.LeftMargin, ' ');
    // Old content shows that the text is cleared, also when the line is refused.
    std::string prepared = "left over";
    ASSERT_EQ(c.Written, PrepareOutputLine(1, prepared));
    // AppendTextFileLine must add to what is there, so this start has to survive. For a refused
    // line the prepared text is empty and nothing follows it.
    std::string file = "kept ";
    AppendTextFileLine(prepared, StyleMarks::Shown, file);
    EXPECT_EQ(c.Written ? "kept " + c.FileLine : "kept ", file);
    std::string plain = "left over";
    EXPECT_EQ(c.Written, PreparePlainLine(1, plain));
    EXPECT_EQ(c.PlainLine, plain);
  }
}

TEST(PrepareOutputLine, KeepsStyleCodesAndTheMarkerBehindTheMargin) {
  TestBook book;
  // The first line ends with a form feed, which is also the marker here. Preparing must keep it,
  // because only the later steps drop or act on it.
  book.Lines = {Bold + "bold" + Unbold + FormFeedByte, "-C-screen only"};
  book.LeftMargin = 2;
  book.PageBreakMarker = 12;
  UseTestBook(book);
  MarginText.assign(2, ' ');
  std::string text = "left over";
  EXPECT_TRUE(PrepareOutputLine(1, text));
  EXPECT_EQ("  " + Bold + "bold" + Unbold + FormFeedByte, text);
  EXPECT_FALSE(PrepareOutputLine(2, text));
  EXPECT_EQ("", text);
}

// A book that holds characters beyond code page 437: files get them in
// UTF-8, the printer their code page stand-ins, a wide one in two columns.
TEST(PrepareOutputLine, GlyphsGoToFilesAsTextAndToPrintersAsStandIns) {
  BookHasGlyphTable = true;
  BookGlyphs = {
      {.Text = "\u0153", .Folded = "\u0153", .StandIn = "oe", .Width = 1},
      {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
      {.Text = "\u0416", .Folded = "\u0436", .StandIn = "?", .Width = 1}};
  std::string line = "c";
  AppendGlyphReference(1, line);
  line += "ur ";
  AppendGlyphReference(2, line);
  line += Bold + "x";
  AppendGlyphReference(3, line);
  AppendCharacterEscape(0x82, line);
  TestBook book;
  book.Lines = {line};
  book.LeftMargin = 2;
  UseTestBook(book);
  MarginText.assign(2, ' ');
  std::string text;
  EXPECT_TRUE(PrepareOutputLine(1, text));
  EXPECT_EQ("  coeur ? " + Bold + "x?\x82", text);
  EXPECT_TRUE(PrepareTextFileLine(1, StyleMarks::Shown, text));
  EXPECT_EQ("  c\u0153ur \u4E2D<x\u0416\u00E9", text);
  EXPECT_TRUE(PreparePlainLine(1, text));
  EXPECT_EQ("  c\u0153ur \u4E2Dx\u0416\u00E9", text);
  BookGlyphs.clear();
  BookHasGlyphTable = false;
}

}  // namespace
}  // namespace quire
