/*
 * Runs the state directory lookup and the state file reads and writes against the real environment
 * and file system. Each test gets a fresh fixture, so the files one test makes under its root are
 * not shared with the next.
 */
#include "platform/state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
  // The first write creates the file; this one takes the overwrite path.
  ASSERT_TRUE(WriteStateFile(directory, "book", "second\n"));
  std::string contents;
  ASSERT_TRUE(ReadStateFile(directory, "book", &contents));
  EXPECT_EQ("second\n", contents);
  struct stat info;
  ASSERT_EQ(0, stat(directory.c_str(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);
  // Nothing is left beside the file.
  int entries = 0;
  // With an error code, a directory that cannot be opened yields no entries, so the count stays 0
  // and the check below fails.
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
