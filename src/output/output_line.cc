#include "output/output_line.h"

#include <string_view>
#include <vector>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

bool IsScreenOnly(std::string_view text) {
  return text.starts_with(ScreenOnlyPrefix);
}

// The margin and `decoded`, the text of a line of the kind `attributeCoded`
// says, as the prepared output line; false for a line only the screen shows.
bool Prepare(const std::string& decoded, bool attributeCoded,
             std::string& text) {
  text.clear();
  if (!attributeCoded && IsScreenOnly(decoded)) {
    return false;
  }
  text = MarginText + decoded;
  if (text.size() > MaxLineLength) {
    text.resize(MaxLineLength);
  }
  return true;
}

// `decoded` with each glyph of the book's table as its whole stand-in, a
// wide one's kept to its two columns.
std::string WithStandIns(const std::string& decoded,
                         const std::vector<GlyphCell>& glyphs) {
  std::string out;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const GlyphCell cell = i < glyphs.size() ? glyphs[i] : NoGlyph;
    const BookGlyph* glyph = GlyphOfCell(cell);
    if (glyph == nullptr || (cell & SecondHalfOfGlyph) != 0) {
      if (glyph == nullptr) {
        out += decoded[i];
      }
      continue;
    }
    std::string standIn = glyph->StandIn;
    if (glyph->Width == 2) {
      standIn.resize(2, ' ');
    }
    out += standIn;
  }
  return out;
}

}  // namespace

bool PrepareOutputLine(uint32_t line, std::string& text) {
  std::string decoded;
  std::vector<GlyphCell> glyphs;
  const bool attributeCoded = GetLineTextInto(line, true, decoded, glyphs);
  return Prepare(glyphs.empty() ? decoded : WithStandIns(decoded, glyphs),
                 attributeCoded, text);
}

bool PrepareTextFileLine(uint32_t line, StyleMarks marks, std::string& out) {
  out.clear();
  std::string decoded;
  std::string prepared;
  std::vector<GlyphCell> glyphs;
  const bool attributeCoded = GetLineGlyphsInto(line, decoded, glyphs);
  if (!Prepare(decoded, attributeCoded, prepared)) {
    return false;
  }
  if (!glyphs.empty()) {
    glyphs.insert(glyphs.begin(), MarginText.size(), NoGlyph);
    glyphs.resize(prepared.size(), NoGlyph);
  }
  AppendTextFileLine(
      prepared, marks, out,
      attributeCoded ? LineKind::AttributeCoded : LineKind::Plain, glyphs);
  return true;
}

void AppendTextFileLine(std::string_view prepared, StyleMarks marks,
                        std::string& out, LineKind kind,
                        std::span<const GlyphCell> glyphs) {
  const uint8_t marker = Header.PageBreakMarker;
  const bool plain = kind == LineKind::Plain;
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    const char c = prepared[i];
    const uint8_t byte = static_cast<uint8_t>(c);
    if (i < glyphs.size() && glyphs[i] != NoGlyph) {
      // A glyph's text once, at its first column.
      const BookGlyph* glyph = GlyphOfCell(glyphs[i]);
      if (glyph != nullptr && (glyphs[i] & SecondHalfOfGlyph) == 0) {
        out += glyph->Text;
      }
      continue;
    }
    if (marker != 0 && byte == marker) {
      continue;
    }
    if (plain && IsStyleCode(byte)) {
      if (marks == StyleMarks::Shown) {
        const bool on =
            byte == UnderlineOn || byte == BoldOn || byte == ItalicOn;
        out.push_back(on ? '<' : '>');
      }
      continue;
    }
    if ((plain && byte == FormFeed) || byte == 0) {
      out.push_back(' ');
    } else if (byte >= 32 && byte < 127) {
      out.push_back(c);
    } else {
      AppendUtf8(Cp437ToUnicode(byte), out);
    }
  }
}

bool PreparePlainLine(uint32_t line, std::string& text) {
  return PrepareTextFileLine(line, StyleMarks::LeftOut, text);
}

}  // namespace quire
