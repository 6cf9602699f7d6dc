// terminfo through ncurses' low-level library (libtinfo): no curses screens.

#include "platform/terminfo.h"

#include <term.h>

#include <cstdlib>
#include <cstring>

#include "platform/ansi_terminal.h"

namespace quire {
namespace {

// Answers capability lookups from one of two sources: the entry setupterm made current, or the
// built-in ANSI description when setupterm fails. Loaded and Builtin record which one applies and
// are never both true; while both are false, lookups report absence and expansion gives an empty
// string. LoadTerminfo therefore has to run before the lookups. A string with parameters goes from
// TerminfoString to ExpandTerminfo, which falls back to tiparm when the direct expansion declines.
bool Loaded = false;
bool Builtin = false;  // TERM unknown: the built-in ANSI description.

std::string WithoutPadding(const char* value) {
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

bool LoadTerminfo(int fd) {
  UnloadTerminfo();
  int status = 0;
  // With a null status pointer setupterm would print a message and exit the program on failure
  // instead of returning.
  if (setupterm(nullptr, fd, &status) != 0) {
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
  // tigetstr gives null for an absent capability and -1 for a name that is not a string
  // capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
    return {};
  }
  return WithoutPadding(value);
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
  // tiparm needs no loaded terminal, so it expands the built-in strings too.
  const char* value = tiparm(capability.c_str(), first, second);
  return value != nullptr ? WithoutPadding(value) : std::string();
}

}  // namespace quire
