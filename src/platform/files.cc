#include "platform/files.h"

#include <errno.h>
#include <unistd.h>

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

namespace {

// For each signal, how many SavedSignal hold it aside, and what it was
// before the first of them.
int AsideCount[NSIG] = {};
struct sigaction ActionBefore[NSIG] = {};

}  // namespace

void IgnoreSignal(int signal, SavedSignal& saved) {
  if (saved.Saved || signal <= 0 || signal >= NSIG) {
    return;
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved.Signal = signal;
  saved.Saved = sigaction(signal, &ignore, &saved.Action) == 0;
  if (saved.Saved && AsideCount[signal]++ == 0) {
    ActionBefore[signal] = saved.Action;
  }
}

void RestoreSignal(SavedSignal& saved) {
  if (saved.Saved) {
    sigaction(saved.Signal, &saved.Action, nullptr);
    saved.Saved = false;
    --AsideCount[saved.Signal];
  }
}

bool SignalPutAside(int signal, struct sigaction* before) {
  if (signal <= 0 || signal >= NSIG || AsideCount[signal] <= 0) {
    return false;
  }
  *before = ActionBefore[signal];
  return true;
}

}  // namespace quire
