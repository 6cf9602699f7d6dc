#include "tools/bind/readers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace quire {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegular(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string ReaderProcessor(const std::string& name) {
  // 32-bit ARM with hardware floating point is one reader whatever the
  // kernel calls the processor: armv7l, or armv8l for such a program on a
  // 64-bit ARM processor.
  static constexpr struct {
    const char* Alias;
    const char* Processor;
  } aliases[] = {{"arm64", "aarch64"},
                 {"amd64", "x86_64"},
                 {"armv7l", "armhf"},
                 {"armv8l", "armhf"}};
  for (const auto& alias : aliases) {
    if (name == alias.Alias) {
      return alias.Processor;
    }
  }
  for (const char* processor : ReaderProcessors) {
    if (name == processor) {
      return processor;
    }
  }
  return {};
}

std::string ReadersDirectory(const std::string& binderDirectory) {
  if (binderDirectory.empty()) {
    return {};
  }
  const std::string base = binderDirectory == "/" ? "" : binderDirectory;
  for (const char* beside : {"/readers", "/../lib/quire"}) {
    const std::string candidate = base + beside;
    if (IsDirectory(candidate)) {
      return candidate;
    }
  }
  return {};
}

std::vector<std::string> TerminalReaders(const std::string& readersDirectory) {
  std::vector<std::string> names;
  DIR* folder =
      readersDirectory.empty() ? nullptr : opendir(readersDirectory.c_str());
  if (folder == nullptr) {
    return names;
  }
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." &&
        IsRegular(readersDirectory + "/" + name + "/quire")) {
      names.push_back(name);
    }
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

bool FindTerminalReader(const std::string& readersDirectory,
                        const std::string& arch, std::string* path,
                        std::string* error) {
  // Only a name the folder lists, so that no --for value reaches outside it.
  const std::vector<std::string> present = TerminalReaders(readersDirectory);
  if (std::find(present.begin(), present.end(), arch) != present.end()) {
    *path = readersDirectory + "/" + arch + "/quire";
    return true;
  }
  if (present.empty()) {
    *error = "no reader for " + arch + ": " +
             (readersDirectory.empty()
                  ? std::string("no readers folder beside quire-bind")
                  : "no readers in " + readersDirectory);
    return false;
  }
  std::string names;
  for (const std::string& name : present) {
    names += (names.empty() ? "" : ", ") + name;
  }
  *error = "no reader for " + arch + " (there are readers for " + names +
           " in " + readersDirectory + ")";
  return false;
}

}  // namespace quire
