/*
 * Plays scripted keys through the command loop on books of numbered lines, then looks at the
 * viewer's state and at screen memory. Cases that differ only in keys and place are kept in
 * tables, and the tests in which the quit question ends the program run it in a child process.
 * Screen rows count from 1: the top bar is row 1, the text starts on row 2 and the bottom bar is
 * the last row, so row r shows line TopLine + r - 2.
 */
#include "app/command_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/viewer_test_fixture.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "platform/screen_memory.h"

namespace quire {
namespace {

// The first section starts at 5, which leaves lines before it to press + and - on. All three
// starts can be the top line: with 120 lines and 23 text rows the last full page begins at 120 -
// 23 + 1 = 98.
TestBook SectionedBook() {
  TestBook book = NumberedLines(120);
  book.Sections = {{5, "One"}, {40, "Two"}, {90, "Three"}};
  return book;
}

TestBook WithOutputPermission(uint8_t permission) {
  TestBook book = NumberedLines(100);
  book.OutputPermission = permission;
  return book;
}

struct MoveCase {
  const char* Name;
  TestBook Book;
  uint16_t TopLine;
  uint8_t ColumnOffset;
  std::vector<PcKey> Keys;
  uint16_t ExpectedTopLine;
  uint8_t ExpectedColumnOffset;
};

const MoveCase MoveCases[] = {
    // 25 rows: 23 text rows, a page step of 22 lines.
    {"PgDnStepsOneLessThanTextRows", NumberedLines(30), 1, 0, {KeyPgDn}, 23, 0},
    {"PgDnOnLastPageDoesNothing",
     NumberedLines(30),
     1,
     0,
     {KeyPgDn, KeyPgDn},
     23,
     0},
    {"AltF10IsPgDn", NumberedLines(30), 1, 0, {KeyAltF10}, 23, 0},
    {"EndPutsLastLineOnLastRow", NumberedLines(100), 1, 0, {KeyEnd}, 78, 0},
    {"CtrlPgDnIsEnd", NumberedLines(100), 1, 0, {KeyCtrlPgDn}, 78, 0},
    {"EndInShortBookDoesNothing", NumberedLines(20), 1, 0, {KeyEnd}, 1, 0},
    {"PgUpStepsBack", NumberedLines(100), 78, 0, {KeyPgUp}, 56, 0},
    {"PgUpNearTopGoesToLineOne", NumberedLines(100), 20, 0, {KeyPgUp}, 1, 0},
    {"HomeGoesToLineOne", NumberedLines(100), 50, 0, {KeyHome}, 1, 0},
    {"CtrlF10IsHome", NumberedLines(100), 50, 0, {KeyCtrlF10}, 1, 0},
    {"CtrlPgUpIsHome", NumberedLines(100), 50, 0, {Scan(132)}, 1, 0},
    // Without a help file F1 says so and waits: the PgDn is its key.
    {"F1WaitsInTheHelpViewer",
     NumberedLines(100),
     1,
     0,
     {Scan(ScanF1), KeyPgDn},
     1,
     0},
    {"UpScrollsBackOneLine", NumberedLines(100), 10, 0, {KeyUp}, 9, 0},
    {"UpAtTopDoesNothing", NumberedLines(100), 1, 0, {KeyUp}, 1, 0},
    {"AltF1IsUp", NumberedLines(100), 10, 0, {KeyAltF1}, 9, 0},
    {"DownAndSpaceStepForward",
     NumberedLines(100),
     1,
     0,
     {KeyDown, Key(' ')},
     3,
     0},
    {"DownAtEndDoesNothing", NumberedLines(30), 8, 0, {KeyDown}, 8, 0},
    {"RightAt186DoesNothing", NumberedLines(5), 1, 186, {KeyRight}, 1, 186},
    {"RightAt185Steps", NumberedLines(5), 1, 185, {KeyRight}, 1, 186},
    {"LeftAtZeroDoesNothing", NumberedLines(5), 1, 0, {KeyLeft}, 1, 0},
    {"TabAt185Gives193", NumberedLines(5), 1, 185, {KeyTabKey}, 1, 193},
    {"TabAt186DoesNothing", NumberedLines(5), 1, 186, {KeyTabKey}, 1, 186},
    {"CtrlRightShiftsRight", NumberedLines(5), 1, 0, {KeyCtrlRight}, 1, 8},
    {"ShiftTabAt5GivesZero", NumberedLines(5), 1, 5, {KeyShiftTab}, 1, 0},
    {"CtrlLeftShiftsLeft", NumberedLines(5), 1, 20, {KeyCtrlLeft}, 1, 12},
    {"BookmarkComesBack",
     NumberedLines(100),
     50,
     8,
     {Key('s'), KeyHome, KeyLeft, KeyCtrlS},
     50,
     8},
    {"CtrlSWithoutBookmarkDoesNothing",
     NumberedLines(100),
     50,
     8,
     {KeyCtrlS},
     50,
     8},
    {"MinusInsideSectionGoesToItsStart",
     SectionedBook(),
     60,
     0,
     {Key('-')},
     40,
     0},
    {"MinusAtSectionStartGoesToPrevious",
     SectionedBook(),
     60,
     0,
     {Key('-'), Key('-')},
     5,
     0},
    {"MinusAtFirstSectionStays",
     SectionedBook(),
     60,
     0,
     {Key('-'), Key('-'), Key('-')},
     5,
     0},
    {"MinusBeforeFirstSectionGoesToLineOne",
     SectionedBook(),
     3,
     0,
     {Key('-')},
     1,
     0},
    {"PlusGoesToNextSection", SectionedBook(), 40, 0, {Key('+')}, 90, 0},
    {"PlusInLastSectionDoesNothing", SectionedBook(), 90, 0, {Key('+')}, 90, 0},
    {"PlusBeforeFirstSectionGoesToIt", SectionedBook(), 1, 0, {Key('+')}, 5, 0},
    {"PlusWithoutSectionsDoesNothing",
     NumberedLines(100),
     50,
     0,
     {Key('+')},
     50,
     0},
    {"MinusWithoutSectionsGoesToLineOne",
     NumberedLines(100),
     50,
     0,
     {Key('-')},
     1,
     0},
    {"UnboundKeysDoNothing",
     NumberedLines(100),
     50,
     3,
     {Key('x'), Key('z'), Scan(30)},
     50,
     3},
    {"OutputKeysWithoutPermissionDoNothing",
     WithOutputPermission(0),
     50,
     3,
     {Key('t'), Key('p')},
     50,
     3},
    {"SendingToAFileNeedsMoreThanPrinting",
     WithOutputPermission(1),
     50,
     3,
     {Key('t')},
     50,
     3},
};

TEST_F(ViewerTest, KeysMoveThePage) {
  for (const MoveCase& c : MoveCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    Start(c.Book);
    Viewer.TopLine = c.TopLine;
    Viewer.ColumnOffset = c.ColumnOffset;
    for (PcKey key : c.Keys) {
      // These calls must add up to one queue: the second PgDn of a case has to follow the first,
      // not replace it.
      ScriptKeys({key});
    }
    Run({});
    EXPECT_EQ(c.ExpectedTopLine, Viewer.TopLine);
    EXPECT_EQ(c.ExpectedColumnOffset, Viewer.ColumnOffset);
  }
}

TEST_F(ViewerTest, PageShowsTheLinesFromTopLine) {
  Start(NumberedLines(30));
  Run({KeyPgDn});
  EXPECT_EQ("Line 23", RowText(2).substr(0, 7));
  EXPECT_EQ("Line 30", RowText(9).substr(0, 7));
  EXPECT_EQ(std::string(80, ' '), RowText(10));
}

TEST_F(ViewerTest, EitherCaseOfQEndsTheLoop) {
  for (uint8_t q : {'q', 'Q'}) {
    SCOPED_TRACE(q);
    UseDisplay(ColourMode, 25);
    Start(NumberedLines(30));
    // The x still waiting afterwards shows that the loop returned on the Q and read no further.
    ScriptKeys({Key(q), Key('x')});
    CommandLoop();
    EXPECT_TRUE(KeyWaiting());
    // Otherwise the x would be the first key of the next round.
    ClearKeyScript();
  }
}

TEST_F(ViewerTest, BlockFollowsThePageAndShowsInBlockColour) {
  Start(NumberedLines(100));
  Run({Key('b'), KeyPgDn});
  EXPECT_TRUE(Viewer.BlockMarked);
  EXPECT_TRUE(Viewer.BlockFollows);
  EXPECT_EQ(23, Viewer.MarkFirst);
  EXPECT_EQ(45, Viewer.MarkLast);
  // Lines 23 to 45 fill every text row of the page at 23.
  EXPECT_EQ(BlockAttr, AttrAt(1, 2));
  EXPECT_EQ(BlockAttr, AttrAt(1, 24));
  // Were the two colours equal, the checks above would pass without a block.
  EXPECT_NE(BlockAttr, Colours.NormalAttr);

  Run({KeyEnd});
  EXPECT_EQ(23, Viewer.MarkFirst);
  EXPECT_EQ(100, Viewer.MarkLast);
  Run({Key('B')});
  EXPECT_FALSE(Viewer.BlockMarked);
  EXPECT_EQ(Colours.NormalAttr, AttrAt(1, 24));
}

// Starts one below the last scheme, 18, so that three presses go through the wrap: 17 to 18, 18 to
// 0, 0 to 1. The attributes on the screen show that the page was redrawn, not just the header
// changed.
TEST_F(ViewerTest, AltCStepsTheColourSchemeRound) {
  TestBook book = NumberedLines(30);
  book.StartScheme = 17;
  Start(book);
  const uint8_t schemes[] = {18, 0, 1};
  for (uint8_t expected : schemes) {
    SCOPED_TRACE(expected);
    Run({KeyAltC});
    EXPECT_EQ(expected, Header.StartScheme);
    EXPECT_EQ(Colours.BarAttr, AttrAt(1, 1));
    EXPECT_EQ(Colours.NormalAttr, AttrAt(1, 2));
  }
}

// A book may name a scheme past the last: it shows the last, and Alt+C goes
// round to 0.
TEST_F(ViewerTest, SchemeAboveTheLastShowsTheLastAndAltCGoesToZero) {
  TestBook book = NumberedLines(30);
  book.StartScheme = 200;
  Start(book);
  EXPECT_EQ(0x70, AttrAt(1, 1));  // Scheme 18's bar.
  EXPECT_EQ(0xF0, AttrAt(1, 2));  // Its text.
  Run({KeyAltC});
  EXPECT_EQ(0, Header.StartScheme);
  EXPECT_EQ(0x07, AttrAt(1, 2));
}

// The argument decides what is shown at first, while Header.StartScheme keeps the book's 5. Alt+C
// counts from there to 6, not from 10 to 11.
TEST_F(ViewerTest, AltCGoesOnFromTheBooksSchemeNotTheArgument) {
  TestBook book = NumberedLines(30);
  book.StartScheme = 5;
  Start(book, {.Given = true, .Valid = true, .Scheme = 10});
  EXPECT_EQ(0x90, AttrAt(1, 1));  // Scheme 10's bar.
  Run({KeyAltC});
  EXPECT_EQ(6, Header.StartScheme);
  EXPECT_EQ(0x80, AttrAt(1, 1));  // Scheme 6's bar.
}

TEST_F(ViewerTest, AltCDoesNothingOnMonochrome) {
  UseDisplay(MonochromeMode, 25);
  TestBook book = NumberedLines(30);
  book.StartScheme = 5;
  Start(book);
  const uint8_t bar = AttrAt(1, 1);
  Run({KeyAltC});
  EXPECT_EQ(5, Header.StartScheme);
  EXPECT_EQ(bar, AttrAt(1, 1));
}

TEST_F(ViewerTest, F10OpensTheSectionMenu) {
  for (PcKey menuKey : {KeyF10, KeyCtrlF7, Key('m')}) {
    UseDisplay(ColourMode, 25);
    Start(SectionedBook());
    // In the menu: down to the second section and choose it.
    Run({menuKey, KeyDown, KeyEnterKey});
    EXPECT_EQ(40, Viewer.TopLine);
  }
}

TEST_F(ViewerTest, F10WithOneSectionDoesNothing) {
  TestBook book = NumberedLines(30);
  book.Sections = {{1, "Only"}};
  Start(book);
  const std::string top = RowText(1);
  Run({KeyF10, Key('m')});
  EXPECT_EQ(top, RowText(1));
  EXPECT_EQ(1, Viewer.TopLine);
}

struct RepeatCase {
  const char* Name;
  std::vector<PcKey> After;  // Keys after the first hit.
  uint16_t ExpectedTopLine;
};

// "apple" on lines 30, 50, 70 and 90; a hit puts its line 10 rows down.
const RepeatCase RepeatCases[] = {
    {"FirstHit", {}, 20},
    {"EnterRepeats", {KeyEnterKey}, 40},
    {"EnterRepeatsAgain", {KeyEnterKey, KeyEnterKey}, 60},
    {"DownEndsTheMode", {KeyEnterKey, KeyEnterKey, KeyDown, KeyEnterKey}, 61},
    {"RRepeatsAfterTheMode", {KeyEnterKey, KeyDown, Key('r')}, 60},
    {"CtrlLRepeats", {Key(12)}, 40},
};

TEST_F(ViewerTest, EnterRepeatsTheSearchUntilAnotherKey) {
  TestBook book = NumberedLines(100);
  for (int line : {30, 50, 70, 90}) {
    book.Lines[line - 1] = "an apple here";
  }
  for (const RepeatCase& c : RepeatCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    Start(book);
    // F, the text, Enter; Enter again takes the default scope.
    ScriptKeys({Key('f')});
    ScriptText("apple");
    ScriptKeys({KeyEnterKey, KeyEnterKey});
    for (PcKey key : c.After) {
      ScriptKeys({key});
    }
    Run({});
    EXPECT_EQ(c.ExpectedTopLine, Viewer.TopLine);
  }
}

// The bottom row is compared too, since a prompt or message there would leave TopLine at 1 all the
// same.
TEST_F(ViewerTest, RepeatWithoutSearchTextDoesNothing) {
  Start(NumberedLines(100));
  const std::string bottom = RowText(25);
  Run({Key('r'), Key(12)});
  EXPECT_EQ(1, Viewer.TopLine);
  EXPECT_EQ(bottom, RowText(25));
}

// Only the terminal is told to show the whole screen again: screen memory
// and the place stay as they were when there is nothing to repeat.
TEST_F(ViewerTest, CtrlLShowsTheWholeScreenAgainAndOnlyThen) {
  Start(NumberedLines(100));
  Run({Key(' '), Key('r')});
  EXPECT_EQ(0, RepaintCount);
  const std::string bottom = RowText(25);
  Run({Key(12)});
  EXPECT_EQ(1, RepaintCount);
  EXPECT_EQ(2, Viewer.TopLine);
  EXPECT_EQ(bottom, RowText(25));
}

TEST_F(ViewerTest, QuitQuestionAnsweredNoRestoresTheBar) {
  Start(NumberedLines(30));
  const std::string bottom = RowText(25);
  // The book has no sections, so Esc asks the question instead of opening the menu.
  ScriptKeys({KeyEscKey, KeyDown, Key('x'), Key('n')});
  Run({});
  EXPECT_EQ(bottom, RowText(25));
  EXPECT_FALSE(CursorShown());
  // Keys other than the answers were ignored, the Down arrow too.
  EXPECT_EQ(1, Viewer.TopLine);
}

TEST_F(ViewerTest, QuitQuestionYesOrEnterEndsWithExitCodeZero) {
  // Keypad + (78) and Alt+] (27) are extended keys with the codes of N and
  // Esc: taken as answers, they would close the question and q would end
  // the loop instead.
  constexpr PcKey KeypadPlus = Scan(78);
  constexpr PcKey AltBracket = Scan(27);
  for (PcKey answer : {Key('y'), Key('Y'), KeyEnterKey}) {
    // The whole run, Start included, happens in the child process that EXPECT_EXIT makes. If the
    // question were closed and the loop returned on the q, the exit code would be 3.
    EXPECT_EXIT(
        {
          Start(NumberedLines(30));
          ScriptKeys({KeyEscKey, KeypadPlus, AltBracket, answer, Key('q')});
          CommandLoop();
          std::exit(3);
        },
        testing::ExitedWithCode(0), "");
  }
}

// Runs as the program ends on the answer: the screen shown when the answer
// was read must have the question on the bottom row, under a full page.
int QuestionRow = 0;
void ExitUnlessQuestionShown() {
  const bool shown =
      PresentedRowText(QuestionRow).starts_with("  Quit? (Y/N) Y  ") &&
      PresentedRowText(QuestionRow - 1)
          .starts_with("Line " + std::to_string(QuestionRow - 2) + " ");
  // Calling exit again from a handler is undefined, so _exit it is; that also lets the handler
  // replace the exit code.
  _exit(shown ? 0 : 7);
}

// At the loop's read of Esc: a resize to 30 rows for the question's read.
void ResizeOnceAgain() {
  RedrawViewer();
  ScriptResize(30);
}

TEST_F(ViewerTest, QuitQuestionIsOnTheBottomRowAlsoAfterAResize) {
  for (bool resize : {false, true}) {
    SCOPED_TRACE(resize);
    EXPECT_EXIT(
        {
          Start(NumberedLines(100));
          QuestionRow = resize ? 30 : 25;
          if (resize) {
            // The first resize keeps 25 rows and serves to call ResizeOnceAgain while the loop
            // waits for its key, so that the change to 30 rows falls into the question's own read.
            ResizeHook = ResizeOnceAgain;
            ScriptResize(25);
          }
          ScriptKeys({KeyEscKey, Key('y')});
          std::atexit(ExitUnlessQuestionShown);
          CommandLoop();
          std::exit(3);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(ViewerTest, EscWithSectionsOpensTheMenu) {
  Start(SectionedBook());
  Run({KeyEscKey, KeyDown, KeyDown, KeyEnterKey});
  EXPECT_EQ(90, Viewer.TopLine);
}

TEST_F(ViewerTest, ResizeRedrawsForTheNewRows) {
  Start(NumberedLines(100));
  Viewer.TopLine = 10;
  ScriptResize(30);
  Run({});
  EXPECT_EQ(30, ScreenRows);
  EXPECT_EQ(Colours.BarAttr, AttrAt(1, 30));
  EXPECT_EQ("Line 37", RowText(29).substr(0, 7));
  // A page step follows the new size.
  Run({KeyPgDn});
  EXPECT_EQ(37, Viewer.TopLine);

  ScriptResize(24);
  Run({KeyEnd});
  EXPECT_EQ(24, ScreenRows);
  EXPECT_EQ(79, Viewer.TopLine);
  EXPECT_EQ("Line 100", RowText(23).substr(0, 8));
  EXPECT_EQ(Colours.BarAttr, AttrAt(1, 24));
}

}  // namespace
}  // namespace quire
