// terminfo through ncurses' low-level library (libtinfo): no curses screens.

#include "platform/terminal/terminfo.h"

#include <term.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal/ansi_terminal.h"
#include "platform/terminal/terminfo_database.h"

namespace quire {
namespace {

bool Loaded = false;
bool Builtin = false;  // TERM unknown: the built-in ANSI description.

// Where the distributions keep their terminfo, after the user's own places
// ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS), which terminfo itself looks in
// first: a reader linked with one distribution's terminfo library knows
// only that one's.
constexpr char UsualTerminfoDirectories[] =
    "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo";

// setupterm with the usual places added to TERMINFO_DIRS for the look-up
// only: the programs the reader starts get the environment it was given.
int SetUpTermAnywhere(int fd) {
  const char* given = std::getenv("TERMINFO_DIRS");
  const std::string saved = given != nullptr ? given : "";
  const std::string searched = saved.empty()
                                   ? UsualTerminfoDirectories
                                   : saved + ":" + UsualTerminfoDirectories;
  setenv("TERMINFO_DIRS", searched.c_str(), 1);
  int status = 0;
  const int result = setupterm(nullptr, fd, &status);
  if (given != nullptr) {
    setenv("TERMINFO_DIRS", saved.c_str(), 1);
  } else {
    unsetenv("TERMINFO_DIRS");
  }
  return result;
}

}  // namespace

bool LoadTerminfo(int fd) {
  UnloadTerminfo();
  if (SetUpTermAnywhere(fd) != 0) {
    Builtin = true;
    return false;
  }
  Loaded = true;
  return true;
}

void UnloadTerminfo() {
  if (Loaded && cur_term != nullptr) {
    del_curterm(cur_term);
  }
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
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
    return {};
  }
  return WithoutTerminfoPadding(value);
}

int TerminfoNumber(const char* name) {
  if (Builtin) {
    return AnsiTerminalNumber(name);
  }
  return Loaded ? tigetnum(name) : -1;
}

bool TerminfoFlag(const char* name) {
  if (Builtin) {
    return AnsiTerminalFlag(name);
  }
  return Loaded && tigetflag(name) > 0;
}

std::string ExpandTerminfo(const std::string& capability, int first,
                           int second) {
  if ((!Loaded && !Builtin) || capability.empty()) {
    return {};
  }
  // tiparm parses the string anew on every call, a good part of a first
  // frame's cost; the moves it is asked for most need no parsing.
  std::string expanded;
  if (ExpandPlainTerminfo(capability, first, second, &expanded)) {
    return WithoutTerminfoPadding(expanded);
  }
  // tiparm needs no loaded terminal, so it expands the built-in strings too.
  const char* value = tiparm(capability.c_str(), first, second);
  return value != nullptr ? WithoutTerminfoPadding(value) : std::string();
}

}  // namespace quire
