#include "tests/support/disk_log.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

extern "C" int __real_fsync(int fd);
extern "C" int __real_rename(const char* from, const char* to);

namespace quire {
namespace {

std::mutex LogLock;
std::vector<std::string> Log;

std::string Resolved(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved =
      std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

std::string PathOfFd(int fd) {
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(proc.c_str(), link, sizeof link - 1);
  return length < 0 ? "fd " + std::to_string(fd)
                    : std::string(link, static_cast<std::size_t>(length));
}

void Add(std::string entry) {
  const std::lock_guard<std::mutex> hold(LogLock);
  Log.push_back(std::move(entry));
}

}  // namespace

std::vector<std::string> DiskLog() {
  const std::lock_guard<std::mutex> hold(LogLock);
  return Log;
}

void ClearDiskLog() {
  const std::lock_guard<std::mutex> hold(LogLock);
  Log.clear();
}

std::string CheckDurablyReplaced(const std::string& path) {
  const std::vector<std::string> log = DiskLog();
  const std::string target = Resolved(path);
  const std::string directory =
      std::filesystem::path(target).parent_path().string();
  std::string text;
  for (const std::string& entry : log) {
    text += "\n  " + entry;
  }
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string suffix = " " + target;
    if (!log[i].starts_with("rename ") || !log[i].ends_with(suffix)) {
      continue;
    }
    const std::string from =
        log[i].substr(7, log[i].size() - 7 - suffix.size());
    bool fileSynced = false;
    for (std::size_t j = 0; j < i; ++j) {
      fileSynced = fileSynced || log[j] == "fsync " + from;
    }
    bool directorySynced = false;
    for (std::size_t j = i + 1; j < log.size(); ++j) {
      directorySynced = directorySynced || log[j] == "fsync " + directory;
    }
    if (!fileSynced) {
      return "the new file was not synced before its rename:" + text;
    }
    if (!directorySynced) {
      return "the directory was not synced after the rename:" + text;
    }
    return {};
  }
  return "no file was renamed to " + target + ":" + text;
}

}  // namespace quire

extern "C" int __wrap_fsync(int fd) {
  quire::Add("fsync " + quire::PathOfFd(fd));
  return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  const int error = errno;
  quire::Add("rename " + quire::Resolved(from) + " " + quire::Resolved(to));
  errno = error;
  return __real_rename(from, to);
}
