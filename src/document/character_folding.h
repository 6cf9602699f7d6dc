// What find compares: each character of a line, a code page 437 byte or a
// glyph of the book's table, as its case-folded UTF-8 form, and the same
// for text typed at a prompt, which is UTF-8. The glyphs' folded forms come
// from the book (the binder also puts there the other cased forms of its
// letters, so that a capital typed finds a small letter the book holds);
// code page 437 folds by a table of its own 256 characters.

#ifndef QUIRE_DOCUMENT_CHARACTER_FOLDING_H_
#define QUIRE_DOCUMENT_CHARACTER_FOLDING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/glyph_table.h"

namespace quire {

// The case-folded UTF-8 form of code page 437 character `byte`, as Unicode
// folds the character the screen shows for it (bytes below 32 as their
// glyphs, so as a typed ☺ finds the one a line shows): "é" for É, "σ" for
// Σ, "ss" for ß.
std::string_view CodePageFolded(uint8_t byte);

// The glyph of the book's table whose text is `character` (UTF-8), or
// NoGlyph.
GlyphCell GlyphOfText(std::string_view character);

// Whether code point `code` belongs to the character before it, as a
// terminal shows it: a combining mark, a variation selector, a zero-width
// joiner or what follows one (`previous`), an emoji modifier.
bool JoinsPrevious(char32_t code, char32_t previous);

// The bytes of the character that starts at `at` of UTF-8 `text`: its code
// point and those that join it. A byte that is not UTF-8 is a character of
// its own. At least 1 while `at` is inside the text.
std::size_t CharacterLength(std::string_view text, std::size_t at);

// Appends the folded form of one character (UTF-8, as CharacterLength cuts
// it): the code page's form, else the form the book gives the glyph, else
// each code point by the code page or the book where they know it and as it
// is where neither does.
void AppendFoldedCharacter(std::string_view character, std::string& out);

// Every character of UTF-8 `text` folded.
std::string FoldedText(std::string_view text);

// The columns a character takes that neither the code page nor the book
// knows: 2 in the blocks of wide characters (CJK, kana, hangul, full-width
// forms, the emoji blocks) or with an emoji presentation selector, else 1.
uint8_t ColumnsOfUnknownCharacter(std::string_view character);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_CHARACTER_FOLDING_H_
