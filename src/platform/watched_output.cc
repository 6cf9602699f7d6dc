#include "platform/watched_output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/key_input.h"
#include "platform/terminal.h"

namespace quire {
namespace {

constexpr uint8_t EscKey = 27;

// How long to watch only the keys when a descriptor said it was ready but
// still took nothing (a device that does not know poll): no spinning.
constexpr int RefusedWaitMs = 20;

// A key is waiting: true when it is Esc; any other is thrown away.
bool EscTyped() {
  const PcKey key = ReadPcKey();
  return key.Ascii == EscKey && key.ScanCode == 0;
}

}  // namespace

Watched WriteWatchingKeys(int fd, std::string_view bytes) {
  PresentScreen();
  FileSizeSignalHeld held;
  bool refused = false;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      refused = false;
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      switch (refused ? WaitForDescriptorOrKey(-1, 0, RefusedWaitMs)
                      : WaitForDescriptorOrKey(fd, POLLOUT, -1)) {
        case WaitEnd::Key:
          if (EscTyped()) {
            return Watched::Cancelled;
          }
          break;
        case WaitEnd::Descriptor:
          refused = true;
          break;
        case WaitEnd::TimedOut:
          refused = false;
          break;
      }
      continue;
    }
    // A write of nothing would be tried again for ever.
    if (written == 0) {
      errno = EIO;
    }
    return Watched::Failed;
  }
  return Watched::Done;
}

Watched WaitWatchingKeys(Child& child) {
  while (!ChildEnded(child)) {
    // Without a descriptor for its end, the child is looked at again every
    // few tens of milliseconds.
    const WaitEnd end = child.EndFd >= 0
                            ? WaitForDescriptorOrKey(child.EndFd, POLLIN, -1)
                            : WaitForDescriptorOrKey(-1, 0, RefusedWaitMs);
    if (end == WaitEnd::Key && EscTyped()) {
      return Watched::Cancelled;
    }
  }
  return Watched::Done;
}

bool WriteWatchedBuffered(int fd, WatchedBuffer& buffer, std::size_t capacity,
                          std::string_view bytes) {
  while (!bytes.empty() && !buffer.Stopped()) {
    const std::size_t take =
        std::min(capacity - buffer.Bytes.size(), bytes.size());
    buffer.Bytes.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer.Bytes.size() == capacity) {
      FlushWatched(fd, buffer);
    }
  }
  return !buffer.Stopped();
}

bool FlushWatched(int fd, WatchedBuffer& buffer) {
  if (!buffer.Stopped() && !buffer.Bytes.empty()) {
    switch (WriteWatchingKeys(fd, buffer.Bytes)) {
      case Watched::Done:
        break;
      case Watched::Failed:
        buffer.Failed = true;
        buffer.Error = errno;
        break;
      case Watched::Cancelled:
        buffer.Cancelled = true;
        break;
    }
  }
  buffer.Bytes.clear();
  return !buffer.Stopped();
}

}  // namespace quire
