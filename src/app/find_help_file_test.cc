#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

// A scratch tree that is the current directory of the test, with PATH put
// back afterwards. "here" is the current directory and has no help file;
// "empty" has none either; "docs" has one.
class FindHelpFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    for (const char* directory : {"here", "empty", "docs"}) {
      std::filesystem::create_directories(Root / directory, error);
    }
    std::ofstream(Root / "docs" / "HELP.DOC") << "Help text\n";
    std::ofstream(Root / "plain-file") << "not a directory\n";
    std::filesystem::create_directory_symlink(Root / "empty",
                                              Root / "empty-link", error);
    std::filesystem::create_directory_symlink(Root / "docs", Root / "docs-link",
                                              error);
    Scratch.MakeCurrent("here");
  }

  ScratchDirectory Scratch;
  const std::filesystem::path Root = Scratch.Path();
  SavedEnvironment Saved{"PATH"};
};

// A directory listed again, under its own name or through a link, is read
// once; the search still goes on past it, and the first listing of a
// directory is the one whose path is given.
TEST_F(FindHelpFileTest, DirectoriesListedTwiceKeepTheFirstPlace) {
  const struct {
    const char* Name;
    std::vector<std::string> Path;  // Entries under the scratch tree.
    std::string Found;              // Under the scratch tree.
  } cases[] = {
      {"RepeatsBeforeTheFile",
       {"empty", "empty-link", "missing", "missing", "empty", "docs"},
       "docs/HELP.DOC"},
      {"LinkListedBeforeItsTarget",
       {"docs-link", "docs"},
       "docs-link/HELP.DOC"},
      {"TargetListedBeforeItsLink", {"docs", "docs-link"}, "docs/HELP.DOC"},
      {"FileAndCurrentDirectoryInPath",
       {"plain-file", "here", ".", "docs"},
       "docs/HELP.DOC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path;
    for (const std::string& entry : c.Path) {
      path += (path.empty() ? "" : ":") +
              (entry == "." ? entry : (Root / entry).string());
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ((Root / c.Found).string(), FindHelpFile());
  }
}

}  // namespace
}  // namespace quire
