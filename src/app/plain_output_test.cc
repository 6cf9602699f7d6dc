#include "app/plain_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tests/support/line_bytes.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// Runs WritePlainBook into a temporary file and reads back what it wrote.
std::string WrittenText(PlainOutputResult* result) {
  FILE* file = std::tmpfile();
  *result = WritePlainBook(fileno(file));
  std::string text;
  // The write went through the descriptor and left its offset at the end of the text.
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
  // The margin of 1 stands before the empty line too, the "-C-" line is left out whole, and the
  // bold codes are gone.
  EXPECT_EQ(" First\n \n Third\n", WrittenText(&result));
  EXPECT_EQ(0, result.ExitCode);
  EXPECT_EQ("", result.Problem);
}

// The characters below 32 of an attribute-coded line are their glyphs, as
// on the screen (the README's card suits among them), not blanks.
TEST(WritePlainBook, AttributeCodedLineKeepsItsGlyphs) {
  TestBook book;
  book.Lines = {Nul + NulRun('S', 1) + NulRun(' ', 1) + NulRun(3, 1) +
                    NulRun(' ', 1) + NulRun(4, 1) + NulRun(' ', 1) +
                    NulRun(5, 1) + NulRun(' ', 1) + NulRun(6, 1),
                "plain"};
  UseTestBook(book);
  MarginText.clear();
  PlainOutputResult result;
  EXPECT_EQ("S ♥ ♦ ♣ ♠\nplain\n", WrittenText(&result));
}

// Past the file-size limit the write fails and says so; SIGXFSZ does not
// end the reader. Run in a child process with the limit set there.
void WritePastTheLimit() {
  struct rlimit limit = {.rlim_cur = 4096, .rlim_max = 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_DFL);
  PlainOutputResult result;
  WrittenText(&result);
  const bool reported =
      result.ExitCode == 1 && result.Problem.find("cannot write the book") == 0;
  std::_Exit(reported ? 0 : 1);
}

TEST(WritePlainBook, FileSizeLimitIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UseTestBook(NumberedLines(3000));
  MarginText.clear();
  EXPECT_EXIT(WritePastTheLimit(), testing::ExitedWithCode(0), "");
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
  const uint8_t refusing[] = {0, 1};
  for (uint8_t permission : refusing) {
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
  // With no read end left the write fails with EPIPE; SIGPIPE would end the test program if it
  // were not ignored.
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
