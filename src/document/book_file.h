// The book in a file of any of the forms a book travels in: a bound book
// (a reader for any processor with the book at its end), the payload alone
// (a .quire file), a reader with only its built-in book, or a web edition
// page. Only the bytes that can hold the book are read: the trailer and the
// payload before it, the ELF tables of a reader, a page whole. Nothing of
// the file is ever run.

#ifndef QUIRE_DOCUMENT_BOOK_FILE_H_
#define QUIRE_DOCUMENT_BOOK_FILE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/file_bytes.h"

namespace quire {

enum class BookFileForm { None, BoundBook, Payload, Reader, WebPage };

// Larger than any reader with the largest book: a file this large is not
// looked into.
constexpr uint64_t MaxBookFileSize = uint64_t{1} << 30;

// The conventional extension of a payload file.
constexpr std::string_view PayloadFileExtension = ".quire";

struct BookInFile {
  BookFileForm Form = BookFileForm::None;
  // The book as a bound book ends, its payload and trailer, with the CRC
  // and every rule of a well-formed book checked.
  std::vector<uint8_t> Book = {};
  uint32_t BookCrc = 0;
  // There is none, but the file has a book's form: a trailer, a reader, a
  // page with the element of a book. Nothing else may read it as a text.
  bool Damaged = false;
  // When there is none: what the file is, or what is wrong with the book,
  // to follow the file's name and a blank ("is not a Quire book").
  std::string Problem = {};
};

BookInFile FindBookInFile(const FileBytes& file);

// The book data of a web edition page, `page` whole, decoded; false, with
// `problem` set as for FindBookInFile, when it holds none or it is damaged.
bool BookOfWebPage(std::string_view page, std::vector<uint8_t>* book,
                   std::string* problem);

// Whether the first bytes of a file, `head`, begin an HTML document.
bool LooksLikeHtml(std::span<const uint8_t> head);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BOOK_FILE_H_
