#include "platform/files.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace quire {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    // A write of nothing would be tried again for ever.
    if (written <= 0) {
      if (written == 0) {
        errno = EIO;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

ssize_t ReadUpTo(int fd, void* out, std::size_t size) {
  char* bytes = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool WriteBuffered(int fd, std::string& buffer, std::size_t capacity,
                   std::string_view bytes, bool& failed) {
  while (!bytes.empty() && !failed) {
    const std::size_t take = std::min(capacity - buffer.size(), bytes.size());
    buffer.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer.size() == capacity) {
      FlushBuffered(fd, buffer, failed);
    }
  }
  return !failed;
}

bool FlushBuffered(int fd, std::string& buffer, bool& failed) {
  if (!failed && !buffer.empty() && !WriteAll(fd, buffer)) {
    failed = true;
  }
  buffer.clear();
  return !failed;
}

namespace {

// How many SavedPipeSignal hold SIGPIPE aside, and what it was before the
// first of them.
int PipeAsideCount = 0;
struct sigaction PipeActionBefore = {};

}  // namespace

void IgnoreBrokenPipe(SavedPipeSignal& saved) {
  if (saved.Saved) {
    return;
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved.Saved = sigaction(SIGPIPE, &ignore, &saved.Action) == 0;
  if (saved.Saved && PipeAsideCount++ == 0) {
    PipeActionBefore = saved.Action;
  }
}

void RestoreBrokenPipe(SavedPipeSignal& saved) {
  if (saved.Saved) {
    sigaction(SIGPIPE, &saved.Action, nullptr);
    saved.Saved = false;
    --PipeAsideCount;
  }
}

bool BrokenPipePutAside(struct sigaction* action) {
  if (PipeAsideCount <= 0) {
    return false;
  }
  *action = PipeActionBefore;
  return true;
}

FileSizeSignalHeld::FileSizeSignalHeld() {
  if (sigaction(SIGXFSZ, nullptr, &before_) != 0 ||
      before_.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  held_ = sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

FileSizeSignalHeld::~FileSizeSignalHeld() {
  if (held_) {
    sigaction(SIGXFSZ, &before_, nullptr);
  }
}

}  // namespace quire
