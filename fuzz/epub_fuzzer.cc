// Any bytes as an EPUB: bytes that begin as a zip archive does are the
// archive itself; any others are cut at each "|" into the package document,
// the navigation document and two chapters of a zip built around them, so
// that the fuzzer reaches the reading of the book and not only of the zip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bind/bind_book.h"
#include "tools/bind/epub.h"
#include "tools/bind/zip_maker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quire;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string book;
  if (bytes.starts_with("PK")) {
    book = std::string(bytes);
  } else {
    std::vector<std::string> parts(1);
    for (char c : bytes) {
      if (c == '|' && parts.size() < 4) {
        parts.emplace_back();
      } else {
        parts.back() += c;
      }
    }
    parts.resize(4);
    book = MakeZip({
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<container><rootfiles><rootfile full-path=\"content.opf\" "
         "media-type=\"application/oebps-package+xml\"/></rootfiles>"
         "</container>"},
        {"content.opf", parts[0]},
        {"nav.xhtml", parts[1]},
        {"one.xhtml", parts[2]},
        {"two.xhtml", parts[3]},
    });
  }
  ManuscriptSource source;
  source.FileName = "book.epub";
  Manuscript manuscript;
  std::string error;
  if (ParseEpub(book, source, &manuscript, &error)) {
    if (manuscript.Lines.empty()) {
      std::abort();
    }
    BindOptions quick;
    quick.Choice.PoolSize = 64;
    quick.Choice.SwapRounds = 0;
    BindManuscript(manuscript, &error, quick);
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
