#include "launcher/program_list.h"

#include <gtest/gtest.h>

#include <string>

#include "document/program_tag.h"
#include "launcher/launcher_test_fixture.h"
#include "platform/child_process.h"

namespace quire {
namespace {

// The high four bits are the background and the low four the text colour: 0x4E is yellow (14) on
// red (4).
constexpr uint8_t YellowOnRed = 0x4E;
constexpr uint8_t BlackOnCyan = 0x30;
constexpr uint8_t BlackOnGrey = 0x70;
constexpr uint8_t YellowOnBlack = 0x0E;
// The text is exactly one 80-column row, so tests compare it with a whole row without padding it.
constexpr char SelectPrompt[] =
    " Select program to execute with arrow keys, Press Enter or X to execute, "
    "or Esc ";

// Lines 1 .. 30, with `tagged` lines given instead.
TestBook Lines(std::initializer_list<std::pair<int, std::string>> tagged) {
  TestBook book = NumberedLines(30);
  for (const auto& [line, text] : tagged) {
    book.Lines[static_cast<std::size_t>(line - 1)] = text;
  }
  return book;
}

// Fills the text with blanks to a full row; text wider than the row would be cut.
std::string Padded(std::string text) {
  text.resize(ScreenColumns, ' ');
  return text;
}

// True only if every column has the attribute, so a bar that stops short of the edge fails.
bool RowIs(int row, uint8_t attr) {
  for (int column = 1; column <= ScreenColumns; ++column) {
    if (PresentedAttrAt(column, row) != attr) {
      return false;
    }
  }
  return true;
}

using ProgramListTest = LauncherTest;

// A tag counts only at the start of a line and with a capital X. No key is scripted, since nothing
// may be asked.
TEST_F(ProgramListTest, PageWithoutProgramLinesRunsNothing) {
  ShowBook(Lines({{3, "text [X:prog]"}, {4, "[x:prog]lower"}}));
  const std::string before = RowText(5);
  SelectAndRunProgram();
  EXPECT_EQ(0, ChildRunCount);
  EXPECT_EQ(before, RowText(5));
  EXPECT_EQ("text [X:prog]", RowText(4).substr(0, 13));
}

TEST_F(ProgramListTest, OneProgramLineIsAskedAboutAtOnceAndRuns) {
  const std::string script = MakeScript("bin/prog", "out");
  ShowBook(Lines({{3, "[X:prog a  B]Run it"}}));
  // One key is enough: with a single program line there is no selection, only the yes or no
  // question.
  ScriptKeys({Key('n')});
  SelectAndRunProgram();
  // The real path and every parameter, with the cursor on the default.
  EXPECT_EQ(Padded(" " + script + " a B ? (Y/N) N "), PresentedRowText(25));
  EXPECT_FALSE(Exists("out"));
  EXPECT_EQ(0, ChildRunCount);

  // The y starts the program, and the blank answers the pause after it.
  ScriptKeys({Key('y'), Key(' ')});
  SelectAndRunProgram();
  EXPECT_EQ("a\nB\n", Read("out"));
  EXPECT_EQ(1, ChildRunCount);
  EXPECT_FALSE(TerminalWithChild);
  EXPECT_EQ(
      "Executing PROG\n22,25 14: Press any key to return to text viewer\n",
      ChildScreenText);
  // The page is back as it was, the tag hidden.
  EXPECT_EQ("Run it", RowText(4).substr(0, 6));
  EXPECT_FALSE(CursorShown());
}

TEST_F(ProgramListTest, WhereNoProgramCanRunTheQuestionSaysSoAndNothingRuns) {
  MakeScript("bin/prog", "out");
  ShowBook(Lines({{3, "[X:prog a  B]Run it"}}));
  HeadlessRunsPrograms = false;
  ScriptKeys({Key('y')});
  SelectAndRunProgram();
  EXPECT_EQ(Padded(" PROG a B (programs run only in the terminal edition) ? "
                   "(Y/N) N "),
            PresentedRowText(25));
  EXPECT_FALSE(Exists("out"));
  EXPECT_EQ(0, ChildRunCount);
  EXPECT_EQ("Run it", RowText(4).substr(0, 6));
}

TEST_F(ProgramListTest, OnlyYesRuns) {
  MakeScript("bin/prog", "out");
  ShowBook(Lines({{3, "[X:prog]Run it"}}));
  // Enter is among these because it takes the default answer, which is N.
  for (uint8_t key : {uint8_t{'N'}, KeyEsc, KeyEnter, uint8_t{'q'}}) {
    SCOPED_TRACE(key);
    ScriptKeys({Key(key)});
    if (key == 'q') {
      ScriptKeys({Key('n')});  // Other keys are not an answer.
    }
    SelectAndRunProgram();
    EXPECT_FALSE(Exists("out"));
  }
  // The same line does run once the answer is yes, here with a capital Y.
  ScriptKeys({Key('Y'), Key(' ')});
  SelectAndRunProgram();
  EXPECT_TRUE(Exists("out"));
}

TEST_F(ProgramListTest, KeysTypedAheadAnswerNeitherQuestionNorReturnPrompt) {
  MakeFile("bin/prog", "#!/bin/sh\necho ran >>\"" + Root + "/runs\"\n", 0755);
  ShowBook(Lines({{3, "[X:prog]Run it"}}));
  // A Y typed with the X does not run it.
  ScriptTypeAhead({Key('y')});
  ScriptKeys({Key('n')});
  SelectAndRunProgram();
  EXPECT_FALSE(Exists("runs"));
  // Keys typed while the child ran, which it did not read: z for the
  // return prompt, then x and y for a second run.
  ScriptKeys({Key('y')});
  ScriptTypeAhead({Key('z'), Key('x'), Key('y')});
  ScriptKeys({Key(' ')});
  SelectAndRunProgram();
  EXPECT_EQ("ran\n", Read("runs"));
  EXPECT_EQ(0u, ScriptedKeysLeft());
}

TEST_F(ProgramListTest, NoPauseGoesStraightBack) {
  MakeScript("bin/prog", "out");
  ShowBook(Lines({{3, "[X -p:prog]Run it"}}));
  // No key follows the y: with -p there is no pause to answer.
  ScriptKeys({Key('y')});
  SelectAndRunProgram();
  EXPECT_TRUE(Exists("out"));
  EXPECT_EQ("Executing PROG\n", ChildScreenText);
}

// Without the return prompt too, keys typed while the child ran, which it
// did not read, were typed for it: the viewer does not take them as
// commands (a Q would end it).
TEST_F(ProgramListTest, NoPauseLeavesKeysTypedDuringTheChildUnread) {
  MakeScript("bin/prog", "out");
  ShowBook(Lines({{3, "[X -p:prog]Run it"}}));
  ScriptKeys({Key('y')});
  ScriptTypeAhead({Key('q')});
  SelectAndRunProgram();
  EXPECT_TRUE(Exists("out"));
  EXPECT_EQ(0u, ScriptedKeysLeft());
}

TEST_F(ProgramListTest, CommandTooLongForTheBottomRowIsShownInAWindow) {
  const std::string script = MakeScript("bin/prog", "out");
  // The parameters alone take 70 + 1 + 30 = 101 characters, more than the 80 columns of the bottom
  // row.
  const std::string parameters =
      std::string(70, 'p') + " " + std::string(30, 'q');
  ShowBook(Lines({{3, "[X:prog " + parameters + "]Run it"}}));
  ScriptKeys({Key('n')});
  SelectAndRunProgram();
  EXPECT_EQ(Padded(" Run the program shown above? (Y/N) N "),
            PresentedRowText(25));
  const std::string command = script + " " + parameters;
  std::string shown;
  for (int row = 2; row < 25; ++row) {
    const std::string text = PresentedRowText(row);
    if (text[0] != ' ' && text.substr(2, 4) != "Line") {
      continue;
    }
    // Collecting begins at the row whose third column holds the slash of the absolute path, and
    // takes 76 characters from each row let through after it. Whatever is gathered after the
    // command is cut off by the comparison below.
    if (text.substr(2, 1) == "/" || !shown.empty()) {
      shown += text.substr(2, 76);
    }
  }
  EXPECT_EQ(command, shown.substr(0, command.size()));
  EXPECT_FALSE(Exists("out"));
}

TEST_F(ProgramListTest, MissingProgramIsReportedOnRowTen) {
  ShowBook(Lines({{3, "[X:nothere]Run it"}}));
  // The single blank dismisses the message; the yes or no question never comes, because the search
  // failed first.
  ScriptKeys({Key(' ')});
  SelectAndRunProgram();
  const std::string message = "NOTHERE not found.  Press any key.";
  // Columns count from 1. The message has 34 characters, so 23 blanks come before it and it starts
  // at column 24.
  const int column = 1 + (80 - static_cast<int>(message.size())) / 2;
  EXPECT_EQ(Padded(std::string(column - 1, ' ') + message),
            PresentedRowText(10));
  EXPECT_EQ(YellowOnBlack, PresentedAttrAt(column, 10));
  EXPECT_EQ(0x07, PresentedAttrAt(1, 10));
  // An empty top row shows that the page was cleared before the message was put up.
  EXPECT_EQ(Padded(""), PresentedRowText(1));
  EXPECT_EQ(0, ChildRunCount);
  EXPECT_EQ("Run it", RowText(4).substr(0, 6));
}

TEST_F(ProgramListTest, ProgramThatCannotStartIsReported) {
  MakeFile("bin/junk",
           "\x7f"
           "ELFjunk",
           0755);
  ShowBook(Lines({{3, "[X:junk]Run it"}}));
  ScriptKeys({Key('y'), Key(' ')});
  SelectAndRunProgram();
  const std::string message = "Cannot execute JUNK   Press any key.";
  EXPECT_EQ(Padded(std::string((80 - message.size()) / 2, ' ') + message),
            PresentedRowText(10));
  // The failed attempt is counted as a run, unlike a program that was not found.
  EXPECT_EQ(1, ChildRunCount);
  EXPECT_FALSE(TerminalWithChild);
}

// Agreeing to swap sends the run through RunSwappedHook, where NoMemory can supply the error.
bool PrepareSwapped(FarAddress, std::string_view) {
  return true;
}
// Fails every swapped run with the code that leads to the memory message, so the script never
// starts.
uint16_t NoMemory(std::string_view, std::string_view) {
  return DosNotEnoughMemory;
}
void ReleaseNothing() {}

TEST_F(ProgramListTest, NotEnoughMemoryTakesFourRows) {
  MakeScript("bin/prog", "out");
  CanSwapHook = [](FarAddress) { return true; };
  PrepareSwapHook = PrepareSwapped;
  RunSwappedHook = NoMemory;
  ReleaseSwapHook = ReleaseNothing;
  ShowBook(Lines({{3, "[X:prog]Run it"}}));
  ScriptKeys({Key('y'), Key(' ')});
  SelectAndRunProgram();
  const char* rows[] = {"Not enough memory to run program.",
                        "Consider increasing the availability of",
                        "either EMS memory or disk space on current drive.",
                        "Press any key."};
  for (int i = 0; i < 4; ++i) {
    const std::string text = rows[i];
    EXPECT_EQ(Padded(std::string((80 - text.size()) / 2, ' ') + text),
              PresentedRowText(10 + i));
  }
}

TEST_F(ProgramListTest, TagWithoutAProgramSaysSoOnTheBottomRow) {
  // The tag has no colon and no name, yet its line still counts as a program line and gets an
  // answer.
  ShowBook(Lines({{3, "[X]Run it"}}));
  ScriptKeys({Key(' ')});
  SelectAndRunProgram();
  EXPECT_EQ("  This program line names no program.  Press any key.  ",
            PresentedRowText(25).substr(0, 55));
  EXPECT_EQ(0, ChildRunCount);
}

TEST_F(ProgramListTest, NamesAndParametersReachTheSystemAsUtf8) {
  // "café.sh" in a directory "jürgen" and one "中", whose letter the code
  // page has not.
  const std::string script =
      MakeScript("j\xc3\xbcrgen/\xe4\xb8\xad/caf\xc3\xa9.sh", "out");
  setenv("PATH", (Root + "/j\xc3\xbcrgen/\xe4\xb8\xad").c_str(), 1);
  ShowBook(Lines({{3, "[X:caf\x82.sh d\x82j\x85 \x01]Run it"}}));
  ScriptKeys({Key('n')});
  SelectAndRunProgram();
  EXPECT_EQ(
      Padded(" " + Root + "/j\x81rgen/?/caf\x82.sh d\x82j\x85 \x01 ? (Y/N) N "),
      PresentedRowText(25));
  ScriptKeys({Key('y'), Key(' ')});
  SelectAndRunProgram();
  EXPECT_EQ("d\xc3\xa9j\xc3\xa0\n\xe2\x98\xba\n", Read("out"));
}

TEST_F(ProgramListTest, TagTheQuestionCannotShowAsPassedRunsNothing) {
  MakeScript("bin/prog", "out");
  // "a b" with a no-break space: what the last tag would be in UTF-8.
  MakeScript(
      "bin/a\xc2\xa0"
      "b",
      "out");
  const std::string tags[] = {
      std::string("[X:prog a\xFF"
                  "b c]Run it"),
      std::string("[X:prog a\0b c]Run it", 19),
      std::string("[X:a\xFF"
                  "b]Run it"),
  };
  for (const std::string& tag : tags) {
    SCOPED_TRACE(tag);
    ShowBook(Lines({{3, tag}}));
    ScriptKeys({Key(' ')});
    SelectAndRunProgram();
    EXPECT_EQ("  This program line names no program.  Press any key.  ",
              PresentedRowText(25).substr(0, 55));
    EXPECT_EQ(0, ChildRunCount);
    EXPECT_FALSE(Exists("out"));
  }
}

TEST_F(ProgramListTest, SeveralLinesArePromptedForAndTheTopOneHighlighted) {
  ShowBook(Lines({{2, "[X:first]First"}, {19, "[X:second]Second"}}));
  ScriptKeys({Key(KeyEsc)});
  SelectAndRunProgram();
  EXPECT_EQ(SelectPrompt, PresentedRowText(25));
  EXPECT_TRUE(RowIs(25, YellowOnRed));
  EXPECT_TRUE(RowIs(3, BlackOnCyan));
  EXPECT_EQ(Padded("First"), PresentedRowText(3));
  EXPECT_FALSE(RowIs(20, BlackOnCyan));
  // Esc runs nothing, and the redraw takes prompt and highlight away.
  EXPECT_EQ(0, ChildRunCount);
  EXPECT_FALSE(RowIs(3, BlackOnCyan) && AttrAt(1, 3) == BlackOnCyan);
  // Screen memory, unlike the presented picture, has the page without the highlight again.
  EXPECT_NE(BlackOnCyan, AttrAt(1, 3));
  EXPECT_NE(std::string(SelectPrompt), RowText(25));
}

TEST_F(ProgramListTest, ArrowsMoveTheHighlightWithWrapAround) {
  ShowBook(Lines({{2, "[X:first]First"}, {19, "[X:second]Second"}}));
  struct Case {
    const char* Name;
    std::vector<PcKey> Keys;
    // The row highlighted when Esc ends the choice; 3 is the first program line and 20 the second.
    int Row;
  };
  const Case cases[] = {
      {"Down", {Scan(ScanDown)}, 20},
      {"DownWrapsToTheTop", {Scan(ScanDown), Scan(ScanDown)}, 3},
      {"UpWrapsToTheBottom", {Scan(ScanUp)}, 20},
      {"RightIsDown", {Scan(ScanRight)}, 20},
      {"LeftIsUp", {Scan(ScanRight), Scan(ScanLeft)}, 3},
      {"OtherKeysIgnored", {Key('a'), Scan(ScanF1)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const PcKey& key : c.Keys) {
      ScriptKeys({key});
    }
    ScriptKeys({Key(KeyEsc)});
    // Every call starts again with the highlight on the top program line, so the cases do not
    // affect each other.
    SelectAndRunProgram();
    EXPECT_TRUE(RowIs(c.Row, BlackOnCyan));
    EXPECT_FALSE(RowIs(c.Row == 3 ? 20 : 3, BlackOnCyan));
  }
}

TEST_F(ProgramListTest, EnterOrXRunsTheHighlightedLine) {
  // Only the second program exists, so a choice of the first line would give a not-found message
  // instead of this question.
  const std::string second = MakeScript("bin/second", "out");
  ShowBook(Lines({{2, "[X:first]First"}, {19, "[X:second]Second"}}));
  for (uint8_t key : {KeyEnter, uint8_t{'x'}, uint8_t{'X'}}) {
    SCOPED_TRACE(key);
    ScriptKeys({Scan(ScanDown), Key(key), Key('n')});
    SelectAndRunProgram();
    EXPECT_EQ(Padded(" " + second + " ? (Y/N) N "), PresentedRowText(25));
  }
}

TEST_F(ProgramListTest, MoveProgramHighlightRedrawsTheLineLeft) {
  ShowBook(Lines({{2, "[X:first]First"}, {19, "[X:second]Second"}}));
  uint32_t current = 0;
  MoveProgramHighlight(current, true);
  EXPECT_EQ(2, current);
  EXPECT_EQ(BlackOnCyan, AttrAt(80, 3));
  MoveProgramHighlight(current, true);
  EXPECT_EQ(19, current);
  EXPECT_EQ(Colours.NormalAttr, AttrAt(1, 3));
  EXPECT_EQ(BlackOnCyan, AttrAt(1, 20));
  MoveProgramHighlight(current, false);
  EXPECT_EQ(2, current);
  MoveProgramHighlight(current, false);
  EXPECT_EQ(19, current);
}

// Takes the place of the viewer's own redraw, which the selection runs first and then draws over.
void RedrawPage() {
  SetUpScreen();
  DrawBars();
  DrawPage();
}

TEST_F(ProgramListTest, ResizeKeepsThePromptAndTheHighlight) {
  ShowBook(Lines({{2, "[X:first]First"}, {19, "[X:second]Second"}}));
  ResizeHook = RedrawPage;
  ScriptKeys({Scan(ScanDown)});
  ScriptResize(30);
  ScriptKeys({Key(KeyEsc)});
  SelectAndRunProgram();
  EXPECT_EQ(SelectPrompt, PresentedRowText(30));
  EXPECT_TRUE(RowIs(30, YellowOnRed));
  EXPECT_TRUE(RowIs(20, BlackOnCyan));
  // On 30 rows the last text line is 1 + 30 - 3 = 28, just above the prompt.
  EXPECT_EQ(Padded("Line 28"), PresentedRowText(29));
  // The selection's own resize hook is in place only while it waits for keys; the earlier one must
  // be back.
  EXPECT_EQ(RedrawPage, ResizeHook);
}

TEST_F(ProgramListTest, MonochromePromptAndHighlightAreBlackOnGrey) {
  // In mode 7 the prompt and the highlight share one attribute, so only their rows tell them
  // apart.
  UseDisplay(7, 25);
  ShowBook(Lines({{2, "[X:first]First"}, {19, "[X:second]Second"}}));
  ScriptKeys({Key(KeyEsc)});
  SelectAndRunProgram();
  EXPECT_TRUE(RowIs(25, BlackOnGrey));
  EXPECT_TRUE(RowIs(3, BlackOnGrey));
}

TEST_F(ProgramListTest, OnlyLinesOnThePageAreOffered) {
  const std::string first = MakeScript("bin/first", "out");
  // Line 24 would stand on the bottom bar's row: not on the page.
  ShowBook(Lines({{2, "[X:first]First"}, {24, "[X:second]Second"}}));
  ScriptKeys({Key('n')});
  SelectAndRunProgram();
  EXPECT_EQ(Padded(" " + first + " ? (Y/N) N "), PresentedRowText(25));
  Viewer.TopLine = 2;
  DrawPage();
  ScriptKeys({Key(KeyEsc)});
  SelectAndRunProgram();
  EXPECT_EQ(SelectPrompt, PresentedRowText(25));
  EXPECT_TRUE(RowIs(2, BlackOnCyan));
}

TEST_F(ProgramListTest, SecureSettingSwitchesTheCommandOff) {
  MakeScript("bin/prog", "out");
  ShowBook(Lines({{3, "[X:prog]Run it"}}));
  setenv("QUIRE_SECURE", "1", 1);
  const int presents = PresentCount;
  SelectAndRunProgram();
  // An unchanged count means that not even a redraw was shown.
  EXPECT_EQ(presents, PresentCount);
  EXPECT_FALSE(Exists("out"));
  // The setting is read anew, and a value of 0 allows programs again.
  setenv("QUIRE_SECURE", "0", 1);
  EXPECT_TRUE(ProgramsAllowed());
}

}  // namespace
}  // namespace quire
