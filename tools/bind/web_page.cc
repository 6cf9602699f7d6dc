#include "tools/bind/web_page.h"

#include <zlib.h>

#include <vector>

#include "platform/search_path.h"
#include "tools/bind/readers.h"

namespace quire {
namespace {

// The page reader holds these elements empty: the binder fills them in.
// They hold data, not script, so the page's Content-Security-Policy stays
// as the reader was built.
std::string EmptyElement(std::string_view id) {
  return "<script type=\"application/octet-stream\" id=\"" + std::string(id) +
         "\"></script>";
}

// zlib's own format (RFC 1950), which a browser's DecompressionStream
// unpacks as "deflate". False only when zlib has no memory for it.
bool Deflate(std::span<const uint8_t> bytes, std::vector<uint8_t>* packed) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  packed->resize(size);
  if (compress2(packed->data(), &size, bytes.data(),
                static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return false;
  }
  packed->resize(size);
  return true;
}

}  // namespace

std::string DefaultPageReader() {
  const std::string readers = ReadersDirectory(ExecutableDirectory());
  return (readers.empty() ? std::string("readers") : readers) +
         "/web/reader.html";
}

std::string Base64(std::span<const uint8_t> bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group =
        uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) {
      text.push_back(Digits[(group >> shift) & 63]);
    }
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    const uint32_t group = uint32_t{bytes[i]} << 16 |
                           (left == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    text.push_back(Digits[(group >> 18) & 63]);
    text.push_back(Digits[(group >> 12) & 63]);
    text.push_back(left == 2 ? Digits[(group >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

bool PageDataElement(std::string_view id, std::span<const uint8_t> bytes,
                     std::string* element) {
  if (bytes.empty()) {
    *element = EmptyElement(id);
    return true;
  }
  std::vector<uint8_t> packed;
  if (!Deflate(bytes, &packed)) {
    return false;
  }
  *element = "<script type=\"application/octet-stream\" id=\"" +
             std::string(id) + "\" data-packing=\"deflate\" data-length=\"" +
             std::to_string(bytes.size()) + "\">" + Base64(packed) +
             "</script>";
  return true;
}

bool MakeWebPage(std::string_view reader, std::span<const uint8_t> book,
                 std::span<const uint8_t> help, std::string* page,
                 std::string* error) {
  const std::string bookElement = EmptyElement("quire-book");
  const std::string helpElement = EmptyElement("quire-help");
  const std::size_t bookAt = reader.find(bookElement);
  const std::size_t helpAt = reader.find(helpElement);
  if (bookAt == std::string_view::npos || helpAt == std::string_view::npos ||
      helpAt < bookAt) {
    *error = "not a Quire page reader (make web builds one)";
    return false;
  }
  std::string bookData;
  std::string helpData;
  if (!PageDataElement("quire-book", book, &bookData) ||
      !PageDataElement("quire-help", help, &helpData)) {
    *error = "out of memory packing the book";
    return false;
  }
  const std::size_t bookEnd = bookAt + bookElement.size();
  page->clear();
  page->append(reader.substr(0, bookAt));
  page->append(bookData);
  page->append(reader.substr(bookEnd, helpAt - bookEnd));
  page->append(helpData);
  page->append(reader.substr(helpAt + helpElement.size()));
  return true;
}

}  // namespace quire
