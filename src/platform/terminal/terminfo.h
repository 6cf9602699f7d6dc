// The terminal's description from the terminfo database: the only place that
// includes <term.h>, whose lower-case capability macros (lines, columns,
// bell, ...) must not leak into other files.

#ifndef QUIRE_PLATFORM_TERMINAL_TERMINFO_H_
#define QUIRE_PLATFORM_TERMINAL_TERMINFO_H_

#include <string>

namespace quire {

// Loads the description of TERM for the terminal on `fd` from the terminfo
// database. When the database has none (TERM unknown or unset, or no
// database at all), the built-in description of an ANSI terminal stands in
// and this returns false.
bool LoadTerminfo(int fd);

// Frees the loaded description. Safe to call when none is loaded.
void UnloadTerminfo();

// A string capability without its padding ($<..>), which only matters for
// real serial terminals; empty when the terminal lacks it.
std::string TerminfoString(const char* name);

// A numeric capability; -1 when absent.
int TerminfoNumber(const char* name);

bool TerminfoFlag(const char* name);

// `capability` with its parameters filled in (tiparm), padding dropped.
std::string ExpandTerminfo(const std::string& capability, int first,
                           int second);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_TERMINFO_H_
