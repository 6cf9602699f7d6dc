#include "output/output_line.h"

#include <string_view>

#include "document/code_page_437.h"
#include "document/document_header.h"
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

}  // namespace

bool PrepareOutputLine(uint32_t line, std::string& text) {
  LineText decoded = GetLineText(line, true);
  return Prepare(decoded.Text, decoded.AttributeCoded, text);
}

bool PrepareTextFileLine(uint32_t line, StyleMarks marks, std::string& out) {
  out.clear();
  std::string decoded;
  std::string prepared;
  const bool attributeCoded = GetLineGlyphsInto(line, decoded);
  if (!Prepare(decoded, attributeCoded, prepared)) {
    return false;
  }
  AppendTextFileLine(
      prepared, marks, out,
      attributeCoded ? LineKind::AttributeCoded : LineKind::Plain);
  return true;
}

void AppendTextFileLine(std::string_view prepared, StyleMarks marks,
                        std::string& out, LineKind kind) {
  const uint8_t marker = Header.PageBreakMarker;
  const bool plain = kind == LineKind::Plain;
  for (char c : prepared) {
    const uint8_t byte = static_cast<uint8_t>(c);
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
