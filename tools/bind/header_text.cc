#include "tools/bind/header_text.h"

#include "document/code_page_437.h"
#include "tools/bind/characters.h"
#include "tools/bind/manuscript.h"
#include "tools/bind/wrapping.h"

namespace quire {

namespace {

constexpr std::size_t MarkLength = 3;

// The glyph whose mark begins at `at`, or 0.
uint16_t MarkAt(std::string_view text, std::size_t at,
                std::span<const BookGlyph> glyphs) {
  if (static_cast<uint8_t>(text[at]) != GlyphMark ||
      text.size() - at < MarkLength) {
    return 0;
  }
  const auto high = static_cast<uint8_t>(text[at + 1]);
  const auto low = static_cast<uint8_t>(text[at + 2]);
  if (high < 0x80 || low < 0x80) {
    return 0;
  }
  const std::size_t number = ((high & 0x7Fu) << 7 | (low & 0x7Fu)) + 1;
  return number <= glyphs.size() ? static_cast<uint16_t>(number) : 0;
}

// Calls `each(bytes, glyph)` for each character of `text`: its bytes and
// its glyph (0 for a code page byte).
template <typename Each>
void ForEachCharacter(std::string_view text, std::span<const BookGlyph> glyphs,
                      Each each) {
  for (std::size_t i = 0; i < text.size();) {
    const uint16_t glyph = MarkAt(text, i, glyphs);
    const std::size_t length = glyph != 0 ? MarkLength : 1;
    if (!each(text.substr(i, length), glyph)) {
      return;
    }
    i += length;
  }
}

}  // namespace

void AppendGlyphMark(uint16_t number, std::string* out) {
  const unsigned rest = number - 1u;
  *out += static_cast<char>(GlyphMark);
  *out += static_cast<char>(0x80 | (rest >> 7));
  *out += static_cast<char>(0x80 | (rest & 0x7F));
}

void AppendHeaderCharacter(ParseReport* report, char32_t code, int line,
                           int column, std::string* out) {
  std::vector<Piece> cells;
  report->AppendCell(code, line, column, Piece{}, &cells);
  if (cells.front().Glyph != 0) {
    AppendGlyphMark(cells.front().Glyph, out);
  } else {
    *out += static_cast<char>(cells.front().Byte);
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
  ForEachCharacter(text, glyphs, [&](std::string_view c, uint16_t glyph) {
    const std::size_t width = glyph != 0 ? glyphs[glyph - 1].Width : 1;
    if (used + width > columns) {
      return false;
    }
    used += width;
    bytes += c.size();
    return true;
  });
  return bytes;
}

std::string HeaderStandIns(std::string_view text,
                           std::span<const BookGlyph> glyphs) {
  std::string out;
  ForEachCharacter(text, glyphs, [&](std::string_view c, uint16_t glyph) {
    if (glyph == 0) {
      out += c;
      return true;
    }
    const BookGlyph& g = glyphs[glyph - 1];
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
  ForEachCharacter(text, glyphs, [&](std::string_view c, uint16_t glyph) {
    if (glyph != 0) {
      out += glyphs[glyph - 1].Text;
    } else {
      AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(c[0])), out);
    }
    return true;
  });
  return out;
}

std::string HeaderGlyphBytes(std::string_view text,
                             std::span<const BookGlyph> glyphs) {
  std::string out;
  bool any = false;
  ForEachCharacter(text, glyphs, [&](std::string_view c, uint16_t glyph) {
    if (glyph == 0) {
      out += c;
    } else {
      AppendGlyphReference(glyph, out);
      any = true;
    }
    return true;
  });
  return any ? out : std::string();
}

std::vector<HeaderStringEntry> HeaderGlyphStrings(
    const Manuscript& manuscript) {
  const std::span<const BookGlyph> glyphs = manuscript.Glyphs;
  const BookSettings& s = manuscript.Settings;
  std::vector<HeaderStringEntry> entries;
  const auto add = [&](HeaderString kind, std::size_t number,
                       const std::string& text) {
    std::string bytes = HeaderGlyphBytes(text, glyphs);
    if (!bytes.empty()) {
      entries.push_back(
          {kind, static_cast<uint32_t>(number), std::move(bytes)});
    }
  };
  add(HeaderString::Banner, 1, s.Banner);
  for (std::size_t i = 0; i < s.InfoLines.size(); ++i) {
    add(HeaderString::InfoLine, i + 1, s.InfoLines[i]);
  }
  for (std::size_t i = 0; i < manuscript.Sections.size(); ++i) {
    add(HeaderString::SectionTitle, i + 1, manuscript.Sections[i].Title);
  }
  for (std::size_t i = 0; i < s.TitleLines.size(); ++i) {
    add(HeaderString::TitleLine, i + 1, s.TitleLines[i]);
  }
  return entries;
}

}  // namespace quire
