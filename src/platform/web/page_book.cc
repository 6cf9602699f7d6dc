// The book of a web page: the page puts the book it carries (what a bound
// book has after its reader) in the module's file system before the reader
// starts, and it is loaded from there as a bound book's end is, by the same
// loader. There is no built-in book: a page always carries one. The window
// is then named after the book.

#include "document/book_payload.h"
#include "document/builtin_book.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "platform/web/page.h"

namespace quire {
namespace {

// Where the page puts its book (web/main.js).
constexpr char PageBookPath[] = "/book";

// The banner, or the first title line when there is none, in UTF-8.
std::string BookTitle() {
  std::string_view title = Header.Banner.View();
  if (title.find_first_not_of(' ') == std::string_view::npos &&
      Header.TitleLineCount > 0) {
    title = Header.TitleLines[0].View();
  }
  const std::size_t first = title.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  title = title.substr(first, title.find_last_not_of(' ') - first + 1);
  std::string text;
  for (const char c : title) {
    AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(c)), text);
  }
  return text;
}

}  // namespace

PayloadCheck LoadBook(const std::string& /*selfPath*/) {
  PayloadCheck check = LoadBookFromFile(PageBookPath, {});
  if (check.PayloadValid) {
    PageSetTitle(BookTitle());
  }
  return check;
}

}  // namespace quire
