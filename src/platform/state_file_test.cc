#include "platform/state_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/disk_log.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

// The environment the state directory comes from is put back after each
// test; files go to a scratch directory.
class StateFileTest : public testing::Test {
 protected:
  SavedEnvironment saved_{"XDG_STATE_HOME", "HOME"};
  ScratchDirectory scratch_;
  // Members are initialised in declaration order, so this must stay below scratch_, whose path it
  // copies.
  const std::string root_ = scratch_.Path().string();
};

TEST_F(StateFileTest, DirectoryFromTheEnvironment) {
  const struct {
    const char* Name;
    const char* StateHome;  // nullptr: unset.
    const char* Home;
    const char* Expected;
  } cases[] = {
      {"StateHome", "/state", "/home/a", "/state/quire"},
      {"RelativeStateHomeIsIgnored", "state", "/home/a",
       "/home/a/.local/state/quire"},
      {"NoStateHome", nullptr, "/home/a", "/home/a/.local/state/quire"},
      {"Neither", nullptr, nullptr, ""},
      {"RelativeHome", "", "home", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both variables are set or unset on each pass, overwriting included, so no row inherits a
    // value from the row before.
    c.StateHome != nullptr ? setenv("XDG_STATE_HOME", c.StateHome, 1)
                           : unsetenv("XDG_STATE_HOME");
    c.Home != nullptr ? setenv("HOME", c.Home, 1) : unsetenv("HOME");
    EXPECT_EQ(c.Expected, StateDirectory());
  }
}

TEST_F(StateFileTest, WritesMissingDirectoriesAndReadsBack) {
  const std::string directory = root_ + "/a/b/quire";
  ASSERT_TRUE(WriteStateFile(directory, "book", "first\n"));
  ClearDiskLog();
  ASSERT_TRUE(WriteStateFile(directory, "book", "second\n"));
  // Kept however the machine stops after this.
  EXPECT_EQ("", CheckDurablyReplaced(directory + "/book"));
  std::string contents;
  ASSERT_TRUE(ReadStateFile(directory, "book", &contents));
  EXPECT_EQ("second\n", contents);
  struct stat info;
  ASSERT_EQ(0, stat(directory.c_str(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);
  // Nothing is left beside the file.
  int entries = 0;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(directory, error)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(1, entries);
}

TEST_F(StateFileTest, ReadsNothingThatIsNotASmallRegularFile) {
  // ReadStateFile assigns only after its last check, so this value must survive each refusal.
  std::string contents = "untouched";
  EXPECT_FALSE(ReadStateFile(root_, "missing", &contents));
  EXPECT_FALSE(ReadStateFile(root_ + "/no/such/dir", "book", &contents));
  // With no writer, a blocking open would wait here; the non-blocking one returns and the file
  // type is then refused.
  ASSERT_EQ(0, mkfifo((root_ + "/fifo").c_str(), 0600));
  EXPECT_FALSE(ReadStateFile(root_, "fifo", &contents));
  ASSERT_EQ(0, mkdir((root_ + "/dir").c_str(), 0700));
  EXPECT_FALSE(ReadStateFile(root_, "dir", &contents));
  // Writing has no size limit: 4097 bytes are stored, and only the read refuses them.
  ASSERT_TRUE(
      WriteStateFile(root_, "large", std::string(MaxStateFileSize + 1, 'x')));
  EXPECT_FALSE(ReadStateFile(root_, "large", &contents));
  EXPECT_EQ("untouched", contents);
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "r")) {
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, n);
    }
    std::fclose(file);
  }
  return text;
}

TEST_F(StateFileTest, OnlyARegularFileOfTheUsersIsReadOrReplaced) {
  const std::string places = root_ + "/quire";
  const std::string outside = root_ + "/outside";
  ASSERT_EQ(0, mkdir(places.c_str(), 0700));
  {
    std::FILE* file = std::fopen(outside.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fputs("line 5 column 0\n", file);
    std::fclose(file);
  }
  struct Case {
    const char* Name;
    // Puts what stands at the name; false when this system cannot.
    bool (*Make)(const std::string& path, const std::string& outside);
  };
  const Case cases[] = {
      {"LinkToAFileOutside",
       [](const std::string& path, const std::string& target) {
         return symlink(target.c_str(), path.c_str()) == 0;
       }},
      {"DanglingLink",
       [](const std::string& path, const std::string& target) {
         return symlink((target + ".new").c_str(), path.c_str()) == 0;
       }},
      {"Fifo",
       [](const std::string& path, const std::string&) {
         return mkfifo(path.c_str(), 0600) == 0;
       }},
      {"AnotherUsersFile",
       [](const std::string& path, const std::string&) {
         std::FILE* file = std::fopen(path.c_str(), "w");
         if (file == nullptr) {
           return false;
         }
         std::fputs("line 7 column 0\n", file);
         std::fclose(file);
         return chown(path.c_str(), geteuid() + 1, getegid()) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = places + "/book.place";
    std::filesystem::remove(path);
    if (!c.Make(path, outside)) {
      continue;  // Another user's file needs root to make.
    }
    struct stat before;
    ASSERT_EQ(0, lstat(path.c_str(), &before));
    std::string contents;
    if (!S_ISREG(before.st_mode)) {
      EXPECT_FALSE(ReadStateFile(places, "book.place", &contents));
    }
    EXPECT_FALSE(WriteStateFile(places, "book.place", "line 9 column 0\n"));
    struct stat after;
    ASSERT_EQ(0, lstat(path.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_EQ("line 5 column 0\n", ReadAll(outside));
    EXPECT_FALSE(std::filesystem::exists(outside + ".new"));
    // Nothing is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(places)) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(1, entries);
  }
}

// Past the file-size limit the place is not kept, and nothing is left
// beside it; SIGXFSZ at its default does not end the reader. Run in a child
// process with the limit set there.
void WritePastTheLimit(const std::string& directory) {
  struct rlimit limit = {.rlim_cur = 8, .rlim_max = 8};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_DFL);
  const bool refused =
      !WriteStateFile(directory, "book.place", "line 23 column 0\n");
  std::error_code error;
  const bool nothingLeft =
      std::filesystem::is_empty(std::filesystem::path(directory), error) &&
      !error;
  std::_Exit(refused && nothingLeft ? 0 : 1);
}

TEST_F(StateFileTest, FileSizeLimitKeepsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string places = root_ + "/quire";
  ASSERT_EQ(0, mkdir(places.c_str(), 0700));
  EXPECT_EXIT(WritePastTheLimit(places), testing::ExitedWithCode(0), "");
}

TEST_F(StateFileTest, FailsWhereTheDirectoryCannotBe) {
  std::FILE* file = std::fopen((root_ + "/plain").c_str(), "w");
  ASSERT_NE(nullptr, file);
  std::fclose(file);
  // mkdir on "plain" reports EEXIST, which is passed over; making "quire" beneath a regular file
  // then fails.
  EXPECT_FALSE(WriteStateFile(root_ + "/plain/quire", "book", "x\n"));
  EXPECT_FALSE(WriteStateFile("", "book", "x\n"));
  EXPECT_FALSE(WriteStateFile("relative", "book", "x\n"));
}

}  // namespace
}  // namespace quire
