// The characters of code page 437 as a terminal is sent them: their UTF-8
// forms, the VT100 line-drawing set for boxes, and ASCII look-alikes for a
// terminal with neither.

#ifndef QUIRE_PLATFORM_TERMINAL_CODE_PAGE_GLYPHS_H_
#define QUIRE_PLATFORM_TERMINAL_CODE_PAGE_GLYPHS_H_

#include <cstdint>
#include <string_view>

namespace quire {

// A character as the terminal is sent it.
struct Glyph {
  char Bytes[4] = {};
  uint8_t Length = 0;
  bool AltCharset = false;  // Sent in the terminal's line-drawing set.
};

// `c` alone.
Glyph PlainGlyph(char c);

// The UTF-8 form of `c`; a blank for a control code point or one that is
// not a character.
Glyph Utf8Glyph(char32_t c);

// Byte `byte` of the code page, which is `unicode`: its UTF-8 form with
// `utf8`; without, a box character in the terminal's alternate set as
// `acsc` maps it (where `altCharset` says it has one) or a plain stand-in,
// and anything else its ASCII look-alike. Bytes 0 and 255 are blanks.
Glyph CodePageGlyph(uint8_t byte, bool utf8, char32_t unicode, bool altCharset,
                    std::string_view acsc);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_CODE_PAGE_GLYPHS_H_
