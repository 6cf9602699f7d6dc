#include "document/book_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/book_loading.h"
#include "document/crc32.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/little_endian.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

// A payload with its trailer, as the binder writes each volume.
std::vector<uint8_t> VolumeBytes(const TestBook& book) {
  std::vector<uint8_t> bytes = TestBookPayload(book);
  const uint32_t crc = UpdateCrc32(0, bytes);
  bytes.resize(VolumeSize);
  std::memcpy(bytes.data() + PayloadSize, TrailerMagic, 8);
  WriteLe32(PayloadSize, bytes.data() + PayloadSize + 8);
  WriteLe32(crc, bytes.data() + PayloadSize + 12);
  return bytes;
}

TestBook Lines(int first, int count) {
  TestBook book;
  for (int n = first; n < first + count; ++n) {
    book.Lines.push_back("Line " + std::to_string(n));
  }
  return book;
}

std::vector<TestBook> ThreeBooks() {
  return {Lines(1, 4), Lines(5, 3), Lines(8, 2)};
}

std::vector<uint8_t> Container(const std::vector<TestBook>& books,
                               const std::vector<BookBlockBytes>& blocks = {
                                   {.Tag = "HELP", .Bytes = {'h', 'i'}}}) {
  std::vector<std::vector<uint8_t>> volumes;
  for (const TestBook& book : books) {
    volumes.push_back(VolumeBytes(book));
  }
  return BookBytes(volumes, blocks);
}

// Where the directory of `bytes` starts, and its size.
std::size_t DirectorySize(const std::vector<uint8_t>& bytes) {
  return ReadLe32(bytes.data() + bytes.size() - 8);
}
std::size_t DirectoryAt(const std::vector<uint8_t>& bytes) {
  return bytes.size() - ContainerTrailerSize - DirectorySize(bytes);
}

// After a change to the directory: its checksum made right again, so that
// the check looks further.
void ResealDirectory(std::vector<uint8_t>& bytes) {
  const std::size_t at = DirectoryAt(bytes);
  WriteLe32(UpdateCrc32(0, {bytes.data() + at, DirectorySize(bytes)}),
            bytes.data() + bytes.size() - 4);
}

TEST(Container, HoldsEveryVolumeAndBlockAndInstallsAsOneBook) {
  const std::vector<uint8_t> bytes = Container(ThreeBooks());
  // Its last bytes are not a payload's trailer: a reader that knows only
  // one payload finds no book there, rather than its last volume.
  EXPECT_FALSE(LocatePayload(bytes).HasTrailer);
  const PayloadCheck check = InstallBook(bytes);
  ASSERT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ(ReadLe32(bytes.data() + bytes.size() - 4), check.BookCrc);
  EXPECT_EQ(3u, VolumeCount());
  EXPECT_EQ(9u, LineCount);
  for (uint32_t line = 1; line <= 9; ++line) {
    EXPECT_EQ("Line " + std::to_string(line), GetLineText(line, false).Text);
  }
  const std::span<const uint8_t> help = BookBlock(HelpBlockTag);
  EXPECT_EQ("hi", std::string(help.begin(), help.end()));
  EXPECT_TRUE(BookBlock(GlyphTableTag).empty());
}

TEST(Container, OneVolumeWithoutBlocksIsThePayloadAlone) {
  const std::vector<uint8_t> volume = VolumeBytes(Lines(1, 3));
  EXPECT_EQ(volume, BookBytes({&volume, 1}, {}));
  // With a block it needs the directory.
  const std::vector<uint8_t> withBlock = Container({Lines(1, 3)});
  EXPECT_EQ(volume.size() + 2 + 12 + 8 + 16 + ContainerTrailerSize,
            withBlock.size());
  const PayloadCheck check = InstallBook(withBlock);
  ASSERT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ(1u, VolumeCount());
  EXPECT_EQ("Line 3", GetLineText(3, false).Text);
  EXPECT_EQ(2u, BookBlock(HelpBlockTag).size());
}

struct Damage {
  const char* Name;
  void (*Change)(std::vector<uint8_t>& bytes);
  const char* Problem;
};

const Damage Damages[] = {
    {"VolumeByte",
     [](std::vector<uint8_t>& b) { b[VolumeSize + TextStoreOffset] ^= 1; },
     "volume 2 of 3 does not match its checksum"},
    {"VolumeTrailer",
     [](std::vector<uint8_t>& b) { b[2 * VolumeSize - 16] = 'X'; },
     "volume 2 of 3 has no trailer of a volume"},
    {"DirectoryByte",
     [](std::vector<uint8_t>& b) { b[DirectoryAt(b) + 13] ^= 1; },
     "the book's directory does not match its checksum"},
    {"VolumeCount",
     [](std::vector<uint8_t>& b) {
       WriteLe32(4, &b[DirectoryAt(b) + 4]);
       ResealDirectory(b);
     },
     "lists 4 volumes and 1 blocks in 52 bytes, not 60"},
    {"NoVolumes",
     [](std::vector<uint8_t>& b) {
       // Three volume entries less, and the block's entry after them.
       const std::size_t at = DirectoryAt(b);
       WriteLe32(0, &b[at + 4]);
       b.erase(b.begin() + static_cast<long>(at + 12),
               b.begin() + static_cast<long>(at + 36));
       WriteLe32(28, &b[b.size() - 8]);
       ResealDirectory(b);
     },
     "the book's directory lists no volumes"},
    {"VolumeOffsetOutside",
     [](std::vector<uint8_t>& b) {
       WriteLe32(3 * VolumeSize, &b[DirectoryAt(b) + 12 + 16]);
       ResealDirectory(b);
     },
     "puts volume 3 of 3 at offset 307152, outside the book"},
    {"VolumesOverlap",
     [](std::vector<uint8_t>& b) {
       WriteLe32(100, &b[DirectoryAt(b) + 12 + 8]);
       ResealDirectory(b);
     },
     "puts volume 2 of 3 at offset 100, inside the volume before it"},
    {"RegionLongerThanTheFile",
     [](std::vector<uint8_t>& b) {
       WriteLe32(0x7FFFFFFF, &b[DirectoryAt(b)]);
       ResealDirectory(b);
     },
     "too short for the volumes its directory announces"},
    {"DirectoryLongerThanTheFile",
     [](std::vector<uint8_t>& b) { WriteLe32(0xFFFFFF, &b[b.size() - 8]); },
     "which the file is too short for"},
    {"BlockOutside",
     [](std::vector<uint8_t>& b) {
       WriteLe32(1000, &b[DirectoryAt(b) + 12 + 24 + 8]);
       ResealDirectory(b);
     },
     "puts its HELP block outside the book"},
    {"BlockByte", [](std::vector<uint8_t>& b) { b[3 * VolumeSize] ^= 1; },
     "the book's HELP block does not match its checksum"},
};

TEST(Container, DamageIsRefusedNamingWhatIsWrong) {
  for (const Damage& d : Damages) {
    SCOPED_TRACE(d.Name);
    UseTestBook(Lines(1, 5));
    std::vector<uint8_t> bytes = Container(ThreeBooks());
    d.Change(bytes);
    const PayloadCheck check = InstallBook(bytes);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_NE(std::string::npos, check.Problem.find(d.Problem))
        << check.Problem;
    // Nothing of it was installed.
    EXPECT_EQ(1u, VolumeCount());
    EXPECT_EQ(5u, LineCount);
    EXPECT_EQ("Line 5", GetLineText(5, false).Text);
  }
}

TEST(Container, VolumesMustAgreeOnTheBookWideSettings) {
  const struct {
    const char* Name;
    void (*Change)(TestBook& book);
    const char* Problem;
  } cases[] = {
      {"Margin", [](TestBook& b) { b.LeftMargin = 2; },
       "volume 3 of 3 gives the left margin as 2 where the first volume "
       "gives 0"},
      {"PageBreak", [](TestBook& b) { b.PageBreakMarker = 12; },
       "gives the page-break character as 12"},
      {"Permission", [](TestBook& b) { b.OutputPermission = 0; },
       "gives the output permission as 0 where the first volume gives 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TestBook> books = ThreeBooks();
    c.Change(books[2]);
    const PayloadCheck check = InstallBook(Container(books));
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_NE(std::string::npos, check.Problem.find(c.Problem))
        << check.Problem;
  }
}

TEST(Container, AVolumeThatBreaksARuleIsRefusedByItsNumber) {
  std::vector<TestBook> books = ThreeBooks();
  books[1].Sections = {{.FirstLine = 9, .Title = "Past the end"}};
  const PayloadCheck check = InstallBook(Container(books));
  EXPECT_FALSE(check.PayloadValid);
  EXPECT_EQ(
      "volume 2 of 3 is refused: section 1 starts at line 9, past the last "
      "line 3",
      check.Problem);
}

TEST(Container, AVolumeChangedAfterTheCheckShowsBlankLines) {
  std::vector<uint8_t> bytes = Container(ThreeBooks());
  FileBytes file = BytesInMemory(bytes);
  ASSERT_TRUE(InstallBook(file).PayloadValid);
  EXPECT_EQ("Line 5", GetLineText(5, false).Text);  // Volume 2, read now.
  bytes[2 * VolumeSize + TextStoreOffset] ^= 1;     // Volume 3, not yet.
  EXPECT_EQ("", GetLineText(8, false).Text);
  EXPECT_EQ("Line 7", GetLineText(7, false).Text);
}

}  // namespace
}  // namespace quire
