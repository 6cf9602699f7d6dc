#include "app/open_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/book_container.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/little_endian.h"
#include "document/packed_book.h"
#include "document/payload_trailer.h"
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
  EXPECT_EQ(ReadLe32(crc), check.BookCrc);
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

// A file that cannot be read may hold a book all the same: nothing is
// installed, the built-in book included.
TEST(LoadBookFromFile, InstallsNothingFromAFileItCannotRead) {
  ScratchDirectory scratch;
  const std::string directory = scratch.File("directory");
  ASSERT_EQ(0, mkdir(directory.c_str(), 0700));
  const struct {
    const char* Name;
    std::string Path;
    const char* Error;
  } cases[] = {
      {"Missing", scratch.File("missing"), "No such file or directory"},
      {"ReadFails", directory, "Is a directory"},
  };
  UseTestBook(NumberedLines(3));
  const std::vector<uint8_t> builtin = PackBook(PayloadFile(2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseTestBook(NumberedLines(1));
    const PayloadCheck check = LoadBookFromFile(c.Path, builtin);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_TRUE(check.FileUnreadable);
    EXPECT_EQ(c.Path + ": " + c.Error, check.Problem);
    EXPECT_EQ(1, LineCount);
  }
}

// The volumes past the first are read from the reader's file when they
// are shown: the file stays open after the load.
TEST(LoadBookFromFile, ReadsTheVolumesOfABookAppendedToTheReader) {
  ScratchDirectory scratch;
  std::vector<std::vector<uint8_t>> volumes;
  for (const int lines : {4, 3, 2}) {
    volumes.push_back(PayloadFile(lines));
  }
  std::vector<uint8_t> file(3000, 0xCC);
  const std::vector<uint8_t> book = BookBytes(
      volumes,
      std::vector<BookBlockBytes>{{.Tag = "HELP", .Bytes = {'h', 'i'}}});
  file.insert(file.end(), book.begin(), book.end());
  WriteBytes(scratch.File("reader"), file);
  UseTestBook(NumberedLines(1));
  const PayloadCheck check = LoadBookFromFile(scratch.File("reader"), {});
  ASSERT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ(3u, VolumeCount());
  EXPECT_EQ(9u, LineCount);
  EXPECT_EQ("Line 2", GetLineText(9, false).Text);  // The last volume's.
  EXPECT_EQ("Line 3", GetLineText(7, false).Text);
}

TEST(NameExists, CountsADanglingLinkButNotAMissingName) {
  ScratchDirectory scratch;
  ASSERT_EQ(0, symlink("nowhere", scratch.File("link").c_str()));
  EXPECT_TRUE(NameExists(scratch.File("link")));
  EXPECT_FALSE(NameExists(scratch.File("nowhere")));
}

}  // namespace
}  // namespace quire
