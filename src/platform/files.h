// Reading and writing file descriptors: the terminal, standard output and
// the files the binder and the output commands make all write through here.

#ifndef QUIRE_PLATFORM_FILES_H_
#define QUIRE_PLATFORM_FILES_H_

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quire {

// Writes all of `bytes` to `fd`, again after a signal or a short write.
// Returns false, with errno set, when the system refuses or writes nothing.
// Safe in a signal handler.
bool WriteAll(int fd, std::string_view bytes);

// Reads into `out` until `size` bytes came or the file ended, again after a
// signal or a short read. Returns how many came, or -1 with errno set when a
// read fails.
ssize_t ReadUpTo(int fd, void* out, std::size_t size);

// Adds `bytes` to `buffer`, writing it to `fd` each time it holds `capacity`
// bytes. Once a write fails, `failed` is set and nothing more is written.
// Returns !failed.
bool WriteBuffered(int fd, std::string& buffer, std::size_t capacity,
                   std::string_view bytes, bool& failed);

// Writes what `buffer` holds, unless a write has failed. Returns !failed.
bool FlushBuffered(int fd, std::string& buffer, bool& failed);

// The SIGPIPE action put aside while writes may meet a pipe or a FIFO whose
// reader has gone: such a write then fails with EPIPE instead of ending the
// reader. Child processes started meanwhile must set SIGPIPE back to its
// default themselves, since an ignored signal stays ignored across exec.
struct SavedPipeSignal {
  bool Saved = false;
  struct sigaction Action = {};
};
void IgnoreBrokenPipe(SavedPipeSignal& saved);
void RestoreBrokenPipe(SavedPipeSignal& saved);

// Holds off SIGXFSZ while it lives (unless it is ignored already), so that
// a write past the file-size limit fails with EFBIG instead of ending the
// reader.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld();
  ~FileSizeSignalHeld();
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  struct sigaction before_ = {};
  bool held_ = false;
};

// Whether SIGPIPE is put aside now; if so, `action` gets the action it had
// before, which a child started meanwhile must be given back.
bool BrokenPipePutAside(struct sigaction* action);

}  // namespace quire

#endif  // QUIRE_PLATFORM_FILES_H_
