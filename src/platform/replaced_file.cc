#include "platform/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace quire {

std::string DirectoryOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool BeginReplacement(const std::string& path, FileReplacement* replacement) {
  *replacement = {.Path = path};
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // mkostemp makes the name new (O_EXCL): nothing put in its way is followed.
  std::string temp = path.substr(0, nameStart) + "." + path.substr(nameStart) +
                     ".quire-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  replacement->TempPath = std::move(temp);
  replacement->Fd = fd;
  return true;
}

bool SyncReplacement(FileReplacement& replacement) {
  const bool synced = fsync(replacement.Fd) == 0;
  const int syncError = errno;
  const bool closed = close(replacement.Fd) == 0;
  replacement.Fd = -1;
  if (!synced) {
    errno = syncError;
  }
  return synced && closed;
}

bool CommitReplacement(FileReplacement& replacement) {
  if (rename(replacement.TempPath.c_str(), replacement.Path.c_str()) != 0) {
    AbandonReplacement(replacement);
    return false;
  }
  replacement.TempPath.clear();
  // The rename is in the directory: on the disk only with it. Past the
  // rename there is nothing to undo, so a directory that cannot be synced
  // (a file system that does not sync directories) changes nothing.
  const int directory = open(DirectoryOfPath(replacement.Path).c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return true;
}

void AbandonReplacement(FileReplacement& replacement) {
  const int error = errno;
  if (replacement.Fd >= 0) {
    close(replacement.Fd);
    replacement.Fd = -1;
  }
  if (!replacement.TempPath.empty()) {
    unlink(replacement.TempPath.c_str());
    replacement.TempPath.clear();
  }
  errno = error;
}

bool ReplaceFile(const std::string& path,
                 std::span<const std::string_view> parts, unsigned mode,
                 bool applyUmask) {
  if (applyUmask) {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~static_cast<unsigned>(mask);
  }
  FileReplacement replacement;
  if (!BeginReplacement(path, &replacement)) {
    return false;
  }
  // Past a file-size limit the write fails (EFBIG) instead of ending the
  // program, and the new file goes again.
  FileSizeSignalHeld held;
  bool written = true;
  for (std::string_view part : parts) {
    written = written && WriteAll(replacement.Fd, part);
  }
  written = written && fchmod(replacement.Fd, static_cast<mode_t>(mode)) == 0;
  if (!written || !SyncReplacement(replacement)) {
    AbandonReplacement(replacement);
    return false;
  }
  return CommitReplacement(replacement);
}

}  // namespace quire
