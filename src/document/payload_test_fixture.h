// The books the payload's tests share: one that uses every kind of line,
// and the bytes of a reader's file that ends in a book.

#ifndef QUIRE_DOCUMENT_PAYLOAD_TEST_FIXTURE_H_
#define QUIRE_DOCUMENT_PAYLOAD_TEST_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/book_loading.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/payload_trailer.h"
#include "tests/support/test_book.h"

namespace quire {

inline std::string Code(int value) {
  return std::string(1, static_cast<char>(value));
}
inline const std::string Nul(1, '\0');

// Twelve lines of 7 stored bytes each ("Line N" and the carriage return) up
// to line 9, then the special lines; two picture lines follow.
inline TestBook GoodBook() {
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

inline std::size_t StoreAt(std::size_t storeOffset) {
  return TextStoreOffset + storeOffset;
}
inline std::size_t OffsetLow(int line) {
  return offsetof(DocumentHeader, LineOffsets) + 2 * (line - 1);
}
inline std::size_t StartLow(int section) {
  return offsetof(DocumentHeader, SectionStarts) + 2 * (section - 1);
}
// Lines 1-9 take 7 bytes each; line 10 takes 6, 11 takes 6, 12 takes 10.
constexpr std::size_t Line12 = 9 * 7 + 6 + 6;
constexpr std::size_t Picture2 = Line12 + 10 + 4;

// `program` with `book` bound to its end.
inline std::vector<uint8_t> Bound(const std::vector<uint8_t>& program,
                                  const TestBook& book) {
  InstallPayload(TestBookPayload(book));
  std::vector<uint8_t> file = program;
  const std::vector<uint8_t> tail =
      PayloadWithTrailer(Header, TextStore, FragmentTable);
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

}  // namespace quire

#endif  // QUIRE_DOCUMENT_PAYLOAD_TEST_FIXTURE_H_
