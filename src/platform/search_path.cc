/*
 * Looks names up in directories and gives back their absolute paths, or an empty string when
 * nothing is found. One look-up tries the exact name and then reads the directory for a name equal
 * but for case; the other only tries up to three spellings. Both test candidates with IsWanted and
 * pass the hit through Absolute. The rest works out where the running program lies and builds the
 * list of directories to search. Only the executable's path is kept between calls.
 */
#include "platform/search_path.h"

#include <dirent.h>
#include <limits.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace quire {
namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

bool IsWanted(const std::string& path, FileWanted wanted) {
  struct stat info;
  if (wanted == FileWanted::AnyEntry) {
    // lstat looks at the entry itself, so a link whose target is missing still counts; the stat
    // below follows links.
    return lstat(path.c_str(), &info) == 0;
  }
  if (stat(path.c_str(), &info) != 0) {
    return false;
  }
  if (wanted == FileWanted::Directory) {
    return S_ISDIR(info.st_mode);
  }
  if (!S_ISREG(info.st_mode)) {
    return false;
  }
  return wanted == FileWanted::Regular || access(path.c_str(), X_OK) == 0;
}

std::string JoinPath(const std::string& directory, std::string_view name) {
  std::string path = directory.empty() ? "." : directory;
  if (path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) == nullptr ? std::string()
                                                  : std::string(buffer);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// `path` made absolute against the current directory, with "." parts and
// doubled slashes taken out, and ".." with the part before it unless that
// part is a symbolic link (".." then leads to the parent of its target).
// Links are not resolved: the path names the file as it was found.
std::string Absolute(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole.front() != '/') {
    std::string current = CurrentDirectory();
    if (current.empty()) {
      return path;
    }
    whole = current + "/" + path;
  }
  // The parts kept so far, each with the length of `normal` before it.
  std::vector<std::size_t> partStarts;
  std::string normal;
  std::string_view rest = whole;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // The last part has no slash after it; npos + 1 would wrap to 0 and hand back the same text
    // forever, so that case ends the loop.
    rest = slash == std::string_view::npos ? std::string_view()
                                           : rest.substr(slash + 1);
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      if (partStarts.empty()) {
        continue;  // "/.." is "/".
      }
      // For "/a/b/../c", `normal` is "/a/b" here and the last start is 2, so `last` is "b" and
      // cutting at 2 leaves "/a", which then grows to "/a/c". If /a/b is a link, the ".." is kept
      // and the result is "/a/b/../c". A ".." that follows a kept one is kept too, since the pair
      // means two steps up and must not cancel out.
      std::string_view last =
          std::string_view(normal).substr(partStarts.back() + 1);
      if (last != ".." && !IsSymbolicLink(normal)) {
        normal.resize(partStarts.back());
        partStarts.pop_back();
        continue;
      }
    }
    partStarts.push_back(normal.size());
    normal += '/';
    normal += part;
  }
  return normal.empty() ? "/" : normal;
}

}  // namespace

std::vector<std::string> SplitPathList(std::string_view pathValue) {
  std::vector<std::string> directories;
  std::size_t start = 0;
  while (true) {
    std::size_t colon = pathValue.find(':', start);
    std::string_view entry = pathValue.substr(
        start, colon == std::string_view::npos ? std::string_view::npos
                                               : colon - start);
    // Each pass adds an entry, even for empty text: "/bin:" leaves `start` at the end of the
    // value, where substr gives an empty view, and so "." is added.
    directories.emplace_back(entry.empty() ? "." : entry);
    if (colon == std::string_view::npos) {
      return directories;
    }
    start = colon + 1;
  }
}

std::string FindInDirectory(const std::string& directory, std::string_view name,
                            FileWanted wanted) {
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return {};
  }
  std::string exact = JoinPath(directory, name);
  if (IsWanted(exact, wanted)) {
    return Absolute(exact);
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    return {};
  }
  // Several names may differ only in case; the smallest wins, so that the
  // choice does not depend on the order the directory lists them in.
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string_view entryName = entry->d_name;
    // The kind is tested last because it costs a system call. `best` holds its own copy, since the
    // next readdir may overwrite the entry. In byte order capitals come first, so "HELP.doc" beats
    // "Help.doc".
    if (SameIgnoringCase(entryName, name) &&
        (best.empty() || entryName < best) &&
        IsWanted(JoinPath(directory, entryName), wanted)) {
      best = entryName;
    }
  }
  closedir(dir);
  return best.empty() ? std::string() : Absolute(JoinPath(directory, best));
}

std::string FindInDirectories(const std::vector<std::string>& directories,
                              std::string_view name, FileWanted wanted) {
  for (const std::string& directory : directories) {
    std::string found = FindInDirectory(directory, name, wanted);
    if (!found.empty()) {
      return found;
    }
  }
  return {};
}

std::string FindUsualFormInDirectories(
    const std::vector<std::string>& directories, std::string_view name,
    FileWanted wanted) {
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return {};
  }
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  std::string capital = lower;
  if (capital[0] >= 'a' && capital[0] <= 'z') {
    capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
  }
  // For "HELP.DOC" these are the name itself, "help.doc" and "Help.doc". The views point into the
  // strings above, which must not change from here on.
  const std::string_view forms[] = {name, lower, capital};
  for (const std::string& directory : directories) {
    for (std::size_t i = 0; i < std::size(forms); ++i) {
      if (std::find(forms, forms + i, forms[i]) != forms + i) {
        continue;  // The same form twice.
      }
      std::string path = JoinPath(directory, forms[i]);
      if (IsWanted(path, wanted)) {
        return Absolute(path);
      }
    }
  }
  return {};
}

std::string ExecutablePath() {
  // The value is set once, on the first call, so a relative started name is resolved against the
  // current directory of that moment.
  static const std::string path = [] {
    char buffer[PATH_MAX];
    // The name the kernel started the program by, made real, is the file
    // that /proc/self/exe names, and is known without the first reading of
    // /proc, which costs more than the rest of finding the book.
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (started != nullptr && realpath(started, buffer) != nullptr) {
      return std::string(buffer);
    }
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating zero and cuts a long target silently, so a result that fills
    // the buffer is refused and the string is built from the length.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
      return std::string();
    }
    return std::string(buffer, static_cast<std::size_t>(length));
  }();
  return path;
}

std::string ExecutableDirectory() {
  const std::string self = ExecutablePath();
  std::size_t slash = self.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  // For "/quire" the slash is at 0 and the part before it would be empty, but the directory is
  // "/".
  return slash == 0 ? "/" : self.substr(0, slash);
}

std::vector<std::string> HelpSearchDirectories(
    std::string_view pathValue, const std::string& executableDirectory,
    const std::string& dataDirectory) {
  std::vector<std::string> directories = {"."};
  // SplitPathList gives "." for an empty value, which would list the current directory twice.
  if (!pathValue.empty()) {
    std::vector<std::string> path = SplitPathList(pathValue);
    directories.insert(directories.end(), path.begin(), path.end());
  }
  for (const std::string* last : {&executableDirectory, &dataDirectory}) {
    if (!last->empty()) {
      directories.push_back(*last);
    }
  }
  return directories;
}

}  // namespace quire
