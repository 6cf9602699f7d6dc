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
  if (!decoded.AttributeCoded && IsScreenOnly(decoded.Text)) {
    return false;
  }
  text = MarginText + decoded.Text;
  if (text.size() > MaxLineLength) {
    text.resize(MaxLineLength);
  }
  return true;
}

bool PreparePlainLine(uint16_t line, std::string& text) {
  std::string prepared;
  if (!PrepareOutputLine(line, prepared)) {
    text.clear();
    return false;
  }
  const uint8_t marker = Header.PageBreakMarker;
  std::string kept;
  kept.reserve(prepared.size());
  for (char c : prepared) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (IsStyleCode(byte) || (marker != 0 && byte == marker)) {
      continue;
    }
    kept.push_back(byte < 32 ? ' ' : c);
  }
  text = Cp437ToUtf8(kept);
  return true;
}

}  // namespace quire
