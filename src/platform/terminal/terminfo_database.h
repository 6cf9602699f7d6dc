// The terminfo database read without a terminfo library: finding the
// compiled description of a terminal type, reading its capabilities, and
// filling in the parameters of a string capability. Pure code, for a reader
// built where no terminfo library is at hand (riscv64), and checked against
// ncurses itself by its tests.

#ifndef QUIRE_PLATFORM_TERMINAL_TERMINFO_DATABASE_H_
#define QUIRE_PLATFORM_TERMINAL_TERMINFO_DATABASE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

// A compiled description (the format of term(5), with 16- or 32-bit
// numbers), checked: every part lies inside `Bytes`.
struct TerminfoEntry {
  std::vector<uint8_t> Bytes = {};
  std::size_t FlagsAt = 0;
  std::size_t FlagCount = 0;
  std::size_t NumbersAt = 0;
  std::size_t NumberCount = 0;
  std::size_t NumberSize = 2;  // 4 in the extended-number format.
  std::size_t OffsetsAt = 0;
  std::size_t StringCount = 0;
  std::size_t StringsAt = 0;  // The string table.
  std::size_t StringsSize = 0;
};

// Checks `bytes` as a compiled description; false when they are none.
// Capabilities past the standard ones (the extended part) are not read.
bool ParseTerminfoEntry(std::vector<uint8_t> bytes, TerminfoEntry* entry);

// The standard capabilities by their short names ("am", "cols", "cup"):
// false, -1 and nothing for one the description lacks or cancels, and for a
// name that is no capability of that kind.
bool EntryFlag(const TerminfoEntry& entry, std::string_view name);
int EntryNumber(const TerminfoEntry& entry, std::string_view name);
std::optional<std::string_view> EntryString(const TerminfoEntry& entry,
                                            std::string_view name);

// The places a description of TERM is looked for, in order: `terminfo`
// ($TERMINFO) when not empty, `home`/.terminfo, each entry of
// `terminfoDirs` ($TERMINFO_DIRS; an empty entry stands for the usual
// places), then the places every distribution uses.
std::vector<std::string> TerminfoDirectories(const char* terminfo,
                                             const char* home,
                                             const char* terminfoDirs);

// The paths a description of `term` may have under `directory` (by its
// first letter, or that letter's code in hex); none for a name that is
// empty or could reach outside the directory.
std::vector<std::string> TerminfoEntryPaths(const std::string& directory,
                                            std::string_view term);

// `capability` with parameters 1 and 2 filled in, as terminfo's parameter
// language says (the rest are 0); what tiparm gives, padding kept.
std::string ExpandTerminfoParameters(std::string_view capability, int first,
                                     int second);

// What ExpandTerminfoParameters gives, made directly for the capabilities
// that only print their parameters in decimal (cursor moves, counts, the
// scroll region): literal text, %%, %i, and %p1 or %p2 each followed by %d.
// False, with `out` untouched, for anything else.
bool ExpandPlainTerminfo(std::string_view capability, int first, int second,
                         std::string* out);

// `value` without its padding ($<..>), which only matters for real serial
// terminals.
std::string WithoutTerminfoPadding(std::string_view value);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_TERMINFO_DATABASE_H_
