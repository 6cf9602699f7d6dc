#include "document/book_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "document/book_container.h"
#include "document/book_payload.h"
#include "document/crc32.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

std::vector<uint8_t> Book() {
  TestBook book = NumberedLines(5);
  book.Banner = "As a file";
  const std::vector<uint8_t> payload = TestBookPayload(book);
  std::vector<uint8_t> bytes = payload;
  bytes.resize(PayloadSize);
  // The trailer as a binder writes it.
  const char magic[] = "QUIREBK1";
  bytes.insert(bytes.end(), magic, magic + 8);
  const uint32_t crc = UpdateCrc32(0, {payload.data(), PayloadSize});
  for (const uint32_t value : {static_cast<uint32_t>(PayloadSize), crc}) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
  }
  return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<uint8_t> Join(std::vector<uint8_t> a,
                          const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A page as the binder writes it, its book's base64 given, and the
// attributes after the element's id.
std::vector<uint8_t> Page(const std::string& data,
                          const std::string& attributes = "") {
  return Bytes(
      "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Quire</title></head>"
      "<body><script type=\"application/octet-stream\" "
      "id=\"quire-module\">AAAA</script>\n"
      "<script type=\"application/octet-stream\" id=\"quire-book\"" +
      attributes + ">" + data +
      "</script>\n<script type=\"application/octet-stream\" "
      "id=\"quire-help\"></script></body></html>\n");
}

std::string Base64Of(const std::vector<uint8_t>& bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t g = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int s = 18; s >= 0; s -= 6) {
      text += Digits[(g >> s) & 63];
    }
  }
  if (bytes.size() - i == 1) {
    text +=
        std::string{Digits[bytes[i] >> 2], Digits[(bytes[i] & 3) << 4]} + "==";
  } else if (bytes.size() - i == 2) {
    const uint32_t g = bytes[i] << 16 | bytes[i + 1] << 8;
    text += std::string{Digits[g >> 18], Digits[(g >> 12) & 63],
                        Digits[(g >> 6) & 63]} +
            "=";
  }
  return text;
}

// `bytes` as zlib packs them.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> packed(size);
  EXPECT_EQ(Z_OK, compress2(packed.data(), &size, bytes.data(),
                            static_cast<uLong>(bytes.size()), 9));
  packed.resize(size);
  return packed;
}

TEST(FindBookInFile, FindsTheBookInEachFormAndRefusesTheRest) {
  const std::vector<uint8_t> book = Book();
  std::vector<uint8_t> badCrc = book;
  badCrc[1000] ^= 1;
  std::vector<uint8_t> badLine = book;
  badLine[offsetof(DocumentHeader, LineCount)] = 0;
  badLine[offsetof(DocumentHeader, LineCount) + 1] = 0;
  {
    // A CRC that matches the damage: only the rules of a book refuse it.
    const uint32_t crc = UpdateCrc32(0, {badLine.data(), PayloadSize});
    for (int i = 0; i < 4; ++i) {
      badLine[PayloadSize + 12 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
  }
  const std::string data = Base64Of(book);
  const std::string packed = Base64Of(Deflated(book));
  const std::string deflate =
      " data-packing=\"deflate\" data-length=\"102384\"";
  const std::vector<uint8_t> program(5000, 0xCC);
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    BookFileForm Form;
    std::string Problem;
  } cases[] = {
      {"payload", book, BookFileForm::Payload, ""},
      {"bound", Join(program, book), BookFileForm::BoundBook, ""},
      {"page", Page(data), BookFileForm::WebPage, ""},
      {"page with line breaks",
       Page(data.substr(0, 76) + "\n" + data.substr(76)), BookFileForm::WebPage,
       ""},
      {"empty", {}, BookFileForm::None, "is empty, not a Quire book"},
      {"text", Bytes("Just some notes\n"), BookFileForm::None,
       "is not a Quire book"},
      {"program", program, BookFileForm::None, "is not a Quire book"},
      {"payload cut at its start",
       std::vector<uint8_t>(book.begin() + 100, book.end()), BookFileForm::None,
       "is a damaged book: the file is 102,284 bytes, too short for the book "
       "its trailer announces"},
      {"checksum", Join(program, badCrc), BookFileForm::None,
       "is a damaged book: the book's checksum does not match its bytes"},
      {"rules", badLine, BookFileForm::None,
       "is a damaged book: the book has no lines"},
      {"page cut in its base64", Page(data.substr(0, 1001) + data.substr(2000)),
       BookFileForm::None,
       "is a damaged web edition: its book is not whole base64"},
      {"page losing whole groups",
       Page(data.substr(0, 1000) + data.substr(2000)), BookFileForm::None,
       "is a damaged web edition: its book is 101,634 bytes, not 102,384"},
      {"page padding inside", Page("QQ==" + data), BookFileForm::None,
       "is a damaged web edition: its book is not whole base64"},
      {"packed page", Page(packed, deflate), BookFileForm::WebPage, ""},
      {"packed page of another length",
       Page(packed, " data-packing=\"deflate\" data-length=\"102383\""),
       BookFileForm::None,
       "is a damaged web edition: its packed book does not unpack"},
      {"packed page without a length",
       Page(packed, " data-packing=\"deflate\""), BookFileForm::None,
       "is a damaged web edition: its book's length is not a number"},
      {"packed page of a huge book",
       Page(packed, " data-packing=\"deflate\" data-length=\"999999999999\""),
       BookFileForm::None,
       "is a web edition whose book is 999,999,999,999 bytes, too large to be "
       "a Quire book"},
      {"packed page cut short",
       Page(packed.substr(0, packed.size() - 8), deflate), BookFileForm::None,
       "is a damaged web edition: its packed book does not unpack"},
      {"unknown packing", Page(packed, " data-packing=\"zstd\""),
       BookFileForm::None,
       "is a web edition packed as \"zstd\", which this reader does not know"},
      {"page reader", Page(""), BookFileForm::None,
       "is the web reader page, which holds no book"},
      {"page reader of old", Page("@BOOK@"), BookFileForm::None,
       "is the web reader page, which holds no book"},
      {"another page", Bytes("<html><body>Hello</body></html>"),
       BookFileForm::None, "is a web page without a Quire book"},
      {"page that breaks off",
       Bytes("<!doctype html><script id=\"quire-book\">QUJD"),
       BookFileForm::None, "is a damaged web edition: its book breaks off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const BookInFile found = FindBookInFile(BytesInMemory(c.File));
    EXPECT_EQ(c.Problem, found.Problem);
    EXPECT_EQ(c.Form, found.Form);
    if (c.Problem.empty()) {
      EXPECT_EQ(book, found.Book);
      EXPECT_EQ(UpdateCrc32(0, {book.data(), PayloadSize}), found.BookCrc);
    } else {
      EXPECT_TRUE(found.Book.empty());
    }
  }
}

// A file of `size` bytes ending in `tail`, that notes every read.
struct LargeFile {
  uint64_t Size;
  std::vector<uint8_t> Tail;
  uint64_t LowestRead = UINT64_MAX;
  uint64_t BytesRead = 0;
  FileBytes Bytes() {
    return {.Size = Size,
            .ReadAt = [this](uint64_t offset, std::span<uint8_t> out) {
              LowestRead = std::min(LowestRead, offset);
              BytesRead += out.size();
              const uint64_t tailStart = Size - Tail.size();
              for (std::size_t i = 0; i < out.size(); ++i) {
                const uint64_t at = offset + i;
                out[i] = at >= tailStart ? Tail[at - tailStart] : 0;
              }
              return true;
            }};
  }
};

TEST(FindBookInFile, ReadsOnlyTheTrailerAndPayloadOfALargeFile) {
  LargeFile file{.Size = uint64_t{900} << 20, .Tail = Book()};
  const BookInFile found = FindBookInFile(file.Bytes());
  EXPECT_EQ("", found.Problem);
  EXPECT_EQ(BookFileForm::BoundBook, found.Form);
  EXPECT_EQ(file.Size - PayloadSize - TrailerSize, file.LowestRead);
  EXPECT_LE(file.BytesRead, PayloadSize + 2 * TrailerSize);
}

TEST(FindBookInFile, RefusesAFileTooLargeToBeABookWithoutReadingIt) {
  LargeFile file{.Size = uint64_t{2} << 30, .Tail = Book()};
  const BookInFile found = FindBookInFile(file.Bytes());
  EXPECT_EQ("is 2,147,483,648 bytes, too large to be a Quire book",
            found.Problem);
  EXPECT_EQ(0u, file.BytesRead);
}

TEST(FindBookInFile, SaysWhyAFileCannotBeRead) {
  const FileBytes file = {.Size = 200000,
                          .ReadAt = [](uint64_t, std::span<uint8_t>) {
                            errno = EIO;
                            return false;
                          }};
  EXPECT_EQ("cannot be read: Input/output error", FindBookInFile(file).Problem);
}

TEST(FindBookInFile, FindsABookOfVolumesBehindAProgramAndInAPage) {
  std::vector<uint8_t> second = Book();
  second[offsetof(DocumentHeader, Banner) + 1] = 'Z';
  {
    const uint32_t crc = UpdateCrc32(0, {second.data(), PayloadSize});
    for (int i = 0; i < 4; ++i) {
      second[PayloadSize + 12 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
  }
  const std::vector<std::vector<uint8_t>> volumes = {Book(), second};
  const std::vector<uint8_t> container = BookBytes(volumes, {});
  ASSERT_GT(container.size(), 2 * PayloadSize);
  const std::vector<uint8_t> program(3000, 0xCC);
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    BookFileForm Form;
  } cases[] = {
      {"alone", container, BookFileForm::Payload},
      {"bound", Join(program, container), BookFileForm::BoundBook},
      {"page",
       Page(Base64Of(Deflated(container)),
            " data-packing=\"deflate\" data-length=\"" +
                std::to_string(container.size()) + "\""),
       BookFileForm::WebPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const BookInFile found = FindBookInFile(BytesInMemory(c.File));
    EXPECT_EQ("", found.Problem);
    EXPECT_EQ(c.Form, found.Form);
    EXPECT_EQ(container, found.Book);
  }
  std::vector<uint8_t> damaged = Join(program, container);
  damaged[program.size() + PayloadSize + TrailerSize + 500] ^= 1;
  const BookInFile found = FindBookInFile(BytesInMemory(damaged));
  EXPECT_EQ(BookFileForm::None, found.Form);
  EXPECT_TRUE(found.Damaged);
  EXPECT_TRUE(found.Problem.starts_with("is a damaged book: "))
      << found.Problem;
}

TEST(LooksLikeHtml, TakesTheStartOfAnHtmlDocumentInAnyCase) {
  EXPECT_TRUE(LooksLikeHtml(Bytes("<!DOCTYPE html>")));
  EXPECT_TRUE(LooksLikeHtml(Bytes("\xEF\xBB\xBF\n  <HTML>")));
  EXPECT_FALSE(LooksLikeHtml(Bytes("<?xml version=\"1.0\"?>")));
  EXPECT_FALSE(LooksLikeHtml(Bytes("text <html>")));
  EXPECT_FALSE(LooksLikeHtml({}));
}

}  // namespace
}  // namespace quire
