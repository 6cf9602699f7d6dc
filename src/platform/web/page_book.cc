// The book of a web page: the page puts the payload it carries, with its
// trailer, in the module's file system before the reader starts, and it is
// checked there as a bound book's end is. There is no built-in book: a page
// always carries one.

#include "document/book_payload.h"
#include "document/builtin_book.h"

namespace quire {

// Where the page puts its book (web/main.js).
constexpr char PageBookPath[] = "/book";

PayloadCheck LoadBook(const std::string& /*selfPath*/) {
  return LoadBookFromFile(PageBookPath, {});
}

}  // namespace quire
