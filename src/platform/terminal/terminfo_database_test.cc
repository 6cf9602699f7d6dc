#include "platform/terminal/terminfo_database.h"

#include <gtest/gtest.h>
#include <term.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace quire {
namespace {

// Common terminal types of every kind: xterm's with 32-bit numbers and
// many colours, consoles, screen and tmux, hardware terminals.
const char* const Types[] = {
    "xterm-256color", "xterm",  "xterm-direct",  "linux", "vt100",
    "vt220",          "screen", "tmux-256color", "rxvt",  "ansi",
    "putty",          "dumb",   "konsole",       "wy50",  "adm3a"};

bool ReadEntry(const char* type, TerminfoEntry* entry) {
  for (const std::string& directory :
       TerminfoDirectories(nullptr, nullptr, nullptr)) {
    for (const std::string& path : TerminfoEntryPaths(directory, type)) {
      std::ifstream file(path, std::ios::binary);
      if (file) {
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
        return ParseTerminfoEntry(std::move(bytes), entry);
      }
    }
  }
  return false;
}

// Whether tiparm would read a parameter of `value` as a string (%s, %l),
// which cannot be passed numbers.
bool TakesStrings(const char* value) {
  const std::string text = value;
  for (std::size_t at = text.find('%'); at != std::string::npos;
       at = text.find('%', at + 1)) {
    const std::size_t end = text.find_first_not_of(":-+# .0123456789", at + 1);
    if (end != std::string::npos && (text[end] == 's' || text[end] == 'l')) {
      return true;
    }
    at = end == std::string::npos ? text.size() : end;
  }
  return false;
}

// tiparm with all nine parameters given, so that it reads no more than
// there are.
std::string Tiparm(const char* capability, int first, int second) {
  const char* value = tiparm(capability, first, second, 0, 0, 0, 0, 0, 0, 0);
  return value != nullptr ? value : "";
}

// Every standard capability of every type, read from the file ourselves
// and by ncurses, and every string capability expanded by both.
TEST(TerminfoDatabaseTest, ReadsAndExpandsAsNcursesDoes) {
  const int pairs[][2] = {{0, 0},  {1, 1},   {4, 9},    {7, 0},
                          {9, 15}, {23, 79}, {49, 199}, {255, 1000}};
  int compared = 0;
  for (const char* type : Types) {
    int status = 0;
    if (setupterm(type, 2, &status) != 0) {
      continue;
    }
    SCOPED_TRACE(type);
    TerminfoEntry entry;
    ASSERT_TRUE(ReadEntry(type, &entry));
    ++compared;
    for (int i = 0; boolnames[i] != nullptr; ++i) {
      SCOPED_TRACE(boolnames[i]);
      EXPECT_EQ(tigetflag(boolnames[i]) > 0, EntryFlag(entry, boolnames[i]));
    }
    for (int i = 0; numnames[i] != nullptr; ++i) {
      SCOPED_TRACE(numnames[i]);
      // ncurses puts the terminal's own size there.
      if (std::string(numnames[i]) == "cols" ||
          std::string(numnames[i]) == "lines") {
        continue;
      }
      const int number = tigetnum(numnames[i]);
      EXPECT_EQ(number < 0 ? -1 : number, EntryNumber(entry, numnames[i]));
    }
    for (int i = 0; strnames[i] != nullptr; ++i) {
      SCOPED_TRACE(strnames[i]);
      const char* value = tigetstr(strnames[i]);
      const auto ours = EntryString(entry, strnames[i]);
      if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        EXPECT_FALSE(ours.has_value());
        continue;
      }
      ASSERT_TRUE(ours.has_value());
      EXPECT_EQ(std::string(value), std::string(*ours));
      if (TakesStrings(value)) {
        continue;
      }
      for (const auto& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + "," + std::to_string(pair[1]));
        EXPECT_EQ(Tiparm(value, pair[0], pair[1]),
                  ExpandTerminfoParameters(value, pair[0], pair[1]));
      }
    }
    del_curterm(cur_term);
  }
  ASSERT_GT(compared, 3) << "too few terminal descriptions to compare with";
}

// The parts of the language the descriptions above may not use.
TEST(TerminfoDatabaseTest, ExpandsTheWholeLanguageAsTiparmDoes) {
  const char* const capabilities[] = {
      "%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d",
      "%p1%{0}%/%d %p1%{0}%m%d",
      "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d %p1%!%d",
      "%p1%p2%=%d %p1%p2%<%d %p1%p2%>%d %p1%p2%A%d %p1%p2%O%d",
      "%?%p1%{3}%>%t>3%?%p2%{5}%<%t,<5%e,>=5%;%e<=3%;.",
      "%?%p1%t1%e%p2%t2%e3%;",
      "%p1%Pa%p2%Pb%gb%ga%-%d",
      "%p1%PZ%gZ%d",
      "%'A'%p1%+%c%p2%c%{0}%c.",
      "%p1%03d|%p2%-3d|%p1%:-4d|%p2%:+d|%p1%x|%p2%X|%p1%o|%p2%#x|%p1% d",
      "%p1%5.3d|%p2%.2x",
      "\x1b[%i%d;%dH",
      "\x1b[%d;%dH",
      "%p1%{10}%/%{16}%*%p1%{10}%m%+%c",
      "%p1%d%p3%d%p9%d",
      "%%%p1%d%%",
      "%",
      "%{",
      "%?%p1%t",
      "%p1%'",
      "%p",
      "%pX%d",
      "%z%p1%d",
  };
  const int pairs[][2] = {{0, 0}, {1, 9}, {4, 3}, {65, 66}, {200, 7}};
  for (const char* capability : capabilities) {
    for (const auto& pair : pairs) {
      SCOPED_TRACE(std::string(capability) + " " + std::to_string(pair[0]) +
                   "," + std::to_string(pair[1]));
      EXPECT_EQ(Tiparm(capability, pair[0], pair[1]),
                ExpandTerminfoParameters(capability, pair[0], pair[1]));
    }
  }
}

TEST(TerminfoDatabaseTest, LooksWhereTerminfoLooks) {
  const std::vector<std::string> usual = {"/etc/terminfo", "/lib/terminfo",
                                          "/usr/share/terminfo",
                                          "/usr/lib/terminfo"};
  const auto with = [&usual](std::vector<std::string> first) {
    first.insert(first.end(), usual.begin(), usual.end());
    return first;
  };
  EXPECT_EQ(usual, TerminfoDirectories(nullptr, nullptr, nullptr));
  EXPECT_EQ(usual, TerminfoDirectories("", "", ""));
  EXPECT_EQ(with({"/t", "/h/.terminfo", "/a", "/b"}),
            TerminfoDirectories("/t", "/h", "/a:/b"));
  // An empty entry of TERMINFO_DIRS is the usual places, there.
  std::vector<std::string> between = {"/a"};
  between.insert(between.end(), usual.begin(), usual.end());
  between.push_back("/b");
  EXPECT_EQ(with(between), TerminfoDirectories(nullptr, nullptr, "/a::/b"));

  EXPECT_EQ((std::vector<std::string>{"/d/x/xterm", "/d/78/xterm"}),
            TerminfoEntryPaths("/d", "xterm"));
  for (const char* outside : {"", ".", "..", "../x", "a/b", "/etc/passwd"}) {
    SCOPED_TRACE(outside);
    EXPECT_TRUE(TerminfoEntryPaths("/d", outside).empty());
  }
}

TEST(TerminfoDatabaseTest, RefusesWhatIsNoDescription) {
  TerminfoEntry entry;
  ASSERT_TRUE(ReadEntry("xterm", &entry));
  const std::vector<uint8_t> good = entry.Bytes;
  const std::vector<uint8_t> empty;
  EXPECT_FALSE(ParseTerminfoEntry(empty, &entry));
  std::vector<uint8_t> badMagic = good;
  badMagic[0] ^= 1;
  EXPECT_FALSE(ParseTerminfoEntry(badMagic, &entry));
  // Cut anywhere before the end of its string table.
  for (std::size_t size : {std::size_t{11}, std::size_t{12}, good.size() / 2}) {
    EXPECT_FALSE(ParseTerminfoEntry(
        std::vector<uint8_t>(good.begin(), good.begin() + size), &entry));
  }
  // A count that is negative or past the file.
  std::vector<uint8_t> negative = good;
  negative[9] = 0x80;
  EXPECT_FALSE(ParseTerminfoEntry(negative, &entry));

  // Damage anywhere else reads as some description, never past the bytes
  // (the sanitizer build checks that).
  std::mt19937 random(29);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> damaged = good;
    for (int k = 0; k < 4; ++k) {
      damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    }
    if (ParseTerminfoEntry(damaged, &entry)) {
      for (const char* name : {"cup", "setaf", "sgr0", "smcup", "kmous"}) {
        const auto value = EntryString(entry, name);
        if (value.has_value()) {
          ExpandTerminfoParameters(*value, 3, 4);
        }
      }
      EntryNumber(entry, "colors");
      EntryFlag(entry, "am");
    }
  }
}

TEST(TerminfoDatabaseTest, NamesOfOtherKindsAreNotCapabilities) {
  TerminfoEntry entry;
  ASSERT_TRUE(ReadEntry("xterm", &entry));
  EXPECT_FALSE(EntryFlag(entry, "cup"));
  EXPECT_EQ(-1, EntryNumber(entry, "am"));
  EXPECT_FALSE(EntryString(entry, "cols").has_value());
  EXPECT_FALSE(EntryString(entry, "no such").has_value());
  EXPECT_FALSE(EntryString(entry, "").has_value());
}

TEST(TerminfoDatabaseTest, DropsPadding) {
  EXPECT_EQ("\x1b[H\x1b[2J", WithoutTerminfoPadding("\x1b[H$<50>\x1b[2J"));
  EXPECT_EQ("a$<b", WithoutTerminfoPadding("a$<b"));
  EXPECT_EQ("$5", WithoutTerminfoPadding("$5$<2*/>"));
}

}  // namespace
}  // namespace quire
