#include "document/line_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "document/book_loading.h"
#include "document/book_payload.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

// Stored bytes, named so that the cases read as text.
const std::string Cr(1, static_cast<char>(CarriageReturn));
const std::string Esc(1, static_cast<char>(EscByte));
// Built from a count and a character, because the literal "\0" would convert to an empty string.
const std::string Nul(1, '\0');
const std::string Lit(1, static_cast<char>(LiteralMarker));
// Three stored bytes that decode to one unit: Escape('3') stands for 13, which stored raw would
// end the line.
const std::string Escape(char digit) {
  return Nul + Nul + digit;
}
std::string Code(int value) {
  return std::string(1, static_cast<char>(value));
}

// Fragment entry 73 (code 200) and entry 0 (code 127) differ in length, so a
// wrong index shows.
TestBook FragmentBook(std::vector<std::string> lines, bool compressed) {
  TestBook book;
  book.Lines = std::move(lines);
  book.Compressed = compressed;
  // Every code from 127 to 254 has an entry, so a wrong index gives wrong text rather than filler.
  book.Fragments.assign(128, "zz");
  book.Fragments[0] = "the ";
  book.Fragments[73] = "tion";
  // Entry 127 belongs to code 254, the last one, and fills all six characters an entry can hold.
  book.Fragments[127] = "ending";
  return book;
}

struct LineCase {
  const char* Name;
  std::string Stored;  // The line's bytes, without its carriage return.
  bool Compressed;
  bool KeepStyleCodes;
  std::string Expected;
  bool AttributeCoded;
};

// In NulFormRunsAndEscapedCount, x with count 5 gives five letters; then Escape('1') is the
// character 9, a control byte shown as a blank, repeated 3 times. In
// EscFormEscapedAttributeAndCharacter each run starts with an attribute: 27 from Escape('5'), then
// 0x70. Escape('9') has no meaning of its own and stands for 0, again a blank.
const LineCase LineCases[] = {
    {"EmptyPlainLine", "", false, false, "", false},
    {"TabIsEightBlanksWhateverTheColumn", "a\tb", false, false, "a        b",
     false},
    {"TabAfterSevenLetters", "abcdefg\tb", false, false, "abcdefg        b",
     false},
    {"StyleCodesLeftOutForSearch",
     Code(BoldOn) + "bold" + Code(BoldOff) + Code(UnderlineOn) + "u" +
         Code(UnderlineOff) + Code(ItalicOn) + "i" + Code(ItalicOff),
     false, false, "boldui", false},
    {"StyleCodesKeptForOutput",
     Code(BoldOn) + "bold" + Code(BoldOff) + Code(ItalicOn) + "i" +
         Code(ItalicOff),
     false, true,
     Code(BoldOn) + "bold" + Code(BoldOff) + Code(ItalicOn) + "i" +
         Code(ItalicOff),
     false},
    {"FormFeedAndOtherControlsStay", "a" + Code(FormFeed) + Code(2) + "b",
     false, false, "a" + Code(FormFeed) + Code(2) + "b", false},
    {"FragmentCodeExpands", "na" + Code(200) + "!", true, false, "nation!",
     false},
    {"FirstAndLastFragmentCodes", Code(127) + Code(254), true, false,
     "the ending", false},
    {"Byte255IsNeverAFragment", Code(255), true, false, Code(255), false},
    {"LiteralLineKeepsHighBytes", Lit + Code(200), true, false, Code(200),
     false},
    {"UncompressedHighByteIsItself", Code(200), false, false, Code(200), false},
    {"UncompressedLiteralMarkerIsText", Lit + Code(200), false, false,
     Lit + Code(200), false},
    {"LiteralMarkerThenEscIsPlain", Lit + Esc + "x", true, false, Esc + "x",
     false},
    {"NulFormRunsAndEscapedCount", Nul + "x" + Code(5) + Escape('1') + Code(3),
     false, false, "xxxxx   ", true},
    {"EscFormEscapedCountIsThirteen", Esc + Code(0x1F) + "y" + Escape('3'),
     false, false, std::string(13, 'y'), true},
    {"EscFormEscapedAttributeAndCharacter",
     Esc + Escape('5') + "k" + Code(2) + Code(0x70) + Escape('9') + Code(2),
     false, false, "kk  ", true},
    {"RunCountZeroAddsNothing", Nul + "a" + Nul + "b" + Code(1), false, false,
     "b", true},
    {"RunsIgnoreFragmentsAndStyles",
     Nul + Code(200) + Code(1) + Code(BoldOn) + Code(2), true, true,
     Code(200) + "  ", true},
    {"EscAloneIsEmptyAttributeLine", Esc, false, false, "", true},
    {"NulAloneIsEmptyAttributeLine", Nul, false, false, "", true},
};

TEST(GetLineText, DecodesEveryLineKind) {
  for (const LineCase& c : LineCases) {
    SCOPED_TRACE(c.Name);
    // The second line shows up in the result if decoding runs past the first line's carriage
    // return.
    UseTestBook(FragmentBook({c.Stored, "next line"}, c.Compressed));
    const LineText result = GetLineText(1, c.KeepStyleCodes);
    EXPECT_EQ(c.Expected, result.Text);
    EXPECT_EQ(c.AttributeCoded, result.AttributeCoded);
  }
}

// Passing a line over undecoded is sound: whenever a line's upper-cased text
// holds a character, the scan for that character looks at the line.
TEST(LineMayShow, NeverPassesOverALineWhoseTextShowsTheCharacter) {
  for (const LineCase& c : LineCases) {
    SCOPED_TRACE(c.Name);
    UseTestBook(FragmentBook({c.Stored, "next line"}, c.Compressed));
    std::string text = GetLineText(1, false).Text;
    for (char& ch : text) {
      ch = UpperCased(ch);
    }
    for (int character = 1; character < 256; ++character) {
      if (text.find(static_cast<char>(character)) != std::string::npos) {
        EXPECT_TRUE(LineMayShow(
            1, ScanForCharacters(std::string(1, static_cast<char>(character)),
                                 FragmentTable)))
            << "character " << character;
      }
    }
  }
}

TEST(LineMayShow, PassesOverPlainLinesThatCannotShowIt) {
  const struct {
    const char* Name;
    std::string Stored;
    bool Compressed;
    std::string Characters;
    bool MayShow;
  } cases[] = {
      {"AbsentThoughTheNextLineHasIt", "next line", false, "Q", false},
      {"AsItIs", "QUIET", false, "Q", true},
      {"LowerCase", "quiet", false, "Q", true},
      {"TabForABlank", "a\tb", false, " ", true},
      {"InAFragment", Code(127), true, "H", true},
      {"NotInTheFragment", Code(200) + "x", true, "Q", false},
      {"LiteralLineByteAsItIs", Lit + Code(200), true, Code(200), true},
      {"EveryCharacterShown", "quiet", false, "TEIUQ", true},
      {"OneCharacterMissing", "quiet", false, "QUIZ", false},
      {"BothThroughFragments", Code(127) + Code(200), true, "HN", true},
      {"OnlyTheFirstSevenCount", "abcdefg", false, "ABCDEFGZ", true},
      {"RunsAreAlwaysLookedAt", Nul + "a" + Code(3), false, "Q", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseTestBook(FragmentBook({c.Stored, "Quiet"}, c.Compressed));
    EXPECT_EQ(c.MayShow,
              LineMayShow(1, ScanForCharacters(c.Characters, FragmentTable)));
  }
}

TEST(GetLineText, LinePastTheEndIsEmptyAndPlain) {
  TestBook book = NumberedLines(2);
  book.PictureLines = {"picture"};
  UseTestBook(book);
  const uint16_t outside[] = {0, 3, 4, 65535};
  for (uint16_t line : outside) {
    SCOPED_TRACE(line);
    const LineText result = GetLineText(line, true);
    EXPECT_EQ("", result.Text);
    EXPECT_FALSE(result.AttributeCoded);
  }
  EXPECT_EQ("Line 2", GetLineText(2, false).Text);
}

TEST(GetLineText, CutsLongLinesAt255) {
  std::string fragments;
  for (int i = 0; i < 64; ++i) {
    fragments += Code(200);  // 256 characters of "tion".
  }
  std::string tions;
  // 63 fragments make 252 characters; the 64th is cut after "tio" to reach 255.
  for (int i = 0; i < 63; ++i) {
    tions += "tion";
  }
  const std::string runs = Nul + "a" + Code(200) + "b" + Code(200);
  // The 32nd tab starts at column 248 and is cut to seven blanks. In the run line, 200 is a count
  // even though the book is compressed: 200 letters a leave room for 55 of the 200 letters b. In
  // the last line the fragment starts at 253, so only "ti" fits.
  UseTestBook(FragmentBook({std::string(40, '\t'), fragments, runs,
                            std::string(253, 'x') + Code(200)},
                           true));
  EXPECT_EQ(std::string(255, ' '), GetLineText(1, false).Text);
  EXPECT_EQ(tions + "tio", GetLineText(2, false).Text);
  EXPECT_EQ(std::string(200, 'a') + std::string(55, 'b'),
            GetLineText(3, false).Text);
  EXPECT_EQ(std::string(253, 'x') + "ti", GetLineText(4, false).Text);
}

TEST(GetLineTextInto, ReusesTheBufferAndReportsTheKind) {
  UseTestBook({.Lines = {Nul + "q" + Code(3), "plain"}});
  std::string text = "left over";
  EXPECT_TRUE(GetLineTextInto(1, false, text));
  EXPECT_EQ("qqq", text);
  EXPECT_FALSE(GetLineTextInto(2, false, text));
  EXPECT_EQ("plain", text);
  EXPECT_FALSE(GetLineTextInto(3, false, text));
  EXPECT_EQ("", text);
}

TEST(EscapedByte, MapsEachDigit) {
  const struct {
    uint8_t Digit;
    uint8_t Expected;
  } cases[] = {{'1', Tab},         {'2', 10}, {'3', CarriageReturn},
               {'4', 26},          {'5', 27}, {'0', 0},
               {'6', 0},           {'A', 0},  {0, 0},
               {CarriageReturn, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Digit);
    EXPECT_EQ(c.Expected, EscapedByte(c.Digit));
  }
}

struct RunCase {
  const char* Name;
  std::string Bytes;  // From the run on, up to and without the CR.
  bool EscForm;
  quire::Run Expected;  // Next is counted from the start of the run.
};

// Fields left out are expected to be 0. EveryUnitEscaped takes 9 bytes for attribute 27, character
// 10 and count 13. EscapeCutShortStopsAtTheCarriageReturn reads x, then passes over two NULs
// without a digit: Next is 3 and the count 0. A single NUL before the carriage return is instead a
// raw count of 0.
const RunCase RunCases[] = {
    {"RawNulForm",
     "x" + Code(4),
     false,
     {.Character = 'x', .Count = 4, .Next = 2, .ByteCount = 2}},
    {"RawEscForm",
     Code(0x1E) + "x" + Code(4),
     true,
     {.Attr = 0x1E, .Character = 'x', .Count = 4, .Next = 3, .ByteCount = 3}},
    {"EveryUnitEscaped",
     Escape('5') + Escape('2') + Escape('3'),
     true,
     {.Attr = 27, .Character = 10, .Count = 13, .Next = 9, .ByteCount = 9}},
    {"SingleNulIsARawUnit",
     Nul + Code(7),
     false,
     {.Character = 0, .Count = 7, .Next = 2, .ByteCount = 2}},
    {"AtTheCarriageReturnNothingIsRead", "", true, {.Next = 0}},
    {"CountCutShort",
     "x",
     false,
     {.Character = 'x', .Count = 0, .Next = 1, .ByteCount = 1}},
    {"CharacterCutShort",
     Code(0x1E),
     true,
     {.Attr = 0x1E, .Next = 1, .ByteCount = 1}},
    {"EscapeCutShortStopsAtTheCarriageReturn",
     "x" + Nul + Nul,
     false,
     {.Character = 'x', .Count = 0, .Next = 3, .ByteCount = 3}},
    {"NulBeforeTheCarriageReturnIsRaw",
     Code(0x1E) + "x" + Nul,
     true,
     {.Attr = 0x1E, .Character = 'x', .Count = 0, .Next = 3, .ByteCount = 3}},
};

// Runs cut short by the carriage return are refused by the checker, so these
// books are installed without it.
TEST(ReadRun, ReadsUnitsAndNeverPassesTheCarriageReturn) {
  for (const RunCase& c : RunCases) {
    SCOPED_TRACE(c.Name);
    const std::string first = c.EscForm ? Esc : Nul;
    InstallPayload(TestBookPayload({.Lines = {"abc", first + c.Bytes}}));
    const uint16_t start = LineStart(2) + 1;
    const quire::Run run = ReadRun(TextStore, start, c.EscForm);
    EXPECT_EQ(c.Expected.Attr, run.Attr);
    EXPECT_EQ(c.Expected.Character, run.Character);
    EXPECT_EQ(c.Expected.Count, run.Count);
    EXPECT_EQ(start + c.Expected.Next, run.Next);
    EXPECT_EQ(c.Expected.ByteCount, run.ByteCount);
    EXPECT_LE(run.Next, start + c.Bytes.size());
  }
}

// A cut run has count 0 and adds no text, but it still moves Next to the carriage return, which
// ends the decoding loop.
TEST(GetLineText, CutShortRunsYieldWhatWasReadAndStopAtTheLineEnd) {
  const struct {
    const char* Name;
    std::string Stored;
    std::string Expected;
  } cases[] = {
      {"CountMissing", Nul + "a" + Code(2) + "b", "aa"},
      {"EscapeMissingItsDigit", Nul + "a" + Code(2) + "b" + Nul + Nul, "aa"},
      {"EscFormAttributeOnly", Esc + Code(7) + "a" + Code(1) + Code(7), "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InstallPayload(TestBookPayload({.Lines = {c.Stored, "second"}}));
    EXPECT_EQ(c.Expected, GetLineText(1, false).Text);
    EXPECT_EQ("second", GetLineText(2, false).Text);
  }
}

}  // namespace
}  // namespace quire
