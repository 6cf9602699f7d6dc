#include "document/glyph_table.h"

#include <algorithm>

#include "document/document_header.h"
#include "document/header_glyphs.h"
#include "document/little_endian.h"

namespace quire {

std::vector<BookGlyph> BookGlyphs;
bool BookHasGlyphTable = false;

namespace {

void AppendString(std::string_view text, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The length of the UTF-8 character at `p` that a terminal may be sent as
// it is (no control would act on it), or 0. Inline here: the table's check
// runs over every glyph of a book before its first screen.
std::size_t ShowableCharacterAt(const uint8_t* p, std::size_t left) {
  const uint8_t b0 = p[0];
  if (b0 < 0x80) {
    return b0 >= 0x20 && b0 != 0x7F ? 1 : 0;
  }
  std::size_t extra = 0;
  char32_t value = 0;
  char32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, value = b0 & 0x1F, least = 0xA0;  // C1 controls are below.
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, value = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, value = b0 & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (extra >= left) {
    return 0;
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      return 0;
    }
    value = (value << 6) | (p[i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  return extra + 1;
}

bool ShowableUtf8(const uint8_t* text, std::size_t length) {
  if (length == 0) {
    return false;
  }
  for (std::size_t p = 0; p < length;) {
    const std::size_t step = ShowableCharacterAt(text + p, length - p);
    if (step == 0) {
      return false;
    }
    p += step;
  }
  return true;
}

bool IsReferenceByte(uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F;
}

// 141 would be a carriage return less 128.
constexpr uint8_t EscapedCarriageReturnLetter = 0x8D;
constexpr uint8_t ItsEscape = 0xFF;

}  // namespace

std::vector<uint8_t> EncodeGlyphTable(std::span<const BookGlyph> glyphs) {
  std::vector<uint8_t> out;
  out.resize(2);
  WriteLe16(static_cast<uint16_t>(glyphs.size()), out.data());
  for (const BookGlyph& glyph : glyphs) {
    out.push_back(glyph.Width);
    AppendString(glyph.Text, out);
    AppendString(glyph.Folded, out);
    AppendString(glyph.StandIn, out);
  }
  return out;
}

namespace {

// Checks the whole block in one pass over its bytes, before anything is
// built of it, so that a damaged table costs nothing and a sound one is
// copied once.
const char* CheckGlyphTable(std::span<const uint8_t> block,
                            std::size_t* count) {
  if (block.size() < 2) {
    return "the glyph table has no count";
  }
  *count = ReadLe16(block.data());
  if (*count > MaxGlyphs) {
    return "the glyph table holds more glyphs than a book may";
  }
  const uint8_t* bytes = block.data();
  const std::size_t size = block.size();
  std::size_t p = 2;
  for (std::size_t n = 0; n < *count; ++n) {
    if (p >= size) {
      return "the glyph table ends before its last glyph";
    }
    if (bytes[p] != 1 && bytes[p] != 2) {
      return "a glyph is neither one nor two columns wide";
    }
    ++p;
    bool showable = true;
    // Its text and folded form, then its stand-in: code page 437 bytes,
    // only not empty.
    for (int k = 0; k < 3; ++k) {
      const std::size_t limit = k < 2 ? MaxGlyphText : MaxStandIn;
      if (p >= size || bytes[p] > limit || size - p - 1 < bytes[p]) {
        return "the glyph table ends inside a glyph";
      }
      const std::size_t length = bytes[p];
      showable = showable &&
                 (k < 2 ? ShowableUtf8(bytes + p + 1, length) : length != 0);
      p += 1 + length;
    }
    if (!showable) {
      return "a glyph is not a character to show";
    }
  }
  if (p != size) {
    return "the glyph table has bytes after its last glyph";
  }
  return nullptr;
}

void ReadString(std::span<const uint8_t> block, std::size_t* p,
                std::string& text) {
  const std::size_t length = block[*p];
  text.assign(reinterpret_cast<const char*>(block.data() + *p + 1), length);
  *p += 1 + length;
}

}  // namespace

// The reader reads this once; its messages say what is wrong without
// numbers, so that every book carries little code for them.
bool DecodeGlyphTable(std::span<const uint8_t> block,
                      std::vector<BookGlyph>* glyphs, std::string* error) {
  glyphs->clear();
  std::size_t count = 0;
  if (const char* problem = CheckGlyphTable(block, &count)) {
    *error = problem;
    return false;
  }
  glyphs->resize(count);
  std::size_t p = 2;
  for (BookGlyph& glyph : *glyphs) {  // Read in place.
    glyph.Width = block[p++];
    ReadString(block, &p, glyph.Text);
    ReadString(block, &p, glyph.Folded);
    ReadString(block, &p, glyph.StandIn);
  }
  return true;
}

bool LoadBookGlyphs(std::string* problem) {
  BookGlyphs.clear();
  BookHasGlyphTable = false;
  const std::span<const uint8_t> block = BookBlock(GlyphTableTag);
  if (block.empty()) {
    return LoadHeaderGlyphs(problem);
  }
  std::vector<BookGlyph> glyphs;
  if (!DecodeGlyphTable(block, &glyphs, problem)) {
    return false;
  }
  BookGlyphs = std::move(glyphs);
  BookHasGlyphTable = true;
  return LoadHeaderGlyphs(problem);
}

const BookGlyph* GlyphOfCell(GlyphCell cell) {
  const std::size_t number = GlyphNumberOf(cell);
  if (number == 0 || number > BookGlyphs.size()) {
    return nullptr;
  }
  return &BookGlyphs[number - 1];
}

void AppendGlyphReference(std::size_t number, std::string& out) {
  if (number <= ShortGlyphs) {
    out += static_cast<char>(ShortGlyphReference);
    out += static_cast<char>(0x20 + number - 1);
    return;
  }
  const std::size_t rest = number - ShortGlyphs - 1;
  out += static_cast<char>(LongGlyphReference);
  out += static_cast<char>(0x20 + rest / ReferenceDigits);
  out += static_cast<char>(0x20 + rest % ReferenceDigits);
}

void AppendCharacterEscape(uint8_t character, std::string& out) {
  out += static_cast<char>(CharacterEscape);
  out += static_cast<char>(
      character == EscapedCarriageReturnLetter ? ItsEscape : character - 0x80);
}

GlyphEscape ReadGlyphEscape(std::span<const uint8_t> bytes) {
  GlyphEscape escape;
  if (bytes.size() >= 2 && bytes[0] == CharacterEscape &&
      (bytes[1] < 0x7F || bytes[1] == ItsEscape) && bytes[1] != 13) {
    escape.Length = 2;
    escape.Character = bytes[1] == ItsEscape
                           ? EscapedCarriageReturnLetter
                           : static_cast<uint8_t>(bytes[1] + 0x80);
  } else if (bytes.size() >= 2 && bytes[0] == ShortGlyphReference &&
             IsReferenceByte(bytes[1])) {
    escape.Length = 2;
    escape.Glyph = static_cast<GlyphCell>(bytes[1] - 0x20 + 1);
  } else if (bytes.size() >= 3 && bytes[0] == LongGlyphReference &&
             IsReferenceByte(bytes[1]) && IsReferenceByte(bytes[2])) {
    escape.Length = 3;
    escape.Glyph = static_cast<GlyphCell>(ShortGlyphs + 1 +
                                          (bytes[1] - 0x20) * ReferenceDigits +
                                          (bytes[2] - 0x20));
  }
  return escape;
}

}  // namespace quire
