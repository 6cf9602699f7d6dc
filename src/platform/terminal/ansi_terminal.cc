#include "platform/terminal/ansi_terminal.h"

namespace quire {
namespace {

struct StringCapability {
  std::string_view Name;
  std::string_view Value;
};

constexpr StringCapability Strings[] = {
    {"acsc", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {"bel", "\x07"},
    {"bold", "\x1b[1m"},
    {"civis", "\x1b[?25l"},
    {"clear", "\x1b[H\x1b[2J"},
    {"cnorm", "\x1b[?25h"},
    {"cr", "\r"},
    {"csr", "\x1b[%i%p1%d;%p2%dr"},
    {"cub", "\x1b[%p1%dD"},
    {"cub1", "\b"},
    {"cud", "\x1b[%p1%dB"},
    {"cuf", "\x1b[%p1%dC"},
    {"cuf1", "\x1b[C"},
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"cuu", "\x1b[%p1%dA"},
    {"cuu1", "\x1b[A"},
    {"ech", "\x1b[%p1%dX"},
    {"el", "\x1b[K"},
    {"home", "\x1b[H"},
    {"hpa", "\x1b[%i%p1%dG"},
    {"ich", "\x1b[%p1%d@"},
    {"ind", "\n"},
    {"indn", "\x1b[%p1%dS"},
    {"rev", "\x1b[7m"},
    {"ri", "\x1bM"},
    {"rin", "\x1b[%p1%dT"},
    {"rmacs", "\x1b(B"},
    {"rmcup", "\x1b[?1049l"},
    {"rmir", "\x1b[4l"},
    // Colours 0-7 as 30-37 and 40-47, 8-15 as the bright 90-97 and 100-107.
    {"setab", "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m"},
    {"setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m"},
    {"sgr0", "\x1b(B\x1b[m"},
    {"smacs", "\x1b(0"},
    {"smcup", "\x1b[?1049h"},
    {"smir", "\x1b[4h"},
    {"smul", "\x1b[4m"},
    {"vpa", "\x1b[%i%p1%dd"},
};

struct NumberCapability {
  std::string_view Name;
  int Value;
};

constexpr NumberCapability Numbers[] = {
    {"colors", 16},
    {"cols", 80},
    {"lines", 24},
    {"pairs", 256},
};

// Automatic margins with the wrap held back until the next character, moves
// allowed in standout: xterm and every terminal that copies it.
constexpr std::string_view Flags[] = {"am", "msgr", "xenl"};

}  // namespace

std::string_view AnsiTerminalString(std::string_view name) {
  for (const StringCapability& capability : Strings) {
    if (capability.Name == name) {
      return capability.Value;
    }
  }
  return {};
}

int AnsiTerminalNumber(std::string_view name) {
  for (const NumberCapability& capability : Numbers) {
    if (capability.Name == name) {
      return capability.Value;
    }
  }
  return -1;
}

bool AnsiTerminalFlag(std::string_view name) {
  for (std::string_view flag : Flags) {
    if (flag == name) {
      return true;
    }
  }
  return false;
}

}  // namespace quire
