#include "platform/terminal/code_page_glyphs.h"

namespace quire {
namespace {

// ASCII look-alikes for a terminal without UTF-8; box drawing goes through
// the terminal's own line-drawing set instead. A letter or digit stands only
// for itself in a plainer form (an accent dropped, a superscript lowered):
// one and a half shown as "12" would read as twelve. Where nothing fits, "?".
constexpr char AsciiLookAlike[257] =
    " ???***.***????*><|!??_|^?><?-^?"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAE??ooouuyOU????f"
    "aiounNao?--?\?!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#_||~"
    "a?????u???????e?=??\?()/~?..?n2# ";
static_assert(AsciiLookAlike[255] == ' ' && AsciiLookAlike[256] == '\0');

// A box character as the VT100 line-drawing letter that shows it, and the
// plain character for a terminal whose set lacks it.
struct LineCharacter {
  char Letter = 0;  // 0: not a line-drawing character.
  char Plain = 0;
};

LineCharacter LineDrawing(uint8_t byte) {
  switch (byte) {
    case 0xB3:
    case 0xBA:
      return {'x', '|'};
    case 0xC4:
    case 0xCD:
      return {'q', '-'};
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return {'l', '+'};
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8:
      return {'k', '+'};
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4:
      return {'m', '+'};
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return {'j', '+'};
    case 0xC3:
    case 0xC6:
    case 0xC7:
    case 0xCC:
      return {'t', '+'};
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB9:
      return {'u', '+'};
    case 0xC2:
    case 0xD1:
    case 0xD2:
    case 0xCB:
      return {'w', '+'};
    case 0xC1:
    case 0xCF:
    case 0xD0:
    case 0xCA:
      return {'v', '+'};
    case 0xC5:
    case 0xD7:
    case 0xD8:
    case 0xCE:
      return {'n', '+'};
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return {'a', ':'};
    case 0xDB:
      return {'0', '#'};
    case 0xF8:
      return {'f', '?'};
    case 0xF1:
      return {'g', '?'};
    default:
      return {};
  }
}

// What the terminal's acsc string shows for a VT100 letter; 0 if nothing.
char AltCharacter(std::string_view acsc, char letter) {
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    char shown = acsc[i + 1];
    if (acsc[i] == letter && static_cast<uint8_t>(shown) >= 0x20 &&
        static_cast<uint8_t>(shown) < 0x7F) {
      return shown;
    }
  }
  return 0;
}

}  // namespace

Glyph PlainGlyph(char c) {
  Glyph glyph;
  glyph.Bytes[0] = c;
  glyph.Length = 1;
  return glyph;
}

// Control code points would act on the terminal instead of showing.
Glyph Utf8Glyph(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF ||
      (c >= 0xD800 && c < 0xE000)) {
    return PlainGlyph(' ');
  }
  Glyph glyph;
  if (c < 0x80) {
    glyph.Bytes[0] = static_cast<char>(c);
    glyph.Length = 1;
  } else if (c < 0x800) {
    glyph.Bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    glyph.Bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    glyph.Length = 2;
  } else if (c < 0x10000) {
    glyph.Bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    glyph.Bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    glyph.Bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    glyph.Length = 3;
  } else {
    glyph.Bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    glyph.Bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    glyph.Bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    glyph.Bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    glyph.Length = 4;
  }
  return glyph;
}

Glyph CodePageGlyph(uint8_t byte, bool utf8, char32_t unicode, bool altCharset,
                    std::string_view acsc) {
  if (byte == 0 || byte == 255) {
    return PlainGlyph(' ');
  }
  if (utf8) {
    return Utf8Glyph(unicode);
  }
  if (LineCharacter line = LineDrawing(byte); line.Letter != 0) {
    char shown = altCharset ? AltCharacter(acsc, line.Letter) : 0;
    Glyph glyph = PlainGlyph(shown != 0 ? shown : line.Plain);
    glyph.AltCharset = shown != 0;
    return glyph;
  }
  return PlainGlyph(AsciiLookAlike[byte]);
}

}  // namespace quire
