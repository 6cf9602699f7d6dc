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

}  // namespace quire
