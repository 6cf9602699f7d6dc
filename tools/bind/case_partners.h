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

// Appends to `table` (the manuscript's glyphs and any the binder added,
// whose numbers stay as they are) every character beyond code page 437 that
// folds as one of them or as a code page letter from 80h that the lines
// use, and is not in the table yet: its capital, small or title form, a
// final sigma. Stops at MaxGlyphs.
void AddCasePartners(const Manuscript& manuscript,
                     std::vector<BookGlyph>* table);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_CASE_PARTNERS_H_
