// Reading and writing file descriptors: the terminal, standard output and
// the files the binder and the output commands make all write through here.

#ifndef QUIRE_PLATFORM_FILES_H_
#define QUIRE_PLATFORM_FILES_H_

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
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

// A signal put aside (ignored) while writes may meet what would raise it:
// SIGPIPE for a pipe or a FIFO whose reader has gone, SIGXFSZ past the
// file-size limit; the write then fails (EPIPE, EFBIG) instead of ending the
// reader. Child processes started meanwhile must set such a signal back
// themselves (SignalPutAside), since an ignored signal stays ignored across
// exec.
struct SavedSignal {
  int Signal = 0;
  bool Saved = false;
  struct sigaction Action = {};
};
void IgnoreSignal(int signal, SavedSignal& saved);
void RestoreSignal(SavedSignal& saved);
// What `signal` was before the first SavedSignal still holding it aside;
// false when none does.
bool SignalPutAside(int signal, struct sigaction* before);

// Holds off SIGXFSZ while it lives, so that a write past the file-size
// limit fails with EFBIG instead of ending the reader.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() { IgnoreSignal(SIGXFSZ, saved_); }
  ~FileSizeSignalHeld() { RestoreSignal(saved_); }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  SavedSignal saved_;
};

}  // namespace quire

#endif  // QUIRE_PLATFORM_FILES_H_
