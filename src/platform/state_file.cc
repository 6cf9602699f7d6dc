#include "platform/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/replaced_file.h"

namespace quire {
namespace {

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// Each missing directory of `path` made in turn, as mkdir -p does.
bool MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);;
       slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) {
      break;
    }
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether the state file at `path` may be replaced: it is missing, or a
// regular file of the user's. A link, a device, a FIFO or another user's
// file is left alone.
bool MayReplace(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT;
  }
  return S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

struct FdCloser {
  int Fd = -1;
  ~FdCloser() {
    if (Fd >= 0) {
      close(Fd);
    }
  }
};

}  // namespace

std::string StateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (IsAbsolute(state)) {
    return std::string(state) + "/quire";
  }
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) {
    return std::string(home) + "/.local/state/quire";
  }
  return {};
}

bool ReadStateFile(const std::string& directory, std::string_view name,
                   std::string* contents) {
  const std::string path = directory + "/" + std::string(name);
  // O_NONBLOCK: a FIFO put in its place must not hang the reader; a link
  // there is not followed.
  FdCloser file{
      .Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
  struct stat info;
  if (file.Fd < 0 || fstat(file.Fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) > MaxStateFileSize) {
    return false;
  }
  char buffer[MaxStateFileSize + 1];
  const ssize_t length = ReadUpTo(file.Fd, buffer, sizeof buffer);
  if (length < 0 || static_cast<std::size_t>(length) > MaxStateFileSize) {
    return false;
  }
  contents->assign(buffer, static_cast<std::size_t>(length));
  return true;
}

bool WriteStateFile(const std::string& directory, std::string_view name,
                    std::string_view contents) {
  if (directory.empty() || directory[0] != '/' || !MakeDirectories(directory)) {
    return false;
  }
  const std::string path = directory + "/" + std::string(name);
  if (!MayReplace(path)) {
    return false;
  }
  // Past a file-size limit the write fails (EFBIG) instead of ending the
  // reader on its way out, and the new file goes again.
  FileSizeSignalHeld held;
  FileReplacement replacement;
  if (!BeginReplacement(path, &replacement)) {
    return false;
  }
  // Asked again at the last moment: the rename replaces whatever stands
  // there then, a link itself rather than what it names.
  if (!WriteAll(replacement.Fd, contents) || !SyncReplacement(replacement) ||
      !MayReplace(path)) {
    AbandonReplacement(replacement);
    return false;
  }
  return CommitReplacement(replacement);
}

}  // namespace quire
