// Any bytes as a web page: the reader must refuse or accept without harm,
// and whatever it accepts must bind into a book (or be refused for a limit).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/bind/bind_book.h"
#include "tools/bind/html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quire;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ManuscriptSource source;
  source.FileName = "page.html";
  Manuscript manuscript;
  std::string error;
  if (ParseHtml(bytes, source, &manuscript, &error)) {
    if (manuscript.Lines.empty()) {
      std::abort();  // Accepted, yet a book of no text.
    }
    BindOptions quick;
    quick.Choice.PoolSize = 64;
    quick.Choice.SwapRounds = 0;
    BindManuscript(manuscript, &error, quick);
  } else if (error.empty()) {
    std::abort();  // Refused without a word.
  }
  return 0;
}
