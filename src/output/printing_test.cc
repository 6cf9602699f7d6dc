#include "output/printing.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "display/colour_schemes.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "output/output_range.h"
#include "output/output_test_fixture.h"
#include "platform/headless/headless.h"
#include "platform/printer_port.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "tests/support/line_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

const std::string CrLf = "\r\n";
const std::string FormFeedText = "\f";

// The header of page `number`: the number right-aligned in 73 columns, a
// full stop, then six line ends.
std::string PageHeader(int number) {
  // The padding shrinks as the digits grow, so that the full stop stays in column 74: page 1 gets
  // 72 blanks, page 10 gets 71.
  std::string digits = std::to_string(number);
  std::string header(73 - digits.size(), ' ');
  header += digits + ".";
  for (int k = 0; k < 6; ++k) {
    header += CrLf;
  }
  return header;
}

// The page length goes out as one raw byte, not as digits: 66 is sent as the letter B, and 13 is
// the same byte as a carriage return.
std::string EpsonStart(int pageLength) {
  return Esc + "C" + static_cast<char>(pageLength);
}

// "Line a" to "Line b", each with its line end.
std::string Lines(int a, int b) {
  // Both ends count, so Lines(2, 2) is one line. The wording has to match what NumberedLines puts
  // into the book.
  std::string text;
  for (int n = a; n <= b; ++n) {
    text += "Line " + std::to_string(n) + CrLf;
  }
  return text;
}

// Mostly the fill after the last line of a job, which brings the text up to the page length less
// 6: after 46 lines on a page of 66 it is 66 - 6 - 46 = 14.
std::string EmptyLines(int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    text += CrLf;
  }
  return text;
}

// Prints to a file in a scratch folder.
class PrintingTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    PrinterFile = Scratch.File("printer.out");
    OpenPrinterPort(PrinterFile.c_str());
  }
  void TearDown() override {
    // The port is closed while the scratch folder still exists, as members are destroyed only
    // after TearDown.
    ClosePrinterPort();
    OutputTest::TearDown();
  }

  // Binary mode keeps line ends and zero bytes as they were sent. The file is read anew at each
  // call, so after a second job in one test it holds the output of both.
  std::string Printed() const {
    std::ifstream in(PrinterFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The bell, then the message on the bottom row.
  void ExpectPrinterNotReady() {
    EXPECT_EQ(1u, BellCount);
    EXPECT_EQ("  Printer not ready.  Press any key.  ",
              PresentedRowText(BottomRow).substr(0, 38));
  }

  // A job that failed while sending. Every waiting key is taken at a line as
  // a possible Esc, so the key that ends the message cannot be scripted
  // ahead: the script's Esc stands in.
  void ExpectJobEndedNotReady() {
    ExpectPrinterNotReady();
    EXPECT_TRUE(KeyScriptRanOut);
    KeyScriptRanOut = false;
  }

  // P answered with the printer kind, the range key, the page length typed
  // over the default ("" keeps it), then N or Y to pause and to the
  // alternative line drawing (Enter keeps the default).
  void Print(PcKey kind, PcKey range, const std::string& pageLength,
             PcKey pause = Key(KeyEnter), PcKey lines = Key(KeyEnter)) {
    // Nothing is queued behind the answers, so no line finds an Esc waiting. The job is over when
    // this returns: a test that needs keys while lines go out, such as an answer between pages,
    // has to script its own.
    ScriptKeys({kind, range});
    ScriptText(pageLength);
    ScriptKeys({Key(KeyEnter), pause, lines});
    PrintRange();
  }

  ScratchDirectory Scratch;
  std::string PrinterFile;
};

TEST_F(PrintingTest, HundredLinesOnPagesOfSixtySix) {
  UseBook(NumberedLines(100));
  Print(Key(KeyEnter), Key('w'), "");
  EXPECT_EQ(EpsonStart(66) + PageHeader(1) + Lines(1, 54) + FormFeedText +
                PageHeader(2) + Lines(55, 100) + EmptyLines(14),
            Printed());  // The banner, in yellow on blue, was up while the
                         // lines went out.
  ExpectShown(1, BottomRow, "  PRINTING (press Esc to cancel)  ", 0x1E);
}

// 13 is the smallest length accepted and leaves 13 - 12 = 1 line of text a page. Form feeds stand
// between pages but not after the last, which gets 13 - 6 - 1 = 6 empty lines.
TEST_F(PrintingTest, PagesOfThirteenHoldOneLineEach) {
  UseBook(NumberedLines(3));
  Print(Key('e'), Key('w'), "13");
  EXPECT_EQ(EpsonStart(13) + PageHeader(1) + Lines(1, 1) + FormFeedText +
                PageHeader(2) + Lines(2, 2) + FormFeedText + PageHeader(3) +
                Lines(3, 3) + EmptyLines(6),
            Printed());
}

// The bytes are spelled out rather than taken from EpsonStart, so that the helper is held to the
// real sequence too: Esc, C, then 48 hexadecimal, which is 72.
TEST_F(PrintingTest, EpsonPrefixForSeventyTwo) {
  UseBook(NumberedLines(1));
  Print(Key(KeyEnter), Key('w'), "72");
  EXPECT_TRUE(Printed().starts_with("\x1B\x43\x48"));
}

TEST_F(PrintingTest, MarkedBlockEndsAfterItsLastLine) {
  UseBook(NumberedLines(30));
  Viewer.BlockMarked = true;
  Viewer.MarkFirst = 5;
  Viewer.MarkLast = 7;
  Print(Key('e'), Key(KeyEnter), "");
  EXPECT_TRUE(OutputRange.MarkedBlock);
  EXPECT_EQ(EpsonStart(66) + PageHeader(1) + Lines(5, 7), Printed());
}

TEST_F(PrintingTest, HpCodesForTheStyleCodesAndNoPrefix) {
  UseBook({.Lines = {Bold + "b" + Unbold + Italic + "i" + Unitalic + Under +
                     "u" + Ununder}});
  Print(Key('h'), Key('w'), "13");
  EXPECT_EQ(PageHeader(1) + Esc + "(s5Bb" + Esc + "(s0B" + Esc + "(s1Si" + Esc +
                "(s0S" + Esc + "&dDu" + Esc + "&d@" + CrLf + EmptyLines(6),
            Printed());
}

// The underline codes end in a byte of value 1 or 0. The zero is added as a single char, because
// inside a string literal it would end the text and be lost from the expected output.
TEST_F(PrintingTest, EpsonCodesForTheStyleCodes) {
  UseBook({.Lines = {Bold + "b" + Unbold + Italic + "i" + Unitalic + Under +
                     "u" + Ununder}});
  Print(Key('e'), Key('w'), "13");
  EXPECT_EQ(EpsonStart(13) + PageHeader(1) + Esc + "Eb" + Esc + "F" + Esc +
                "4i" + Esc + "5" + Esc + "-" + '\x01' + "u" + Esc + "-" + '\0' +
                CrLf + EmptyLines(6),
            Printed());
}

// Corners become +, horizontals - and verticals |. The byte C2 has no replacement and goes out
// unchanged even with the setting on.
TEST_F(PrintingTest, AlternativeLineDrawingPrintsBoxesAsAscii) {
  UseBook({.Lines = {"\xC9\xCD\xBB\xC2", "\xBA \xBA", "\xC8\xCD\xBC"}});
  Print(Key('e'), Key('w'), "13", Key('n'), Key('y'));
  EXPECT_EQ(EpsonStart(13) + PageHeader(1) + "+-+\xC2" + CrLf + FormFeedText +
                PageHeader(2) + "| |" + CrLf + FormFeedText + PageHeader(3) +
                "+-+" + CrLf + EmptyLines(6),
            Printed());
  EXPECT_TRUE(Printing.AlternativeLines);
}

TEST_F(PrintingTest, LineDrawingUnchangedWithoutTheAlternative) {
  UseBook({.Lines = {"\xC9\xCD\xBB"}});
  Print(Key('e'), Key('w'), "13");
  EXPECT_EQ(
      EpsonStart(13) + PageHeader(1) + "\xC9\xCD\xBB" + CrLf + EmptyLines(6),
      Printed());
}

TEST_F(PrintingTest, MarkerBreaksThePageExceptOnItsFirstLine) {
  TestBook book = NumberedLines(4);
  book.PageBreakMarker = '~';
  book.Lines[0] = "~first";  // First line of page 1: no break.
  book.Lines[2] = "x~y";     // A break inside the line.
  UseBook(book);
  Print(Key('e'), Key('w'), "");
  EXPECT_EQ(EpsonStart(66) + PageHeader(1) + "first" + CrLf + Lines(2, 2) +
                "x" + FormFeedText + PageHeader(2) + "y" + CrLf + Lines(4, 4) +
                EmptyLines(58),
            Printed());
}

TEST_F(PrintingTest, MarkerBeforeTheFirstSectionBreaksNothing) {
  TestBook book = NumberedLines(5);
  book.PageBreakMarker = '~';
  book.Lines[2] = "~";
  book.Sections = {{.FirstLine = 4, .Title = "One"}};
  UseBook(book);
  Print(Key('e'), Key('w'), "");
  EXPECT_EQ(EpsonStart(66) + PageHeader(1) + Lines(1, 2) + CrLf + Lines(4, 5) +
                EmptyLines(55),
            Printed());
}

TEST_F(PrintingTest, FormFeedAlwaysBreaksEvenOnAnEmptyPage) {
  UseBook({.Lines = {"\f", "a\fb"}});
  Print(Key('e'), Key('w'), "");
  EXPECT_EQ(EpsonStart(66) + PageHeader(1) + FormFeedText + PageHeader(2) +
                CrLf + "a" + FormFeedText + PageHeader(3) + "b" + CrLf +
                EmptyLines(59),
            Printed());
}

// With one line a page, a skipped line that still counted would push "two" on to page 3.
TEST_F(PrintingTest, ScreenOnlyLinesTakeNoPlace) {
  UseBook({.Lines = {"one", "-C-screen", "two"}});
  Print(Key('e'), Key('w'), "13");
  EXPECT_EQ(EpsonStart(13) + PageHeader(1) + "one" + CrLf + FormFeedText +
                PageHeader(2) + "two" + CrLf + EmptyLines(6),
            Printed());
}

TEST_F(PrintingTest, NoAtContinueAfterPageThreeSendsNothingMore) {
  UseBook(NumberedLines(10));
  ScriptKeys({Key('e'), Key('w')});
  ScriptText("13");
  // Each line first takes a waiting key as a possible Esc; x is thrown away.
  ScriptKeys({Key(KeyEnter), Key('y'), Key(KeyEnter), Key('x'), Key('x'),
              Key(KeyEnter), Key('x'), Key(KeyEnter), Key('x'), Key('n')});
  PrintRange();
  EXPECT_EQ(EpsonStart(13) + PageHeader(1) + Lines(1, 1) + FormFeedText +
                PageHeader(2) + Lines(2, 2) + FormFeedText + PageHeader(3) +
                Lines(3, 3) + FormFeedText,
            Printed());
  EXPECT_FALSE(Printing.ContinueNextPage);
  // The answer is kept: the next job offers N.
  ScriptKeys({Key('e'), Key('w')});
  ScriptText("13");
  ScriptKeys({Key(KeyEnter), Key('y'), Key(KeyEnter), Key('x'), Key('x'),
              Key(KeyEnter)});
  PrintRange();
  // The file now holds both jobs, and the leading form feed is the last byte of the first. Enter
  // at the question takes the kept N, so the second job ends after page 1.
  EXPECT_TRUE(Printed().ends_with(FormFeedText + EpsonStart(13) +
                                  PageHeader(1) + Lines(1, 1) + FormFeedText));
}

TEST_F(PrintingTest, EscBeforeALineStopsWithoutAFormFeed) {
  UseBook(NumberedLines(10));
  // The keys before Esc are read at the first three lines and thrown away.
  ScriptKeys({Key('e'), Key('w'), Key(KeyEnter), Key(KeyEnter), Key(KeyEnter),
              Key('x'), Key('x'), Key('x'), Key(KeyEsc)});
  PrintRange();
  EXPECT_EQ(EpsonStart(66) + PageHeader(1) + Lines(1, 3), Printed());
  EXPECT_EQ(0u, BellCount);
}

// The cases share one output file, which works only as long as none of them sends anything. Esc at
// the page length also shows that the start code is held back until that question is answered.
TEST_F(PrintingTest, EscAtAnyQuestionSendsNothing) {
  UseBook(NumberedLines(3));
  const std::vector<std::pair<const char*, std::vector<PcKey>>> cases = {
      {"PrinterKind", {Key(KeyEsc)}},
      {"Range", {Key('e'), Key(KeyEsc)}},
      {"PageLength", {Key('e'), Key('w'), Key(KeyEsc)}},
  };
  for (const auto& [name, keys] : cases) {
    SCOPED_TRACE(name);
    for (PcKey key : keys) {
      ScriptKeys({key});
    }
    PrintRange();
    EXPECT_EQ("", Printed());
    EXPECT_EQ(0u, BellCount);
  }
}

// After a refusal the range is asked again but not the printer kind, so each further try starts
// with w.
TEST_F(PrintingTest, RejectedPageLengthAsksTheRangeAgainAndOffersIt) {
  UseBook(NumberedLines(2));
  // 12 is offered again, so that Enter is refused once more; 13 is taken.
  ScriptKeys({Key('e'), Key('w')});
  ScriptText("12\r");
  ScriptKeys({Key('w'), Key(KeyEnter), Key('w')});
  ScriptText("13\r");
  ScriptKeys({Key(KeyEnter), Key(KeyEnter)});
  PrintRange();
  EXPECT_EQ(13, Printing.PageLength);
  EXPECT_TRUE(Printed().starts_with(EpsonStart(13)));
}

// Text that cannot be read as a number is not offered again, unlike a number out of range: Enter
// on the second try takes 66.
TEST_F(PrintingTest, PageLengthThatIsNoNumberOffersSixtySix) {
  UseBook(NumberedLines(2));
  ScriptKeys({Key('e'), Key('w')});
  ScriptText("20x\r");
  ScriptKeys({Key('w'), Key(KeyEnter), Key(KeyEnter), Key(KeyEnter)});
  PrintRange();
  EXPECT_TRUE(Printed().starts_with(EpsonStart(66)));
}

// Value matters only where Read is true; the 0 in the refused rows is not compared.
struct PageLengthCase {
  const char* Name;
  const char* Answer;
  bool Read;
  int16_t Value;
};

// $c7 is 12 * 16 + 7 = 199. -5 is read as it stands, since the limits of 13 to 199 are not applied
// here, while 40000 is above 32767, the largest signed 16-bit value. In 00000066xyz the first
// eight characters are all digits, so the letters are not seen.
const PageLengthCase PageLengthCases[] = {
    {"Decimal", "66", true, 66},
    {"LeadingBlanksAndSign", "  +72", true, 72},
    {"Negative", "-5", true, -5},
    {"Hexadecimal", "$48", true, 72},
    {"HexadecimalLowerCase", "$c7", true, 199},
    {"OnlyTheFirstEightCount", "00000066xyz", true, 66},
    {"LettersAfterTheNumber", "66abc", false, 0},
    {"TrailingBlank", "66 ", false, 0},
    {"Empty", "", false, 0},
    {"SignAlone", "-", false, 0},
    {"DollarAlone", "$", false, 0},
    {"HexDigitsWithoutDollar", "4A", false, 0},
    {"PastSixteenBits", "40000", false, 0},
};

TEST(ReadPageLength, ReadsWholeNumbers) {
  for (const PageLengthCase& c : PageLengthCases) {
    SCOPED_TRACE(c.Name);
    int16_t value = 0;
    EXPECT_EQ(c.Read, ReadPageLength(c.Answer, &value));
    if (c.Read) {
      EXPECT_EQ(c.Value, value);
    }
  }
}

// The port is reopened on a file in a folder that does not exist. Readiness is tested before the
// first question, so the single key scripted ends the message.
TEST_F(PrintingTest, PrinterNotReadyRingsAndSaysSo) {
  OpenPrinterPort(Scratch.File("missing/printer.out").c_str());
  UseBook(NumberedLines(3));
  ScriptKeys({Key('x')});
  PrintRange();
  ExpectPrinterNotReady();
}

// /dev/full can be opened but refuses writes for lack of space, so the printer counts as ready and
// the job fails only while sending.
TEST_F(PrintingTest, FailedWriteEndsTheJobWithPrinterNotReady) {
  OpenPrinterPort("/dev/full");
  UseBook(NumberedLines(3000));
  ScriptKeys({Key('e'), Key('w'), Key(KeyEnter), Key(KeyEnter), Key(KeyEnter)});
  PrintRange();
  ExpectJobEndedNotReady();
}

TEST_F(PrintingTest, RefusedPageEndsTheJobWithoutAskingToContinue) {
  OpenPrinterPort("/dev/full");
  UseBook(NumberedLines(3));
  ScriptKeys({Key('e'), Key('w')});
  ScriptText("13");
  ScriptKeys({Key(KeyEnter), Key('y'), Key(KeyEnter)});
  PrintRange();
  ExpectJobEndedNotReady();
}

// Esc and the Up key are passed over and y decides. The row still shows N, the answer in force
// when the question was put up.
TEST_F(PrintingTest, YesNoQuestionShowsItsAnswerAndIgnoresEsc) {
  bool answer = false;
  ScriptKeys({Key(KeyEsc), Scan(ScanUp), Key('y')});
  AskYesNo("Pause after each page", answer);
  EXPECT_TRUE(answer);
  EXPECT_EQ(" Pause after each page ? (Y/N) N ",
            PresentedRowText(BottomRow).substr(0, 33));
  ScriptKeys({Key(KeyEnter)});
  AskYesNo("Pause after each page", answer);
  EXPECT_TRUE(answer);
}

// A print command that never ends: while the reader waits for it, the
// PRINTING banner is what the terminal shows, and Esc ends the command and
// the job, with the bars back and no message.
TEST_F(PrintingTest, EscEndsACommandThatNeverEndsWithTheBannerShown) {
  alarm(30);  // Waiting for ever would hang the suite: end the test.
  const std::string pidFile = Scratch.File("command.pid");
  const std::string setting =
      "|echo $$ > '" + pidFile + "'; cat > /dev/null; exec sleep 1000";
  OpenPrinterPort(setting.c_str());
  UseBook(NumberedLines(3));
  static std::string seen;
  seen.clear();
  BlockedWaitHook = [] { seen = PresentedRowText(25); };
  pid_t command = 0;
  ScriptKeys({Key('e'), Key('w'), Key(KeyEnter), Key(KeyEnter), Key(KeyEnter),
              TypedWhileBlocked, Key('q'), TypedWhileBlocked});
  // The command has started before the Esc comes.
  ScriptStep([&] {
    for (int k = 0; k < 2000 && command <= 0; ++k) {
      std::ifstream in(pidFile);
      in >> command;
      usleep(1000);
    }
  });
  ScriptKeys({Key(KeyEsc)});
  PrintRange();
  alarm(0);
  EXPECT_EQ("  PRINTING (press Esc to cancel)  ", seen.substr(0, 34));
  EXPECT_EQ(2, BlockedWaitCount);
  EXPECT_EQ(0u, BellCount);
  EXPECT_EQ(" L:", RowText(BottomRow).substr(0, 3));
  EXPECT_FALSE(KeyScriptRanOut);
  ASSERT_GT(command, 0);
  EXPECT_NE(0, kill(command, 0));
}

// The printer keeps blanks for an attribute-coded line's characters below
// 32: those bytes are printer controls.
TEST_F(PrintingTest, AttributeCodedLinePrintsBlanksForItsControls) {
  TestBook book = NumberedLines(1);
  book.Lines[0] = Nul + NulRun('S', 1) + NulRun(3, 1) + NulRun(12, 1) +
                  NulRun(27, 1) + NulRun('s', 1);
  UseBook(book);
  Viewer.BlockMarked = true;
  Viewer.MarkFirst = 1;
  Viewer.MarkLast = 1;
  Print(Key('e'), Key('m'), "");
  EXPECT_EQ(EpsonStart(66) + PageHeader(1) + "S   s" + CrLf, Printed());
}

}  // namespace
}  // namespace quire
