#include "app/open_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The payload and trailer of a book of `lines` numbered lines.
std::vector<uint8_t> PayloadFile(int lines) {
  UseTestBook(NumberedLines(lines));
  return PayloadWithTrailer(Header, TextStore, FragmentTable);
}

TEST(OpenBookFile, InstallsTheBookOfAPayloadFileAndKeepsItsCrc) {
  ScratchDirectory scratch;
  const std::vector<uint8_t> book = PayloadFile(7);
  WriteBytes(scratch.File("story.quire"), book);
  UseTestBook(NumberedLines(2));
  const PayloadCheck check = OpenBookFile(scratch.File("story.quire"));
  ASSERT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ(7, LineCount);
  EXPECT_EQ("Line 7", GetLineText(7, false).Text);
  const uint8_t* crc = book.data() + PayloadSize + 12;
  EXPECT_EQ(static_cast<uint32_t>(crc[0] | crc[1] << 8 | crc[2] << 16 |
                                  static_cast<uint32_t>(crc[3]) << 24),
            check.BookCrc);
}

TEST(OpenBookFile, RefusesWhatIsNotABookNamingItAndInstallsNothing) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("notes.txt"), {'h', 'i', '\n'});
  ASSERT_EQ(0, mkfifo(scratch.File("pipe").c_str(), 0600));
  ASSERT_EQ(0, mkdir(scratch.File("folder").c_str(), 0700));
  WriteBytes(scratch.File("bk\x1b]2;x\a"), {});
  const struct {
    std::string Name;
    std::string Problem;
  } cases[] = {
      {"notes.txt", "notes.txt is not a Quire book"},
      // Refused before it is opened: the test would wait for a writer.
      {"pipe", "pipe is a FIFO, not a Quire book"},
      {"folder", "folder is a directory, not a Quire book"},
      {"missing.quire",
       "missing.quire cannot be opened: No such file or directory"},
      {"bk\x1b]2;x\a", "bk?]2;x? is empty, not a Quire book"},
  };
  scratch.MakeCurrent();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseTestBook(NumberedLines(3));
    const PayloadCheck check = OpenBookFile(c.Name);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_EQ(c.Problem, check.Problem);
    EXPECT_EQ(3, LineCount);
  }
}

TEST(NameExists, CountsADanglingLinkButNotAMissingName) {
  ScratchDirectory scratch;
  ASSERT_EQ(0, symlink("nowhere", scratch.File("link").c_str()));
  EXPECT_TRUE(NameExists(scratch.File("link")));
  EXPECT_FALSE(NameExists(scratch.File("nowhere")));
}

}  // namespace
}  // namespace quire
