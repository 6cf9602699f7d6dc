// Arbitrary bytes as a file that may hold a book, by the first byte's
// remainder by three: the bytes as they are (a trailer, an ELF reader, a
// page); the rest as the base64 of a web edition page's book; or the rest
// as the zlib stream of a page's packed book, so that mutations reach the
// page's decoding and the unpacking. Whatever is found must be a book the
// checker accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "document/book_file.h"
#include "document/book_payload.h"
#include "document/payload_trailer.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string Base64(const uint8_t* data, std::size_t size) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < size; i += 3) {
    const uint32_t group = uint32_t{data[i]} << 16 |
                           (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0) |
                           (i + 2 < size ? uint32_t{data[i + 2]} : 0);
    text += Digits[group >> 18];
    text += Digits[(group >> 12) & 63];
    text += i + 1 < size ? Digits[(group >> 6) & 63] : '=';
    text += i + 2 < size ? Digits[group & 63] : '=';
  }
  return text;
}

std::vector<uint8_t> Page(const std::string& attributes,
                          const std::string& data) {
  const std::string page =
      "<!DOCTYPE html>\n<script type=\"application/octet-stream\" "
      "id=\"quire-book\"" +
      attributes + ">" + data + "</script>\n";
  return {page.begin(), page.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quire;
  std::vector<uint8_t> file(data, data + size);
  if (size > 0 && data[0] % 3 == 1) {
    file = Page("", std::string(data + 1, data + size));
  } else if (size > 0 && data[0] % 3 == 2) {
    file = Page(" data-packing=\"deflate\" data-length=\"" +
                    std::to_string(PayloadSize + TrailerSize) + "\"",
                Base64(data + 1, size - 1));
  }
  const BookInFile found = FindBookInFile(BytesInMemory(file));
  if (found.Form == BookFileForm::None) {
    Require(found.Book.empty() && !found.Problem.empty());
    return 0;
  }
  Require(found.Book.size() == PayloadSize + TrailerSize);
  Require(CheckPayload(std::span<const uint8_t>(found.Book).first(PayloadSize))
              .PayloadValid);
  return 0;
}
