#include "app/plain_output.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/viewer_state.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"

namespace quire {
namespace {

constexpr uint8_t FileOutputPermission = 2;
constexpr uint8_t MaxMarginLength = 80;
constexpr std::size_t FlushSize = 16384;

bool IsScreenOnly(std::string_view text) {
  return text.starts_with(ScreenOnlyPrefix);
}

// Writes all of `bytes`; false with errno set when the system refuses.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool PreparePlainLine(uint16_t line, std::string& text) {
  text.clear();
  LineText decoded = GetLineText(line, true);
  if (!decoded.AttributeCoded && IsScreenOnly(decoded.Text)) {
    return false;
  }
  std::string prepared = MarginText + decoded.Text;
  if (prepared.size() > MaxLineLength) {
    prepared.resize(MaxLineLength);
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

PlainOutputResult WritePlainBook(int fd) {
  if (Header.OutputPermission != FileOutputPermission) {
    return {.ExitCode = 1, .Problem = "this book may not be copied to a file"};
  }
  signal(SIGPIPE, SIG_IGN);
  // The viewer never starts on this path, so the margin is set here.
  MarginText.assign(std::min(Header.LeftMargin, MaxMarginLength), ' ');
  std::string buffer;
  std::string line;
  for (uint32_t n = 1; n <= LineCount; ++n) {
    if (PreparePlainLine(static_cast<uint16_t>(n), line)) {
      buffer += line;
      buffer += '\n';
    }
    if (buffer.size() >= FlushSize || n == LineCount) {
      if (!WriteAll(fd, buffer)) {
        // Whoever read the text has stopped reading: nothing to report.
        if (errno == EPIPE) {
          return {.ExitCode = 1};
        }
        return {.ExitCode = 1,
                .Problem = std::string("cannot write the book: ") +
                           std::strerror(errno)};
      }
      buffer.clear();
    }
  }
  return {};
}

}  // namespace quire
