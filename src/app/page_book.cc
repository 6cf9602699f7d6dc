// The book of a web page: the page puts the book it carries (what a bound
// book has after its reader) in the module's file system before the reader
// starts, and it is installed from there as a bound book's end is, by the
// same loader: a book of volumes is checked whole once, and each volume
// read when it is first shown. There is no built-in book: a page always
// carries one. The window is named after the book once the terminal opens,
// the book's glyphs loaded.

#include <memory>

#include "app/reader_book.h"
#include "document/book_loading.h"
#include "document/document_header.h"
#include "document/header_glyphs.h"
#include "platform/input_file.h"
#include "platform/web/page.h"

namespace quire {
namespace {

// Where the page puts its book (web/main.js).
constexpr char PageBookPath[] = "/book";

}  // namespace

// The banner, or the first title line when there is none, in UTF-8: a
// glyph of the book's table as its text.
std::string PageBookTitle() {
  HeaderString kind = HeaderString::Banner;
  std::string_view title = Header.Banner.View();
  if (title.find_first_not_of(' ') == std::string_view::npos &&
      Header.TitleLineCount > 0) {
    kind = HeaderString::TitleLine;
    title = Header.TitleLines[0].View();
  }
  const std::string text = HeaderStringUtf8(kind, 1, title);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

PayloadCheck LoadBook(const std::string& /*selfPath*/) {
  // Kept open for as long as the book is shown, to read volumes from.
  const auto file = std::make_shared<InputFile>();
  const InputFileOpening opening = OpenInputFile(PageBookPath, file.get());
  if (!opening.Opened) {
    return {.Problem = "the page's book " + opening.Problem};
  }
  // The file is the page's own, not one the reader was named: a problem is
  // the book's, without the file's name.
  PayloadCheck check = InstallBook(
      FileBytes{.Size = file->Size,
                .ReadAt = [file](uint64_t offset, std::span<uint8_t> out) {
                  return ReadInputFileAt(*file, offset, out);
                }});
  return check;
}

}  // namespace quire
