// A Markdown document (CommonMark with tables, strikethrough, task lists and
// autolinks) read into the lines, sections and settings of a book, as a
// manuscript is: what follows the parse is the same for both.

#ifndef QUIRE_TOOLS_BIND_MARKDOWN_H_
#define QUIRE_TOOLS_BIND_MARKDOWN_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/bind/manuscript.h"

namespace quire {

// Whether a file of this name is Markdown: it ends in .md or .markdown.
bool IsMarkdownName(std::string_view path);

// Parses `bytes` as Markdown. Returns false and fills `error` with
// "file:line:column: message" for each fault, one a line, as
// ParseManuscript does; `source.ReadInclude` is not used.
bool ParseMarkdown(std::string_view bytes, const ManuscriptSource& source,
                   Manuscript* out, std::string* error);

// The same for bytes it may keep: a long manuscript is then held once, not
// twice, while it is parsed.
bool ParseMarkdownOwned(std::string bytes, const ManuscriptSource& source,
                        Manuscript* out, std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_MARKDOWN_H_
