// The glyphs of the header's strings (banner, title lines, section titles,
// information lines) in a book with a glyph table. The header keeps each
// string's code page 437 stand-in, one byte a column, so that everything
// that reads the header alone still reads something sensible and every
// check on it stays as it is; a book-level block gives the strings that
// hold glyphs, written with the same escapes as a line.

#ifndef QUIRE_DOCUMENT_HEADER_GLYPHS_H_
#define QUIRE_DOCUMENT_HEADER_GLYPHS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/glyph_table.h"

namespace quire {

constexpr std::string_view HeaderStringsTag = "HSTR";

// Which string of the header; the entries of the block come in the order of
// these bytes, then of their numbers.
enum class HeaderString : uint8_t {
  Banner = 'B',
  InfoLine = 'I',
  SectionTitle = 'S',  // Numbered across the book's volumes.
  TitleLine = 'T',
};

// One string of the block: its bytes are code page 437 characters, with
// glyph references and character escapes as in a glyph book's lines.
struct HeaderStringEntry {
  HeaderString Kind = HeaderString::Banner;
  uint32_t Number = 1;  // From 1; the banner's is 1.
  std::string Bytes = {};
};

// The block: each entry as its kind byte, its number (4 bytes), a length
// byte and its bytes.
std::vector<uint8_t> EncodeHeaderStrings(
    std::span<const HeaderStringEntry> entries);

// The columns of `bytes` as a header string written with `glyphs`: a glyph
// is the first byte of its stand-in and, for a wide one, a blank; the glyph
// of each column (none at all when it holds no glyph). False for a
// reference to a glyph the table lacks.
bool HeaderStringColumns(std::span<const uint8_t> bytes,
                         std::span<const BookGlyph> glyphs, std::string* text,
                         std::vector<GlyphCell>* cells);

// Reads the loaded book's block against its header and glyph table; false,
// with what is wrong, for a damaged one. A book without one has none.
bool LoadHeaderGlyphs(std::string* problem);

// The glyph of each of the first `length` columns of a header string (past
// its end, none), or an empty vector when it holds none: what WriteGlyphsAt
// takes beside the string as it is drawn, trimmed, padded or cut. A wide
// glyph whose right half is cut off keeps its left half, which the screen
// shows as "?".
std::vector<GlyphCell> HeaderGlyphs(HeaderString kind, uint32_t number,
                                    std::size_t length);

// `text`, header string `kind` `number` as it is (trimmed, padded or cut),
// in UTF-8: each glyph its text, a wide one cut in half "?", every other
// character its code page 437 one. For a page's title.
std::string HeaderStringUtf8(HeaderString kind, uint32_t number,
                             std::string_view text);

// The length of `text`, header string `kind` `number`, without the blanks
// at its end: the blank of a wide glyph's right half is no blank to trim.
std::size_t TrimmedLength(HeaderString kind, uint32_t number,
                          std::string_view text);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_HEADER_GLYPHS_H_
