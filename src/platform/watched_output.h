// Output that may have to wait: a pipe to a print command, a FIFO, a
// printer, a child that has not ended. The one loop that writes and waits
// for the printer and the text files: while the output cannot go on, the
// screen is on the terminal and the keyboard is watched, so that Esc
// cancels, and the reader is never held by a reader of its output that
// does not read.

#ifndef QUIRE_PLATFORM_WATCHED_OUTPUT_H_
#define QUIRE_PLATFORM_WATCHED_OUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/files.h"

namespace quire {

enum class Watched {
  Done,
  Failed,     // errno tells why.
  Cancelled,  // The reader pressed Esc while it waited.
};

// Writes all of `bytes` to `fd`. The screen is presented first; where `fd`
// cannot take more now (it was opened with O_NONBLOCK), the keyboard is
// watched until it can: Esc cancels, every other key is thrown away. With
// SIGXFSZ held off.
Watched WriteWatchingKeys(int fd, std::string_view bytes);

// Waits for `child` to end, watching the keyboard the same way; a child
// that has ended is reaped.
Watched WaitWatchingKeys(Child& child);

// Bytes gathered for one output and what became of its writes.
struct WatchedBuffer {
  std::string Bytes = {};
  bool Failed = false;
  bool Cancelled = false;
  int Error = 0;  // The errno of the failed write.

  bool Stopped() const { return Failed || Cancelled; }
};

// Adds `bytes` to `buffer`, writing it to `fd` each time it holds
// `capacity` bytes. Once a write failed or was cancelled nothing more is
// written. Returns !buffer.Stopped().
bool WriteWatchedBuffered(int fd, WatchedBuffer& buffer, std::size_t capacity,
                          std::string_view bytes);

// Writes what `buffer` holds, unless it has stopped. Returns !Stopped().
bool FlushWatched(int fd, WatchedBuffer& buffer);

}  // namespace quire

#endif  // QUIRE_PLATFORM_WATCHED_OUTPUT_H_
