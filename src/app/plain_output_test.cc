#include "app/plain_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/viewer_state.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

const std::string Bold = std::string(1, static_cast<char>(BoldOn));
const std::string Unbold = std::string(1, static_cast<char>(BoldOff));
const std::string Italic = std::string(1, static_cast<char>(ItalicOn));
const std::string Esc = std::string(1, static_cast<char>(EscByte));

// An attribute-coded line: ESC, then attribute, character and count per run.
std::string Coded(const std::string& text) {
  std::string line = Esc;
  for (char c : text) {
    line += '\x1E';
    line += c;
    line += '\x01';
  }
  return line;
}

struct LineCase {
  const char* Name;
  std::string Stored;
  uint8_t LeftMargin;
  uint8_t PageBreakMarker;
  bool Written;
  std::string Expected;
};

const LineCase LineCases[] = {
    {"PlainLine", "Hello", 0, 0, true, "Hello"},
    {"MarginInFront", "Hello", 3, 0, true, "   Hello"},
    {"StyleCodesDropped", Bold + "bold" + Unbold + " and " + Italic + "it", 0,
     0, true, "bold and it"},
    {"TabAsEightBlanks", "a\tb", 0, 0, true, "a        b"},
    {"ScreenOnlyLeftOut", "-C-screen only", 2, 0, false, ""},
    {"CodedScreenOnlyKept", Coded("-C-x"), 0, 0, true, "-C-x"},
    {"ProgramTagKept", "[X:date]See the date", 0, 0, true,
     "[X:date]See the date"},
    {"PageBreakMarkerLeftOut", "\x0C", 0, 12, true, ""},
    {"FormFeedWithoutMarkerIsBlank",
     "a\x0C"
     "b",
     0, 0, true, "a b"},
    {"ControlCharactersAsBlanks",
     "a\x01\x1F"
     "b",
     0, 0, true, "a  b"},
    {"LineDrawingAsUtf8", "\xC4\xB3\xDB", 0, 0, true, "─│█"},
    {"CutTo255WithMargin", std::string(254, 'x'), 3, 0, true,
     "   " + std::string(252, 'x')},
};

TEST(PreparePlainLine, PreparesLikeTheFileOutputWithoutStyles) {
  for (const LineCase& c : LineCases) {
    SCOPED_TRACE(c.Name);
    TestBook book;
    book.Lines = {c.Stored};
    book.LeftMargin = c.LeftMargin;
    book.PageBreakMarker = c.PageBreakMarker;
    UseTestBook(book);
    MarginText.assign(c.LeftMargin, ' ');
    std::string text = "left over";
    EXPECT_EQ(c.Written, PreparePlainLine(1, text));
    EXPECT_EQ(c.Expected, text);
  }
}

// Runs WritePlainBook into a temporary file and reads back what it wrote.
std::string WrittenText(PlainOutputResult* result) {
  FILE* file = std::tmpfile();
  *result = WritePlainBook(fileno(file));
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) {
    text.push_back(static_cast<char>(c));
  }
  std::fclose(file);
  return text;
}

TEST(WritePlainBook, WritesEveryLineWithNewlines) {
  TestBook book;
  book.Lines = {"First", "-C-only on screen", "", Bold + "Third" + Unbold};
  book.LeftMargin = 1;
  UseTestBook(book);
  // The viewer has not started: the margin comes from the book itself.
  MarginText.clear();
  PlainOutputResult result;
  EXPECT_EQ(" First\n \n Third\n", WrittenText(&result));
  EXPECT_EQ(0, result.ExitCode);
  EXPECT_EQ("", result.Problem);
}

TEST(WritePlainBook, LargeBookIsWrittenWhole) {
  // More than one buffer's worth.
  UseTestBook(NumberedLines(5000));
  MarginText.clear();
  PlainOutputResult result;
  std::string text = WrittenText(&result);
  EXPECT_EQ(0, result.ExitCode);
  EXPECT_TRUE(text.starts_with("Line 1\nLine 2\n"));
  EXPECT_TRUE(text.ends_with("\nLine 4999\nLine 5000\n"));
  EXPECT_EQ(5000, std::count(text.begin(), text.end(), '\n'));
}

TEST(WritePlainBook, RefusedWithoutFilePermission) {
  for (uint8_t permission : {0, 1}) {
    SCOPED_TRACE(permission);
    TestBook book = NumberedLines(3);
    book.OutputPermission = permission;
    UseTestBook(book);
    PlainOutputResult result;
    EXPECT_EQ("", WrittenText(&result));
    EXPECT_EQ(1, result.ExitCode);
    EXPECT_EQ("this book may not be copied to a file", result.Problem);
  }
}

TEST(WritePlainBook, ClosedPipeEndsQuietly) {
  UseTestBook(NumberedLines(100));
  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  close(pipeEnds[0]);
  PlainOutputResult result = WritePlainBook(pipeEnds[1]);
  close(pipeEnds[1]);
  EXPECT_NE(0, result.ExitCode);
  EXPECT_EQ("", result.Problem);
}

TEST(WritePlainBook, FullDiskIsReported) {
  int full = open("/dev/full", O_WRONLY);
  if (full < 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  UseTestBook(NumberedLines(100));
  PlainOutputResult result = WritePlainBook(full);
  close(full);
  EXPECT_EQ(1, result.ExitCode);
  EXPECT_EQ("cannot write the book: No space left on device", result.Problem);
}

}  // namespace
}  // namespace quire
