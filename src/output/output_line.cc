/*
 * Turns a stored line into the text that is sent out. PrepareOutputLine decodes the line, rejects
 * screen-only text and adds the margin; AppendTextFileLine then turns the prepared bytes into
 * UTF-8, and PreparePlainLine runs both with the style codes left out.
 */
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

}  // namespace

bool PrepareOutputLine(uint16_t line, std::string& text) {
  text.clear();
  LineText decoded = GetLineText(line, true);
  // The prefix is tested on the decoded text, before a margin could push it away from the start.
  if (!decoded.AttributeCoded && IsScreenOnly(decoded.Text)) {
    return false;
  }
  text = MarginText + decoded.Text;
  if (text.size() > MaxLineLength) {
    text.resize(MaxLineLength);
  }
  return true;
}

void AppendTextFileLine(std::string_view prepared, StyleMarks marks,
                        std::string& out) {
  const uint8_t marker = Header.PageBreakMarker;
  for (char c : prepared) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // The marker is tested before the form feed, so a marker of 12 vanishes instead of becoming a
    // blank. A marker of 0 means none, and zero bytes then still become blanks.
    if (marker != 0 && byte == marker) {
      continue;
    }
    if (IsStyleCode(byte)) {
      if (marks == StyleMarks::Shown) {
        const bool on =
            byte == UnderlineOn || byte == BoldOn || byte == ItalicOn;
        out.push_back(on ? '<' : '>');
      }
      continue;
    }
    if (byte == FormFeed || byte == 0) {
      out.push_back(' ');
    } else if (byte >= 32 && byte < 127) {
      out.push_back(c);
    } else {
      // Bytes below 32, 127 and those from 128 up get here and go out as their glyphs.
      AppendUtf8(Cp437ToUnicode(byte), out);
    }
  }
}

bool PreparePlainLine(uint16_t line, std::string& text) {
  std::string prepared;
  text.clear();
  if (!PrepareOutputLine(line, prepared)) {
    return false;
  }
  AppendTextFileLine(prepared, StyleMarks::LeftOut, text);
  return true;
}

}  // namespace quire
