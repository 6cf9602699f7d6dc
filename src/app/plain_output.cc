#include "app/plain_output.h"

#include <errno.h>
#include <signal.h>

#include <algorithm>
#include <cstring>

#include "document/document_header.h"
#include "output/output_line.h"
#include "platform/files.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr uint8_t FileOutputPermission = 2;
constexpr uint8_t MaxMarginLength = 80;
constexpr std::size_t FlushSize = 16384;

}  // namespace

PlainOutputResult WritePlainBook(int fd) {
  if (Header.OutputPermission != FileOutputPermission) {
    return {.ExitCode = 1, .Problem = "this book may not be copied to a file"};
  }
  signal(SIGPIPE, SIG_IGN);
  // Past the file-size limit a write fails (EFBIG) and is reported, instead
  // of SIGXFSZ ending the reader.
  FileSizeSignalHeld held;
  // The viewer never starts on this path, so the margin is set here.
  MarginText.assign(std::min(Header.LeftMargin, MaxMarginLength), ' ');
  std::string buffer;
  std::string line;
  for (uint32_t n = 1; n <= LineCount; ++n) {
    if (PreparePlainLine(n, line)) {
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
