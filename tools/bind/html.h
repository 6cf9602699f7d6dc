// A web page (HTML or XHTML) read into the lines, sections and settings of
// a book through libxml2's HTML parser and the layout Markdown shares.

#ifndef QUIRE_TOOLS_BIND_HTML_H_
#define QUIRE_TOOLS_BIND_HTML_H_

#include <string>
#include <string_view>

#include "tools/bind/manuscript.h"

namespace quire {

// Whether a file of this name is a web page: .html, .htm or .xhtml.
bool IsHtmlName(std::string_view path);

// What a page of Quire's own is: a book that `quire-bind --html` wrote
// (the page carries its payload), the reader page without a book, or
// neither (a source).
enum class QuirePage { None, Book, Reader };
QuirePage QuirePageOf(std::string_view bytes);

// Parses `bytes` as a web page: its <title> and meta author fill the
// banner and information screen as front matter does. Messages as
// ParseManuscript gives them; a page has line numbers but no columns.
bool ParseHtml(std::string_view bytes, const ManuscriptSource& source,
               Manuscript* out, std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_HTML_H_
