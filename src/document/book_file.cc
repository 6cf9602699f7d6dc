#include "document/book_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "document/book_container.h"
#include "document/book_payload.h"
#include "document/crc32.h"
#include "document/elf_image.h"
#include "document/inflate.h"
#include "document/little_endian.h"
#include "document/packed_book.h"
#include "document/payload_trailer.h"

namespace quire {
namespace {

// A page is read whole: the page reader is some 400 KB, and its book a
// small part of it.
constexpr uint64_t MaxPageSize = uint64_t{64} << 20;
// The most a page's book may unpack to: far more than a book can hold.
constexpr uint64_t MaxPageBookSize = uint64_t{64} << 20;
// Enough of a file's start to tell an HTML document.
constexpr std::size_t HeadSize = 512;
// The element of a page that holds its book (web/page.html), and what the
// page reader without a book holds there.
constexpr std::string_view PageBookId = "id=\"quire-book\"";
constexpr std::string_view EmptyPageMarker = "@BOOK@";

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, ",");
  }
  return digits;
}

// The refusals are built from their parts in one place: every bound book
// carries this code.
using Parts = std::initializer_list<std::string_view>;

std::string Joined(Parts parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

BookInFile Refused(Parts parts) {
  return {.Problem = Joined(parts)};
}

// A file with a book's form whose book is damaged.
BookInFile Damage(Parts parts) {
  return {.Damaged = true, .Problem = Joined(parts)};
}

BookInFile DamagedBook(Parts parts) {
  BookInFile refused = Damage(parts);
  refused.Problem.insert(0, "is a damaged book: ");
  return refused;
}

BookInFile CannotRead() {
  return Refused({"cannot be read: ", std::strerror(errno)});
}

// `book`, a payload and its trailer, with every check a bound book gets.
BookInFile Checked(BookFileForm form, std::vector<uint8_t> book) {
  const PayloadLocation location = LocatePayload(book);
  if (!location.HasTrailer) {
    return DamagedBook({"its trailer is missing"});
  }
  if (!location.TrailerValid) {
    return DamagedBook({location.Problem});
  }
  const std::span<const uint8_t> payload =
      std::span<const uint8_t>(book).subspan(location.Offset, PayloadSize);
  const PayloadCheck check = CheckPayload(payload);
  if (!check.PayloadValid) {
    return DamagedBook({check.Problem});
  }
  const uint32_t crc = UpdateCrc32(0, payload);
  book.erase(book.begin(),
             book.begin() + static_cast<std::ptrdiff_t>(location.Offset));
  return {.Form = form, .Book = std::move(book), .BookCrc = crc};
}

// The payload before the trailer at the end of `file`.
// `trailer` is its last TrailerSize bytes.
BookInFile AppendedBook(const FileBytes& file,
                        std::span<const uint8_t, TrailerSize> trailer) {
  // The length is checked before it decides how much is read.
  const std::size_t at = sizeof(TrailerMagic) - 1;
  const uint32_t length = ReadLe32(trailer.data() + at);
  if (length != PayloadSize) {
    return DamagedBook({"its trailer gives a length of ", Grouped(length),
                        " bytes, not ", Grouped(PayloadSize)});
  }
  std::vector<uint8_t> book(PayloadSize + TrailerSize);
  if (file.Size < book.size()) {
    return DamagedBook(
        {"the file is ", Grouped(file.Size),
         " bytes, too short for the book its trailer announces"});
  }
  if (!file.ReadAt(file.Size - book.size(), book)) {
    return CannotRead();
  }
  const BookFileForm form = file.Size == book.size() ? BookFileForm::Payload
                                                     : BookFileForm::BoundBook;
  return Checked(form, std::move(book));
}

// The container of volumes at the end of `file`, every volume and block
// checked; the book is the container's bytes.
BookInFile ContainerBook(const FileBytes& file, BookFileForm form) {
  ContainerDirectory directory;
  std::string problem;
  bool unreadable = false;
  if (!ReadContainerDirectory(file, &directory, &problem, &unreadable)) {
    return unreadable ? CannotRead() : DamagedBook({problem});
  }
  std::vector<BookBlockBytes> blocks;
  const PayloadCheck check = CheckContainer(
      file, directory, [](uint32_t, const Volume&) {}, &blocks);
  if (!check.PayloadValid) {
    return DamagedBook({check.Problem});
  }
  std::vector<uint8_t> book(static_cast<std::size_t>(directory.Size));
  if (!file.ReadAt(directory.Start, book)) {
    return CannotRead();
  }
  if (form == BookFileForm::BoundBook && directory.Start == 0) {
    form = BookFileForm::Payload;
  }
  return {.Form = form, .Book = std::move(book), .BookCrc = directory.Crc};
}

// The built-in book of a reader that carries no other, from its section.
BookInFile BuiltinBook(const FileBytes& file, const ElfLayout& elf) {
  const uint64_t imageEnd = ElfImageEnd(elf);
  if (imageEnd != 0 && file.Size > imageEnd) {
    return DamagedBook({"the book appended to the program has no trailer"});
  }
  constexpr uint64_t maxPacked = 2 * (PayloadSize + TrailerSize);
  uint64_t offset = 0, size = 0;
  if (!FindElfSection(file, elf, BuiltinSection, &offset, &size)) {
    return Refused({"is a program, not a Quire book"});
  }
  if (size > maxPacked) {
    return DamagedBook({"its built-in book is too large"});
  }
  std::vector<uint8_t> packed(static_cast<std::size_t>(size));
  if (!file.ReadAt(offset, packed)) {
    return CannotRead();
  }
  std::vector<uint8_t> book(PayloadSize + TrailerSize);
  if (!UnpackBook(packed, book)) {
    return DamagedBook({"its built-in book breaks off"});
  }
  return Checked(BookFileForm::Reader, std::move(book));
}

// The value of the attribute `name` in `attributes` ("name=\"value\""), empty
// when it has none.
std::string_view AttributeValue(std::string_view attributes,
                                std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = attributes.find(key);
  if (at == std::string_view::npos) {
    return {};
  }
  const std::size_t from = at + key.size();
  const std::size_t to = attributes.find('"', from);
  return to == std::string_view::npos ? std::string_view()
                                      : attributes.substr(from, to - from);
}

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// Strict base64, blanks and line ends between the digits allowed: false on
// any other character, a group cut short or padding before the end.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  bytes->reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  int digits = 0, padding = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      continue;
    }
    if (c == '=') {
      if (digits < 2 || padding < 0) {
        return false;
      }
      ++padding;
      group <<= 6;
      if (++digits < 4) {
        continue;
      }
    } else {
      const int digit = Base64Digit(c);
      if (digit < 0 || padding != 0) {
        return false;
      }
      group = group << 6 | static_cast<uint32_t>(digit);
      if (++digits < 4) {
        continue;
      }
    }
    const int count = 3 - padding;
    for (int i = 0; i < count; ++i) {
      bytes->push_back(static_cast<uint8_t>(group >> (16 - 8 * i)));
    }
    group = 0;
    digits = 0;
    if (padding > 0) {
      padding = -1;  // Nothing may follow the padded group.
    }
  }
  return digits == 0;
}

BookInFile PageBook(const FileBytes& file) {
  if (file.Size > MaxPageSize) {
    return Refused({"is a web page of ", Grouped(file.Size),
                    " bytes, too large to hold a Quire book"});
  }
  std::string page(static_cast<std::size_t>(file.Size), '\0');
  if (!file.ReadAt(0, {reinterpret_cast<uint8_t*>(page.data()), page.size()})) {
    return CannotRead();
  }
  std::vector<uint8_t> book;
  std::string problem;
  if (!BookOfWebPage(page, &book, &problem)) {
    BookInFile refused = Refused({problem});
    // A page with the element of a book is an edition, not a manuscript.
    refused.Damaged = page.find(PageBookId) != std::string::npos;
    return refused;
  }
  if (book.size() >= ContainerTrailerSize &&
      IsContainerTrailer(
          std::span<const uint8_t>(book).last(ContainerTrailerSize))) {
    return ContainerBook(BytesInMemory(book), BookFileForm::WebPage);
  }
  if (book.size() != PayloadSize + TrailerSize) {
    return Damage({"is a damaged web edition: its book is ",
                   Grouped(book.size()), " bytes, not ",
                   Grouped(PayloadSize + TrailerSize)});
  }
  return Checked(BookFileForm::WebPage, std::move(book));
}

}  // namespace

bool LooksLikeHtml(std::span<const uint8_t> head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()),
                        head.size());
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text[start] != '<') {
    return false;
  }
  std::string lower(text.substr(start));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower.starts_with("<!doctype html") || lower.starts_with("<html");
}

bool BookOfWebPage(std::string_view page, std::vector<uint8_t>* book,
                   std::string* problem) {
  const std::size_t id = page.find(PageBookId);
  const std::size_t start =
      id == std::string_view::npos ? id : page.find('>', id);
  if (start == std::string_view::npos) {
    *problem = "is a web page without a Quire book";
    return false;
  }
  const std::size_t end = page.find('<', start + 1);
  if (end == std::string_view::npos) {
    *problem = "is a damaged web edition: its book breaks off";
    return false;
  }
  const std::string_view attributes = page.substr(id, start - id);
  const std::string_view data = page.substr(start + 1, end - start - 1);
  if (data == EmptyPageMarker ||
      data.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    *problem = "is the web reader page, which holds no book";
    return false;
  }
  std::vector<uint8_t> decoded;
  if (!DecodeBase64(data, &decoded)) {
    *problem = "is a damaged web edition: its book is not whole base64";
    return false;
  }
  const std::string_view packing = AttributeValue(attributes, "data-packing");
  if (packing.empty()) {
    *book = std::move(decoded);
    return true;
  }
  if (packing != "deflate") {
    *problem = Joined({"is a web edition packed as \"", packing,
                       "\", which this reader does not know"});
    return false;
  }
  const std::string_view length = AttributeValue(attributes, "data-length");
  uint64_t size = 0;
  if (length.empty() || length.size() > 12 ||
      length.find_first_not_of("0123456789") != std::string_view::npos) {
    *problem = "is a damaged web edition: its book's length is not a number";
    return false;
  }
  for (const char digit : length) {
    size = size * 10 + static_cast<uint64_t>(digit - '0');
  }
  if (size > MaxPageBookSize) {
    *problem = Joined({"is a web edition whose book is ", Grouped(size),
                       " bytes, too large to be a Quire book"});
    return false;
  }
  book->assign(static_cast<std::size_t>(size), 0);
  if (!InflateZlib(decoded, *book)) {
    book->clear();
    *problem = "is a damaged web edition: its packed book does not unpack";
    return false;
  }
  return true;
}

BookInFile FindBookInFile(const FileBytes& file) {
  if (file.Size == 0) {
    return Refused({"is empty, not a Quire book"});
  }
  if (file.Size > MaxBookFileSize) {
    return Refused(
        {"is ", Grouped(file.Size), " bytes, too large to be a Quire book"});
  }
  if (file.Size >= TrailerSize) {
    std::array<uint8_t, TrailerSize> trailer = {};
    if (!file.ReadAt(file.Size - TrailerSize, trailer)) {
      return CannotRead();
    }
    if (std::memcmp(trailer.data(), TrailerMagic, sizeof(TrailerMagic) - 1) ==
        0) {
      return AppendedBook(file, trailer);
    }
    if (IsContainerTrailer(trailer)) {
      return ContainerBook(file, BookFileForm::BoundBook);
    }
  }
  const ElfLayout elf = ReadElfLayout(file);
  if (elf.Valid) {
    return BuiltinBook(file, elf);
  }
  std::vector<uint8_t> head(
      static_cast<std::size_t>(std::min<uint64_t>(file.Size, HeadSize)));
  if (!file.ReadAt(0, head)) {
    return CannotRead();
  }
  if (LooksLikeHtml(head)) {
    return PageBook(file);
  }
  return Refused({"is not a Quire book"});
}

}  // namespace quire
