#include "platform/terminal/terminfo_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "document/little_endian.h"

namespace quire {
namespace {

// The standard capabilities in the order of the compiled format, each name
// ended by a NUL.
constexpr char FlagNames[] =
    "bw\0am\0xsb\0xhp\0xenl\0eo\0gn\0hc\0km\0hs\0in\0da\0db\0mir\0"
    "msgr\0os\0eslok\0xt\0hz\0ul\0xon\0nxon\0mc5i\0chts\0nrrmc\0npc\0"
    "ndscr\0ccc\0bce\0hls\0xhpa\0crxm\0daisy\0xvpa\0sam\0cpix\0lpix\0"
    "OTbs\0OTns\0OTnc\0OTMT\0OTNL\0OTpt\0OTxr\0";
constexpr char NumberNames[] =
    "cols\0it\0lines\0lm\0xmc\0pb\0vt\0wsl\0nlab\0lh\0lw\0ma\0wnum\0"
    "colors\0pairs\0ncv\0bufsz\0spinv\0spinh\0maddr\0mjump\0mcs\0mls\0"
    "npins\0orc\0orl\0orhi\0orvi\0cps\0widcs\0btns\0bitwin\0bitype\0"
    "OTug\0OTdC\0OTdN\0OTdB\0OTdT\0OTkn\0";
constexpr char StringNames[] =
    "cbt\0bel\0cr\0csr\0tbc\0clear\0el\0ed\0hpa\0cmdch\0cup\0cud1\0"
    "home\0civis\0cub1\0mrcup\0cnorm\0cuf1\0ll\0cuu1\0cvvis\0dch1\0"
    "dl1\0dsl\0hd\0smacs\0blink\0bold\0smcup\0smdc\0dim\0smir\0invis\0"
    "prot\0rev\0smso\0smul\0ech\0rmacs\0sgr0\0rmcup\0rmdc\0rmir\0rmso\0"
    "rmul\0flash\0ff\0fsl\0is1\0is2\0is3\0if\0ich1\0il1\0ip\0kbs\0"
    "ktbc\0kclr\0kctab\0kdch1\0kdl1\0kcud1\0krmir\0kel\0ked\0kf0\0kf1\0"
    "kf10\0kf2\0kf3\0kf4\0kf5\0kf6\0kf7\0kf8\0kf9\0khome\0kich1\0kil1\0"
    "kcub1\0kll\0knp\0kpp\0kcuf1\0kind\0kri\0khts\0kcuu1\0rmkx\0smkx\0"
    "lf0\0lf1\0lf10\0lf2\0lf3\0lf4\0lf5\0lf6\0lf7\0lf8\0lf9\0rmm\0smm\0"
    "nel\0pad\0dch\0dl\0cud\0ich\0indn\0il\0cub\0cuf\0rin\0cuu\0pfkey\0"
    "pfloc\0pfx\0mc0\0mc4\0mc5\0rep\0rs1\0rs2\0rs3\0rf\0rc\0vpa\0sc\0"
    "ind\0ri\0sgr\0hts\0wind\0ht\0tsl\0uc\0hu\0iprog\0ka1\0ka3\0kb2\0"
    "kc1\0kc3\0mc5p\0rmp\0acsc\0pln\0kcbt\0smxon\0rmxon\0smam\0rmam\0"
    "xonc\0xoffc\0enacs\0smln\0rmln\0kbeg\0kcan\0kclo\0kcmd\0kcpy\0"
    "kcrt\0kend\0kent\0kext\0kfnd\0khlp\0kmrk\0kmsg\0kmov\0knxt\0kopn\0"
    "kopt\0kprv\0kprt\0krdo\0kref\0krfr\0krpl\0krst\0kres\0ksav\0kspd\0"
    "kund\0kBEG\0kCAN\0kCMD\0kCPY\0kCRT\0kDC\0kDL\0kslt\0kEND\0kEOL\0"
    "kEXT\0kFND\0kHLP\0kHOM\0kIC\0kLFT\0kMSG\0kMOV\0kNXT\0kOPT\0kPRV\0"
    "kPRT\0kRDO\0kRPL\0kRIT\0kRES\0kSAV\0kSPD\0kUND\0rfi\0kf11\0kf12\0"
    "kf13\0kf14\0kf15\0kf16\0kf17\0kf18\0kf19\0kf20\0kf21\0kf22\0kf23\0"
    "kf24\0kf25\0kf26\0kf27\0kf28\0kf29\0kf30\0kf31\0kf32\0kf33\0kf34\0"
    "kf35\0kf36\0kf37\0kf38\0kf39\0kf40\0kf41\0kf42\0kf43\0kf44\0kf45\0"
    "kf46\0kf47\0kf48\0kf49\0kf50\0kf51\0kf52\0kf53\0kf54\0kf55\0kf56\0"
    "kf57\0kf58\0kf59\0kf60\0kf61\0kf62\0kf63\0el1\0mgc\0smgl\0smgr\0"
    "fln\0sclk\0dclk\0rmclk\0cwin\0wingo\0hup\0dial\0qdial\0tone\0"
    "pulse\0hook\0pause\0wait\0u0\0u1\0u2\0u3\0u4\0u5\0u6\0u7\0u8\0u9\0"
    "op\0oc\0initc\0initp\0scp\0setf\0setb\0cpi\0lpi\0chr\0cvr\0defc\0"
    "swidm\0sdrfq\0sitm\0slm\0smicm\0snlq\0snrmq\0sshm\0ssubm\0ssupm\0"
    "sum\0rwidm\0ritm\0rlm\0rmicm\0rshm\0rsubm\0rsupm\0rum\0mhpa\0"
    "mcud1\0mcub1\0mcuf1\0mvpa\0mcuu1\0porder\0mcud\0mcub\0mcuf\0mcuu\0"
    "scs\0smgb\0smgbp\0smglp\0smgrp\0smgt\0smgtp\0sbim\0scsd\0rbim\0"
    "rcsd\0subcs\0supcs\0docr\0zerom\0csnm\0kmous\0minfo\0reqmp\0getm\0"
    "setaf\0setab\0pfxl\0devt\0csin\0s0ds\0s1ds\0s2ds\0s3ds\0smglr\0"
    "smgtb\0birep\0binel\0bicr\0colornm\0defbi\0endbi\0setcolor\0"
    "slines\0dispc\0smpch\0rmpch\0smsc\0rmsc\0pctrm\0scesc\0scesa\0"
    "ehhlm\0elhlm\0elohlm\0erhlm\0ethlm\0evhlm\0sgr1\0slength\0OTi2\0"
    "OTrs\0OTnl\0OTbc\0OTko\0OTma\0OTG2\0OTG3\0OTG1\0OTG4\0OTGR\0OTGL\0"
    "OTGU\0OTGD\0OTGH\0OTGV\0OTGC\0meml\0memu\0box1\0";

// The place of `name` in `names`; -1 when it is not there.
int IndexOf(std::string_view names, std::string_view name) {
  int index = 0;
  std::size_t at = 0;
  while (at < names.size()) {
    const std::size_t end = names.find('\0', at);
    if (names.substr(at, end - at) == name) {
      return index;
    }
    at = end + 1;
    ++index;
  }
  return -1;
}

template <std::size_t N>
int IndexOf(const char (&names)[N], std::string_view name) {
  return IndexOf(std::string_view(names, N - 1), name);
}

int ReadShort(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<int16_t>(ReadLe16(bytes.data() + at));
}

int ReadNumber(const TerminfoEntry& entry, std::size_t at) {
  if (entry.NumberSize == 2) {
    return ReadShort(entry.Bytes, at);
  }
  return static_cast<int32_t>(ReadLe32(entry.Bytes.data() + at));
}

// The usual places, after the user's own.
constexpr const char* UsualDirectories[] = {"/etc/terminfo", "/lib/terminfo",
                                            "/usr/share/terminfo",
                                            "/usr/lib/terminfo"};

}  // namespace

bool ParseTerminfoEntry(std::vector<uint8_t> bytes, TerminfoEntry* entry) {
  constexpr std::size_t headerSize = 12;
  // Far more than any description takes, and more capabilities than there
  // are: a file past these is no description.
  constexpr std::size_t maxSize = 1 << 20;
  constexpr int maxCount = 4096;
  if (bytes.size() < headerSize || bytes.size() > maxSize) {
    return false;
  }
  const int magic = ReadShort(bytes, 0);
  if (magic != 0432 && magic != 01036) {
    return false;
  }
  const int namesSize = ReadShort(bytes, 2);
  const int flags = ReadShort(bytes, 4);
  const int numbers = ReadShort(bytes, 6);
  const int strings = ReadShort(bytes, 8);
  const int table = ReadShort(bytes, 10);
  for (int count : {namesSize, flags, numbers, strings, table}) {
    if (count < 0 || count > maxCount * 16) {
      return false;
    }
  }
  if (flags > maxCount || numbers > maxCount || strings > maxCount) {
    return false;
  }
  TerminfoEntry parsed;
  parsed.NumberSize = magic == 01036 ? 4 : 2;
  parsed.FlagsAt = headerSize + static_cast<std::size_t>(namesSize);
  parsed.FlagCount = static_cast<std::size_t>(flags);
  // The numbers start on an even byte.
  parsed.NumbersAt = parsed.FlagsAt + parsed.FlagCount;
  parsed.NumbersAt += parsed.NumbersAt % 2;
  parsed.NumberCount = static_cast<std::size_t>(numbers);
  parsed.OffsetsAt = parsed.NumbersAt + parsed.NumberCount * parsed.NumberSize;
  parsed.StringCount = static_cast<std::size_t>(strings);
  parsed.StringsAt = parsed.OffsetsAt + 2 * parsed.StringCount;
  parsed.StringsSize = static_cast<std::size_t>(table);
  if (parsed.StringsAt + parsed.StringsSize > bytes.size()) {
    return false;
  }
  parsed.Bytes = std::move(bytes);
  *entry = std::move(parsed);
  return true;
}

bool EntryFlag(const TerminfoEntry& entry, std::string_view name) {
  const int index = IndexOf(FlagNames, name);
  return index >= 0 && static_cast<std::size_t>(index) < entry.FlagCount &&
         entry.Bytes[entry.FlagsAt + static_cast<std::size_t>(index)] == 1;
}

int EntryNumber(const TerminfoEntry& entry, std::string_view name) {
  const int index = IndexOf(NumberNames, name);
  if (index < 0 || static_cast<std::size_t>(index) >= entry.NumberCount) {
    return -1;
  }
  const int value =
      ReadNumber(entry, entry.NumbersAt +
                            static_cast<std::size_t>(index) * entry.NumberSize);
  return value < 0 ? -1 : value;
}

std::optional<std::string_view> EntryString(const TerminfoEntry& entry,
                                            std::string_view name) {
  const int index = IndexOf(StringNames, name);
  if (index < 0 || static_cast<std::size_t>(index) >= entry.StringCount) {
    return std::nullopt;
  }
  const int offset = ReadShort(
      entry.Bytes, entry.OffsetsAt + 2 * static_cast<std::size_t>(index));
  if (offset < 0 || static_cast<std::size_t>(offset) >= entry.StringsSize) {
    return std::nullopt;
  }
  const std::string_view table(
      reinterpret_cast<const char*>(entry.Bytes.data() + entry.StringsAt),
      entry.StringsSize);
  const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  return table.substr(static_cast<std::size_t>(offset),
                      end - static_cast<std::size_t>(offset));
}

std::vector<std::string> TerminfoDirectories(const char* terminfo,
                                             const char* home,
                                             const char* terminfoDirs) {
  std::vector<std::string> directories;
  if (terminfo != nullptr && terminfo[0] != '\0') {
    directories.emplace_back(terminfo);
  }
  if (home != nullptr && home[0] != '\0') {
    directories.push_back(std::string(home) + "/.terminfo");
  }
  const auto addUsual = [&directories] {
    for (const char* usual : UsualDirectories) {
      directories.emplace_back(usual);
    }
  };
  if (terminfoDirs != nullptr && terminfoDirs[0] != '\0') {
    const std::string_view dirs = terminfoDirs;
    std::size_t at = 0;
    while (at <= dirs.size()) {
      std::size_t end = dirs.find(':', at);
      end = end == std::string_view::npos ? dirs.size() : end;
      if (end == at) {
        addUsual();
      } else {
        directories.emplace_back(dirs.substr(at, end - at));
      }
      at = end + 1;
    }
  }
  addUsual();
  return directories;
}

std::vector<std::string> TerminfoEntryPaths(const std::string& directory,
                                            std::string_view term) {
  if (term.empty() || term == "." || term == ".." ||
      term.find('/') != std::string_view::npos) {
    return {};
  }
  const std::string name(term);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  return {directory + "/" + name.substr(0, 1) + "/" + name,
          directory + "/" + hex + "/" + name};
}

namespace {

// The parameter language's machine: a stack of numbers (strings are never
// passed here), parameters 1-9 and the variables a-z (for one expansion)
// and A-Z (kept from one expansion to the next, as terminfo has them).
struct ParameterMachine {
  int Parameters[9] = {};
  int Dynamic[26] = {};
  std::vector<int> Stack = {};
  std::string Out = {};

  void Push(int value) { Stack.push_back(value); }
  int Pop() {
    if (Stack.empty()) {
      return 0;
    }
    const int value = Stack.back();
    Stack.pop_back();
    return value;
  }
};

int StaticVariables[26] = {};

// Skips from just after a %t whose test failed (`forElse`) or a %e to just
// after the %e or %; that ends its part, past nested conditionals.
std::size_t SkipConditional(std::string_view text, std::size_t at,
                            bool forElse) {
  int level = 0;
  while (at < text.size()) {
    if (text[at] != '%') {
      ++at;
      continue;
    }
    if (++at == text.size()) {
      break;
    }
    const char code = text[at++];
    if (code == '?') {
      ++level;
    } else if (code == ';') {
      if (level == 0) {
        return at;
      }
      --level;
    } else if (code == 'e' && level == 0 && forElse) {
      return at;
    }
  }
  return at;
}

// The flags, width and precision after a % at `at` ([:][-# ][width][.prec]),
// skipped; then, when a printf-style conversion (doxXs) follows, true with
// it written. `at` is left on what follows the flags either way: an
// operator, where no conversion follows.
bool Convert(std::string_view text, std::size_t* at, ParameterMachine* m) {
  std::string format = "%";
  bool minus = false;  // A - is a flag only after a colon.
  std::size_t digits = 0;
  std::size_t i = *at;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') {
      minus = true;
    } else if (c == '#' || c == ' ' || (c == '-' && minus) || c == '.') {
      format += c;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      // A leading 0 is a flag; widths past three digits are cut, so that a
      // description cannot make the expansion huge.
      if (++digits <= 3) {
        format += c;
      }
    } else {
      break;
    }
  }
  *at = i;
  if (i == text.size() || text[i] == '\0' ||
      std::strchr("doxXs", text[i]) == nullptr) {
    return false;
  }
  const char conversion = text[i];
  *at = i + 1;
  format += conversion;
  char buffer[1024];
  if (conversion == 's') {
    m->Pop();  // A number where a string is wanted is an empty string.
    std::snprintf(buffer, sizeof buffer, format.c_str(), "");
  } else {
    std::snprintf(buffer, sizeof buffer, format.c_str(), m->Pop());
  }
  m->Out += buffer;
  return true;
}

}  // namespace

std::string ExpandTerminfoParameters(std::string_view capability, int first,
                                     int second) {
  ParameterMachine m;
  m.Parameters[0] = first;
  m.Parameters[1] = second;
  // A termcap-style string names no parameter: they are on the stack, the
  // first on top.
  bool termcap = true;
  for (std::size_t p = capability.find("%p"); p != std::string_view::npos;
       p = capability.find("%p", p + 1)) {
    termcap =
        termcap && !(p + 2 < capability.size() && capability[p + 2] >= '1' &&
                     capability[p + 2] <= '9');
  }
  if (termcap) {
    m.Push(second);
    m.Push(first);
  }
  bool incremented = false;
  std::size_t at = 0;
  while (at < capability.size()) {
    const char c = capability[at++];
    if (c != '%') {
      m.Out += c;
      continue;
    }
    if (at == capability.size()) {
      break;
    }
    if (Convert(capability, &at, &m)) {
      continue;
    }
    if (at == capability.size()) {
      break;
    }
    const char code = capability[at++];
    const auto binary = [&m](auto op) {
      const int y = m.Pop();
      const int x = m.Pop();
      m.Push(op(x, y));
    };
    switch (code) {
      case '%':
        m.Out += '%';
        break;
      case 'c': {
        // A NUL would end the string: terminfo sends 0200 for it.
        const int value = m.Pop();
        m.Out += static_cast<char>(value == 0 ? 0200 : value);
        break;
      }
      case 'l':
        m.Pop();
        m.Push(0);
        break;
      case 'p':
        if (at < capability.size()) {
          const char number = capability[at++];
          if (number >= '1' && number <= '9') {
            m.Push(m.Parameters[number - '1']);
          }
        }
        break;
      case 'P':
      case 'g':
        if (at < capability.size()) {
          const char name = capability[at++];
          int* variable = name >= 'a' && name <= 'z' ? &m.Dynamic[name - 'a']
                          : name >= 'A' && name <= 'Z'
                              ? &StaticVariables[name - 'A']
                              : nullptr;
          if (variable != nullptr && code == 'P') {
            *variable = m.Pop();
          } else if (variable != nullptr) {
            m.Push(*variable);
          }
        }
        break;
      case '\'':
        if (at < capability.size()) {
          m.Push(static_cast<unsigned char>(capability[at++]));
          at += at < capability.size() && capability[at] == '\'';
        }
        break;
      case '{': {
        int value = 0;
        while (at < capability.size() && capability[at] >= '0' &&
               capability[at] <= '9') {
          value = value * 10 + (capability[at++] - '0');
        }
        at += at < capability.size() && capability[at] == '}';
        m.Push(value);
        break;
      }
      case '+':
        binary([](int x, int y) { return x + y; });
        break;
      case '-':
        binary([](int x, int y) { return x - y; });
        break;
      case '*':
        binary([](int x, int y) { return x * y; });
        break;
      case '/':
        binary([](int x, int y) { return y != 0 ? x / y : 0; });
        break;
      case 'm':
        binary([](int x, int y) { return y != 0 ? x % y : 0; });
        break;
      case '&':
        binary([](int x, int y) { return x & y; });
        break;
      case '|':
        binary([](int x, int y) { return x | y; });
        break;
      case '^':
        binary([](int x, int y) { return x ^ y; });
        break;
      case '=':
        binary([](int x, int y) { return x == y ? 1 : 0; });
        break;
      case '<':
        binary([](int x, int y) { return x < y ? 1 : 0; });
        break;
      case '>':
        binary([](int x, int y) { return x > y ? 1 : 0; });
        break;
      case 'A':
        binary([](int x, int y) { return x != 0 && y != 0 ? 1 : 0; });
        break;
      case 'O':
        binary([](int x, int y) { return x != 0 || y != 0 ? 1 : 0; });
        break;
      case '!':
        m.Push(m.Pop() == 0 ? 1 : 0);
        break;
      case '~':
        m.Push(~m.Pop());
        break;
      case 'i':
        if (!incremented) {
          incremented = true;
          ++m.Parameters[0];
          ++m.Parameters[1];
          // Where the parameters were put on the stack, as tiparm does:
          // the bottom takes the first, so a termcap-style string with %i
          // sees them in the other order.
          if (termcap && m.Stack.size() >= 2) {
            m.Stack[0] = m.Parameters[0];
            m.Stack[1] = m.Parameters[1];
          }
        }
        break;
      case 't':
        if (m.Pop() == 0) {
          at = SkipConditional(capability, at, true);
        }
        break;
      case 'e':
        at = SkipConditional(capability, at, false);
        break;
      default:  // %? and %; mark places only; anything else is nothing.
        break;
    }
  }
  return m.Out;
}

bool ExpandPlainTerminfo(std::string_view capability, int first, int second,
                         std::string* out) {
  std::string text;
  int parameters[2] = {first, second};
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') {
      text += capability[i];
      continue;
    }
    if (++i == capability.size()) {
      return false;
    }
    const char code = capability[i];
    if (code == '%') {
      text += '%';
    } else if (code == 'i') {
      ++parameters[0];
      ++parameters[1];
    } else if (code == 'p' && i + 3 < capability.size() &&
               (capability[i + 1] == '1' || capability[i + 1] == '2') &&
               capability[i + 2] == '%' && capability[i + 3] == 'd') {
      text += std::to_string(parameters[capability[i + 1] - '1']);
      i += 3;
    } else {
      return false;
    }
  }
  *out = std::move(text);
  return true;
}

std::string WithoutTerminfoPadding(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '$' && i + 1 < value.size() && value[i + 1] == '<') {
      const std::size_t end = value.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

}  // namespace quire
