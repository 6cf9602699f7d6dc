/*
 * Checks the range question: the lines each answer selects, how the question looks, what
 * cancelling leaves alone and what a resize does. Each test loads a book of 100 numbered lines,
 * sets the viewer's state and scripts the keys before it calls ChooseOutputRange, which reads them
 * while it asks. The results are read from OutputRange, Viewer and the rows presented on the
 * headless terminal.
 */
#include "output/output_range.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colour_schemes.h"
#include "output/output_test_fixture.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// 100 lines in three sections: 10-39, 40-69, 70-100.
TestBook SectionedBook() {
  // Only the first lines of the sections are given; each ends before the next one starts, and the
  // last ends with the book.
  TestBook book = NumberedLines(100);
  book.Sections = {{.FirstLine = 10, .Title = "One"},
                   {.FirstLine = 40, .Title = "Two"},
                   {.FirstLine = 70, .Title = "Three"}};
  return book;
}

using OutputRangeTest = OutputTest;

struct RangeCase {
  const char* Name;
  bool Sections = true;
  uint16_t TopLine = 45;
  bool BlockMarked = false;
  PcKey Answer = Key(KeyEnter);
  uint16_t FirstLine = 0;
  uint16_t LastLine = 0;
  bool MarkedBlock = false;
};

const RangeCase RangeCases[] = {
    {.Name = "Whole", .Answer = Key('w'), .FirstLine = 1, .LastLine = 100},
    {.Name = "SectionOnThePage",
     .Answer = Key('S'),
     .FirstLine = 40,
     .LastLine = 69},
    {.Name = "EnterIsSectionWithoutABlock", .FirstLine = 40, .LastLine = 69},
    {.Name = "BeforeTheFirstSectionIsSectionOne",
     .TopLine = 3,
     .Answer = Key('s'),
     .FirstLine = 10,
     .LastLine = 39},
    {.Name = "SectionWithoutSectionsIsWhole",
     .Sections = false,
     .Answer = Key('s'),
     .FirstLine = 1,
     .LastLine = 100},
    {.Name = "ScreenIsTheTextRows",
     .Answer = Key('c'),
     .FirstLine = 45,
     .LastLine = 67},
    {.Name = "ScreenStopsAtTheLastLine",
     .TopLine = 90,
     .Answer = Key('c'),
     .FirstLine = 90,
     .LastLine = 100},
    {.Name = "MarkedBlock",
     .BlockMarked = true,
     .Answer = Key('m'),
     .FirstLine = 20,
     .LastLine = 25,
     .MarkedBlock = true},
    {.Name = "EnterIsTheBlockWhenOneIsMarked",
     .BlockMarked = true,
     .FirstLine = 20,
     .LastLine = 25,
     .MarkedBlock = true},
};

TEST_F(OutputRangeTest, EachAnswerSetsItsRange) {
  for (const RangeCase& c : RangeCases) {
    SCOPED_TRACE(c.Name);
    UseBook(c.Sections ? SectionedBook() : NumberedLines(100));
    Viewer.TopLine = c.TopLine;
    Viewer.BlockMarked = c.BlockMarked;
    Viewer.MarkFirst = 20;
    Viewer.MarkLast = 25;
    // The old range differs from every expected one and has the opposite MarkedBlock, so a field
    // left unset by the choice shows up.
    OutputRange = {
        .FirstLine = 7, .LastLine = 8, .MarkedBlock = !c.MarkedBlock};
    // Keys that answer nothing are passed over.
    ScriptKeys({Key('x'), Scan(ScanDown), c.Answer});
    EXPECT_FALSE(ChooseOutputRange());
    EXPECT_EQ(c.FirstLine, OutputRange.FirstLine);
    EXPECT_EQ(c.LastLine, OutputRange.LastLine);
    EXPECT_EQ(c.MarkedBlock, OutputRange.MarkedBlock);
  }
}

TEST_F(OutputRangeTest, QuestionOffersItsDefaultUnderTheCursor) {
  UseBook(NumberedLines(100));
  // Written out again here, so that a change to the wording in the code fails the test.
  const std::string question =
      " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ";
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    Viewer.BlockMarked = marked;
    ScriptKeys({Key('w')});
    ChooseOutputRange();
    const std::string shown = question + (marked ? "M " : "S ");
    // The question has 69 characters and the default with its blank makes 71, so 9 blanks follow.
    // They show that the row was cleared first.
    EXPECT_EQ(shown + std::string(80 - shown.size(), ' '),
              PresentedRowText(BottomRow));
    // The last column lies beyond the text, so its attribute comes from the clearing of the row.
    EXPECT_EQ(MessageAttr, PresentedAttrAt(80, BottomRow));
    EXPECT_FALSE(CursorShown());
  }
}

TEST_F(OutputRangeTest, EscLeavesTheRangeButStopsTheBlockFollowing) {
  UseBook(NumberedLines(100));
  Viewer.BlockMarked = true;
  Viewer.BlockFollows = true;
  // A range no answer would give here, so that it can be seen to stay.
  OutputRange = {.FirstLine = 7, .LastLine = 8};
  ScriptKeys({Key(KeyEsc)});
  EXPECT_TRUE(ChooseOutputRange());
  EXPECT_EQ(7, OutputRange.FirstLine);
  EXPECT_EQ(8, OutputRange.LastLine);
  EXPECT_FALSE(Viewer.BlockFollows);
  EXPECT_TRUE(Viewer.BlockMarked);
}

TEST_F(OutputRangeTest, MarkedTextWithoutABlockSaysSoAndCancels) {
  UseBook(NumberedLines(100));
  OutputRange = {.FirstLine = 7, .LastLine = 8};
  // The second key is for the message, which waits for one before the question returns.
  ScriptKeys({Key('m'), Key('x')});
  EXPECT_TRUE(ChooseOutputRange());
  EXPECT_EQ(7, OutputRange.FirstLine);
  EXPECT_EQ(8, OutputRange.LastLine);
  // The message call puts two blanks in front and the key hint behind; together that makes the 72
  // columns compared.
  EXPECT_EQ(
      "  No text has been marked.  Press \"B\" to mark a block.  Press any "
      "key.  ",
      PresentedRowText(BottomRow).substr(0, 72));
}

// The viewer's own redraw for a resize, as far as the question needs it.
void TakeNewRows() {
  // The question is placed by ScreenRows, so without this step it would be written on row 25
  // again.
  ScreenRows = Console.Rows;
}

TEST_F(OutputRangeTest, ResizeWhileTheQuestionWaitsMovesItToTheNewBottomRow) {
  UseBook(NumberedLines(100));
  // Set before the question, whose own hook covers this one while it waits.
  ResizeHook = TakeNewRows;
  ScriptResize(30);
  ScriptKeys({Key('w')});
  EXPECT_FALSE(ChooseOutputRange());
  EXPECT_TRUE(PresentedRowText(30).starts_with(" <W>hole manuscript, "));
  // The question's hook must be gone after the answer and this one back in its place.
  EXPECT_EQ(TakeNewRows, ResizeHook);
}

}  // namespace
}  // namespace quire
