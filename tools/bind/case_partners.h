// The other cased forms of a book's letters, for its glyph table: the
// reader folds what is typed at its prompt by the book alone, so a capital
// typed must find a small letter the book holds (ΣΟΦΊΑ finds σοφία) even
// where the book never uses the capital. No line refers to these entries.

#ifndef QUIRE_TOOLS_BIND_CASE_PARTNERS_H_
#define QUIRE_TOOLS_BIND_CASE_PARTNERS_H_

#include <vector>

#include "document/glyph_table.h"
#include "tools/bind/manuscript.h"

namespace quire {

// The manuscript's glyphs as they are (their numbers unchanged), then every
// character beyond code page 437 that folds as one of them or as a code page
// letter from 80h that the lines use, and is not in the table yet: its
// capital, small or title form, a final sigma. Stops at MaxGlyphs.
std::vector<BookGlyph> WithCasePartners(const Manuscript& manuscript);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_CASE_PARTNERS_H_
