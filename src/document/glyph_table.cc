#include "document/glyph_table.h"

#include <algorithm>

#include "document/code_page_437.h"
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

// A width, three lengths, a character of text and of its folded form and
// a stand-in.
constexpr std::size_t MinGlyphBytes = 7;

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

// The reader reads this once; its messages say what is wrong without
// numbers, so that every book carries little code for them.
bool DecodeGlyphTable(std::span<const uint8_t> block,
                      std::vector<BookGlyph>* glyphs, std::string* error) {
  glyphs->clear();
  const char* problem = nullptr;
  std::size_t count = 0;
  std::size_t p = 2;
  if (block.size() < 2) {
    problem = "the glyph table has no count";
  } else if (count = ReadLe16(block.data()); count > MaxGlyphs) {
    problem = "the glyph table holds more glyphs than a book may";
  } else {
    // Moving thousands of entries at each growth cost more than reading
    // them; a damaged count is held to what the bytes could hold.
    glyphs->reserve(std::min(count, (block.size() - 2) / MinGlyphBytes));
  }
  for (std::size_t n = 1; problem == nullptr && n <= count; ++n) {
    if (p >= block.size()) {
      problem = "the glyph table ends before its last glyph";
      break;
    }
    BookGlyph& glyph = glyphs->emplace_back();  // Read in place.
    glyph.Width = block[p++];
    if (glyph.Width != 1 && glyph.Width != 2) {
      problem = "a glyph is neither one nor two columns wide";
    } else if (!ReadString(block, &p, MaxGlyphText, &glyph.Text) ||
               !ReadString(block, &p, MaxGlyphText, &glyph.Folded) ||
               !ReadString(block, &p, MaxStandIn, &glyph.StandIn)) {
      problem = "the glyph table ends inside a glyph";
    } else if (!ShowableUtf8(glyph.Text) || !ShowableUtf8(glyph.Folded) ||
               glyph.StandIn.empty()) {
      problem = "a glyph is not a character to show";
    }
  }
  if (problem == nullptr && p != block.size()) {
    problem = "the glyph table has bytes after its last glyph";
  }
  if (problem != nullptr) {
    glyphs->clear();
    *error = problem;
    return false;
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
