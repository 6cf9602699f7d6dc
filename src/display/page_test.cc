#include "display/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/colour_schemes.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/video.h"
#include "tests/support/display_fixture.h"
#include "tests/support/line_bytes.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// Stored bytes, named so that the cases read as text.
std::string Escape(char digit) {
  // Three bytes that stand for one inside a run. In the EscapesInRunsAndControlGlyphs case '1'
  // gives character 9 and '3' gives count 13, hence thirteen tabs; a plain 13 there would be a
  // carriage return and end the line.
  return Nul + Nul + digit;
}
const std::string LeftMark = Code(ContinuesLeftMark);
const std::string RightMark = Code(ContinuesRightMark);

// Fragment code 127 (entry 0) and code 200 (entry 73).
const std::string Fragment127 = Code(127);
const std::string Fragment200 = Code(200);

std::string Repeat(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

// Cuts as well as pads. The NulRunsRepeatTheirCharacter case has 'b' as its count, which is 98, so
// it expects 98 a's and "ccc"; only the first 80 characters are compared.
std::string Padded(std::string text) {
  text.resize(ScreenColumns, ' ');
  return text;
}

TestBook Plain(std::string line, uint8_t margin = 0) {
  return {.Lines = {std::move(line)}, .LeftMargin = margin};
}

// Lines are stored as given, so a case can still begin one with the literal marker and have its
// fragment codes left alone.
TestBook Compressed(std::vector<std::string> lines) {
  TestBook book{.Lines = std::move(lines), .Compressed = true};
  // 74 entries reach code 200, since 200 - 127 = 73. The filler "zz" would appear in the row if a
  // wrong entry were looked up.
  book.Fragments.assign(74, "zz");
  book.Fragments[0] = "ABCDEF";
  book.Fragments[73] = "tion";
  return book;
}

// One letter per attribute the cases use, so that a row's attributes read
// as a word.
char AttrLetter(uint8_t attr) {
  // The last two values are the ones the ESC-form cases store in their runs. Anything not listed
  // becomes '?', which no expected string contains, so a stray attribute fails the comparison.
  switch (attr) {
    case 0x07:
      return 'n';  // Normal.
    case 0x0E:
      return 'b';  // Bold.
    case 0x0A:
      return 'i';  // Italic.
    case 0x0F:
      return 'u';  // Underline.
    case 0x70:
      return 'k';  // Marked block.
    case 0x1E:
      return 'y';
    case 0x4F:
      return 'r';
    default:
      return '?';
  }
}

std::string RowAttrs(int row) {
  std::string letters;
  // Screen columns count from 1, so the letter for a column is at index column - 1.
  for (int column = 1; column <= ScreenColumns; ++column) {
    letters += AttrLetter(AttrAt(column, row));
  }
  return letters;
}

// The last letter stands for the rest of the row.
std::string AttrsPadded(std::string letters) {
  // The last letter has to be the one for the blanks after the text. "yyrrrn" ends in 'n' because
  // the attributes of ESC runs do not carry over to the blanks, while "nb" leaves 79 columns bold.
  letters.resize(ScreenColumns, letters.empty() ? 'n' : letters.back());
  return letters;
}

const std::string FilledRow = Repeat('#', ScreenColumns);

void FillRow(int row) {
  // Attribute 0x4F reads as 'r' in RowAttrs, so an untouched cell shows in the attributes as well
  // as in the text.
  WriteAt(1, row, 0x4F, FilledRow);
}

class PageTest : public DisplayTest {};

struct DrawCase {
  const char* Name;
  TestBook Book;
  uint8_t Offset;
  std::string Text;   // Row 2, padded with blanks to 80 columns.
  std::string Attrs;  // AttrLetter per column; the last repeats to column 80.
};

// Two cases worth tracing. Margin 3 at offset 1 starts the text in column 3 - 1 + 1 = 3, so the
// mark and one blank come before "abc". Runs of 190 and 255 at offset 193 bring the counted width
// to 445; kept in 8 bits that would be 189, still short of the offset, and the line would vanish
// instead of showing 79 b's.
const DrawCase DrawCases[] = {
    {"PlainLineStartsAfterMargin", Plain("abc", 3), 0, "   abc", "n"},
    {"AttributeCodedLineIgnoresMargin",
     {.Lines = {Nul + "x" + Code(5)}, .LeftMargin = 3},
     0,
     "xxxxx",
     "n"},
    {"ScreenOnlyPrefixHidden", Plain("-C-shown"), 0, "shown", "n"},
    {"ProgramTagHidden", Plain("[Xprog.exe arg]Run it"), 0, "Run it", "n"},
    {"TagWithoutBracketIsShownWhole",
     {.Lines = {"[Xopen", "]next"}},
     0,
     "[Xopen",
     "n"},
    {"TabAtColumn73FillsToEdge", Plain(Letters(72) + "\tz"), 0,
     Letters(72) + Repeat(' ', 8), "n"},
    {"TabAtColumn74FillsToEdge", Plain(Letters(73) + "\t"), 0, Letters(73),
     "n"},
    {"TabInMidLineIsEightBlanks", Plain("a\tb"), 0, "a        b", "n"},
    {"StyleCodesSwitchAttributes",
     Plain(Bold + "b" + Italic + "i" + Under + "u" + Ununder + "n" + Bold +
           "b" + Unbold + "n" + Italic + "i" + Unitalic + "n"),
     0, "biunbnin", "biunbnin"},
    {"BlanksAfterTextKeepLastStyle", Plain("a" + Bold + "b"), 0, "ab", "nb"},
    {"FormFeedIsBlankOtherControlsAsThemselves",
     Plain("a" + Code(FormFeed) + "b" + Code(1) + "c"), 0,
     "a b" + Code(1) + "c", "n"},
    {"PageBreakMarkerTakesNoColumn",
     {.Lines = {"ab|cd"}, .PageBreakMarker = '|'},
     0,
     "abcd",
     "n"},
    {"FragmentsExpand", Compressed({"x" + Fragment127 + "y" + Fragment200}), 0,
     "xABCDEFytion", "n"},
    {"LiteralLineHasNoFragments", Compressed({Lit + Fragment200}), 0,
     Fragment200, "n"},
    {"UncompressedLeadingOneIsText", Plain(Code(1) + Fragment200), 0,
     Code(1) + Fragment200, "n"},
    // Marked as the same text stored without fragments is: two hidden.
    {"FragmentCutAtColumn80", Compressed({Letters(77) + Fragment127}), 0,
     Letters(77) + "AB" + RightMark, "n"},
    {"FragmentAcrossLeftEdgeShowsItsTail", Compressed({Fragment127 + "x"}), 2,
     LeftMark + "DEFx", "n"},
    {"SameTextUncompressedLooksTheSame", Plain("ABCDEFx"), 2, LeftMark + "DEFx",
     "n"},
    {"NulRunsRepeatTheirCharacter",
     {.Lines = {Nul + "ab" + "c" + Code(3)}},
     0,
     Repeat('a', 'b') + "ccc",
     "n"},
    {"EscRunsKeepTheirAttributes",
     {.Lines = {Esc + Code(0x1E) + "a" + Code(2) + Code(0x4F) + "b" + Code(3)}},
     0,
     "aabbb",
     "yyrrrn"},
    {"EscapesInRunsAndControlGlyphs",
     {.Lines = {Nul + Escape('1') + Escape('3')}},
     0,
     Repeat('\t', 13),
     "n"},
    {"RunOf200FillsOnlyTheRow",
     {.Lines = {Nul + "y" + Code(200)}},
     0,
     Repeat('y', 80),
     "n"},
    {"OffsetOneWithMargin3", Plain("abc", 3), 1, LeftMark + " abc", "n"},
    {"OffsetEightWithMargin3HidesShortLine", Plain("abc", 3), 8, LeftMark, "n"},
    {"OffsetShowsTailOfRunAcrossEdge",
     {.Lines = {Nul + "y" + Code(10) + "z" + Code(5)}},
     4,
     LeftMark + "yyyyyzzzzz",
     "n"},
    {"OffsetWidthCountsPast255",
     {.Lines = {Nul + "a" + Code(190) + "b" + Code(255)}},
     MaxColumnOffset,
     LeftMark + Repeat('b', 79),
     "n"},
    {"WidestOffsetShowsEndOfLongLine", Plain(Letters(200)), MaxColumnOffset,
     LeftMark + Letters(200).substr(194), "n"},
    {"StyleBeforeOffsetStillApplies", Plain(Bold + "abcdef"), 3,
     LeftMark + "ef", "b"},
    {"EightyLettersNoMark", Plain(Letters(80)), 0, Letters(80), "n"},
    {"OneHiddenLetterNoMark", Plain(Letters(81)), 0, Letters(80), "n"},
    {"TwoHiddenLettersMarked", Plain(Letters(82)), 0, Letters(79) + RightMark,
     "n"},
    {"MarginPushesTextPastEdge", Plain(Letters(80), 3), 0,
     "   " + Letters(76) + RightMark, "n"},
    {"MarkInLastStyle", Plain(Letters(79) + Bold + "xyz"), 0,
     Letters(79) + RightMark, Repeat('n', 79) + "b"},
    {"AttributeCodedLineNeverMarked",
     {.Lines = {Nul + "y" + Code(100) + "z" + Code(5)}},
     0,
     Repeat('y', 80),
     "n"},
};

TEST_F(PageTest, DrawTextLineDrawsEveryLineKind) {
  for (const DrawCase& c : DrawCases) {
    SCOPED_TRACE(c.Name);
    UseBook(c.Book);
    // DrawTextLine takes the offset from Viewer, not as an argument.
    Viewer.ColumnOffset = c.Offset;
    // The rows above and below are filled too, so that a write outside row 2 can be seen.
    FillRow(1);
    FillRow(2);
    FillRow(3);
    DrawTextLine(1, 2);
    EXPECT_EQ(Padded(c.Text), RowText(2));
    // Checked over the full 80 columns, so the blanks after the text and the continuation marks
    // must have the right attribute too.
    EXPECT_EQ(AttrsPadded(c.Attrs), RowAttrs(2));
    // Nothing spills onto the rows around it.
    EXPECT_EQ(FilledRow, RowText(1));
    EXPECT_EQ(FilledRow, RowText(3));
  }
}

// A bound book never holds a run cut short by its carriage return; the
// store is damaged here after loading to show that drawing stops at the
// line's end anyway. Reading on would take that CR as the run's count.
TEST_F(PageTest, RunCutShortStopsAtTheLineEnd) {
  // The same run in both forms, with its count as the last byte of the line. The second line of
  // the book puts more stored bytes behind the damaged one.
  const std::string lines[] = {Nul + "x" + Code(1),
                               Esc + Code(0x4F) + "x" + Code(1)};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 1) == Nul ? "NulForm" : "EscForm");
    UseBook({.Lines = {line, "zz"}});
    // Overwrites the count: the third byte of the NUL form, the fourth of the ESC form. Taken as a
    // count, 13 would draw thirteen x's.
    TextStore[LineStart(1) + line.size() - 1] = CarriageReturn;
    // LayOutLine reads runs in two loops, and both must stop at a run with ByteCount 0. Offset 0
    // goes through the drawing loop; offset 1 goes through the walk to the left edge, which ends
    // with width 0 and leaves only the mark.
    for (int offset : {0, 1}) {
      Viewer.ColumnOffset = static_cast<uint8_t>(offset);
      FillRow(2);
      DrawTextLine(1, 2);
      EXPECT_EQ(Padded(offset == 0 ? "" : LeftMark), RowText(2));
    }
  }
}

TEST_F(PageTest, BlockLinesAreEntirelyInBlockAttr) {
  UseBook(
      {.Lines = {Bold + "bold" + Unbold + "x",
                 Esc + Code(0x1E) + "r" + Code(3) + Code(0x4F) + "s" + Code(2),
                 "after"},
       .LeftMargin = 3});
  Viewer.BlockMarked = true;
  Viewer.MarkFirst = 1;
  Viewer.MarkLast = 2;
  // Without an offset the margin is written as such; with one, the left
  // fill stands in for it.
  struct {
    uint8_t Offset;
    std::string Text;
  } const cases[] = {{0, "   boldx"}, {1, LeftMark + " boldx"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Offset));
    Viewer.ColumnOffset = c.Offset;
    DrawPage();
    EXPECT_EQ(Padded(c.Text), RowText(2));
    EXPECT_EQ(AttrsPadded("k"), RowAttrs(2));
    EXPECT_EQ(AttrsPadded("k"), RowAttrs(3));
    EXPECT_EQ(AttrsPadded("n"), RowAttrs(4));
  }
}

TEST_F(PageTest, LinesPastTheEndAreBlankUnlessPictureLinesAreDrawn) {
  TestBook book = NumberedLines(1);
  book.PictureLines = {"picture"};
  UseBook(book);

  FillRow(2);
  DrawTextLine(2, 2);
  EXPECT_EQ(Padded(""), RowText(2));
  EXPECT_EQ(AttrsPadded("n"), RowAttrs(2));

  DrawBeyondEnd = true;
  DrawTextLine(2, 2);
  EXPECT_EQ(Padded("picture"), RowText(2));
  // No stored line lies beyond the pictures.
  FillRow(2);
  DrawTextLine(3, 2);
  EXPECT_EQ(Padded(""), RowText(2));
}

TEST_F(PageTest, DrawPageShowsLinesThenBlankRows) {
  UseBook(NumberedLines(10));
  FillRow(1);
  FillRow(25);
  // Filled first, so that a blank row below is one DrawPage has written and not one that was blank
  // already.
  for (int row = 2; row <= 24; ++row) {
    FillRow(row);
  }
  DrawPage();
  for (int row = 2; row <= 11; ++row) {
    EXPECT_EQ(Padded("Line " + std::to_string(row - 1)), RowText(row));
  }
  for (int row = 12; row <= 24; ++row) {
    EXPECT_EQ(Padded(""), RowText(row)) << "row " << row;
  }
  EXPECT_EQ(FilledRow, RowText(1));
  EXPECT_EQ(FilledRow, RowText(25));
}

TEST_F(PageTest, StepForwardAtTheEndDoesNothing) {
  UseBook(NumberedLines(10));
  DrawPage();
  ScrollsSinceLastPresent = {};
  StepForward();
  EXPECT_EQ(1, Viewer.TopLine);
  EXPECT_EQ(0u, ScrollsSinceLastPresent.Count);
  EXPECT_EQ(Padded("Line 1"), RowText(2));
}

TEST_F(PageTest, StepForwardScrollsAndDrawsOnlyTheNewRow) {
  UseBook(NumberedLines(30));
  FillRow(1);
  FillRow(25);
  DrawPage();
  // Placed after DrawPage, which would otherwise overwrite it.
  FillRow(10);  // A redraw would replace this; a scroll moves it up.
  ScrollsSinceLastPresent = {};

  StepForward();

  EXPECT_EQ(2, Viewer.TopLine);
  // Has to stop the test on failure, since the first entry of Scrolls is read next.
  ASSERT_EQ(1u, ScrollsSinceLastPresent.Count);
  const RowScroll scroll = ScrollsSinceLastPresent.Scrolls[0];
  EXPECT_EQ(2, scroll.Top);
  EXPECT_EQ(24, scroll.Bottom);
  EXPECT_TRUE(scroll.Up);
  EXPECT_EQ(Padded("Line 2"), RowText(2));
  // Row 10 has moved up untouched, which a redraw of the page would not allow.
  EXPECT_EQ(FilledRow, RowText(9));
  EXPECT_EQ(Padded("Line 24"), RowText(24));
  EXPECT_EQ(FilledRow, RowText(1));
  EXPECT_EQ(FilledRow, RowText(25));
  // ScrollTextArea narrows the window to rows 2 to 24 for the scroll and must open it again, or
  // later console output would stay confined to the text rows.
  EXPECT_EQ(1, Console.WindowTop);
  EXPECT_EQ(25, Console.WindowBottom);
}

TEST_F(PageTest, StepForwardWithFollowingBlockRedrawsThePage) {
  UseBook(NumberedLines(30));
  ToggleBlock();
  FillRow(10);

  StepForward();

  // The last visible line is now 24, so the block stretches from the anchor 23 to 24.
  EXPECT_EQ(23, Viewer.MarkFirst);
  EXPECT_EQ(24, Viewer.MarkLast);
  // A bare scroll would have left the '#' row here.
  EXPECT_EQ(Padded("Line 9"), RowText(9));
  EXPECT_EQ(AttrsPadded("n"), RowAttrs(22));
  EXPECT_EQ(AttrsPadded("k"), RowAttrs(23));
  EXPECT_EQ(AttrsPadded("k"), RowAttrs(24));
}

TEST_F(PageTest, ScrollDownFreesTopTextRowInNormalAttr) {
  UseBook(NumberedLines(30));
  // Picks a normal attribute other than 0x07, so that the freed row can be told from one blanked
  // in the default attribute.
  SelectScheme(10);  // Normal text is white on blue.
  FillRow(1);
  FillRow(25);
  DrawPage();
  ScrollsSinceLastPresent = {};

  // Only moves rows: TopLine stays as it is, and filling the freed row is left to the caller.
  ScrollTextArea(ScrollDirection::Down);

  EXPECT_EQ(Padded(""), RowText(2));
  EXPECT_EQ(0x1F, AttrAt(1, 2));
  EXPECT_EQ(0x1F, AttrAt(80, 2));
  EXPECT_EQ(Padded("Line 1"), RowText(3));
  EXPECT_EQ(Padded("Line 22"), RowText(24));
  EXPECT_EQ(FilledRow, RowText(1));
  EXPECT_EQ(FilledRow, RowText(25));
  ASSERT_EQ(1u, ScrollsSinceLastPresent.Count);
  EXPECT_FALSE(ScrollsSinceLastPresent.Scrolls[0].Up);
  EXPECT_EQ(0x1F, Console.TextAttr);
  EXPECT_EQ(1, Console.WindowTop);
  EXPECT_EQ(25, Console.WindowBottom);
}

// Before and After are values of ColumnOffset. Redraws is separate because a shift left at 0
// changes nothing and still draws the page.
struct ShiftCase {
  const char* Name;
  bool Right;
  uint8_t Before;
  uint8_t After;
  bool Redraws;
};

// 185 is the last offset that can take another 8 and stay within 193; from 186 the call returns
// without drawing. To the left, 5 is less than a full step and becomes 0.
const ShiftCase ShiftCases[] = {
    {"RightByEight", true, 0, 8, true},
    {"RightUpToWidest", true, 185, 193, true},
    {"RightStopsBeyond185", true, 186, 186, false},
    {"LeftByEight", false, 193, 185, true},
    {"LeftStopsAtZero", false, 5, 0, true},
    {"LeftAtZeroStillRedraws", false, 0, 0, true},
};

TEST_F(PageTest, ShiftMovesByEightColumns) {
  UseBook(NumberedLines(3));
  for (const ShiftCase& c : ShiftCases) {
    SCOPED_TRACE(c.Name);
    Viewer.ColumnOffset = c.Before;
    // Refilled for each case, since the row still being '#' is how a missing redraw is recognised.
    FillRow(2);
    if (c.Right) {
      ShiftRight();
    } else {
      ShiftLeft();
    }
    EXPECT_EQ(c.After, Viewer.ColumnOffset);
    EXPECT_EQ(c.Redraws, RowText(2) != FilledRow);
  }
}

// The last visible line is TopLine + 22, at most LineCount: 8 gives 30, 28 gives 50, and 95 would
// give 117 but is held to 100. The block runs between that line and the anchor 40, whichever is
// smaller coming first.
struct FollowCase {
  const char* Name;
  bool Marked;
  bool Follows;
  uint16_t TopLine;
  uint16_t First;  // Expected.
  uint16_t Last;
};

// The block was begun with line 40 last on the page, and has stayed 5..7
// wherever it does not follow.
const FollowCase FollowCases[] = {
    {"PageMovedUp", true, true, 8, 30, 40},
    {"PageMovedDown", true, true, 28, 40, 50},
    {"PageBackAtAnchor", true, true, 18, 40, 40},
    {"LastVisibleIsAtMostLineCount", true, true, 95, 40, 100},
    {"FixedBlockStays", true, false, 28, 5, 7},
    {"NoBlock", false, true, 28, 5, 7},
};

TEST_F(PageTest, FollowBlockMovesTheFollowedEnd) {
  UseBook(NumberedLines(100));
  for (const FollowCase& c : FollowCases) {
    SCOPED_TRACE(c.Name);
    Viewer.BlockMarked = c.Marked;
    Viewer.BlockFollows = c.Follows;
    Viewer.MarkAnchor = 40;
    // 5 and 7 differ from every end FollowBlock would compute here, so a block that should have
    // stayed put cannot pass by chance.
    Viewer.MarkFirst = 5;
    Viewer.MarkLast = 7;
    Viewer.TopLine = c.TopLine;
    FollowBlock();
    EXPECT_EQ(c.First, Viewer.MarkFirst);
    EXPECT_EQ(c.Last, Viewer.MarkLast);
  }
}

TEST_F(PageTest, ToggleBlockStartsAtLastVisibleLineAndEnds) {
  UseBook(NumberedLines(100));
  Viewer.TopLine = 18;

  ToggleBlock();
  EXPECT_TRUE(Viewer.BlockMarked);
  EXPECT_TRUE(Viewer.BlockFollows);
  EXPECT_EQ(40, Viewer.MarkAnchor);
  EXPECT_EQ(40, Viewer.MarkFirst);
  EXPECT_EQ(40, Viewer.MarkLast);
  EXPECT_EQ(AttrsPadded("n"), RowAttrs(23));
  EXPECT_EQ(AttrsPadded("k"), RowAttrs(24));

  ToggleBlock();
  EXPECT_FALSE(Viewer.BlockMarked);
  // Ending the block clears only BlockMarked. The flag left set has no effect, because FollowBlock
  // returns while no block is marked, and the next ToggleBlock sets it again.
  EXPECT_TRUE(Viewer.BlockFollows);
  // The second toggle also redraws, which takes the block colour off the row.
  EXPECT_EQ(AttrsPadded("n"), RowAttrs(24));
}

}  // namespace
}  // namespace quire
