#include "document/glyph_table.h"

#include "document/code_page_437.h"
#include "document/grouped_number.h"

namespace quire {

std::vector<Glyph> BookGlyphs;

namespace {

void AppendString(std::string_view text, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

bool ReadString(std::span<const uint8_t> block, std::size_t* p,
                std::size_t limit, std::string* text) {
  if (*p >= block.size() || block[*p] > limit ||
      block.size() - *p - 1 < block[*p]) {
    return false;
  }
  const std::size_t length = block[*p];
  text->assign(reinterpret_cast<const char*>(block.data() + *p + 1), length);
  *p += 1 + length;
  return true;
}

// UTF-8 a terminal may be sent as it is: no control would act on it.
bool ShowableUtf8(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (std::size_t p = 0; p < text.size();) {
    char32_t code = 0;
    if (!DecodeUtf8(text, &p, &code) || code < 0x20 ||
        (code >= 0x7F && code < 0xA0)) {
      return false;
    }
  }
  return true;
}

bool IsReferenceByte(uint8_t byte) {
  return byte >= 0x80;
}

}  // namespace

std::vector<uint8_t> EncodeGlyphTable(std::span<const Glyph> glyphs) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(glyphs.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(glyphs.size() >> 8));
  for (const Glyph& glyph : glyphs) {
    out.push_back(glyph.Width);
    AppendString(glyph.Text, out);
    AppendString(glyph.Folded, out);
    AppendString(glyph.StandIn, out);
  }
  return out;
}

bool DecodeGlyphTable(std::span<const uint8_t> block,
                      std::vector<Glyph>* glyphs, std::string* error) {
  glyphs->clear();
  if (block.size() < 2) {
    *error = "the glyph table has no count";
    return false;
  }
  const std::size_t count = block[0] | (std::size_t{block[1]} << 8);
  if (count > MaxGlyphs) {
    *error =
        "the glyph table holds more than " + Grouped(MaxGlyphs) + " glyphs";
    return false;
  }
  std::size_t p = 2;
  for (std::size_t n = 1; n <= count; ++n) {
    Glyph glyph;
    const std::string where = "glyph " + Grouped(n);
    if (p >= block.size()) {
      *error = "the glyph table ends before " + where;
      return false;
    }
    glyph.Width = block[p++];
    if (glyph.Width != 1 && glyph.Width != 2) {
      *error = where + " is neither one nor two columns wide";
      return false;
    }
    if (!ReadString(block, &p, MaxGlyphText, &glyph.Text) ||
        !ReadString(block, &p, MaxGlyphText, &glyph.Folded) ||
        !ReadString(block, &p, MaxStandIn, &glyph.StandIn)) {
      *error = "the glyph table ends inside " + where;
      return false;
    }
    if (!ShowableUtf8(glyph.Text) || !ShowableUtf8(glyph.Folded) ||
        glyph.StandIn.empty()) {
      *error = where + " is not a character to show";
      return false;
    }
    glyphs->push_back(std::move(glyph));
  }
  if (p != block.size()) {
    *error = "the glyph table has bytes after its last glyph";
    return false;
  }
  return true;
}

const Glyph* GlyphOfCell(GlyphCell cell) {
  const std::size_t number = GlyphNumberOf(cell);
  if (number == 0 || number > BookGlyphs.size()) {
    return nullptr;
  }
  return &BookGlyphs[number - 1];
}

void AppendGlyphReference(std::size_t number, std::string& out) {
  if (number <= ShortGlyphs) {
    out += static_cast<char>(ShortGlyphReference);
    out += static_cast<char>(0x80 + number - 1);
    return;
  }
  const std::size_t rest = number - ShortGlyphs - 1;
  out += static_cast<char>(LongGlyphReference);
  out += static_cast<char>(0x80 + rest / 128);
  out += static_cast<char>(0x80 + rest % 128);
}

GlyphEscape ReadGlyphEscape(std::span<const uint8_t> bytes) {
  GlyphEscape escape;
  if (bytes.size() >= 2 && bytes[0] == CharacterEscape && bytes[1] != 13) {
    escape.Length = 2;
    escape.Character = bytes[1];
  } else if (bytes.size() >= 2 && bytes[0] == ShortGlyphReference &&
             IsReferenceByte(bytes[1])) {
    escape.Length = 2;
    escape.Glyph = static_cast<GlyphCell>(bytes[1] - 0x80 + 1);
  } else if (bytes.size() >= 3 && bytes[0] == LongGlyphReference &&
             IsReferenceByte(bytes[1]) && IsReferenceByte(bytes[2])) {
    escape.Length = 3;
    escape.Glyph = static_cast<GlyphCell>(
        ShortGlyphs + 1 + (bytes[1] - 0x80) * 128 + (bytes[2] - 0x80));
  }
  return escape;
}

}  // namespace quire
