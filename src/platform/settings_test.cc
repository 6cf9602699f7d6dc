/*
 * Checks which of the three locale names decides and how its code set is read. The values go
 * straight to LocaleIsUtf8 as arguments, so the process's own environment plays no part.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

TEST(LocaleIsUtf8Test, TheFirstLocaleSetDecides) {
  // "de_DE.UTF-8@euro" is cut to "UTF-8", whose hyphen is skipped, leaving four matches.
  // "xx.UTF-16" fails where "1" meets "8", and "en_US@utf8" has no dot, so it fails before "@" is
  // looked at.
  const struct {
    const char* LcAll;
    const char* LcCtype;
    const char* Lang;
    bool Utf8;
  } cases[] = {
      {.LcAll = nullptr, .LcCtype = nullptr, .Lang = "C.UTF-8", .Utf8 = true},
      {.LcAll = nullptr,
       .LcCtype = nullptr,
       .Lang = "en_GB.utf8",
       .Utf8 = true},
      {.LcAll = nullptr,
       .LcCtype = nullptr,
       .Lang = "de_DE.UTF-8@euro",
       .Utf8 = true},
      {.LcAll = nullptr, .LcCtype = nullptr, .Lang = "C", .Utf8 = false},
      {.LcAll = nullptr, .LcCtype = nullptr, .Lang = "POSIX", .Utf8 = false},
      {.LcAll = nullptr,
       .LcCtype = nullptr,
       .Lang = "en_US.ISO-8859-1",
       .Utf8 = false},
      {.LcAll = nullptr,
       .LcCtype = nullptr,
       .Lang = "en_US@utf8",
       .Utf8 = false},
      {.LcAll = nullptr,
       .LcCtype = nullptr,
       .Lang = "xx.UTF-16",
       .Utf8 = false},
      {.LcAll = nullptr, .LcCtype = nullptr, .Lang = nullptr, .Utf8 = false},
      // LC_ALL over LC_CTYPE over LANG, an empty one skipped.
      {.LcAll = "C", .LcCtype = "C.UTF-8", .Lang = "C.UTF-8", .Utf8 = false},
      {.LcAll = "", .LcCtype = "C.UTF-8", .Lang = "C", .Utf8 = true},
      {.LcAll = nullptr, .LcCtype = "C", .Lang = "C.UTF-8", .Utf8 = false},
      {.LcAll = "", .LcCtype = "", .Lang = "C.UTF-8", .Utf8 = true},
  };
  for (const auto& c : cases) {
    // A null pointer must not reach std::string, so it prints as "-", which also tells it from an
    // empty value.
    SCOPED_TRACE(std::string(c.LcAll ? c.LcAll : "-") + " " +
                 (c.LcCtype ? c.LcCtype : "-") + " " + (c.Lang ? c.Lang : "-"));
    EXPECT_EQ(c.Utf8, LocaleIsUtf8(c.LcAll, c.LcCtype, c.Lang));
  }
}

}  // namespace
}  // namespace quire
