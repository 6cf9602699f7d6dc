#include "tools/bind/header_text.h"

#include "document/code_page_437.h"
#include "tools/bind/characters.h"
#include "tools/bind/manuscript.h"
#include "tools/bind/wrapping.h"

namespace quire {

namespace {

constexpr std::size_t MarkLength = 3;

// Marks beyond MaxGlyphs stand for EscapeBytes: the last for the first.
constexpr unsigned LastMark = 0x3FFF;
static_assert(LastMark - EscapeBytes.size() >= MaxGlyphs);

// A character of a header string: a glyph of the table, or a code page
// byte (Glyph 0), written `Length` bytes long.
struct HeaderCharacter {
  std::size_t Length = 1;
  uint16_t Glyph = 0;
  uint8_t Byte = 0;
};

HeaderCharacter CharacterAt(std::string_view text, std::size_t at,
                            std::span<const BookGlyph> glyphs) {
  const HeaderCharacter plain{.Byte = static_cast<uint8_t>(text[at])};
  if (plain.Byte != GlyphMark || text.size() - at < MarkLength) {
    return plain;
  }
  const auto high = static_cast<uint8_t>(text[at + 1]);
  const auto low = static_cast<uint8_t>(text[at + 2]);
  if (high < 0x80 || low < 0x80) {
    return plain;
  }
  const unsigned rest = (high & 0x7Fu) << 7 | (low & 0x7Fu);
  if (rest > LastMark - EscapeBytes.size()) {
    return {.Length = MarkLength, .Byte = EscapeBytes[LastMark - rest]};
  }
  return rest < glyphs.size()
             ? HeaderCharacter{.Length = MarkLength,
                               .Glyph = static_cast<uint16_t>(rest + 1)}
             : plain;
}

// Calls `each(bytes, character)` for each character of `text`.
template <typename Each>
void ForEachCharacter(std::string_view text, std::span<const BookGlyph> glyphs,
                      Each each) {
  for (std::size_t i = 0; i < text.size();) {
    const HeaderCharacter c = CharacterAt(text, i, glyphs);
    if (!each(text.substr(i, c.Length), c)) {
      return;
    }
    i += c.Length;
  }
}

void AppendMark(unsigned rest, std::string* out) {
  *out += static_cast<char>(GlyphMark);
  *out += static_cast<char>(0x80 | (rest >> 7));
  *out += static_cast<char>(0x80 | (rest & 0x7F));
}

}  // namespace

void AppendGlyphMark(uint16_t number, std::string* out) {
  AppendMark(number - 1u, out);
}

void AppendHeaderByte(uint8_t byte, bool glyphs, std::string* out) {
  if (const std::size_t escape = EscapeByteIndex(byte);
      glyphs && escape < EscapeBytes.size()) {
    AppendMark(LastMark - static_cast<unsigned>(escape), out);
  } else {
    *out += static_cast<char>(byte);
  }
}

void AppendHeaderCharacter(ParseReport* report, char32_t code, int line,
                           int column, std::string* out) {
  std::vector<Piece> cells;
  report->AppendCell(code, line, column, Piece{}, &cells);
  if (cells.front().Glyph != 0) {
    AppendGlyphMark(cells.front().Glyph, out);
  } else {
    AppendHeaderByte(cells.front().Byte, report->GlyphsAllowed, out);
  }
}

std::size_t HeaderColumns(std::string_view text,
                          std::span<const BookGlyph> glyphs) {
  return HeaderStandIns(text, glyphs).size();
}

std::size_t HeaderBytesWithin(std::string_view text, std::size_t columns,
                              std::span<const BookGlyph> glyphs) {
  std::size_t bytes = 0;
  std::size_t used = 0;
  ForEachCharacter(text, glyphs, [&](std::string_view c, HeaderCharacter h) {
    const std::size_t width = h.Glyph != 0 ? glyphs[h.Glyph - 1].Width : 1;
    if (used + width > columns) {
      return false;
    }
    used += width;
    bytes += c.size();
    return true;
  });
  return bytes;
}

bool HeaderSingleByte(std::string_view text, std::span<const BookGlyph> glyphs,
                      uint8_t* byte) {
  if (text.empty()) {
    return false;
  }
  const HeaderCharacter c = CharacterAt(text, 0, glyphs);
  *byte = c.Byte;
  return c.Glyph == 0 && c.Length == text.size();
}

std::string HeaderStandIns(std::string_view text,
                           std::span<const BookGlyph> glyphs) {
  std::string out;
  ForEachCharacter(text, glyphs, [&](std::string_view, HeaderCharacter c) {
    if (c.Glyph == 0) {
      out += static_cast<char>(c.Byte);
      return true;
    }
    const BookGlyph& g = glyphs[c.Glyph - 1];
    out += g.StandIn[0];
    if (g.Width == 2) {
      out += ' ';
    }
    return true;
  });
  return out;
}

std::string HeaderTextUtf8(std::string_view text,
                           std::span<const BookGlyph> glyphs) {
  std::string out;
  ForEachCharacter(text, glyphs, [&](std::string_view, HeaderCharacter c) {
    if (c.Glyph != 0) {
      out += glyphs[c.Glyph - 1].Text;
    } else {
      AppendUtf8(Cp437ToUnicode(c.Byte), out);
    }
    return true;
  });
  return out;
}

std::string HeaderGlyphBytes(std::string_view text,
                             std::span<const BookGlyph> glyphs,
                             const EscapeByteGlyphNumbers& escapes) {
  std::string out;
  bool any = false;
  ForEachCharacter(text, glyphs, [&](std::string_view, HeaderCharacter c) {
    const std::size_t escape = EscapeByteIndex(c.Byte);
    if (c.Glyph != 0) {
      AppendGlyphReference(c.Glyph, out);
      any = true;
    } else if (escape < escapes.size() && escapes[escape] != 0) {
      AppendGlyphReference(escapes[escape], out);
    } else {
      out += static_cast<char>(c.Byte);
    }
    return true;
  });
  return any ? out : std::string();
}

namespace {

// Calls `each(kind, number, text)` for each header string of `manuscript`.
template <typename Each>
void ForEachHeaderString(const Manuscript& manuscript, Each each) {
  const BookSettings& s = manuscript.Settings;
  each(HeaderString::Banner, 1, s.Banner);
  for (std::size_t i = 0; i < s.InfoLines.size(); ++i) {
    each(HeaderString::InfoLine, i + 1, s.InfoLines[i]);
  }
  for (std::size_t i = 0; i < manuscript.Sections.size(); ++i) {
    each(HeaderString::SectionTitle, i + 1, manuscript.Sections[i].Title);
  }
  for (std::size_t i = 0; i < s.TitleLines.size(); ++i) {
    each(HeaderString::TitleLine, i + 1, s.TitleLines[i]);
  }
}

}  // namespace

void ForEachHeaderEscapeByte(const Manuscript& manuscript,
                             const std::function<void(std::size_t)>& each) {
  const std::span<const BookGlyph> glyphs = manuscript.Glyphs;
  ForEachHeaderString(manuscript, [&](HeaderString, std::size_t,
                                      const std::string& text) {
    if (HeaderGlyphBytes(text, glyphs, {}).empty()) {
      return;
    }
    ForEachCharacter(text, glyphs, [&](std::string_view, HeaderCharacter c) {
      if (const std::size_t escape = EscapeByteIndex(c.Byte);
          c.Glyph == 0 && escape < EscapeBytes.size()) {
        each(escape);
      }
      return true;
    });
  });
}

std::vector<HeaderStringEntry> HeaderGlyphStrings(
    const Manuscript& manuscript, const EscapeByteGlyphNumbers& escapes) {
  std::vector<HeaderStringEntry> entries;
  ForEachHeaderString(manuscript, [&](HeaderString kind, std::size_t number,
                                      const std::string& text) {
    std::string bytes = HeaderGlyphBytes(text, manuscript.Glyphs, escapes);
    if (!bytes.empty()) {
      entries.push_back(
          {kind, static_cast<uint32_t>(number), std::move(bytes)});
    }
  });
  return entries;
}

}  // namespace quire
