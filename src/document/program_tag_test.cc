#include "document/program_tag.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

// The defaults describe a tag that names nothing and sets no option, so a case lists only what
// differs and the rest is still compared.
struct ParseCase {
  const char* Name = "";
  std::string Text = {};
  std::string ProgramName = {};
  std::string Parameters = {};
  bool NoPause = false;
  bool NoSwap = false;
};

// Two cases turn on how far the option loop gets. In "[X -q -q -p:prog]" the two -q use up both
// slots, so -p is merely text before the colon and NoPause stays false. In "[X -:prog]" the colon
// is taken as the letter after the minus, so no colon is left to find and the name is empty.
const ParseCase ParseCases[] = {
    {.Name = "NameUpperCasedParametersAsWritten",
     .Text = "[X:demo.exe /q]See the demonstration",
     .ProgramName = "DEMO.EXE",
     .Parameters = "/q"},
    {.Name = "BothOptionsAndLeadingBlanksOfParametersDropped",
     .Text = "[X -P -S:tool  a b]",
     .ProgramName = "TOOL",
     .Parameters = "a b",
     .NoPause = true,
     .NoSwap = true},
    {.Name = "LowerCaseOptionWithoutBlank",
     .Text = "[X-s:edit]",
     .ProgramName = "EDIT",
     .NoSwap = true},
    {.Name = "DriveColonBelongsToTheName",
     .Text = "[X -P:C:\\UTIL\\SHOW.COM readme]",
     .ProgramName = "C:\\UTIL\\SHOW.COM",
     .Parameters = "readme",
     .NoPause = true},
    {.Name = "OptionsInEitherOrder",
     .Text = "[X -s -p:prog]",
     .ProgramName = "PROG",
     .NoPause = true,
     .NoSwap = true},
    {.Name = "ThirdOptionPassedOver",
     .Text = "[X -p -s -q:prog]",
     .ProgramName = "PROG",
     .NoPause = true,
     .NoSwap = true},
    {.Name = "UnknownOptionHasNoEffect",
     .Text = "[X -q:prog]",
     .ProgramName = "PROG"},
    {.Name = "ThirdSlotIsNotRead",
     .Text = "[X -q -q -p:prog]",
     .ProgramName = "PROG"},
    {.Name = "TextBeforeTheColonPassedOver",
     .Text = "[X -p junk:prog]",
     .ProgramName = "PROG",
     .NoPause = true},
    {.Name = "OptionWithoutMinusIsNoOption",
     .Text = "[X p:prog]",
     .ProgramName = "PROG"},
    {.Name = "TrailingBlanksOfParametersKept",
     .Text = "[X:run A b  ]",
     .ProgramName = "RUN",
     .Parameters = "A b  "},
    {.Name = "BlankAfterNameOnly", .Text = "[X:run   ]", .ProgramName = "RUN"},
    {.Name = "EndsAtFirstBracket",
     .Text = "[X:run a]b]",
     .ProgramName = "RUN",
     .Parameters = "a"},
    {.Name = "BlankBeforeNameLeavesNoName",
     .Text = "[X: run]",
     .Parameters = "run"},
    {.Name = "NothingBetweenColonAndBracket", .Text = "[X:]text"},
    {.Name = "NoColon", .Text = "[Xprog]text"},
    {.Name = "ColonOnlyInTheShownText", .Text = "[X]see: this]"},
    {.Name = "NoClosingBracket", .Text = "[X:prog"},
    {.Name = "JustThePrefix", .Text = "[X"},
    {.Name = "MinusEatsTheColon", .Text = "[X -:prog]"},
};

TEST(ParseProgramTag, ReadsTags) {
  for (const ParseCase& c : ParseCases) {
    // Puts the case's name into the message of a failed check, as the loop runs them all from the
    // same lines.
    SCOPED_TRACE(c.Name);
    ProgramEntry entry = ParseProgramTag(c.Text);
    EXPECT_EQ(c.ProgramName, entry.ProgramName);
    EXPECT_EQ(c.Parameters, entry.Parameters);
    EXPECT_EQ(c.NoPause, entry.NoPause);
    EXPECT_EQ(c.NoSwap, entry.NoSwap);
  }
}

TEST(ProgramTagLength, CountsTheTagThePageHides) {
  struct Case {
    const char* Name;
    std::string Text;
    std::size_t Expected;
  };
  // The count includes the closing bracket: "[X:run]" is 7 characters, and "[X]ab]c" ends at its
  // first bracket with 3.
  const Case cases[] = {
      {"Empty", "", 0},
      {"NoTag", "plain text", 0},
      {"LowerCaseIsNoTag", "[xrun]", 0},
      {"TagNotAtTheStart", "a[Xrun]", 0},
      {"Tag", "[X:run]text", 7},
      {"FirstBracketAfterThePrefix", "[X]ab]c", 3},
      {"UnclosedIsShownWhole", "[X:run", 0},
      {"BracketPastTheCarriageReturnDoesNotCount", "[X:run\r]next", 0},
      {"JustThePrefix", "[X", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, ProgramTagLength(c.Text));
  }
}

TEST(StoredProgramTagLength, StopsAtTheLinesCarriageReturn) {
  UseTestBook({.Lines = {"[X:a]b", "[X:unclosed", "]next"}});
  EXPECT_EQ(5u, StoredProgramTagLength(TextStore, LineStart(1)));
  EXPECT_EQ(0u, StoredProgramTagLength(TextStore, LineStart(2)));
  EXPECT_EQ(0u, StoredProgramTagLength(TextStore, TextStoreSize));
}

TEST(StoredProgramTagLength, BracketInsideAFragmentDoesNotCount) {
  TestBook book{.Lines = {"[X:a" + std::string(1, '\x7F') + "]"},
                .Compressed = true};
  book.Fragments.assign(128, "zz");
  book.Fragments[0] = "b]c";
  UseTestBook(book);
  EXPECT_EQ(6u, StoredProgramTagLength(TextStore, LineStart(1)));
}

TEST(IsProgramLine, OnlyPlainLinesBeginningWithTheTag) {
  const std::string Esc(1, static_cast<char>(EscByte));
  const std::string Bold(1, static_cast<char>(BoldOn));
  const std::string One(1, '\x01');
  const std::string Grey(1, '\x07');
  // An attribute-coded line whose characters read "[X:]".
  const std::string runs = Esc + Grey + "[" + One + Grey + "X" + One + Grey +
                           ":" + One + Grey + "]" + One;
  UseTestBook({.Lines = {"[X:run]text", "text [X:run]", "[x:run]text", runs,
                         Bold + "[X:run]", "[X"}});
  EXPECT_TRUE(IsProgramLine(1));
  EXPECT_FALSE(IsProgramLine(2));
  EXPECT_FALSE(IsProgramLine(3));
  // Shows that this line does read as a tag, so the refusal that follows can only come from its
  // attribute coding.
  EXPECT_EQ("[X:]", GetLineText(4, true).Text);
  EXPECT_FALSE(IsProgramLine(4));
  // The style code is kept in the text and comes before the bracket, so the line does not begin
  // with the tag.
  EXPECT_FALSE(IsProgramLine(5));
  // The prefix alone is enough here; whether the tag names a program is for ParseProgramTag to
  // say.
  EXPECT_TRUE(IsProgramLine(6));
  // The book has six lines counted from 1, so 7 and 0 lie just outside it on either side.
  EXPECT_FALSE(IsProgramLine(7));
  EXPECT_FALSE(IsProgramLine(0));
}

}  // namespace
}  // namespace quire
