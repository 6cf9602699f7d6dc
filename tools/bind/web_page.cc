#include "tools/bind/web_page.h"

#include "platform/search_path.h"
#include "tools/bind/readers.h"

namespace quire {
namespace {

// Where the page reader keeps what the binder fills in: inside elements
// that hold data, not script, so that the page's Content-Security-Policy
// stays as the reader was built.
constexpr std::string_view BookMarker = "@BOOK@";
constexpr std::string_view HelpMarker = "@HELP@";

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

bool MakeWebPage(std::string_view reader, std::span<const uint8_t> book,
                 std::span<const uint8_t> help, std::string* page,
                 std::string* error) {
  const std::size_t bookAt = reader.find(BookMarker);
  const std::size_t helpAt = reader.find(HelpMarker);
  if (bookAt == std::string_view::npos || helpAt == std::string_view::npos ||
      helpAt < bookAt) {
    *error = "not a Quire page reader (make web builds one)";
    return false;
  }
  page->clear();
  page->append(reader.substr(0, bookAt));
  page->append(Base64(book));
  page->append(reader.substr(bookAt + BookMarker.size(),
                             helpAt - bookAt - BookMarker.size()));
  page->append(Base64(help));
  page->append(reader.substr(helpAt + HelpMarker.size()));
  return true;
}

}  // namespace quire
