/*
 * Tries the directory searches against real files, and the two executable look-ups against the
 * running test program. The fixture makes a scratch tree the current directory, MakeFile and
 * MakeDirectory fill it, and the paths they return are compared with what the search gives back.
 * Tables of named cases cover path lists, refusals and spellings, with SCOPED_TRACE telling which
 * case failed. The tests that tell spellings apart need a file system that distinguishes case.
 */
#include "platform/search_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

struct SplitCase {
  const char* Name;
  const char* PathValue;
  std::vector<std::string> Expected;
};

const SplitCase SplitCases[] = {
    {"TwoEntriesInOrder", "/usr/bin:/bin", {"/usr/bin", "/bin"}},
    {"LeadingColonIsCurrentDirectory", ":/bin", {".", "/bin"}},
    {"TrailingColonIsCurrentDirectory", "/bin:", {"/bin", "."}},
    {"DoubleColonIsCurrentDirectory", "/a::/b", {"/a", ".", "/b"}},
    {"EmptyValueIsCurrentDirectory", "", {"."}},
    {"RelativeEntryKept", "tools", {"tools"}},
};

TEST(SplitPathList, SplitsAtColons) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, SplitPathList(c.PathValue));
  }
}

// The test runs inside a scratch directory tree.
class SearchPathTest : public testing::Test {
 protected:
  // Relative directories such as "docs" are then resolved inside the scratch tree.
  void SetUp() override { Scratch.MakeCurrent(); }

  // Creates `relative` (and its directories) under Root with `mode`.
  std::string MakeFile(const std::string& relative, mode_t mode = 0644) {
    std::filesystem::path path = Root / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path) << "text\n";
    // The mode of a new file is narrowed by the umask, so chmod sets it to exactly `mode`. The
    // temporary stream above is already closed by then, at the end of its own statement.
    chmod(path.c_str(), mode);
    return path.string();
  }
  std::string MakeDirectory(const std::string& relative) {
    std::error_code error;
    std::filesystem::create_directories(Root / relative, error);
    return (Root / relative).string();
  }

  ScratchDirectory Scratch;
  // Has to stay below Scratch, from which it is initialised, because members are set up in order
  // of declaration. Results are compared with it as text, so it must be spelled as getcwd spells
  // the current directory, without links.
  const std::filesystem::path Root = Scratch.Path();
};

TEST_F(SearchPathTest, FindsExactName) {
  std::string file = MakeFile("docs/HELP.DOC");
  EXPECT_EQ(file, FindInDirectory(MakeDirectory("docs"), "HELP.DOC",
                                  FileWanted::Regular));
}

TEST_F(SearchPathTest, MatchesNameWithoutRegardToCase) {
  std::string file = MakeFile("docs/Help.doc");
  EXPECT_EQ(file, FindInDirectory(MakeDirectory("docs"), "HELP.DOC",
                                  FileWanted::Regular));
}

TEST_F(SearchPathTest, ExactNameWinsOverOtherCase) {
  // Both names match without regard to case; the exact look-up, made before the directory is read,
  // decides.
  MakeFile("docs/help.doc");
  std::string exact = MakeFile("docs/HELP.DOC");
  EXPECT_EQ(exact, FindInDirectory(MakeDirectory("docs"), "HELP.DOC",
                                   FileWanted::Regular));
}

TEST_F(SearchPathTest, RelativeDirectoryGivesAbsolutePath) {
  std::string inSubdirectory = MakeFile("docs/HELP.DOC");
  std::string inCurrent = MakeFile("HELP.DOC");
  EXPECT_EQ(inSubdirectory,
            FindInDirectory("docs", "help.doc", FileWanted::Regular));
  EXPECT_EQ(inCurrent, FindInDirectory(".", "HELP.DOC", FileWanted::Regular));
  // docs is a real directory, so "docs/.." cancels out, and the doubled slash goes too, leaving
  // the plain path.
  EXPECT_EQ(inSubdirectory, FindInDirectory("./docs/../docs//", "HELP.DOC",
                                            FileWanted::Regular));
}

// ".." after a symbolic link leads to the parent of the link's target, not
// back to the directory the link lies in: the path given back must name the
// file that was found, not another one of the same name.
TEST_F(SearchPathTest, ParentAfterALinkNamesTheFileFound) {
  MakeDirectory("target/inner");
  std::string found = MakeFile("target/docs/HELP.DOC");
  MakeFile("docs/HELP.DOC");  // Where the text alone would lead.
  ASSERT_EQ(0,
            symlink((Root / "target/inner").c_str(), (Root / "link").c_str()));
  // "link/.." is target, not Root, so each of these reaches target/docs. In the last, the second
  // ".." follows docs, which is no link, and is taken out together with it, while the first one
  // stays.
  for (const std::string& directory :
       {(Root / "link/../docs").string(), std::string("link/../docs"),
        std::string("link/../docs/../docs")}) {
    SCOPED_TRACE(directory);
    std::string path =
        FindInDirectory(directory, "HELP.DOC", FileWanted::Regular);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path.front());
    struct stat expected;
    struct stat actual;
    ASSERT_EQ(0, stat(found.c_str(), &expected));
    ASSERT_EQ(0, stat(path.c_str(), &actual)) << path;
    // The returned path still contains "link/..", so its text differs from `found`; equal inode
    // numbers show that both name the same file.
    EXPECT_EQ(expected.st_ino, actual.st_ino) << path;
  }
}

TEST_F(SearchPathTest, RefusesWhatIsNotWanted) {
  MakeDirectory("a/HELP.DOC");
  // With no execute bit set, access refuses even the superuser, so the outcome does not depend on
  // who runs the test.
  MakeFile("b/tool", 0644);
  struct Case {
    const char* Name;
    std::string Directory;
    const char* FileName;
    FileWanted Wanted;
  };
  // b/tool exists, so the case with a slash is refused for its name and not for a missing file.
  // The directory called HELP.DOC is turned down twice, by the exact look-up and again when its
  // parent is read.
  const Case cases[] = {
      {"DirectoryOfThatName", Root / "a", "HELP.DOC", FileWanted::Regular},
      {"NotExecutable", Root / "b", "tool", FileWanted::Executable},
      {"NoSuchDirectory", Root / "none", "HELP.DOC", FileWanted::Regular},
      {"NameWithSlash", Root.string(), "b/tool", FileWanted::Regular},
      {"EmptyName", Root / "b", "", FileWanted::Regular},
      {"FileIsNoDirectory", Root / "b", "tool", FileWanted::Directory},
      {"NoEntryOfAnyKind", Root / "b", "other", FileWanted::AnyEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ("", FindInDirectory(c.Directory, c.FileName, c.Wanted));
  }
}

TEST_F(SearchPathTest, FindsExecutableProgram) {
  std::string program = MakeFile("bin/Tool", 0755);
  EXPECT_EQ(program,
            FindInDirectory(Root / "bin", "TOOL", FileWanted::Executable));
}

TEST_F(SearchPathTest, FindsDirectoriesAndEntriesOfAnyKind) {
  std::string directory = MakeDirectory("a/Sub");
  // The target is never created, so a look-up that followed the link would fail; AnyEntry must not
  // follow it.
  ASSERT_EQ(0, symlink("nowhere", (Root / "a/Dangling").c_str()));
  EXPECT_EQ(directory,
            FindInDirectory(Root / "a", "SUB", FileWanted::Directory));
  EXPECT_EQ(directory,
            FindInDirectory(Root / "a", "sub", FileWanted::AnyEntry));
  EXPECT_EQ((Root / "a/Dangling").string(),
            FindInDirectory(Root / "a", "DANGLING", FileWanted::AnyEntry));
}

TEST_F(SearchPathTest, FirstDirectoryWithAMatchWins) {
  // This name is equal only but for case, while the second directory has the exact one: the order
  // of directories counts for more. The missing directory is passed over without ending the
  // search.
  MakeFile("first/help.doc");
  MakeFile("second/HELP.DOC");
  std::vector<std::string> directories = {(Root / "missing").string(),
                                          (Root / "first").string(),
                                          (Root / "second").string()};
  EXPECT_EQ((Root / "first/help.doc").string(),
            FindInDirectories(directories, "HELP.DOC", FileWanted::Regular));
  EXPECT_EQ("", FindInDirectories(directories, "OTHER", FileWanted::Regular));
}

// The direct look-up knows the name as given, in lower case and
// capitalised; any other case needs the directory read, and the first
// directory holding a form still wins.
TEST_F(SearchPathTest, UsualFormsAreFoundWithoutReadingDirectories) {
  const struct {
    const char* Name;
    std::vector<std::string> Files;  // Under Root.
    std::string Found;               // Under Root, or empty.
  } cases[] = {
      {"AsGiven", {"b/HELP.DOC"}, "b/HELP.DOC"},
      {"LowerCase", {"b/help.doc"}, "b/help.doc"},
      {"Capitalised", {"b/Help.doc"}, "b/Help.doc"},
      {"OtherCaseIsLeftToTheFullSearch", {"b/hElP.dOc"}, ""},
      {"EarlierDirectoryWins", {"a/help.doc", "b/HELP.DOC"}, "a/help.doc"},
      {"AsGivenWinsInOneDirectory", {"b/Help.doc", "b/HELP.DOC"}, "b/HELP.DOC"},
      {"DirectoryOfThatNameIsSkipped",
       {"a/HELP.DOC/x", "b/help.doc"},
       "b/help.doc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::error_code error;
    // All cases share one scratch tree, so a file left by an earlier case could otherwise be found
    // in place of the expected one.
    std::filesystem::remove_all(Root / "a", error);
    std::filesystem::remove_all(Root / "b", error);
    MakeDirectory("a");
    MakeDirectory("b");
    // "a/HELP.DOC/x" makes HELP.DOC a directory in a, which is not a regular file, so the search
    // goes on to b.
    for (const std::string& file : c.Files) {
      MakeFile(file);
    }
    const std::vector<std::string> directories = {(Root / "a").string(),
                                                  (Root / "b").string()};
    EXPECT_EQ(c.Found.empty() ? "" : (Root / c.Found).string(),
              FindUsualFormInDirectories(directories, "HELP.DOC",
                                         FileWanted::Regular));
  }
}

TEST(HelpSearchDirectories, CurrentThenPathThenExecutableThenData) {
  EXPECT_EQ((std::vector<std::string>{".", "/a", "/b", "/opt/quire",
                                      "/usr/share/quire"}),
            HelpSearchDirectories("/a:/b", "/opt/quire", "/usr/share/quire"));
  // The empty path value must not add a second ".", and the empty executable directory is left
  // out.
  EXPECT_EQ((std::vector<std::string>{".", "/usr/share/quire"}),
            HelpSearchDirectories("", "", "/usr/share/quire"));
  EXPECT_EQ((std::vector<std::string>{"."}), HelpSearchDirectories("", "", ""));
}

// Found without /proc, it names the file /proc names.
TEST(ExecutablePath, IsTheFileTheSystemNames) {
  std::error_code error;
  const std::filesystem::path named =
      std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    GTEST_SKIP() << "no /proc here";
  }
  // ExecutablePath first tries the name the kernel passed at the start, so this compares two
  // separate sources for one file.
  EXPECT_EQ(named.string(), ExecutablePath());
}

TEST(ExecutableDirectory, HoldsTheRunningProgram) {
  std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ('/', directory.front());
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_directory(directory, error));
  // The name of the test binary is fixed here, so renaming the binary means changing it too.
  EXPECT_TRUE(std::filesystem::exists(
      std::filesystem::path(directory) / "quire_platform_tests", error));
}

}  // namespace
}  // namespace quire
