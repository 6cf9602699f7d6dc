#include "document/book_loading.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "document/document_header.h"
#include "document/file_bytes.h"
#include "document/line_decoding.h"
#include "document/little_endian.h"
#include "document/packed_book.h"
#include "document/payload_test_fixture.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

class LoadReaderBookTest : public testing::Test {
 protected:
  void SetUp() override {
    builtin_ = PackBook(Bound({}, NumberedLines(3)));
    TestBook previous = NumberedLines(1);
    UseTestBook(previous);
  }

  void WriteFile(const std::vector<uint8_t>& bytes) { file_ = bytes; }

  // The reader's file as the platform hands it over, with `builtin` as its
  // built-in book.
  PayloadCheck Load(std::span<const uint8_t> builtin) {
    return LoadReaderBook(BytesInMemory(file_), name_, builtin);
  }

  // The same with the built-in book in the file's own section.
  PayloadCheck Load() { return LoadReaderBook(BytesInMemory(file_), name_); }

  const std::string name_ = "/books/reader";
  std::vector<uint8_t> file_;
  std::vector<uint8_t> builtin_;
};

TEST_F(LoadReaderBookTest, InstallsTheAppendedBook) {
  WriteFile(Bound(std::vector<uint8_t>(3000, 0xCC), GoodBook()));
  UseTestBook(NumberedLines(1));
  const PayloadCheck check = Load(builtin_);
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

TEST_F(LoadReaderBookTest, UsesTheBuiltinBookWithoutMagic) {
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
    const PayloadCheck check = Load(builtin_);
    EXPECT_TRUE(check.PayloadValid) << check.Problem;
    EXPECT_EQ(3, LineCount);
  }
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

TEST_F(LoadReaderBookTest, RefusesABookCutShortBehindAProgram) {
  const std::vector<uint8_t> program = OwnExecutable();
  ASSERT_FALSE(program.empty());
  // The program alone carries no book: the built-in one is shown.
  WriteFile(program);
  EXPECT_TRUE(Load(builtin_).PayloadValid);
  EXPECT_EQ(3, LineCount);
  std::vector<uint8_t> cut = Bound(program, GoodBook());
  cut.resize(cut.size() - 5);
  WriteFile(cut);
  UseTestBook(NumberedLines(1));
  const PayloadCheck check = Load(builtin_);
  EXPECT_FALSE(check.PayloadValid);
  EXPECT_NE(std::string::npos, check.Problem.find("cut short"))
      << check.Problem;
  EXPECT_EQ(1, LineCount);
}

TEST_F(LoadReaderBookTest, RefusesADamagedAppendedBookWithoutFallingBack) {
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
    const PayloadCheck check = Load(builtin_);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_EQ(c.Problem, check.Problem);
    // The blocks may hold the refused bytes; the book is not taken on.
    EXPECT_EQ(1, LineCount) << "something was installed";
  }
}

// The built-in book comes as the binder wrote it, trailer and all, packed.
TEST_F(LoadReaderBookTest, ChecksTheTrailerOfTheBuiltinBook) {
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
    const PayloadCheck check = Load(c.Builtin);
    EXPECT_EQ(c.Problem.empty(), check.PayloadValid);
    EXPECT_EQ(c.Problem, check.Problem);
    EXPECT_EQ(c.Problem.empty() ? 4 : 1, LineCount);
    EXPECT_EQ(c.Problem.empty() ? "Line 4" : "Line 1",
              GetLineText(LineCount, false).Text);
  }
}

TEST_F(LoadReaderBookTest, RefusesABadBuiltinBook) {
  WriteFile(std::vector<uint8_t>(100, 0));
  std::vector<uint8_t> bound = Bound({}, NumberedLines(3));
  bound[TextStoreOffset + 6] = ' ';  // Line 1 runs into line 2.
  UseTestBook(NumberedLines(1));
  const PayloadCheck check = Load(PackBook(bound));
  EXPECT_FALSE(check.PayloadValid);
  EXPECT_EQ(
      "the built-in book: line 2 starts at offset 7, not right after line 1 "
      "(offset 14)",
      check.Problem);
  EXPECT_EQ(1, LineCount);
}

// Whatever byte of the packed form is damaged, the reader shows the book or
// refuses it, and never reads or writes past the blocks.
TEST_F(LoadReaderBookTest, SurvivesAnyDamagedByteOfTheBuiltinBook) {
  WriteFile(std::vector<uint8_t>(100, 0));
  for (std::size_t at = 0; at < builtin_.size(); ++at) {
    for (const int flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> packed = builtin_;
      packed[at] = static_cast<uint8_t>(packed[at] ^ flip);
      UseTestBook(NumberedLines(1));
      const PayloadCheck check = Load(packed);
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
    WriteLe(value, size, file.data() + at);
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
  const uint64_t table = ReadLe(file.data() + 0x28, 8);
  const std::size_t size = static_cast<std::size_t>(table) + 64 + 0x20;
  WriteLe(ReadLe(file.data() + size, 8) + file.size() + extra, 8,
          file.data() + size);
  return file;
}

TEST_F(LoadReaderBookTest, ReadsTheBuiltinBookFromTheProgramsOwnSection) {
  const std::vector<uint8_t> code(3000, 0xCC);
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    std::string Problem;  // Empty: the three lines are installed.
  } cases[] = {
      {"AfterOtherSections",
       ElfWithSections({{".text", code}, {BuiltinSection, builtin_}}), ""},
      {"WithoutIt", ElfWithSections({{".text", code}}),
       "the built-in book is missing from " + name_},
      {"NotAnElfFile", code, "the built-in book is missing from " + name_},
      {"ItsSectionCutShort",
       ElfWithSections(
           {{BuiltinSection,
             std::vector<uint8_t>(builtin_.begin(), builtin_.end() - 1)}}),
       "the built-in book is damaged: its packed form breaks off"},
      // A short read is no error of the system.
      {"ItsSectionPastTheEndOfTheFile",
       FirstSectionPastTheEnd(ElfWithSections({{BuiltinSection, builtin_}}),
                              100),
       "the built-in book cannot be read from " + name_ +
           ": the file is cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(c.File);
    UseTestBook(NumberedLines(1));
    const PayloadCheck check = Load();
    EXPECT_EQ(c.Problem, check.Problem);
    EXPECT_EQ(c.Problem.empty() ? 3 : 1, LineCount);
  }
}

}  // namespace
}  // namespace quire
