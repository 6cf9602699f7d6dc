#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>
#include <term.h>

#include <string>

#include "platform/terminal/terminfo_database.h"

namespace quire {
namespace {

// The direct expansion against tiparm, on every standard string capability
// of the common terminal types this system describes: whatever it takes on,
// it must expand exactly as tiparm does.
TEST(ExpandPlainTerminfoTest, AgreesWithTiparmWhereverItApplies) {
  const char* const types[] = {
      "xterm-256color", "xterm",         "linux", "vt100", "vt220",
      "screen",         "tmux-256color", "rxvt",  "ansi",  "putty"};
  const int firsts[] = {0, 1, 7, 9, 10, 23, 24, 49, 79, 99, 127};
  const int seconds[] = {0, 9, 79};
  int described = 0;
  int taken = 0;
  for (const char* type : types) {
    int status = 0;
    if (setupterm(type, 2, &status) != 0) {
      continue;
    }
    ++described;
    for (int i = 0; strnames[i] != nullptr; ++i) {
      const char* value = tigetstr(strnames[i]);
      if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        continue;
      }
      std::string fast;
      if (!ExpandPlainTerminfo(value, 1, 1, &fast)) {
        continue;
      }
      ++taken;
      for (int first : firsts) {
        for (int second : seconds) {
          SCOPED_TRACE(std::string(type) + " " + strnames[i] + " " +
                       std::to_string(first) + "," + std::to_string(second));
          ASSERT_TRUE(ExpandPlainTerminfo(value, first, second, &fast));
          EXPECT_EQ(std::string(tiparm(value, first, second)), fast);
        }
      }
    }
    del_curterm(cur_term);
  }
  ASSERT_GT(described, 0) << "no terminal description to compare against";
  EXPECT_GT(taken, 10 * described);
}

TEST(ExpandPlainTerminfoTest, LeavesEverythingElseToTiparm) {
  const char* const others[] = {
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
      "\x1b[%p1%02dG",
      "%p1%c",
      "\x1b[%p1%{1}%+%dG",
      "\x1b[%p3%dH",
      "\x1b[%p1%s",
      "trailing %",
  };
  for (const char* other : others) {
    SCOPED_TRACE(other);
    std::string out = "untouched";
    EXPECT_FALSE(ExpandPlainTerminfo(other, 3, 4, &out));
    EXPECT_EQ("untouched", out);
  }
  std::string out;
  ASSERT_TRUE(ExpandPlainTerminfo("\x1b[%i%p1%d;%p2%dH", 4, 9, &out));
  EXPECT_EQ("\x1b[5;10H", out);
  ASSERT_TRUE(ExpandPlainTerminfo("100%% %p2%d-%p1%d", 4, 9, &out));
  EXPECT_EQ("100% 9-4", out);
}

}  // namespace
}  // namespace quire
