#include "platform/settings.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

TEST(LocaleIsUtf8Test, TheFirstLocaleSetDecides) {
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
    SCOPED_TRACE(std::string(c.LcAll ? c.LcAll : "-") + " " +
                 (c.LcCtype ? c.LcCtype : "-") + " " + (c.Lang ? c.Lang : "-"));
    EXPECT_EQ(c.Utf8, LocaleIsUtf8(c.LcAll, c.LcCtype, c.Lang));
  }
}

TEST(WithControlsShownAsQuestionMarksTest, EveryControlIsAQuestionMark) {
  struct Case {
    const char* Name;
    std::string Value;
    std::string Shown;
  };
  const Case cases[] = {
      {"Plain", "xterm-256color", "xterm-256color"},
      {"C0AndDel", "a\x1b[2J\x7f\x07", "a?[2J??"},
      {"C1Bytes",
       "a\x9b"
       "2J\x90q\x9c",
       "a?2J?q?"},
      {"C1InUtf8",
       "a\xc2\x9b"
       "2J\xc2\x80",
       "a?2J?"},
      {"OverlongNul", "a\xc0\x80z", "a?z"},
      {"LettersInUtf8Stay", "caf\xc3\xa9 \xe2\x82\xac",
       "caf\xc3\xa9 \xe2\x82\xac"},
      {"OtherBytesStay", "\xe9t\xa0", "\xe9t\xa0"},
      {"CutSequence", "a\xe2\x82", "a\xe2?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Shown, WithControlsShownAsQuestionMarks(c.Value));
  }
}

}  // namespace
}  // namespace quire
