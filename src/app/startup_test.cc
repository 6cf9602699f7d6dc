#include "app/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/viewer_test_fixture.h"
#include "document/document_header.h"
#include "tests/support/glyph_book.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

// Scheme is compared only where Valid is true, so the 0 in a rejected row is a filler.
struct ArgumentCase {
  const char* Name;
  std::vector<std::string_view> Arguments;
  bool Given;
  bool Valid;
  uint8_t Scheme;
};

// CutToSixCharacters keeps "000000" of "0000007", which reads as a valid 0, not 7. TooLarge is 274
// because 274 - 256 = 18: narrowing to a byte before the range check would let it through as
// scheme 18.
const ArgumentCase ArgumentCases[] = {
    {"None", {}, false, false, 0},
    {"Seven", {"7"}, true, true, 7},
    {"Zero", {"0"}, true, true, 0},
    {"Eighteen", {"18"}, true, true, 18},
    {"LeadingBlanks", {"  7"}, true, true, 7},
    {"PlusSign", {"+7"}, true, true, 7},
    {"MinusZero", {"-0"}, true, true, 0},
    {"CutToSixCharacters", {"0000007"}, true, true, 0},
    {"Nineteen", {"19"}, true, false, 0},
    {"TooLarge", {"274"}, true, false, 0},
    {"Negative", {"-1"}, true, false, 0},
    {"TrailingLetter", {"7x"}, true, false, 0},
    {"TrailingBlank", {"7 "}, true, false, 0},
    {"Letters", {"abc"}, true, false, 0},
    {"Empty", {""}, true, false, 0},
    {"SignAlone", {"-"}, true, false, 0},
    {"TwoArgumentsAreIgnored", {"7", "8"}, false, false, 0},
    {"TwoBadArgumentsAreIgnored", {"abc", "x"}, false, false, 0},
};

TEST(ParseColourArgument, ReadsOneArgument) {
  for (const ArgumentCase& c : ArgumentCases) {
    SCOPED_TRACE(c.Name);
    ColourArgument argument = ParseColourArgument(c.Arguments);
    EXPECT_EQ(c.Given, argument.Given);
    EXPECT_EQ(c.Valid, argument.Valid);
    if (c.Valid) {
      EXPECT_EQ(c.Scheme, argument.Scheme);
    }
  }
}

bool OnlyNotesExists(const std::string& name) {
  return name == "notes" || name == "7";
}

TEST(ReadCommandLine, TellsABookFileFromAColour) {
  const struct {
    const char* Name;
    std::vector<std::string_view> Arguments;
    bool BookFileGiven;
    std::string BookFile;
    bool Given;
    bool Valid;
    uint8_t Scheme;
  } cases[] = {
      {"nothing", {}, false, "", false, false, 0},
      {"a colour", {"7"}, false, "", true, true, 7},
      {"a colour that is also a file's name", {"7"}, false, "", true, true, 7},
      {"a file", {"notes"}, true, "notes", false, false, 0},
      {"a number too large", {"19"}, false, "", true, false, 0},
      {"letters", {"abc"}, false, "", true, false, 0},
      {"a number with a point", {"1.5"}, false, "", true, false, 0},
      {"a missing name with an extension",
       {"story.quire"},
       true,
       "story.quire",
       false,
       false,
       0},
      {"a missing name in a directory",
       {"books/story"},
       true,
       "books/story",
       false,
       false,
       0},
      {"a file and a colour",
       {"story.quire", "3"},
       true,
       "story.quire",
       true,
       true,
       3},
      {"a file and a bad colour",
       {"notes", "19"},
       true,
       "notes",
       true,
       false,
       0},
      {"two numbers", {"3", "4"}, false, "", false, false, 0},
      {"a colour and a missing name", {"7", "abc"}, false, "", false, false, 0},
      {"a missing name and a colour", {"abc", "7"}, false, "", false, false, 0},
      {"three arguments", {"notes", "3", "4"}, false, "", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const CommandLine line = ReadCommandLine(c.Arguments, OnlyNotesExists);
    EXPECT_EQ(c.BookFileGiven, line.BookFileGiven);
    EXPECT_EQ(c.BookFile, line.BookFile);
    EXPECT_EQ(c.Given, line.Colour.Given);
    EXPECT_EQ(c.Valid, line.Colour.Valid);
    EXPECT_EQ(c.Scheme, line.Colour.Scheme);
  }
}

// The 18 in the message is written out by hand, so a change to SchemeCount, now 19, has to be made
// in the text and here as well.
TEST(ColourMessage, IsTheExactText) {
  EXPECT_EQ("\nValid colours 0..18\n", ColourMessage);
}

using StartupTest = ViewerTest;

TEST_F(StartupTest, ColourArgumentSelectsASchemeWithoutStoringIt) {
  struct Case {
    const char* Name;
    uint8_t VideoMode;
    ColourArgument Argument;
    uint8_t ExpectedStartScheme;
    ColourScheme Expected;
  };
  // Scheme 3 as the book's own; the argument names 7.
  const ColourScheme scheme3 = {0x07, 0x0E, 0x0F, 0x03, 0x80};
  const ColourScheme scheme7 = {0x0E, 0x0F, 0x0A, 0x0B, 0x1F};
  const ColourScheme monochrome = {0x07, 0x0E, 0x0E, 0x0E, 0x70};
  const ColourArgument seven = {.Given = true, .Valid = true, .Scheme = 7};
  const Case cases[] = {
      {"BookSchemeWithoutArgument", ColourMode, {}, 3, scheme3},
      {"ArgumentWins", ColourMode, seven, 3, scheme7},
      {"MonochromeIgnoresBookScheme", MonochromeMode, {}, 3, monochrome},
      {"MonochromeTakesArgument", MonochromeMode, seven, 3, scheme7},
  };
  // UseDisplay resets the layers and starts the modules again, so no case inherits the colours of
  // the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, 25);
    TestBook book = NumberedLines(5);
    book.StartScheme = 3;
    UseTestBook(book);
    ApplyColourArgument(c.Argument);
    // Still 3 even when scheme 7 is showing, because the argument changes Colours and leaves the
    // header alone.
    EXPECT_EQ(c.ExpectedStartScheme, Header.StartScheme);
    EXPECT_EQ(c.Expected.NormalAttr, Colours.NormalAttr);
    EXPECT_EQ(c.Expected.BoldAttr, Colours.BoldAttr);
    // Scheme 3 and the monochrome row share 0x07 and 0x0E in the fields above, so only the bar,
    // 0x80 against 0x70, tells those two apart.
    EXPECT_EQ(c.Expected.BarAttr, Colours.BarAttr);
  }
}

TEST_F(StartupTest, SectionTitlesAreTrimmedAndPaddedToTheLongest) {
  TestBook book = NumberedLines(30);
  // Stored as 13 characters, cut to 10 and then filled with 15 blanks to reach the longest title's
  // 25. The third goes from 18 to 17 and gets 8.
  book.Sections = {{1, std::string(10, 'a') + "   "},
                   {10, std::string(25, 'b')},
                   {20, std::string(17, 'c') + " "}};
  UseTestBook(book);
  PrepareSectionTitles();
  EXPECT_EQ(25, TitleWidth);
  EXPECT_EQ(std::string(10, 'a') + std::string(15, ' '),
            Header.SectionTitles[0].View());
  EXPECT_EQ(std::string(25, 'b'), Header.SectionTitles[1].View());
  EXPECT_EQ(std::string(17, 'c') + std::string(8, ' '),
            Header.SectionTitles[2].View());
}

// The blank of a wide letter's right half is part of the title: trimmed,
// the last letter would lose half of itself and show as "?".
TEST_F(StartupTest, TrimmingKeepsATitlesLastWideLetterWhole) {
  TestBook book = NumberedLines(30);
  book.Sections = {{1, ""}, {10, ""}};
  UseGlyphBook(book, SampleGlyphs(),
               {{HeaderString::SectionTitle, 1, "aaaaaa "},
                {HeaderString::SectionTitle, 2, "bbbbbbb" + GlyphRef(2)}});
  PrepareSectionTitles();
  EXPECT_EQ(9, TitleWidth);
  EXPECT_EQ("aaaaaa   ", Header.SectionTitles[0].View());
  EXPECT_EQ("bbbbbbb? ", Header.SectionTitles[1].View());
  EXPECT_EQ(2 | SecondHalfOfGlyph,
            HeaderGlyphs(HeaderString::SectionTitle, 2, 9)[8]);
  ForgetBookGlyphs();
}

TEST_F(StartupTest, NoSectionsGiveTitleWidthZero) {
  UseTestBook(NumberedLines(3));
  // A leftover width, so that the 0 below has to be set by PrepareSectionTitles even though its
  // loops have no title to visit.
  TitleWidth = 9;
  PrepareSectionTitles();
  EXPECT_EQ(0, TitleWidth);
}

TEST_F(StartupTest, OneSectionStartsWithBarsAndFirstPage) {
  TestBook book = NumberedLines(30);
  book.Sections = {{1, "Only"}};
  book.LeftMargin = 2;
  Start(book);
  EXPECT_EQ("  Line 1", RowText(2).substr(0, 8));
  EXPECT_EQ("  ", MarginText);
  EXPECT_EQ(Colours.BarAttr, AttrAt(1, 1));
  EXPECT_EQ(Colours.BarAttr, AttrAt(1, 25));
  EXPECT_EQ(1, Viewer.TopLine);
  EXPECT_FALSE(CursorShown());
}

TEST_F(StartupTest, TwoSectionsStartWithTheMenu) {
  TestBook book = NumberedLines(30);
  book.Sections = {{1, "First"}, {10, "Second"}};
  // Start is not used here because it would script its own C first, and that leaves the menu for
  // the first page.
  UseTestBook(book);
  // The menu reads a key: choose the second section.
  ScriptKeys({KeyDown, KeyEnterKey});
  StartViewer({});
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(10, Viewer.TopLine);
}

TEST_F(StartupTest, AttributesFollowTheDisplay) {
  struct Case {
    const char* Name;
    uint8_t VideoMode;
    uint8_t StartScheme;
    uint8_t FindAttr;
    uint8_t MessageAttr;
  };
  // Scheme 7 has blue bars, which turns the message from 0x1F to 0x0F on a colour display. On
  // monochrome both values are fixed and StartScheme plays no part in them.
  const Case cases[] = {
      {"Colour", ColourMode, 0, 0x30, 0x1F},
      {"ColourBlueBars", ColourMode, 7, 0x30, 0x0F},
      {"Monochrome", MonochromeMode, 7, 0x70, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, 25);
    TestBook book = NumberedLines(5);
    book.StartScheme = c.StartScheme;
    Start(book);
    EXPECT_EQ(c.FindAttr, FindAttr);
    EXPECT_EQ(c.MessageAttr, MessageAttr);
    EXPECT_EQ(c.VideoMode == MonochromeMode ? 1 : 3, AdapterClass);
  }
}

TEST_F(StartupTest, BlockOnTheTextBackgroundBecomesGreyOnBlack) {
  TestBook book = NumberedLines(5);
  book.StartScheme = 1;
  // CustomScheme[1] becomes NormalAttr. Its background is 0x71 >> 4 = 7, the same as 0x70 >> 4, so
  // StartViewer replaces BlockAttr with 0x07.
  book.CustomScheme[1] = 0x71;  // Blue on grey: the block's own background.
  Start(book);
  EXPECT_EQ(0x07, BlockAttr);

  // StartViewer only ever changes BlockAttr to 0x07 and does not put 0x70 back, so the second
  // start needs the reset that comes with a new display.
  UseDisplay(ColourMode, 25);
  Start(NumberedLines(5));
  EXPECT_EQ(0x70, BlockAttr);
}

// The top bar names F1 only in a book with sections.
TestBook OneSection() {
  TestBook book = NumberedLines(5);
  book.Sections = {{1, "Only"}};
  return book;
}

// A scratch directory that is the current one for the test, and PATH set to
// what the test says; both put back afterwards.
class HelpFileTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // The current directory is searched before PATH, so each test begins in one of its own rather
    // than wherever the suite was run.
    Scratch.MakeCurrent("here");
  }
  std::string MakeHelpFile(const std::string& relative) {
    std::filesystem::path path = Root / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // viewer looks for it.
    std::ofstream(path) << "Help text\n";
    return path.string();
  }

  ScratchDirectory Scratch;
  // Members are initialised in the order they are declared, so Scratch has to stay above Root.
  const std::filesystem::path Root = Scratch.Path();
  SavedEnvironment Saved{"PATH"};
};

TEST_F(HelpFileTest, FoundOnlyAlongPathGivesItsFullPathAndF1) {
  std::string help = MakeHelpFile("docs/help.doc");
  // The missing directory in front must be passed over without ending the search.
  setenv("PATH", ("/nonexistent:" + (Root / "docs").string()).c_str(), 1);
  Start(OneSection());
  EXPECT_TRUE(HelpFound);
  EXPECT_EQ(help, HelpFilePath);
  EXPECT_NE(std::string::npos, RowText(1).find(" F1, "));
}

TEST_F(HelpFileTest, CurrentDirectoryComesBeforePath) {
  std::string here = MakeHelpFile("here/HELP.DOC");
  MakeHelpFile("docs/HELP.DOC");
  setenv("PATH", (Root / "docs").c_str(), 1);
  Start(NumberedLines(5));
  EXPECT_EQ(here, HelpFilePath);
}

// The first screen goes by the usual forms of the name; the full search at
// the first wait for a key finds a name in any other case, in an earlier
// directory as well, and puts F1 on the bar before the key is read.
TEST_F(HelpFileTest, NameInAnotherCaseIsFoundBeforeTheFirstKey) {
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    std::string Found;
  } cases[] = {
      {"OnlyInAnotherCase", {"docs/hElP.dOc"}, "docs/hElP.dOc"},
      {"AnotherCaseInAnEarlierDirectory",
       {"early/HeLp.DoC", "docs/HELP.DOC"},
       "early/HeLp.DoC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    for (const std::string& file : c.Files) {
      MakeHelpFile(file);
    }
    setenv("PATH",
           ((Root / "early").string() + ":" + (Root / "docs").string()).c_str(),
           1);
    // In the first case this look finds nothing, so F1 appears only when the full search redraws
    // the bars. In the second it settles on docs/HELP.DOC, and the later search, which still
    // covers early, replaces the path.
    Start(OneSection());
    ScriptKeys({Key('x')});
    // The first wait for a key runs FirstWaitHook, and with it the full search, before the key is
    // returned.
    EXPECT_EQ('x', ReadPcKey().Ascii);
    EXPECT_TRUE(HelpFound);
    EXPECT_EQ((Root / c.Found).string(), HelpFilePath);
    EXPECT_NE(std::string::npos, RowText(1).find(" F1, "));
    std::error_code error;
    // Both directories go, so that a file from one case cannot be found in the next.
    std::filesystem::remove_all(Root / "early", error);
    std::filesystem::remove_all(Root / "docs", error);
  }
}

// A directory that may be searched but not listed keeps the help file the
// first screen found there, and a later directory's does not take its place.
TEST_F(HelpFileTest, FileInADirectoryThatCannotBeListedStaysFound) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "every directory can be listed as root";
  }
  const std::string hidden = MakeHelpFile("hidden/help.doc");
  MakeHelpFile("docs/HELP.DOC");
  // With execute permission alone a file can be opened by its known name, but the directory's
  // names cannot be read.
  std::filesystem::permissions(Root / "hidden",
                               std::filesystem::perms::owner_exec);
  setenv("PATH",
         ((Root / "hidden").string() + ":" + (Root / "docs").string()).c_str(),
         1);
  // The direct look finds hidden/help.doc and cuts FullSearchPlaces off after that directory. The
  // full search then comes back empty without reaching docs, and an empty result leaves
  // HelpFilePath as it was.
  Start(OneSection());
  ScriptKeys({Key('x')});
  EXPECT_EQ('x', ReadPcKey().Ascii);
  // Removing the tree needs this directory to be listed and written to, so its permissions come
  // back before the test ends.
  std::filesystem::permissions(Root / "hidden",
                               std::filesystem::perms::owner_all);
  EXPECT_EQ(hidden, HelpFilePath);
  EXPECT_NE(std::string::npos, RowText(1).find(" F1, "));
}

// Help is there all the same: the book's own or the reader's.
TEST_F(HelpFileTest, NoneFoundStillPutsF1OnTheBar) {
  setenv("PATH", (Root / "docs").c_str(), 1);
  Start(OneSection());
  EXPECT_FALSE(HelpFound);
  EXPECT_EQ("", HelpFilePath);
  EXPECT_NE(std::string::npos, RowText(1).find(" F1, "));
}

}  // namespace
}  // namespace quire
