// The web edition of a book: the page reader (the reader compiled to
// WebAssembly in its page, made by `make web`) with the book's bytes, and a
// help file when one is given, filled in packed (zlib's deflate) and in
// base64, as docs/book-format.md describes under "The web edition page".

#ifndef QUIRE_TOOLS_BIND_WEB_PAGE_H_
#define QUIRE_TOOLS_BIND_WEB_PAGE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quire {

// The page reader in the binder's readers folder: web/reader.html.
std::string DefaultPageReader();

// `bytes` in base64, without line breaks.
std::string Base64(std::span<const uint8_t> bytes);

// The element that carries `bytes` in a page, packed, under `id`
// ("quire-book" or "quire-help"); the empty element when there are none.
// False only when there is no memory to pack them.
bool PageDataElement(std::string_view id, std::span<const uint8_t> bytes,
                     std::string* element);

// The page for `book` (the bytes a bound book carries after its reader:
// payload and trailer, or volumes and their directory) and `help`
// (HELP.DOC's bytes, empty for none). False, with `error` set, when
// `reader` is not a page reader.
bool MakeWebPage(std::string_view reader, std::span<const uint8_t> book,
                 std::span<const uint8_t> help, std::string* page,
                 std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_WEB_PAGE_H_
