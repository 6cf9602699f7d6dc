// The description the reader falls back on when the terminfo database does
// not know TERM (or TERM is unset): an ANSI terminal as xterm and the
// terminals that copy it understand, with 16 colours, the alternate screen
// and the VT100 line-drawing set. Only what every such terminal shares is in
// it: no back colour erase, no clearing of the scrollback.

#ifndef QUIRE_PLATFORM_TERMINAL_ANSI_TERMINAL_H_
#define QUIRE_PLATFORM_TERMINAL_ANSI_TERMINAL_H_

#include <string_view>

namespace quire {

// A string capability by its terminfo name; empty when the description has
// none. Parameters are in terminfo's notation, for tiparm.
std::string_view AnsiTerminalString(std::string_view name);

// A numeric capability; -1 when absent.
int AnsiTerminalNumber(std::string_view name);

bool AnsiTerminalFlag(std::string_view name);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_ANSI_TERMINAL_H_
