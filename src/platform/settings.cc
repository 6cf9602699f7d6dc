#include "platform/settings.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quire {

bool SecureMode() {
  const char* secure = std::getenv("QUIRE_SECURE");
  return secure != nullptr && std::strcmp(secure, "1") == 0;
}

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  std::string_view name;
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && value[0] != '\0') {
      name = value;
      break;
    }
  }
  // Read from the name rather than by loading the locale: the terminal's
  // code set is what the name says, whether or not this system holds the
  // locale's tables, and loading them is a good part of the start.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string_view codeSet = name.substr(dot + 1);
  codeSet = codeSet.substr(0, codeSet.find('@'));
  constexpr std::string_view utf8 = "utf8";
  std::size_t matched = 0;
  for (char c : codeSet) {
    if (c == '-') {
      continue;
    }
    const char lower =
        (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (matched == utf8.size() || lower != utf8[matched]) {
      return false;
    }
    ++matched;
  }
  return matched == utf8.size();
}

bool EnvironmentLocaleIsUtf8() {
  return LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                      std::getenv("LANG"));
}

std::string WithControlsShownAsQuestionMarks(std::string_view value) {
  std::string shown;
  shown.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    const auto lead = static_cast<unsigned char>(value[i]);
    std::size_t length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    char32_t codePoint = length > 1 ? lead & (0x7F >> length) : lead;
    if (i + length > value.size()) {
      length = 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(value[i + k]);
      if ((next & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    if (length == 0) {
      // Not UTF-8: a byte from 80h to 9Fh is a C1 control to a terminal
      // that takes 8 bits.
      shown += lead >= 0x80 && lead <= 0x9F ? '?' : static_cast<char>(lead);
      ++i;
      continue;
    }
    const bool control = codePoint < 0x20 || codePoint == 0x7F ||
                         (codePoint >= 0x80 && codePoint <= 0x9F);
    if (control) {
      shown += '?';
    } else {
      shown.append(value.substr(i, length));
    }
    i += length;
  }
  return shown;
}

}  // namespace quire
