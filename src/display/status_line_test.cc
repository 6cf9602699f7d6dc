#include "display/status_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "display/colour_schemes.h"
#include "document/document_header.h"
#include "platform/headless/headless.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "tests/support/display_fixture.h"
#include "tests/support/saved_environment.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// Built from character codes 21, 24 and 25, so that the tests do not depend on the private
// constants of the code under test.
const std::string SectionMark = std::string(1, 21) + "-";
const std::string Arrows = std::string(1, 24) + "/" + std::string(1, 25);

std::string Repeat(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

// `text` placed at `column` of an otherwise blank row.
std::string At(std::string row, int column, const std::string& text) {
  row.resize(ScreenColumns, ' ');
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  row.resize(ScreenColumns);
  return row;
}

TestBook BookWith(int lines, std::vector<TestSection> sections,
                  std::string banner) {
  // Sections and banner are set on top of numbered lines, so a case names only what it varies.
  TestBook book = NumberedLines(lines);
  book.Sections = std::move(sections);
  book.Banner = std::move(banner);
  return book;
}

class StatusLineTest : public DisplayTest {
 protected:
  // Screen memory and ScreenRows must agree, since the bottom bar's row is taken from ScreenRows.
  void UseRows(uint8_t rows) {
    ClearScreenMemory(rows);
    ScreenRows = rows;
  }
};

struct HintCase {
  const char* Name;
  bool Sections;
  bool Help;
  std::string Hints;  // Ending in column 80.
};

// Help is there without HELP.DOC too: the book's or the reader's own.
const HintCase HintCases[] = {
    {"SectionsAndHelp", true, true, " F1, <M>enu, <I>nfo "},
    {"SectionsWithoutHelpFile", true, false, " F1, <M>enu, <I>nfo "},
    {"NoSectionsWithHelp", false, true, " <H>elp, <I>nfo "},
    {"NoSectionsWithoutHelpFile", false, false, " <H>elp, <I>nfo "},
};

TEST_F(StatusLineTest, TopBarShowsBannerAndHints) {
  for (const HintCase& c : HintCases) {
    SCOPED_TRACE(c.Name);
    std::vector<TestSection> sections;
    if (c.Sections) {
      sections = {{.FirstLine = 1, .Title = "T"}};
    }
    UseTestBook(BookWith(10, sections, "My Book"));
    HelpFound = c.Help;
    SelectScheme(5);  // Bars in white on red.
    DrawBars();
    const std::string row = RowText(1);
    EXPECT_EQ("My Book", row.substr(0, 7));
    EXPECT_EQ(c.Hints, row.substr(ScreenColumns - c.Hints.size()));
    // With a section the title stands between banner and hints, so the whole row is compared only
    // without one.
    if (!c.Sections) {
      EXPECT_EQ(At("My Book", 81 - static_cast<int>(c.Hints.size()), c.Hints),
                row);
    }
    // Blanks carry the bar attribute too: no column may keep its old colour.
    for (int column = 1; column <= ScreenColumns; ++column) {
      EXPECT_EQ(0x4F, AttrAt(column, 1)) << "column " << column;
      EXPECT_EQ(0x4F, AttrAt(column, 25)) << "column " << column;
    }
  }
}

struct OutputCase {
  const char* Name;
  uint8_t Permission;
  std::string Piece;  // Columns 54-72.
  const char* Secure = "";
};

const OutputCase OutputCases[] = {
    {"NoOutput", 0, Repeat(' ', 19)},
    {"PrintOnly", 1, "<P>rint,           "},
    {"PrintAndFileFillsThePiece", 2, "<P>rint, <T>o file,"},
    {"UnknownCountsAsNone", 7, Repeat(' ', 19)},
    // T does nothing then, so it is not offered.
    {"SecureOffersOnlyPrint", 2, "<P>rint,           ", "1"},
    {"SecureOtherThanOne", 2, "<P>rint, <T>o file,", "0"},
};

TEST_F(StatusLineTest, BottomBarListsKeysAndPosition) {
  SavedEnvironment saved{"QUIRE_SECURE"};
  for (const OutputCase& c : OutputCases) {
    SCOPED_TRACE(c.Name);
    setenv("QUIRE_SECURE", c.Secure, 1);
    TestBook book = NumberedLines(400);
    book.OutputPermission = c.Permission;
    UseTestBook(book);
    DrawBars();
    EXPECT_EQ(" L:   23   6% " + Arrows +
                  ", PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + c.Piece + " <Q>uit ",
              RowText(25));
  }
}

struct PositionCase {
  const char* Name;
  int LineCount;
  uint16_t TopLine;
  uint8_t Rows;
  std::string Shown;  // Columns 4-13 of the bottom row.
};

// The last line shown is TopLine + Rows - 3, capped at LineCount: 3 + 25 - 3 = 25 of 200 is 12.5%
// and rounds to 13%, while 90 + 22 = 112 becomes 100 of 100.
const PositionCase PositionCases[] = {
    {"RoundsDown", 400, 1, 25, "   23   6%"},
    {"HalfGoesUp", 200, 3, 25, "   25  13%"},
    // 23 / 40 * 100 in floating point lands just below 57.5.
    {"ExactHalfAfterInexactDivision", 40, 1, 25, "   23  58%"},
    {"PastTheEndShowsLineCount", 100, 90, 25, "  100 100%"},
    {"FiftyRows", 1000, 1, 50, "   48   5%"},
    {"FiveDigitLineFillsColumnFour", 10000, 9990, 25, "10000 100%"},
};

TEST_F(StatusLineTest, ShowPositionGivesLastLineAndPercentage) {
  for (const PositionCase& c : PositionCases) {
    SCOPED_TRACE(c.Name);
    // Short lines, so that ten thousand of them fit in the store.
    UseTestBook({.Lines = std::vector<std::string>(
                     static_cast<std::size_t>(c.LineCount), "x")});
    UseRows(c.Rows);
    Viewer.TopLine = c.TopLine;
    ShowPosition();
    // Column 4 is index 3; the ten characters are five for the line, four for the percentage and
    // the sign.
    EXPECT_EQ(c.Shown, RowText(c.Rows).substr(3, 10));
    EXPECT_EQ(' ', RowText(c.Rows)[13]);
  }
}

struct PositionTextCase {
  const char* Name;
  uint32_t Last;
  uint32_t LineCount;
  std::string Shown;
};

// Books too long for one store: the line takes the sixth column and the
// percentage is of the whole book. Past six digits the line keeps every
// digit, the percentage what room is left, and the text never reaches the
// arrows' column.
const PositionTextCase PositionTextCases[] = {
    {"FiveDigitBookKeepsTenColumns", 99999, 99999, "99999 100%"},
    {"SixDigitBookWidensFromTheStart", 23, 100000, "    23   0%"},
    {"SixDigitLastLine", 123456, 200000, "123456  62%"},
    {"WholeBook", 100000, 100000, "100000 100%"},
    {"JustBelowAHalfInALongBook", 999, 200000, "   999   0%"},
    {"ExactHalfInALongBookGoesUp", 1000, 200000, "  1000   1%"},
    {"HalfOfAPercentOfMillionsOfLines", 17500, 3500000, "  17500  1%"},
    {"SevenDigitBookFromTheStart", 23, 1000000, "     23  0%"},
    {"SevenDigitLine", 1234567, 2000000, "1234567 62%"},
    {"SevenDigitBookAtItsEndHasNoRoomForTheHundred", 2000000, 2000000,
     "2000000    "},
    {"TenDigitLineAlone", 4294967295u, 4294967295u, "4294967295 "},
};

TEST(PositionText, WidensForLongBooksAndRoundsHalvesUp) {
  for (const PositionTextCase& c : PositionTextCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Shown, PositionText(c.Last, c.LineCount));
  }
}

// 112,000 lines in seven volumes: the position takes the column before the
// arrows, which stay where they are.
TEST_F(StatusLineTest, LongBookShowsSixDigitLinesOfTheWholeBook) {
  UseTestVolumes(std::vector<TestBook>(
      7, TestBook{.Lines = std::vector<std::string>(16000, "x")}));
  ASSERT_EQ(112000u, LineCount);
  const struct {
    uint32_t TopLine;
    std::string Shown;
  } cases[] = {
      {1, "    23   0%"}, {56000, " 56022  50%"}, {111978, "112000 100%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TopLine);
    Viewer.TopLine = c.TopLine;
    DrawBars();
    EXPECT_EQ(" L:" + c.Shown + Arrows, RowText(25).substr(0, 17));
  }
}

struct TitleCase {
  const char* Name;
  std::string Banner;
  bool Help;
  std::string Title;  // As stored.
  int Column;         // Where the section mark is expected.
  std::string Shown;  // The title as shown after its mark.
};

const std::string Title20 = "Twenty characters ok";
const std::string Title40 = "A title of forty characters, which is ok";
const std::string Banner30 = "A banner of exactly thirty ch.";

const TitleCase TitleCases[] = {
    {"CentredUpTo60WithHelp", "", true, Title20, 21, Title20},
    {"CentredUpTo60WithoutHelpFile", "", false, Title20, 21, Title20},
    {"TrailingBlanksNotCentred", "", true, "Intro" + Repeat(' ', 15), 28,
     "Intro"},
    {"ShortBannerMovesTheRange", "Book", true, "Intro", 30, "Intro"},
    {"LongTitleStartsRightAfterLongBanner", Banner30, true, Title40, 32,
     Title40},
    // 40 + 19 is exactly hi - 1: already too long for the centred room.
    {"TitleJustReachingTheEdgeMovesTheRange", "Sixteen chars ok", true, Title40,
     18, Title40},
};

TEST_F(StatusLineTest, SectionTitleIsCentredInTopBar) {
  for (const TitleCase& c : TitleCases) {
    SCOPED_TRACE(c.Name);
    UseTestBook(BookWith(30, {{.FirstLine = 1, .Title = c.Title}}, c.Banner));
    HelpFound = c.Help;
    DrawBars();
    std::string expected = At(c.Banner, c.Column, SectionMark + c.Shown);
    const std::string hints = " F1, <M>enu, <I>nfo ";
    // A title too long for its room may cover the hints.
    const std::size_t hintStart = ScreenColumns - hints.size();
    const std::size_t titleEnd = c.Column - 1 + 2 + c.Shown.size();
    for (std::size_t i = std::max(hintStart, titleEnd); i < ScreenColumns;
         ++i) {
      expected[i] = hints[i - hintStart];
    }
    EXPECT_EQ(expected, RowText(1));
  }
}

TEST_F(StatusLineTest, SectionShownFollowsTopLine) {
  UseTestBook(BookWith(100,
                       {{.FirstLine = 5, .Title = "First"},
                        {.FirstLine = 40, .Title = "The second section"}},
                       ""));
  HelpFound = true;
  struct {
    uint16_t TopLine;
    std::string Title;
  } const steps[] = {
      {1, "First"},  // Before the first start: section 1.
      {39, "First"}, {40, "The second section"}, {100, "The second section"},
      {4, "First"},  // The longer title before it leaves nothing behind.
  };
  // The steps run on one screen without clearing it, so each also sees what the step before left
  // in the bar.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.TopLine);
    Viewer.TopLine = step.TopLine;
    ShowPosition();
    const std::string text = SectionMark + step.Title;
    // An empty banner and help give columns 3 to 60: "First" with its mark is 7 long and starts at
    // 28, the longer title at 22.
    const int column = 3 + (58 - static_cast<int>(text.size())) / 2;
    // Only 59 columns are compared, the stretch that ShowSectionTitle blanks.
    EXPECT_EQ(At("", column, text).substr(0, 59), RowText(1).substr(0, 59));
  }
}

struct CentreCase {
  const char* Name;
  int Left;
  int Right;
  int Length;
  int Column;  // Where the text starts.
};

// In columns 10 to 70 there is room for 61; 10 characters leave 51, halved to 25, and so start at
// 35.
const CentreCase CentreCases[] = {
    {"LeftoverHalved", 1, 80, 74, 4},
    {"OddLeftoverRoundsDown", 10, 70, 10, 35},
    {"FullWidth", 1, 80, 80, 1},
    {"WiderThanRangeStartsAtLeft", 20, 30, 15, 20},
};

TEST_F(StatusLineTest, CentreAttrPlacesTextBetweenColumns) {
  for (const CentreCase& c : CentreCases) {
    SCOPED_TRACE(c.Name);
    ClearScreenMemory(25);
    const std::string text = Repeat('x', c.Length);
    CentreAttr(c.Left, c.Right, 5, 0x1F, text);
    EXPECT_EQ(At("", c.Column, text), RowText(5));
    EXPECT_EQ(0x1F, AttrAt(c.Column, 5));
  }
}

TEST_F(StatusLineTest, CentreAttrNeverWrapsOntoTheNextRow) {
  // Columns 70 to 80 hold 11 characters, which is all that row 5 may show.
  CentreAttr(70, 80, 5, 0x1F, "a text longer than the room");
  EXPECT_EQ(At("", 70, "a text long"), RowText(5));
  EXPECT_EQ(Repeat(' ', 80), RowText(6));
}

TEST_F(StatusLineTest, WriteAtCursorWritesInTextAttrAndMovesTheCursor) {
  Console.TextAttr = 0x1F;
  MoveCursor(10, 5);
  WriteAtCursor("abc");
  EXPECT_EQ(At("", 10, "abc"), RowText(5));
  EXPECT_EQ(0x1F, AttrAt(10, 5));
  EXPECT_EQ(0x1F, AttrAt(12, 5));
  // One past the text: its attribute must not change.
  EXPECT_EQ(0x07, AttrAt(13, 5));
  EXPECT_EQ(13, CursorColumn());
  EXPECT_EQ(5, CursorRow());
}

TEST_F(StatusLineTest, MessageAndWaitShowsMessageUntilAKeyThenTheBars) {
  UseTestBook(NumberedLines(400));
  DrawBars();
  const std::string bar = RowText(25);
  MessageAttr = 0x1F;
  const std::string text = Repeat('m', 50);
  // Scripted beforehand, because MessageAndWait does not return without a key.
  ScriptKeys({Key('x')});

  MessageAndWait(text);

  // What the wait showed: 71 characters over the bar, the bar's rest kept.
  const std::string message = "  " + text + ".  Press any key.  ";
  ASSERT_EQ(71u, message.size());
  EXPECT_EQ(message + bar.substr(71), PresentedRowText(25));
  EXPECT_EQ(0x1F, PresentedAttrAt(71, 25));
  // Column 72 is the first past the message, so it still has the bar's attribute.
  EXPECT_EQ(Colours.BarAttr, PresentedAttrAt(72, 25));
  EXPECT_EQ(bar, RowText(25));
}

TEST_F(StatusLineTest, LongMessageStaysOnTheBottomRow) {
  UseTestBook(NumberedLines(10));
  ScriptKeys({Key('x')});
  MessageAndWait(Repeat('m', 120));
  // The text is cut to 80 and then the row to 80 including two leading blanks, so 78 letters
  // remain and nothing of the key hint.
  EXPECT_EQ("  " + Repeat('m', 78), PresentedRowText(25));
  EXPECT_EQ(Repeat(' ', 80), PresentedRowText(26));
}

// The viewer's own redraw after a resize, as the reader sets it.
void RedrawBarsForNewSize() {
  // Must come first: DrawBars places the bottom bar by ScreenRows.
  ScreenRows = Console.Rows;
  DrawBars();
}

TEST_F(StatusLineTest, MessageStaysOnTheBottomRowThroughAResize) {
  UseTestBook(NumberedLines(400));
  DrawBars();
  // Stands for the hook already set when a message comes; MessageAndWait must run it and put it
  // back.
  ResizeHook = RedrawBarsForNewSize;
  ScriptResize(30);
  ScriptKeys({Key('x')});
  MessageAndWait("Cannot find HELP.DOC");
  // The wait showed the bars of the larger screen with the message over the
  // new bottom row; afterwards the bars alone.
  EXPECT_EQ("  Cannot find HELP.DOC.  Press any key.  ",
            PresentedRowText(30).substr(0, 41));
  EXPECT_EQ(RedrawBarsForNewSize, ResizeHook);
  EXPECT_EQ(" L: ", RowText(30).substr(0, 4));
  // The hook is global and would stay set for the tests that follow.
  ResizeHook = nullptr;
}

TEST(NumberText, PadsWithBlanksAndNeverCuts) {
  struct {
    const char* Name;
    uint32_t Value;
    int Width;
    std::string Text;
  } const cases[] = {
      {"Padded", 23, 5, "   23"},
      {"Exact", 100, 3, "100"},
      {"WiderThanWidth", 123456, 3, "123456"},
      {"Zero", 0, 2, " 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Text, NumberText(c.Value, c.Width));
  }
}

TEST(TrimRight, RemovesOnlyTrailingBlanks) {
  struct {
    const char* Name;
    std::string Text;
    std::string Trimmed;
  } const cases[] = {
      {"TrailingBlanks", "abc  ", "abc"},
      {"AllBlanks", "   ", ""},
      {"InnerAndLeadingBlanksKept", " a b", " a b"},
      {"Empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // TrimRight edits in place and the cases are const, so it works on a copy.
    std::string text = c.Text;
    TrimRight(text);
    EXPECT_EQ(c.Trimmed, text);
  }
}

}  // namespace
}  // namespace quire
