// terminfo read from its files by the reader itself, for a build with no
// terminfo library for its processor (riscv64): the same places, the same
// capabilities and the same parameter language as ncurses' library.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/terminal/ansi_terminal.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/terminfo_database.h"

namespace quire {
namespace {

bool Loaded = false;
bool Builtin = false;  // TERM unknown: the built-in ANSI description.
TerminfoEntry Entry;

// The first file of the places `term` may be described in that reads as a
// description; false when none does.
bool ReadDescription(const char* term, TerminfoEntry* entry) {
  // Larger than any description: a bigger file is none.
  constexpr std::size_t maxSize = 1 << 16;
  for (const std::string& directory :
       TerminfoDirectories(std::getenv("TERMINFO"), std::getenv("HOME"),
                           std::getenv("TERMINFO_DIRS"))) {
    for (const std::string& path : TerminfoEntryPaths(directory, term)) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) {
        continue;
      }
      std::vector<uint8_t> bytes(maxSize + 1);
      std::size_t size = 0;
      ssize_t got = 0;
      while (size < bytes.size() &&
             (got = read(fd, bytes.data() + size, bytes.size() - size)) > 0) {
        size += static_cast<std::size_t>(got);
      }
      close(fd);
      bytes.resize(size);
      if (got >= 0 && size <= maxSize &&
          ParseTerminfoEntry(std::move(bytes), entry)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool LoadTerminfo(int /*fd*/) {
  UnloadTerminfo();
  const char* term = std::getenv("TERM");
  if (term == nullptr || !ReadDescription(term, &Entry)) {
    Builtin = true;
    return false;
  }
  Loaded = true;
  return true;
}

void UnloadTerminfo() {
  Entry = {};
  Loaded = false;
  Builtin = false;
}

std::string TerminfoString(const char* name) {
  if (Builtin) {
    return std::string(AnsiTerminalString(name));
  }
  if (!Loaded) {
    return {};
  }
  const std::optional<std::string_view> value = EntryString(Entry, name);
  return value.has_value() ? WithoutTerminfoPadding(*value) : std::string();
}

int TerminfoNumber(const char* name) {
  if (Builtin) {
    return AnsiTerminalNumber(name);
  }
  return Loaded ? EntryNumber(Entry, name) : -1;
}

bool TerminfoFlag(const char* name) {
  if (Builtin) {
    return AnsiTerminalFlag(name);
  }
  return Loaded && EntryFlag(Entry, name);
}

std::string ExpandTerminfo(const std::string& capability, int first,
                           int second) {
  if ((!Loaded && !Builtin) || capability.empty()) {
    return {};
  }
  std::string expanded;
  if (ExpandPlainTerminfo(capability, first, second, &expanded)) {
    return WithoutTerminfoPadding(expanded);
  }
  return WithoutTerminfoPadding(
      ExpandTerminfoParameters(capability, first, second));
}

}  // namespace quire
