// An EPUB book (2 or 3) read into the lines, sections and settings of a
// book: its spine's documents in order through the HTML reader, its table
// of contents as the section menu, its title, creator and language for the
// banner and the information screen.

#ifndef QUIRE_TOOLS_BIND_EPUB_H_
#define QUIRE_TOOLS_BIND_EPUB_H_

#include <string>
#include <string_view>
#include <vector>

#include "tools/bind/manuscript.h"

namespace quire {

// Whether a file of this name is an EPUB: it ends in .epub.
bool IsEpubName(std::string_view path);

// Parses the zip archive `bytes` as an EPUB. A malformed book or one whose
// documents are encrypted (DRM) is refused with a message that says so.
bool ParseEpub(std::string_view bytes, const ManuscriptSource& source,
               Manuscript* out, std::string* error);

// The text documents of the spine in order, as names inside the archive,
// for those who compare the book with them. Empty when the archive is no
// EPUB.
std::vector<std::string> EpubSpine(std::string_view bytes);

// One file of the archive; false when it is not there or cannot be read.
bool EpubFile(std::string_view bytes, const std::string& name,
              std::string* contents);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_EPUB_H_
