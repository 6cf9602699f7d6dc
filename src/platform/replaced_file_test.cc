#include "platform/replaced_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tests/support/disk_log.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

class ReplacedFileTest : public testing::Test {
 protected:
  ScratchDirectory scratch_;

  std::string Path(const std::string& name) const {
    return scratch_.File(name);
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in),
            std::istreambuf_iterator<char>()};
  }
  static void Make(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  int Entries() const {
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator(scratch_.Path()),
                      std::filesystem::directory_iterator()));
  }
};

TEST_F(ReplacedFileTest, NewContentsTakeTheNameDurably) {
  const std::string path = Path("book");
  Make(path, "old contents, longer than the new");
  const std::string_view parts[] = {"new ", "contents"};
  ClearDiskLog();
  ASSERT_TRUE(ReplaceFile(path, parts, 0640, false));
  EXPECT_EQ("", CheckDurablyReplaced(path));
  EXPECT_EQ("new contents", Contents(path));
  struct stat info;
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ(1, Entries());
}

TEST_F(ReplacedFileTest, UmaskIsAppliedWhenAsked) {
  const std::string path = Path("book");
  const mode_t old = umask(027);
  const std::string_view parts[] = {"x"};
  const bool replaced = ReplaceFile(path, parts, 0777, true);
  umask(old);
  ASSERT_TRUE(replaced);
  struct stat info;
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0750u, info.st_mode & 07777);
}

// A link at the name is replaced itself; what it names is never written.
TEST_F(ReplacedFileTest, LinkAtTheNameIsReplacedNotFollowed) {
  const std::string target = Path("target");
  const std::string link = Path("link");
  Make(target, "target's own");
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
  const std::string_view parts[] = {"new"};
  ASSERT_TRUE(ReplaceFile(link, parts, 0600, false));
  EXPECT_EQ("target's own", Contents(target));
  struct stat info;
  ASSERT_EQ(0, lstat(link.c_str(), &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ("new", Contents(link));
}

TEST_F(ReplacedFileTest, FailureLeavesTheOldFileAndNothingBeside) {
  const std::string path = Path("book");
  Make(path, "old");
  // A directory that is not empty cannot be renamed over.
  const std::string blocked = Path("blocked");
  ASSERT_EQ(0, mkdir(blocked.c_str(), 0700));
  Make(blocked + "/inside", "");
  const std::string_view parts[] = {"new"};
  errno = 0;
  EXPECT_FALSE(ReplaceFile(blocked, parts, 0600, false));
  EXPECT_NE(0, errno);
  EXPECT_FALSE(ReplaceFile(Path("missing/book"), parts, 0600, false));
  EXPECT_EQ(ENOENT, errno);
  // Abandoned after it was begun, the new file goes too.
  FileReplacement replacement;
  ASSERT_TRUE(BeginReplacement(path, &replacement));
  ASSERT_EQ(3, write(replacement.Fd, "new", 3));
  AbandonReplacement(replacement);
  EXPECT_EQ("old", Contents(path));
  EXPECT_EQ(2, Entries());
}

}  // namespace
}  // namespace quire
