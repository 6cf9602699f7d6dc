#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quire {
namespace {

// What a file that is not regular is, as its refusal says it.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "is a directory";
  }
  if (S_ISFIFO(mode)) {
    return "is a FIFO";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "is a device";
  }
  if (S_ISSOCK(mode)) {
    return "is a socket";
  }
  return "is not a regular file";
}

InputFileOpening Failed(int error) {
  return {.Missing = error == ENOENT || error == ENOTDIR,
          .Problem = std::string("cannot be opened: ") + std::strerror(error)};
}

}  // namespace

InputFileOpening OpenInputFile(const std::string& path, InputFile* file) {
  struct stat before;
  if (stat(path.c_str(), &before) != 0) {
    return Failed(errno);
  }
  if (!S_ISREG(before.st_mode)) {
    return {.Problem = KindOf(before.st_mode)};
  }
  // Should it have become a FIFO or a terminal meanwhile, it neither blocks
  // the open nor becomes the controlling terminal.
  const int fd =
      open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return Failed(errno);
  }
  struct stat after;
  if (fstat(fd, &after) != 0) {
    const int error = errno;
    close(fd);
    return Failed(error);
  }
  if (!S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
      after.st_ino != before.st_ino) {
    close(fd);
    return {.Problem = S_ISREG(after.st_mode) ? "changed while it was opened"
                                              : KindOf(after.st_mode)};
  }
  file->Fd = fd;
  file->Size = static_cast<uint64_t>(after.st_size);
  return {.Opened = true};
}

bool OpenToRead(const std::string& path, InputFile* file) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    const int error = errno;
    if (fd >= 0) {
      close(fd);
    }
    errno = error;
    return false;
  }
  file->Fd = fd;
  file->Size = static_cast<uint64_t>(info.st_size);
  return true;
}

void CloseInputFile(InputFile* file) {
  if (file->Fd >= 0) {
    close(file->Fd);
  }
  file->Fd = -1;
}

bool ReadInputFileAt(const InputFile& file, uint64_t offset,
                     std::span<uint8_t> out) {
  uint8_t* bytes = out.data();
  std::size_t size = out.size();
  while (size > 0) {
    const ssize_t n = pread(file.Fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = EIO;
      }
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace quire
