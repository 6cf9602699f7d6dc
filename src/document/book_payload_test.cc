#include "document/book_payload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/packed_book.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

std::string Code(int value) {
  return std::string(1, static_cast<char>(value));
}
const std::string Nul(1, '\0');

// Twelve lines of 7 stored bytes each ("Line N" and the carriage return) up
// to line 9, then the special lines; two picture lines follow.
TestBook GoodBook() {
  TestBook book = NumberedLines(9);
  book.Lines.push_back(Code(LiteralMarker) + "lit" + Code(200));  // Line 10.
  book.Lines.push_back("frag" + Code(130));                       // Line 11.
  book.Lines.push_back(Code(EscByte) + Code(0x1F) + "x" + Code(3) + Code(0x70) +
                       "y" + Nul + Nul + "4");  // Line 12.
  book.PictureLines = {Nul + Code(201) + Code(80), "picture"};
  book.Compressed = true;
  book.Fragments = {"the", "and", "ing", "ion"};
  book.Sections = {{.FirstLine = 1, .Title = "Start"},
                   {.FirstLine = 4, .Title = "Middle"},
                   {.FirstLine = 8, .Title = "End"}};
  book.Banner = "Banner";
  book.TitleLines = {"A title", "Its second line"};
  book.InfoLines = {"Information"};
  book.LeftMargin = 2;
  return book;
}

std::size_t StoreAt(std::size_t storeOffset) {
  return TextStoreOffset + storeOffset;
}
std::size_t OffsetLow(int line) {
  return offsetof(DocumentHeader, LineOffsets) + 2 * (line - 1);
}
std::size_t StartLow(int section) {
  return offsetof(DocumentHeader, SectionStarts) + 2 * (section - 1);
}
// Lines 1-9 take 7 bytes each; line 10 takes 6, 11 takes 6, 12 takes 10.
constexpr std::size_t Line12 = 9 * 7 + 6 + 6;
constexpr std::size_t Picture2 = Line12 + 10 + 4;

TEST(CheckPayload, AcceptsAGoodBookAndInstallsIt) {
  const std::vector<uint8_t> payload = TestBookPayload(GoodBook());
  const PayloadCheck check = CheckPayload(payload);
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ("", check.Problem);
  InstallPayload(payload);
  EXPECT_EQ(12, LineCount);
  EXPECT_EQ(12, Header.LineCount.Value());
  EXPECT_EQ(Line12, LineStart(12));
  EXPECT_EQ("Middle", Header.SectionTitles[1].View());
  EXPECT_EQ("frag" + std::string("ion"), GetLineText(11, false).Text);
  EXPECT_EQ("lit" + Code(200), GetLineText(10, false).Text);
}

struct Damage {
  const char* Name;
  std::size_t Offset;  // In the payload.
  uint8_t Byte;
  const char* Problem;
};

const Damage Damages[] = {
    {"NoLines", offsetof(DocumentHeader, LineCount), 0,
     "the book has no lines"},
    {"TooManyLines", offsetof(DocumentHeader, LineCount) + 1, 0x42,
     "the book has 16,908 lines and 2 picture lines, more than 16,800 in all"},
    {"BannerTooLong", offsetof(DocumentHeader, Banner), 31,
     "the banner is 31 characters long, more than 30"},
    {"TooManyTitleLines", offsetof(DocumentHeader, TitleLineCount), 4,
     "the book has 4 title lines, more than 3"},
    {"FillerIsNeverALength", offsetof(DocumentHeader, TitleLineCount), 3,
     "title line 3 is 73 characters long, more than 40"},
    {"TooManySections", offsetof(DocumentHeader, SectionCount), 57,
     "the book has 57 sections, more than 56"},
    {"StartCountDiffers", offsetof(DocumentHeader, SectionStartCount), 2,
     "the book has 3 sections but 2 section starts"},
    {"SectionTitleTooLong", offsetof(DocumentHeader, SectionTitles) + 2 * 41,
     41, "the title of section 3 is 41 characters long, more than 40"},
    {"TooManyInfoLines", offsetof(DocumentHeader, InfoLineCount), 11,
     "the book has 11 information lines, more than 10"},
    {"InfoLineTooLong", offsetof(DocumentHeader, InfoLines), 59,
     "information line 1 is 59 characters long, more than 58"},
    {"MarginTooWide", offsetof(DocumentHeader, LeftMargin), 81,
     "the left margin is 81 columns, more than 80"},
    {"SectionStartZero", StartLow(1), 0,
     "section 1 starts at line 0, before line 1"},
    {"SectionStartPastLastLine", StartLow(3), 13,
     "section 3 starts at line 13, past the last line 12"},
    {"SectionStartsNotIncreasing", StartLow(3), 4,
     "section 3 starts at line 4, not after section 2 at line 4"},
    {"FirstLineNotAtStoreStart", OffsetLow(1), 1,
     "line 1 starts at offset 1, not at the start of the text store"},
    {"LineOffsetPastStore", OffsetLow(7) + 1, 0xFC,
     "line 7 starts at offset 64,554, past the text store"},
    {"LineOffsetInsidePreviousLine", OffsetLow(3), 13,
     "line 3 starts at offset 13, not right after line 2 (offset 14)"},
    {"LineOffsetLeavesGap", OffsetLow(3), 15,
     "line 3 starts at offset 15, not right after line 2 (offset 14)"},
    {"MissingCarriageReturnJoinsLines", StoreAt(2 * 7 - 1), 'x',
     "line 3 starts at offset 14, not right after line 2 (offset 21)"},
    {"LastCarriageReturnMissing", StoreAt(Picture2 + 7), ' ',
     "line 14 has no carriage return before the end of the text store"},
    {"PictureLineCountTooHigh", offsetof(DocumentHeader, MenuPictureLines), 3,
     "line 15 starts at offset 18,761, not right after line 14 (offset 97)"},
    {"FragmentEntryEmpty", FragmentTableOffset + 3 * FragmentEntrySize, 0,
     "line 11 uses fragment code 130, whose entry holds 0 characters, not 2 "
     "to 6"},
    {"FragmentEntryTooLong", FragmentTableOffset + 3 * FragmentEntrySize, 7,
     "line 11 uses fragment code 130, whose entry holds 7 characters, not 2 "
     "to 6"},
    {"FragmentEntryOfOne", FragmentTableOffset + 3 * FragmentEntrySize, 1,
     "line 11 uses fragment code 130, whose entry holds 1 characters, not 2 "
     "to 6"},
    {"LiteralMarkerLost", StoreAt(9 * 7), 'x',
     "line 10 uses fragment code 200, whose entry holds 0 characters, not 2 "
     "to 6"},
    {"RunCutShort", StoreAt(Line12 + 7), 'z',
     "line 12 ends with a run cut short by its carriage return"},
};

TEST(CheckPayload, RefusesDamageWithOneLineNamingIt) {
  const std::vector<uint8_t> good = TestBookPayload(GoodBook());
  ASSERT_TRUE(CheckPayload(good).PayloadValid);
  for (const Damage& d : Damages) {
    SCOPED_TRACE(d.Name);
    std::vector<uint8_t> payload = good;
    ASSERT_LT(d.Offset, payload.size());
    ASSERT_NE(payload[d.Offset], d.Byte) << "the damage changes nothing";
    payload[d.Offset] = d.Byte;
    const PayloadCheck check = CheckPayload(payload);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_EQ(d.Problem, check.Problem);
  }
}

TEST(CheckPayload, IgnoresBytesThatHoldNoData) {
  const TestBook book = GoodBook();
  std::vector<uint8_t> payload = TestBookPayload(book);
  // Reserved bytes, unused slots, an unused fragment entry and the spaces
  // after the last line: no reader looks at them.
  for (std::size_t offset : {offsetof(DocumentHeader, Reserved0),
                             offsetof(DocumentHeader, Reserved2465) + 3,
                             offsetof(DocumentHeader, SectionTitles) + 10 * 41,
                             offsetof(DocumentHeader, LineOffsets) + 2 * 200,
                             offsetof(DocumentHeader, Reserved36956) + 1,
                             FragmentTableOffset + 90 * FragmentEntrySize,
                             TextStoreOffset + TextStoreSize - 1}) {
    payload[offset] = 0xEE;
  }
  const PayloadCheck check = CheckPayload(payload);
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
}

TEST(CheckPayload, RefusesAPayloadOfTheWrongSize) {
  std::vector<uint8_t> payload = TestBookPayload(GoodBook());
  payload.pop_back();
  EXPECT_EQ("the book is 102,367 bytes, not 102,368",
            CheckPayload(payload).Problem);
  EXPECT_EQ("the book is 0 bytes, not 102,368", CheckPayload({}).Problem);
}

TEST(CheckPayload, HighBytesNeedNoFragmentsWhenNotCompressed) {
  TestBook book = GoodBook();
  book.Compressed = false;
  book.Fragments.clear();
  const PayloadCheck check = CheckPayload(TestBookPayload(book));
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
}

TEST(CheckPayload, AcceptsAFullStoreAndTheLargestBook) {
  // 16,800 lines of three bytes fill most of the store; the last ends one
  // byte before the end of the store.
  TestBook book;
  book.Lines.assign(MaxLines - 1, "ab");
  book.Lines.push_back(
      std::string(TextStoreSize - 3 * (MaxLines - 1) - 1, 'z'));
  const PayloadCheck check = CheckPayload(TestBookPayload(book));
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
}

std::vector<uint8_t> Bound(const std::vector<uint8_t>& program,
                           const TestBook& book) {
  InstallPayload(TestBookPayload(book));
  std::vector<uint8_t> file = program;
  const std::vector<uint8_t> tail =
      PayloadWithTrailer(Header, TextStore, FragmentTable);
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

TEST(PayloadWithTrailer, EndsInMagicLengthAndCrc) {
  const std::vector<uint8_t> payload = TestBookPayload(GoodBook());
  const std::vector<uint8_t> file = Bound({}, GoodBook());
  ASSERT_EQ(PayloadSize + TrailerSize, file.size());
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), file.begin()));
  const uint8_t* trailer = file.data() + PayloadSize;
  EXPECT_EQ("QUIREBK1", std::string(trailer, trailer + 8));
  const uint8_t length[] = {0xE0, 0x8F, 0x01, 0x00};  // 102,368.
  EXPECT_TRUE(std::equal(length, length + 4, trailer + 8));
  const uLong crc = crc32(crc32(0, Z_NULL, 0), payload.data(), PayloadSize);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(crc >> (8 * i)), trailer[12 + i]);
  }
}

TEST(LocatePayload, FindsTheBookAfterTheProgram) {
  const std::vector<uint8_t> program(5000, 0x90);
  const std::vector<uint8_t> file = Bound(program, GoodBook());
  const PayloadLocation location = LocatePayload(file);
  EXPECT_TRUE(location.HasTrailer);
  EXPECT_TRUE(location.TrailerValid) << location.Problem;
  EXPECT_EQ(program.size(), location.Offset);
  EXPECT_TRUE(
      CheckPayload(std::span(file).subspan(location.Offset, PayloadSize))
          .PayloadValid);
}

TEST(LocatePayload, WithoutTheMagicThereIsNoTrailer) {
  std::vector<uint8_t> file = Bound(std::vector<uint8_t>(100, 1), GoodBook());
  file[file.size() - TrailerSize] = 'q';
  const std::vector<uint8_t> tiny = {'Q', 'U', 'I', 'R', 'E'};
  for (const std::vector<uint8_t>& f : {file, tiny, std::vector<uint8_t>{}}) {
    const PayloadLocation location = LocatePayload(f);
    EXPECT_FALSE(location.HasTrailer);
    EXPECT_FALSE(location.TrailerValid);
    EXPECT_EQ("", location.Problem);
  }
}

TEST(LocatePayload, RefusesABadTrailer) {
  const std::vector<uint8_t> good =
      Bound(std::vector<uint8_t>(64, 7), GoodBook());
  const std::size_t trailer = good.size() - TrailerSize;
  const struct {
    const char* Name;
    std::size_t Offset;
    uint8_t Byte;
    const char* Problem;
  } cases[] = {
      {"PayloadByteChanged", trailer - PayloadSize + 40000, 0x55,
       "the book's checksum does not match its bytes"},
      {"LastPayloadByteChanged", trailer - 1, 0x55,
       "the book's checksum does not match its bytes"},
      {"CrcChanged", trailer + 15, 0x55,
       "the book's checksum does not match its bytes"},
      {"LengthChanged", trailer + 8, 0xE1,
       "the book's trailer gives a length of 102,369 bytes, not 102,368"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> file = good;
    ASSERT_NE(file[c.Offset], c.Byte);
    file[c.Offset] = c.Byte;
    const PayloadLocation location = LocatePayload(file);
    EXPECT_TRUE(location.HasTrailer);
    EXPECT_FALSE(location.TrailerValid);
    EXPECT_EQ(c.Problem, location.Problem);
  }
  // A trailer with nothing before it.
  const std::vector<uint8_t> alone(good.end() - TrailerSize, good.end());
  EXPECT_EQ(
      "the file is 16 bytes, too short for the book its trailer "
      "announces",
      LocatePayload(alone).Problem);
}

class LoadBookFromFileTest : public testing::Test {
 protected:
  void SetUp() override {
    builtin_ = PackBook(Bound({}, NumberedLines(3)));
    TestBook previous = NumberedLines(1);
    UseTestBook(previous);
  }

  void WriteFile(const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    if (!bytes.empty()) {
      ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), file));
    }
    std::fclose(file);
  }

  ScratchDirectory scratch_;
  const std::string path_ = scratch_.File("book");
  std::vector<uint8_t> builtin_;
};

TEST_F(LoadBookFromFileTest, InstallsTheAppendedBook) {
  WriteFile(Bound(std::vector<uint8_t>(3000, 0xCC), GoodBook()));
  UseTestBook(NumberedLines(1));
  const PayloadCheck check = LoadBookFromFile(path_.c_str(), builtin_);
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ(12, LineCount);
  EXPECT_EQ("Line 9", GetLineText(9, false).Text);
  // The header is read in pieces: the fields on either side of the line
  // offsets, the offsets in use, and the fragments after the store.
  EXPECT_EQ("Banner", Header.Banner.View());
  EXPECT_EQ(8, SectionStart(3));
  EXPECT_EQ("Information", Header.InfoLines[0].View());
  EXPECT_EQ(Picture2, LineStart(14));
  EXPECT_EQ("frag" + std::string("ion"), GetLineText(11, false).Text);
}

TEST_F(LoadBookFromFileTest, UsesTheBuiltinBookWithoutMagic) {
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
  } cases[] = {
      {"PlainProgram", std::vector<uint8_t>(4000, 0xCC)},
      {"EmptyFile", {}},
      {"ShorterThanATrailer", {'Q', 'U', 'I'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(c.File);
    UseTestBook(NumberedLines(1));
    const PayloadCheck check = LoadBookFromFile(path_.c_str(), builtin_);
    EXPECT_TRUE(check.PayloadValid) << check.Problem;
    EXPECT_EQ(3, LineCount);
  }
}

// A file that cannot be read may hold a book all the same: nothing is
// installed, the built-in book included.
TEST_F(LoadBookFromFileTest, InstallsNothingFromAFileItCannotRead) {
  const std::string directory = path_ + "_directory";
  ASSERT_EQ(0, mkdir(directory.c_str(), 0700));
  const struct {
    const char* Name;
    std::string Path;
    const char* Error;
  } cases[] = {
      {"Missing", path_, "No such file or directory"},
      {"ReadFails", directory, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseTestBook(NumberedLines(1));
    const PayloadCheck check = LoadBookFromFile(c.Path.c_str(), builtin_);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_TRUE(check.FileUnreadable);
    EXPECT_EQ(c.Path + ": " + c.Error, check.Problem);
    EXPECT_EQ(1, LineCount);
  }
  rmdir(directory.c_str());
}

// A real program: this test's own executable.
std::vector<uint8_t> OwnExecutable() {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen("/proc/self/exe", "rb");
  if (file == nullptr) {
    return bytes;
  }
  uint8_t buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(file);
  return bytes;
}

TEST_F(LoadBookFromFileTest, RefusesABookCutShortBehindAProgram) {
  const std::vector<uint8_t> program = OwnExecutable();
  ASSERT_FALSE(program.empty());
  // The program alone carries no book: the built-in one is shown.
  WriteFile(program);
  EXPECT_TRUE(LoadBookFromFile(path_.c_str(), builtin_).PayloadValid);
  EXPECT_EQ(3, LineCount);
  std::vector<uint8_t> cut = Bound(program, GoodBook());
  cut.resize(cut.size() - 5);
  WriteFile(cut);
  UseTestBook(NumberedLines(1));
  const PayloadCheck check = LoadBookFromFile(path_.c_str(), builtin_);
  EXPECT_FALSE(check.PayloadValid);
  EXPECT_NE(std::string::npos, check.Problem.find("cut short"))
      << check.Problem;
  EXPECT_EQ(1, LineCount);
}

TEST_F(LoadBookFromFileTest, RefusesADamagedAppendedBookWithoutFallingBack) {
  const std::vector<uint8_t> good =
      Bound(std::vector<uint8_t>(3000, 0xCC), GoodBook());
  std::vector<uint8_t> changed = good;
  changed[3000 + TextStoreOffset + 5] ^= 0x20;
  // A slot past the lines is not kept, but its bytes still count.
  std::vector<uint8_t> slotChanged = good;
  slotChanged[3000 + OffsetLow(100)] ^= 0x20;
  TestBook malformed = GoodBook();
  malformed.Sections[2].FirstLine = 40;
  const std::vector<uint8_t> trailerOnly(good.end() - TrailerSize, good.end());
  std::vector<uint8_t> shortProgram(5000, 0xCC);
  shortProgram.insert(shortProgram.end(), trailerOnly.begin(),
                      trailerOnly.end());
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    std::string Problem;
  } cases[] = {
      {"ChecksumWrong", changed,
       "the book's checksum does not match its bytes"},
      {"UnusedOffsetSlotChanged", slotChanged,
       "the book's checksum does not match its bytes"},
      {"MalformedButSigned", Bound(std::vector<uint8_t>(10, 1), malformed),
       "the appended book: section 3 starts at line 40, past the last line 12"},
      {"TrailerWithoutBook", trailerOnly,
       "the file is 16 bytes, too short for the book its trailer announces"},
      {"TrailerBehindTooFewBytes", shortProgram,
       "the file is 5,016 bytes, too short for the book its trailer "
       "announces"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(c.File);
    UseTestBook(NumberedLines(1));
    const PayloadCheck check = LoadBookFromFile(path_.c_str(), builtin_);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_EQ(c.Problem, check.Problem);
    // The blocks may hold the refused bytes; the book is not taken on.
    EXPECT_EQ(1, LineCount) << "something was installed";
  }
}

// The built-in book comes as the binder wrote it, trailer and all, packed.
TEST_F(LoadBookFromFileTest, ChecksTheTrailerOfTheBuiltinBook) {
  const std::vector<uint8_t> bound = Bound({}, NumberedLines(4));
  std::vector<uint8_t> longer = bound;
  longer[PayloadSize + 8] = 0xE1;  // The trailer gives 102,369 bytes.
  std::vector<uint8_t> noMagic = bound;
  noMagic[PayloadSize] = 'X';
  const struct {
    const char* Name;
    std::vector<uint8_t> Builtin;
    std::string Problem;  // Empty: the four lines are installed.
  } cases[] = {
      {"WithItsTrailer", PackBook(bound), ""},
      {"TrailerOfTheWrongLength", PackBook(longer),
       "the built-in book: the book's trailer gives a length of 102,369 "
       "bytes, not 102,368"},
      {"WithoutTheMagic", PackBook(noMagic),
       "the built-in book has no trailer"},
      {"TrailerCutShort", PackBook(std::span(bound).first(bound.size() - 1)),
       "the built-in book is damaged: its packed form breaks off"},
      {"NotPacked", bound,
       "the built-in book is damaged: its packed form breaks off"},
  };
  WriteFile(std::vector<uint8_t>(100, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseTestBook(NumberedLines(1));
    const PayloadCheck check = LoadBookFromFile(path_.c_str(), c.Builtin);
    EXPECT_EQ(c.Problem.empty(), check.PayloadValid);
    EXPECT_EQ(c.Problem, check.Problem);
    EXPECT_EQ(c.Problem.empty() ? 4 : 1, LineCount);
    EXPECT_EQ(c.Problem.empty() ? "Line 4" : "Line 1",
              GetLineText(LineCount, false).Text);
  }
}

TEST_F(LoadBookFromFileTest, RefusesABadBuiltinBook) {
  WriteFile(std::vector<uint8_t>(100, 0));
  std::vector<uint8_t> bound = Bound({}, NumberedLines(3));
  bound[TextStoreOffset + 6] = ' ';  // Line 1 runs into line 2.
  UseTestBook(NumberedLines(1));
  const PayloadCheck check = LoadBookFromFile(path_.c_str(), PackBook(bound));
  EXPECT_FALSE(check.PayloadValid);
  EXPECT_EQ(
      "the built-in book: line 2 starts at offset 7, not right after line 1 "
      "(offset 14)",
      check.Problem);
  EXPECT_EQ(1, LineCount);
}

// Whatever byte of the packed form is damaged, the reader shows the book or
// refuses it, and never reads or writes past the blocks.
TEST_F(LoadBookFromFileTest, SurvivesAnyDamagedByteOfTheBuiltinBook) {
  WriteFile(std::vector<uint8_t>(100, 0));
  for (std::size_t at = 0; at < builtin_.size(); ++at) {
    for (const int flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> packed = builtin_;
      packed[at] = static_cast<uint8_t>(packed[at] ^ flip);
      UseTestBook(NumberedLines(1));
      const PayloadCheck check = LoadBookFromFile(path_.c_str(), packed);
      if (!check.PayloadValid) {
        EXPECT_EQ(1, LineCount) << at;
        EXPECT_EQ(0u, check.Problem.find("the built-in book")) << at;
      }
    }
  }
}

// The least of an ELF file that has sections: the header, each section's
// bytes, the section names and the section header table.
std::vector<uint8_t> ElfWithSections(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& sections) {
  std::vector<uint8_t> file(64, 0);
  std::memcpy(file.data(),
              "\x7f"
              "ELF\x02\x01\x01",
              7);
  std::string names(1, '\0');
  std::vector<std::array<uint64_t, 3>> entries;  // Name, offset, size.
  for (const auto& [name, bytes] : sections) {
    entries.push_back({names.size(), file.size(), bytes.size()});
    names += name + '\0';
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  entries.push_back({names.size(), file.size(), 0});
  names += ".shstrtab";
  entries.back()[2] = names.size();
  file.insert(file.end(), names.begin(), names.end());
  const auto put = [&file](std::size_t at, uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  };
  const std::size_t table = file.size();
  file.resize(table + 64 * (entries.size() + 1), 0);  // Entry 0 is empty.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t entry = table + 64 * (i + 1);
    put(entry, entries[i][0], 4);
    put(entry + 4, 1, 4);  // Bytes in the file.
    put(entry + 0x18, entries[i][1], 8);
    put(entry + 0x20, entries[i][2], 8);
  }
  put(0x28, table, 8);
  put(0x3A, 64, 2);
  put(0x3C, entries.size() + 1, 2);
  put(0x3E, entries.size(), 2);
  return file;
}

// `file` from ElfWithSections with its first section running `extra` bytes
// past the end of the file.
std::vector<uint8_t> FirstSectionPastTheEnd(std::vector<uint8_t> file,
                                            uint64_t extra) {
  uint64_t table = 0;
  for (int i = 7; i >= 0; --i) {
    table = table << 8 | file[0x28 + i];
  }
  const std::size_t size = static_cast<std::size_t>(table) + 64 + 0x20;
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = value << 8 | file[size + i];
  }
  value += file.size() + extra;
  for (int i = 0; i < 8; ++i) {
    file[size + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return file;
}

TEST_F(LoadBookFromFileTest, ReadsTheBuiltinBookFromTheProgramsOwnSection) {
  const std::vector<uint8_t> code(3000, 0xCC);
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    std::string Problem;  // Empty: the three lines are installed.
  } cases[] = {
      {"AfterOtherSections",
       ElfWithSections({{".text", code}, {BuiltinSection, builtin_}}), ""},
      {"WithoutIt", ElfWithSections({{".text", code}}),
       "the built-in book is missing from " + path_},
      {"NotAnElfFile", code, "the built-in book is missing from " + path_},
      {"ItsSectionCutShort",
       ElfWithSections(
           {{BuiltinSection,
             std::vector<uint8_t>(builtin_.begin(), builtin_.end() - 1)}}),
       "the built-in book is damaged: its packed form breaks off"},
      // A short read is no error of the system.
      {"ItsSectionPastTheEndOfTheFile",
       FirstSectionPastTheEnd(ElfWithSections({{BuiltinSection, builtin_}}),
                              100),
       "the built-in book cannot be read from " + path_ +
           ": the file is cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(c.File);
    UseTestBook(NumberedLines(1));
    const PayloadCheck check = LoadBookFromFile(path_.c_str());
    EXPECT_EQ(c.Problem, check.Problem);
    EXPECT_EQ(c.Problem.empty() ? 3 : 1, LineCount);
  }
}

}  // namespace
}  // namespace quire
