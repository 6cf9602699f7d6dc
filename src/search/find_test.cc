#include "search/find.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "platform/headless/headless.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "tests/support/display_fixture.h"
#include "tests/support/line_bytes.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr int BottomRow = 25;

// A book of `count` lines "Line 1", "Line 2", ... with some lines replaced;
// none of the search texts below is found in a numbered line.
TestBook LinesAt(int count, std::vector<std::pair<int, std::string>> placed) {
  // The numbers in `placed` count from 1 and the vector from 0, so {5, "a needle"} goes to
  // Lines[4]. A number below 1 or above `count` would write outside the vector. The pairs may come
  // in any order; if two name the same line, the later one stays.
  TestBook book = NumberedLines(count);
  for (auto& [line, text] : placed) {
    book.Lines[line - 1] = std::move(text);
  }
  return book;
}

// `count` must not be negative: the cast would turn -1 into the largest size there is.
std::string Repeated(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

// The cells shown in FindAttr: on one row and side by side, as one hit is.
struct Highlight {
  int Row = 0;          // 0 when nothing is highlighted.
  int FirstColumn = 0;  // -1 when the cells are not one contiguous stretch.
  std::string Text = {};
};

// Reads the screen row by row from the left. The first cell in FindAttr fixes Row and FirstColumn;
// each later one must be on that row, one column right of the one before, or FirstColumn becomes
// -1 and stays so. Text goes on collecting either way: cells 3, 4 and 6 of row 12 give Row 12,
// FirstColumn -1 and three characters. With no such cell the result is 0, 0 and an empty text, the
// same as the defaults of a HitCase.
Highlight FindHighlight() {
  Highlight found;
  int lastColumn = 0;
  for (int row = 1; row <= BottomRow; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (AttrAt(column, row) != FindAttr) {
        continue;
      }
      if (found.Row == 0) {
        found.Row = row;
        found.FirstColumn = column;
      } else if (row != found.Row || column != lastColumn + 1) {
        found.FirstColumn = -1;
      }
      lastColumn = column;
      found.Text.push_back(static_cast<char>(CharCodeAt(column, row)));
    }
  }
  return found;
}

// The tables name just the fields that differ from these defaults. Designated initialisers must
// follow the order of declaration, so moving a field here means moving it in each case that names
// it.
struct HitCase {
  const char* Name = "";
  TestBook Book = {};
  uint16_t TopLine = 1;  // Before the search.
  uint8_t ColumnOffset = 0;
  const char* Text = "";
  char Scope = 'g';  // 'g' or 'l'.
  uint16_t HitLine = 0;
  uint16_t TopLineAfter = 1;
  int Row = 0;  // Of the highlight; 0 when nothing is shown.
  int FirstColumn = 0;
  std::string Highlighted = {};
};

class FindTest : public DisplayTest {
 protected:
  // Search is a global, so it is cleared together with the display; otherwise the ResumeLine,
  // default text and scope of an earlier search would leak into the next case.
  void UseDisplay(uint8_t videoMode, uint8_t rows) override {
    ResetDisplayLayers(videoMode, rows);
    ResetSearchState();
  }

  // F, the text typed over the default, Enter, then the answer to the
  // global or local question.
  void NewSearch(const std::string& text, PcKey scope) {
    // The script is read in order: the text and Enter answer the prompt, and `scope` answers the
    // question after it. Passing Esc as `scope` would cancel at the question.
    ScriptText(text);
    ScriptKeys({Key(KeyEnter), scope});
    Search.Repeat = false;
    FindText();
  }

  // The flag is on just for the call, as the command loop does it. Left on, it would make a later
  // direct call of FindText skip the prompt and leave its scripted keys unread.
  void Repeat() {
    Search.Repeat = true;
    FindText();
    Search.Repeat = false;
  }

  // A new search in `c.Book` from its TopLine and ColumnOffset: where the
  // page then is, where a Repeat goes on, and the cells shown in FindAttr.
  void ExpectHit(const HitCase& c);
};

void FindTest::ExpectHit(const HitCase& c) {
  // Called again because many cases share one test body, and the checks on ResumeLine and the
  // clock need both to start from 0.
  SetUp();
  UseBook(c.Book);
  // Set before the search, since a local search takes its section from the top line at the moment
  // the question is answered.
  Viewer.TopLine = c.TopLine;
  Viewer.ColumnOffset = c.ColumnOffset;
  NewSearch(c.Text, Key(static_cast<uint8_t>(c.Scope)));
  EXPECT_EQ(c.TopLineAfter, Viewer.TopLine);
  EXPECT_EQ(c.ColumnOffset, Viewer.ColumnOffset);
  // Checked even when no cell is highlighted: a match in a part of the line the page hides is
  // still a hit, and a Repeat goes on after it.
  EXPECT_EQ(c.HitLine + 1, Search.ResumeLine);
  EXPECT_EQ(0u, VirtualClockMs);
  Highlight shown = FindHighlight();
  EXPECT_EQ(c.Row, shown.Row);
  EXPECT_EQ(c.FirstColumn, shown.FirstColumn);
  EXPECT_EQ(c.Highlighted, shown.Text);
  // FindHighlight compares cells with FindAttr itself, so it would follow a changed value
  // unnoticed; this pins the value.
  EXPECT_EQ(0x30, FindAttr);
  EXPECT_FALSE(KeyScriptRanOut);
}

const HitCase HitCases[] = {
    {.Name = "HitNearTheTopLeavesFirstPage",
     .Book = LinesAt(400, {{5, "a needle"}}),
     .Text = "needle",
     .HitLine = 5,
     .TopLineAfter = 1,
     .Row = 6,
     .FirstColumn = 3,
     .Highlighted = "needle"},
    {.Name = "HitOnLineElevenIsOnRowTwelve",
     .Book = LinesAt(400, {{11, "needle"}}),
     .Text = "needle",
     .HitLine = 11,
     .TopLineAfter = 1,
     .Row = 12,
     .FirstColumn = 1,
     .Highlighted = "needle"},
    {.Name = "HitFarDownIsOnRowTwelve",
     .Book = LinesAt(400, {{300, "needle"}}),
     .Text = "needle",
     .HitLine = 300,
     .TopLineAfter = 290,
     .Row = 12,
     .FirstColumn = 1,
     .Highlighted = "needle"},
    {.Name = "HitOnTheLastLine",
     .Book = LinesAt(400, {{400, "needle"}}),
     .Text = "needle",
     .HitLine = 400,
     .TopLineAfter = 390,
     .Row = 12,
     .FirstColumn = 1,
     .Highlighted = "needle"},
    {.Name = "FirstHitOfTheRangeWins",
     .Book = LinesAt(100, {{30, "needle"}, {20, "needle"}}),
     .TopLine = 50,
     .Text = "needle",
     .HitLine = 20,
     .TopLineAfter = 10,
     .Row = 12,
     .FirstColumn = 1,
     .Highlighted = "needle"},
    {.Name = "LettersMatchInEitherCaseAndShowTheirOwn",
     .Book = LinesAt(40, {{12, "say aBc now"}}),
     .Text = "AbC",
     .HitLine = 12,
     .TopLineAfter = 2,
     .Row = 12,
     .FirstColumn = 5,
     .Highlighted = "aBc"},
    // 0x7B less 0x20 is 0x5B: only a to z fold.
    {.Name = "OtherCharactersMatchOnlyThemselves",
     .Book = LinesAt(40, {{7, "x{y"}, {9, "x[y"}}),
     .Text = "x[y",
     .HitLine = 9,
     .TopLineAfter = 1,
     .Row = 10,
     .FirstColumn = 1,
     .Highlighted = "x[y"},
    {.Name = "LocalSearchBeforeTheFirstSectionUsesTheFirst",
     .Book =
         [] {
           TestBook book =
               LinesAt(300, {{50, "needle"}, {150, "needle"}, {250, "needle"}});
           book.Sections = {{100, "One"}, {200, "Two"}};
           return book;
         }(),
     .Text = "needle",
     .Scope = 'l',
     .HitLine = 150,
     .TopLineAfter = 140,
     .Row = 12,
     .FirstColumn = 1,
     .Highlighted = "needle"},
    {.Name = "LocalSearchStartsAtItsSection",
     .Book =
         [] {
           TestBook book =
               LinesAt(300, {{50, "needle"}, {150, "needle"}, {250, "needle"}});
           book.Sections = {{100, "One"}, {200, "Two"}};
           return book;
         }(),
     .TopLine = 220,
     .Text = "needle",
     .Scope = 'l',
     .HitLine = 250,
     .TopLineAfter = 240,
     .Row = 12,
     .FirstColumn = 1,
     .Highlighted = "needle"},
};

// Where on its row the page shows a hit on line 3 of a 40-line book, which
// stays on row 4 of the first page: the rules of the line layout.
struct HighlightCase {
  const char* Name = "";
  std::string Line = {};  // The stored bytes of line 3.
  uint8_t LeftMargin = 0;
  uint8_t PageBreakMarker = 0;
  std::vector<std::string> Fragments = {};  // A compressed book when given.
  uint8_t ColumnOffset = 0;
  const char* Text = "";
  int FirstColumn = 0;  // 0 when no cell is highlighted.
  std::string Highlighted = {};
};

// A column is the place in the visible text, plus the margin, less the sideways offset. In "abc
// needle" the match starts at place 5, and a margin of 3 puts it in column 8; "abc" with margin 3
// and offset 1 starts in 1 + 3 - 1 = 3. Hidden prefixes and tags do not count as places. With
// offset 4, "efg" would start in column 1, yet the highlight begins at 2; likewise a line running
// past column 80 is highlighted up to 79, while one ending exactly there keeps its last cell.
const HighlightCase HighlightCases[] = {
    {.Name = "TabIsEightBlanks",
     .Line = "a\tb",
     .Text = "a        b",
     .FirstColumn = 1,
     .Highlighted = "a        b"},
    {.Name = "ScreenOnlyLineHidesItsPrefix",
     .Line = "-C-see here",
     .Text = "here",
     .FirstColumn = 5,
     .Highlighted = "here"},
    {.Name = "TaggedLineHidesItsTag",
     .Line = "[Xrun.sh]Start now",
     .Text = "now",
     .FirstColumn = 7,
     .Highlighted = "now"},
    {.Name = "MatchInsideTheTagShowsNothing",
     .Line = "[Xrun.sh]Start",
     .Text = "run"},
    {.Name = "UnclosedTagIsShownWhole",
     .Line = "[Xrun now",
     .Text = "now",
     .FirstColumn = 7,
     .Highlighted = "now"},
    {.Name = "MarginMovesTheText",
     .Line = "abc needle",
     .LeftMargin = 3,
     .Text = "needle",
     .FirstColumn = 8,
     .Highlighted = "needle"},
    {.Name = "SidewaysOffsetHidesTheLeftPart",
     .Line = "abcdefghij",
     .ColumnOffset = 4,
     .Text = "efg",
     .FirstColumn = 2,
     .Highlighted = "fg"},
    {.Name = "MarginAndOffsetTogether",
     .Line = "abc",
     .LeftMargin = 3,
     .ColumnOffset = 1,
     .Text = "abc",
     .FirstColumn = 3,
     .Highlighted = "abc"},
    {.Name = "TextRunningPastColumn80",
     .Line = Repeated('x', 78) + "findme",
     .Text = "find",
     .FirstColumn = 79,
     .Highlighted = "f"},
    {.Name = "TextEndingInColumn80",
     .Line = Repeated('x', 76) + "find",
     .Text = "find",
     .FirstColumn = 77,
     .Highlighted = "find"},
    {.Name = "PageBreakMarkerTakesNoColumn",
     .Line = "ab~cd needle",
     .PageBreakMarker = '~',
     .Text = "needle",
     .FirstColumn = 6,
     .Highlighted = "needle"},
    {.Name = "FragmentsShowTheirCharacters",
     .Line = "in " + Code(127) + "end",
     .Fragments = {"the "},
     .Text = "the end",
     .FirstColumn = 4,
     .Highlighted = "the end"},
    {.Name = "FragmentCutByTheLeftEdgeShowsItsTail",
     .Line = Code(127) + "gh",
     .Fragments = {"abcdef"},
     .ColumnOffset = 2,
     .Text = "efg",
     .FirstColumn = 3,
     .Highlighted = "efg"},
    {.Name = "TabCutByTheLeftEdgeShowsItsTail",
     .Line = "ab\tcd",
     .ColumnOffset = 6,
     .Text = "  cd",
     .FirstColumn = 3,
     .Highlighted = "  cd"},
    {.Name = "StyleCodesTakeNoColumn",
     .Line = "a" + Bold + "bold" + Unbold + " needle",
     .Text = "needle",
     .FirstColumn = 7,
     .Highlighted = "needle"},
    // The tag holds a byte that would be a fragment code in a plain line.
    {.Name = "LiteralLineHasNoFragments",
     .Line = Lit + "[X" + Code(127) + "]go needle",
     .Fragments = {"the "},
     .Text = "needle",
     .FirstColumn = 4,
     .Highlighted = "needle"},
    // The text reads these bytes as a literal line, the page as runs.
    {.Name = "LiteralMarkerBeforeEscIsNotHighlighted",
     .Line = Lit + Esc + EscRun(0x1E, 'q', 4),
     .Fragments = {"the "},
     .Text = "q"},
    {.Name = "AttributeCodedLineHasNoMargin",
     .Line = Nul + NulRun('a', 3) + NulRun('b', 2),
     .LeftMargin = 3,
     .Text = "ab",
     .FirstColumn = 3,
     .Highlighted = "ab"},
    {.Name = "AttributeCodedRunCutByTheLeftEdge",
     .Line = Nul + NulRun('a', 10) + NulRun('b', 2),
     .ColumnOffset = 5,
     .Text = "ab",
     .FirstColumn = 5,
     .Highlighted = "ab"},
    {.Name = "EscFormRuns",
     .Line = Esc + EscRun(0x1E, 'q', 4) + EscRun(0x4F, 'r', 2),
     .Text = "qr",
     .FirstColumn = 4,
     .Highlighted = "qr"},
};

TEST_F(FindTest, NewSearchPlacesAndHighlightsTheHit) {
  for (const HitCase& c : HitCases) {
    SCOPED_TRACE(c.Name);
    ExpectHit(c);
  }
}

TEST_F(FindTest, HitIsHighlightedWhereThePageShowsIt) {
  for (const HighlightCase& c : HighlightCases) {
    SCOPED_TRACE(c.Name);
    TestBook book = LinesAt(40, {{3, c.Line}});
    book.LeftMargin = c.LeftMargin;
    book.PageBreakMarker = c.PageBreakMarker;
    // Giving fragments is what makes the book compressed. The codes start at 127, so Code(127)
    // stands for the first fragment of the list.
    book.Compressed = !c.Fragments.empty();
    book.Fragments = c.Fragments;
    ExpectHit({.Name = c.Name,
               .Book = book,
               .ColumnOffset = c.ColumnOffset,
               .Text = c.Text,
               .HitLine = 3,
               .TopLineAfter = 1,
               .Row = c.Highlighted.empty() ? 0 : 4,
               .FirstColumn = c.FirstColumn,
               .Highlighted = c.Highlighted});
  }
}

// Lines long enough that most characters are folded in whole words, with
// the bytes next to the letters in every position of a word. The texts are
// set as a Repeat would find them, since a few cannot be typed. In a book of
// code page 437 alone only a to z fold; every other letter is only itself.
TEST_F(FindTest, LettersFoldAndNothingElseDoes) {
  struct Case {
    const char* Name;
    std::string Line;
    std::string Text;  // UTF-8, as typed.
    bool Found;
  };
  const std::string Filler = "0123456789 ,.;:!";
  const Case cases[] = {
      {"LowerLetters", Filler + "abcdefghijklmnopqrstuvwxyz", "QRSTUVWXYZ",
       true},
      {"MixedCase", Filler + "xYz AbC" + Filler, "XYZ ABC", true},
      {"BraceIsNotABracket", Filler + "{" + Filler, "[", false},
      {"BackquoteIsNotAt", Filler + "`" + Filler, "@", false},
      {"AccentedCapitalIsNotItsSmallLetter", Filler + "caf\x82s" + Filler,
       "CAF\u00C9", false},
      {"AccentedLetterMatchesItself", Filler + "caf\x82s" + Filler, "caf\u00E9",
       true},
      {"AccentedLetterIsNotItsBaseLetter", Filler + "caf\x82s" + Filler, "CAFE",
       false},
      {"GreekCapitalIsNotItsSmallLetter", Filler + "\xe5\xe5" + Filler,
       "\u03A3", false},
      {"GreekSmallLetterMatchesItself", Filler + "\xe5\xe5" + Filler, "\u03C3",
       true},
      {"SharpSIsNotDoubleS",
       Filler +
           "Stra\xe1"
           "e" +
           Filler,
       "STRASSE", false},
      {"HalfOfSharpSIsNotFound",
       Filler +
           "a\xe1"
           "b" +
           Filler,
       "as", false},
      {"LineDrawingIsNotALetter", Filler + "\xe1\xfa\xe1\xfa" + Filler,
       "\u2534", false},
      {"UtfBytesOfALetterBeyondTheCodePageAreNotIt",
       Filler + "\xd0\xbf" + Filler, "\u043F", false},
      {"HighByteMatchesItself", Filler + "\xe1\xfa\xe1\xfa" + Filler,
       "\u00DF\u00B7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    UseBook(LinesAt(20, {{4, c.Line}}));
    Search.Text = c.Text;
    Search.UpperText = UpperCase(c.Text);
    Search.FirstLine = 1;
    Search.LastLine = 20;
    Repeat();
    EXPECT_EQ(c.Found ? 5 : 0, Search.ResumeLine);
  }
}

// A character beyond the code page is in no line of a book without glyphs,
// not even as the "?" the prompt's cells show for it.
TEST_F(FindTest, CharacterBeyondTheCodePageIsNotInABookWithoutGlyphs) {
  UseBook(LinesAt(200, {{100, "What?"},
                        {150, Esc + "\x1E"
                                    "?"
                                    "\x03"}}));
  ScriptUtf8("\u043F");
  ScriptKeys({Key(KeyEnter), Key('g')});
  FindText();
  EXPECT_EQ(0, Search.ResumeLine);
  EXPECT_EQ(1500u, VirtualClockMs);
  EXPECT_EQ("\u043F", Search.Text);
  EXPECT_FALSE(KeyScriptRanOut);
}

// An accented letter typed at the prompt is part of the text looked for:
// "café" is found, not "caf" in "cafe" before it.
TEST_F(FindTest, AccentedLetterTypedAtThePromptIsFound) {
  UseBook(LinesAt(20, {{3, "a cafe"}, {11, "a caf\x82"}}));
  NewSearch("caf\x82", Key('g'));
  EXPECT_EQ("caf\u00E9", Search.Text);
  EXPECT_EQ(12, Search.ResumeLine);
}

TEST_F(FindTest, RowsBelowTheLastLineStayBlank) {
  UseBook(LinesAt(400, {{400, "needle"}}));
  NewSearch("needle", Key('g'));
  EXPECT_EQ(Repeated(' ', 80), RowText(13));
  EXPECT_EQ(Repeated(' ', 80), RowText(24));
}

// The jump is not a page movement that drags the block's end along; the
// block catches up at the next one.
TEST_F(FindTest, HitLeavesAFollowingBlockWhereItWas) {
  UseBook(LinesAt(400, {{300, "needle"}}));
  Viewer.BlockMarked = true;
  Viewer.BlockFollows = true;
  Viewer.MarkAnchor = 23;
  Viewer.MarkFirst = 23;
  Viewer.MarkLast = 23;
  NewSearch("needle", Key('g'));
  EXPECT_EQ(290, Viewer.TopLine);
  EXPECT_EQ(23, Viewer.MarkFirst);
  EXPECT_EQ(23, Viewer.MarkLast);
  EXPECT_TRUE(Viewer.BlockFollows);
}

TEST_F(FindTest, RepeatsWalkThroughTheHitsAndStopAtTheEnd) {
  UseBook(LinesAt(200, {{3, "needle"}, {50, "a needle"}, {120, "needle"}}));
  NewSearch("needle", Key('g'));
  EXPECT_EQ(4, Search.ResumeLine);
  Repeat();
  EXPECT_EQ(51, Search.ResumeLine);
  EXPECT_EQ(40, Viewer.TopLine);
  EXPECT_EQ(3, FindHighlight().FirstColumn);
  Repeat();
  EXPECT_EQ(121, Search.ResumeLine);
  EXPECT_EQ(110, Viewer.TopLine);
  EXPECT_EQ(0u, VirtualClockMs);

  Repeat();
  EXPECT_EQ(121, Search.ResumeLine);
  EXPECT_EQ(110, Viewer.TopLine);
  EXPECT_EQ(1500u, VirtualClockMs);
  std::string message = "- Repeat (global) search unsuccessful -";
  // The message has 39 characters, which leaves 41 blanks in 80 columns: 20 before it and the odd
  // one among the 21 after. The presented row is what was on show during the wait; RowText below
  // reads the cells as FindText left them.
  EXPECT_EQ(Repeated(' ', 20) + message + Repeated(' ', 21),
            PresentedRowText(BottomRow));
  EXPECT_EQ(0x0E, PresentedAttrAt(21, BottomRow));
  EXPECT_EQ(Colours.NormalAttr, PresentedAttrAt(1, BottomRow));
  // The bar is back once the wait is over.
  EXPECT_EQ(std::string::npos, RowText(BottomRow).find(message));
}

TEST_F(FindTest, RepeatAfterAHitOnTheLastLineOfTheRangeFailsAtOnce) {
  TestBook book = LinesAt(300, {{199, "needle"}, {250, "needle"}});
  book.Sections = {{100, "One"}, {200, "Two"}};
  UseBook(book);
  Viewer.TopLine = 120;
  NewSearch("needle", Key('l'));
  EXPECT_EQ(200, Search.ResumeLine);
  Repeat();
  EXPECT_EQ(1500u, VirtualClockMs);
  EXPECT_NE(std::string::npos, PresentedRowText(BottomRow).find(
                                   "- Repeat (local) search unsuccessful -"));
  EXPECT_EQ(189, Viewer.TopLine);
}

struct FailureCase {
  const char* Name;
  bool Repeat;
  char Scope;
  const char* Message;
  int Column;
};

// Column counts from 1 and is (80 - length) / 2 + 1, rounded down: 30 characters give 26, and so
// do 29; 39 give 21 and 38 give 22.
const FailureCase FailureCases[] = {
    {"Global", false, 'g', "- Global search unsuccessful -", 26},
    {"Local", false, 'l', "- Local search unsuccessful -", 26},
    {"RepeatGlobal", true, 'g', "- Repeat (global) search unsuccessful -", 21},
    {"RepeatLocal", true, 'l', "- Repeat (local) search unsuccessful -", 22},
};

TEST_F(FindTest, FailureIsCentredInYellowOnBlackFor1500Ms) {
  for (const FailureCase& c : FailureCases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    TestBook book = LinesAt(100, {{30, "needle"}});
    book.Sections = {{1, "One"}, {60, "Two"}};
    UseBook(book);
    NewSearch(c.Repeat ? "needle" : "absent",
              Key(static_cast<uint8_t>(c.Scope)));
    if (c.Repeat) {
      ASSERT_EQ(31, Search.ResumeLine);
      ASSERT_EQ(0u, VirtualClockMs);
      Repeat();
    }
    EXPECT_EQ(1500u, VirtualClockMs);
    std::string row = PresentedRowText(BottomRow);
    EXPECT_EQ(static_cast<std::size_t>(c.Column - 1), row.find(c.Message));
    EXPECT_EQ(Repeated(' ', c.Column - 1), row.substr(0, c.Column - 1));
    EXPECT_EQ(0x0E, PresentedAttrAt(c.Column, BottomRow));
    EXPECT_EQ(Colours.NormalAttr, PresentedAttrAt(c.Column - 1, BottomRow));
    EXPECT_FALSE(KeyScriptRanOut);
  }
}

TEST_F(FindTest, FailureLeavesPageAndResumeLine) {
  UseBook(LinesAt(200, {{150, "needle"}}));
  NewSearch("needle", Key('g'));
  ASSERT_EQ(151, Search.ResumeLine);
  Viewer.TopLine = 7;
  NewSearch("absent", Key('g'));
  EXPECT_EQ(7, Viewer.TopLine);
  EXPECT_EQ(151, Search.ResumeLine);
  EXPECT_EQ("absent", Search.Text);
  EXPECT_EQ("ABSENT", Search.UpperText);
}

// A resume line before the range (here from a hit in another section) is
// not followed out of the range: the Repeat starts at the range's first line.
TEST_F(FindTest, RepeatFromBeforeTheRangeStartsAtItsFirstLine) {
  TestBook book =
      LinesAt(200, {{20, "needle"}, {50, "needle"}, {120, "needle"}});
  book.Sections = {{1, "One"}, {100, "Two"}};
  UseBook(book);
  NewSearch("needle", Key('l'));
  ASSERT_EQ(21, Search.ResumeLine);
  Viewer.TopLine = 150;
  ScriptText("needle");
  ScriptKeys({Key(KeyEnter), Key(KeyEsc)});
  FindText();
  ASSERT_EQ(100, Search.FirstLine);
  Repeat();
  EXPECT_EQ(121, Search.ResumeLine);
  EXPECT_EQ(110, Viewer.TopLine);
}

TEST_F(FindTest, EscAtTheTextPromptChangesNothing) {
  UseBook(LinesAt(200, {{150, "needle"}}));
  NewSearch("needle", Key('g'));
  Viewer.TopLine = 7;
  ScriptText("other");
  ScriptKeys({Key(KeyEsc)});
  FindText();
  // FindText stores whatever text the prompt returns, even after Esc, so this also relies on the
  // prompt giving back its default and not the half-typed "other".
  EXPECT_EQ("needle", Search.Text);
  EXPECT_EQ("NEEDLE", Search.UpperText);
  EXPECT_FALSE(Viewer.EnterRepeats);
  EXPECT_EQ(7, Viewer.TopLine);
  EXPECT_EQ(151, Search.ResumeLine);
  EXPECT_EQ(0u, VirtualClockMs);
}

TEST_F(FindTest, EscAtTheQuestionKeepsTheTextAndSetsTheRange) {
  TestBook book = LinesAt(300, {{150, "needle"}, {250, "needle"}});
  book.Sections = {{100, "One"}, {200, "Two"}};
  UseBook(book);
  Search.Global = false;
  Viewer.TopLine = 220;
  ScriptText("needle");
  ScriptKeys({Key(KeyEnter), Key(KeyEsc)});
  FindText();
  EXPECT_EQ("needle", Search.Text);
  EXPECT_TRUE(Viewer.EnterRepeats);
  EXPECT_FALSE(Search.Global);
  EXPECT_EQ(200, Search.FirstLine);
  EXPECT_EQ(300, Search.LastLine);
  EXPECT_EQ(0, Search.ResumeLine);
  EXPECT_EQ(220, Viewer.TopLine);
  EXPECT_EQ(0u, VirtualClockMs);

  // The Enter that follows repeats with the new text in that range.
  Repeat();
  EXPECT_EQ(251, Search.ResumeLine);
}

TEST_F(FindTest, EmptyTextIsFoundNowhere) {
  UseBook(LinesAt(100, {}));
  // Enter alone accepts the default, which is empty after the reset. A plain string search finds
  // an empty text at the start of any line, so the miss depends on the candidate lines being none
  // for it.
  ScriptKeys({Key(KeyEnter), Key('g')});
  FindText();
  EXPECT_EQ("", Search.Text);
  EXPECT_EQ(1500u, VirtualClockMs);
  EXPECT_NE(std::string::npos,
            PresentedRowText(BottomRow).find("- Global search unsuccessful -"));
  EXPECT_EQ(0, Search.ResumeLine);
}

TEST_F(FindTest, EnterRepeatsFollowsTheTextPrompt) {
  struct Case {
    const char* Name;
    bool Before;
    std::vector<PcKey> Keys;  // After F.
    bool Repeat;
    bool After;
  };
  const Case cases[] = {
      {"FoundTurnsItOn",
       false,
       {Key('n'), Key(KeyEnter), Key('g')},
       false,
       true},
      {"NotFoundStillTurnsItOn",
       false,
       {Key('q'), Key(KeyEnter), Key('g')},
       false,
       true},
      {"EscAtTheQuestionStillTurnsItOn",
       false,
       {Key('n'), Key(KeyEnter), Key(KeyEsc)},
       false,
       true},
      {"EscAtThePromptTurnsItOff", true, {Key('n'), Key(KeyEsc)}, false, false},
      {"RepeatLeavesItOff", false, {}, true, false},
      {"RepeatLeavesItOn", true, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    UseBook(LinesAt(40, {{5, "n"}, {30, "n"}}));
    // The Repeat cases script no keys, so the text, its folded form and the range must be in place
    // beforehand. For the new searches the text is the prompt's default, which the typed key
    // replaces.
    Search.Text = "n";
    Search.UpperText = "N";
    Search.FirstLine = 1;
    Search.LastLine = 40;
    Viewer.EnterRepeats = c.Before;
    for (const PcKey& key : c.Keys) {
      ScriptKeys({key});
    }
    if (c.Repeat) {
      Repeat();
    } else {
      FindText();
    }
    EXPECT_EQ(c.After, Viewer.EnterRepeats);
    EXPECT_FALSE(KeyScriptRanOut);
  }
}

TEST_F(FindTest, QuestionOffersTheLastChoiceAndIgnoresOtherKeys) {
  TestBook book = LinesAt(40, {{5, "needle"}, {30, "needle"}});
  book.Sections = {{1, "One"}, {20, "Two"}};
  UseBook(book);
  // Home's scan code is the code of G: extended keys never answer.
  ScriptText("needle");
  // 'x' and the extended key must both leave the question waiting; 'l' then answers it. If the
  // extended key counted as G, the search would turn out global.
  ScriptKeys({Key(KeyEnter), Key('x'), Scan('G'), Key('l')});
  FindText();
  EXPECT_FALSE(Search.Global);
  EXPECT_EQ(1, Search.FirstLine);
  EXPECT_EQ(19, Search.LastLine);
  // The last key read was the answer: its frame shows the question.
  EXPECT_EQ(" <G>lobal or <L>ocal search? G ",
            PresentedRowText(BottomRow).substr(0, 31));
  EXPECT_EQ(MessageAttr, PresentedAttrAt(2, BottomRow));

  ScriptKeys({Key(KeyEnter), Key(KeyEnter)});  // The default text, then L.
  FindText();
  EXPECT_EQ(" <G>lobal or <L>ocal search? L ",
            PresentedRowText(BottomRow).substr(0, 31));
  EXPECT_FALSE(Search.Global);
  EXPECT_EQ(6, Search.ResumeLine);
  EXPECT_FALSE(CursorShown());
}

// The viewer's redraw for a resize, as start-up installs it. Its first call
// (at the text prompt's read) asks for a resize to 30 rows at the next read,
// the question's.
int ResizesSeen = 0;
void RedrawForNewRows() {
  // The question is placed by ScreenRows, so it must take the new size before anything is drawn.
  ScreenRows = Console.Rows;
  DrawBars();
  DrawPage();
  // Counted before the comparison, so just the first call asks for another resize; asking each
  // time would bring one at every read that follows.
  if (++ResizesSeen == 1) {
    ScriptResize(30);
  }
}

TEST_F(FindTest, QuestionIsOnTheBottomRowAlsoAfterAResize) {
  UseBook(LinesAt(40, {{5, "needle"}}));
  Search.Text = "needle";
  ResizesSeen = 0;
  ResizeHook = RedrawForNewRows;
  // A resize to the 25 rows already in use changes nothing on screen but makes the text prompt's
  // read call the hook, which sets up the real one.
  ScriptResize(25);
  ScriptKeys({Key(KeyEnter), Key('g')});  // The default text, then G.
  FindText();
  ASSERT_EQ(2, ResizesSeen);
  // While the question waits its own hook stands in for this one, and it must be put back when the
  // question is answered.
  EXPECT_EQ(RedrawForNewRows, ResizeHook);
  // The screen shown when the answer was read.
  EXPECT_EQ(" <G>lobal or <L>ocal search? G ",
            PresentedRowText(30).substr(0, 31));
  EXPECT_EQ(MessageAttr, PresentedAttrAt(2, 30));
  EXPECT_EQ("Line 28", PresentedRowText(29).substr(0, 7));
  EXPECT_EQ(6, Search.ResumeLine);
}

TEST_F(FindTest, ProgressIsFirstShownAtLine80AndEscStopsThere) {
  struct Case {
    const char* Name;
    char Scope;
    uint16_t TopLine;
    const char* Shown;
  };
  const Case cases[] = {
      // 100 x 79 / 200 = 39.5, rounded up.
      {"GlobalAtLine80", 'g', 7, " Searching ( 40%) "},
      // Lines 100-200: the first check is at 160, 100 x 60 / 101 = 59.4.
      {"LocalAtTheFirstMultipleOf80InTheSection", 'l', 120,
       " Searching ( 59%) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    TestBook book = LinesAt(200, {{190, "needle"}});
    book.Sections = {{1, "One"}, {100, "Two"}};
    UseBook(book);
    Viewer.TopLine = c.TopLine;
    ScriptText("needle");
    ScriptKeys(
        {Key(KeyEnter), Key(static_cast<uint8_t>(c.Scope)), Key(KeyEsc)});
    FindText();
    EXPECT_EQ(c.Shown, PresentedRowText(BottomRow).substr(0, 18));
    EXPECT_EQ(c.TopLine, Viewer.TopLine);
    EXPECT_EQ(0, Search.ResumeLine);
    EXPECT_EQ(0u, VirtualClockMs);
    // The page drawn again.
    EXPECT_EQ("Line " + std::to_string(c.TopLine) + " ",
              RowText(2).substr(0, 6 + std::to_string(c.TopLine).size()));
    EXPECT_FALSE(KeyScriptRanOut);
  }
}

TEST_F(FindTest, OtherKeysDuringTheScanAreThrownAway) {
  UseBook(LinesAt(200, {{190, "needle"}}));
  ScriptText("needle");
  ScriptKeys({Key(KeyEnter), Key('g'), Key('x'), Scan(ScanDown)});
  FindText();
  EXPECT_EQ(191, Search.ResumeLine);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(FindTest, RepeatDoesNotStopOnTheLineItResumesAt) {
  UseBook(LinesAt(200, {{79, "needle"}, {100, "needle"}}));
  NewSearch("needle", Key('g'));
  ASSERT_EQ(80, Search.ResumeLine);
  ScriptKeys({Key(KeyEsc)});
  Repeat();
  EXPECT_EQ(101, Search.ResumeLine);
  // The Esc was not read, so it is removed before it can reach a later test.
  ClearKeyScript();
}

}  // namespace
}  // namespace quire
