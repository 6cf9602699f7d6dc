// Finding a file by name along a list of directories, the way the reader
// looks for HELP.DOC and the launcher for programs: names are matched without
// regard to case, as on the drives the books were written for, and the result
// is the file's real, absolute path.

#ifndef QUIRE_PLATFORM_SEARCH_PATH_H_
#define QUIRE_PLATFORM_SEARCH_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace quire {

enum class FileWanted {
  Regular,     // Any regular file (after symbolic links are followed).
  Executable,  // A regular file this process may execute.
  Directory,   // A directory (after symbolic links are followed).
  AnyEntry,    // Any directory entry, whatever it is or points to.
};

// The directories of a PATH value, in order. An empty entry (a leading or
// trailing ":", or "::") stands for the current directory, as for the shell.
std::vector<std::string> SplitPathList(std::string_view pathValue);

// The absolute path of the file in `directory` whose name equals `name`
// without regard to ASCII case, and of the kind wanted; an exact match wins
// over a match that differs in case. Empty when there is none or the
// directory cannot be read.
std::string FindInDirectory(const std::string& directory, std::string_view name,
                            FileWanted wanted);

// FindInDirectory in each of `directories` in turn; the first match wins.
std::string FindInDirectories(const std::vector<std::string>& directories,
                              std::string_view name, FileWanted wanted);

// The first file in `directories` named `name` in one of its usual forms (as
// given, in lower case, and in lower case with a capital first letter),
// looked up by name without reading any directory; empty when there is
// none. It is what FindInDirectories finds unless a name in another case
// lies in an earlier directory or in the same one, at a small part of the
// cost where the directories are large.
std::string FindUsualFormInDirectories(
    const std::vector<std::string>& directories, std::string_view name,
    FileWanted wanted);

// The real path of the running executable's file (what /proc/self/exe
// names); empty when the system does not say.
std::string ExecutablePath();

// The directory of the running executable; empty when the system does not
// say.
std::string ExecutableDirectory();

// The help file's search order: the current directory, then each directory
// of `pathValue`, then `executableDirectory`, then the installed
// `dataDirectory` (each skipped when empty).
std::vector<std::string> HelpSearchDirectories(
    std::string_view pathValue, const std::string& executableDirectory,
    const std::string& dataDirectory);

}  // namespace quire

#endif  // QUIRE_PLATFORM_SEARCH_PATH_H_
