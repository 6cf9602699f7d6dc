/*
 * Makes a uniquely named directory, can make it current, and undoes both at destruction. An empty
 * path_ or previous_ tells the destructor to skip that step.
 */
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <system_error>

namespace quire {

ScratchDirectory::ScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
      "/quire-test-XXXXXX";
  // mkdtemp overwrites the six X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a scratch directory from " << pattern;
    return;
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The old directory comes back first, so the process does not sit in the tree being removed.
  if (!previous_.empty()) {
    std::filesystem::current_path(previous_, ignored);
  }
  if (!path_.empty()) {
    std::filesystem::remove_all(path_, ignored);
  }
}

std::string ScratchDirectory::File(const std::string& name) const {
  return (path_ / name).string();
}

void ScratchDirectory::MakeCurrent(const std::filesystem::path& relative) {
  std::error_code error;
  // Later calls keep the first saved directory; otherwise a second call would record a place
  // inside the scratch directory.
  if (previous_.empty()) {
    previous_ = std::filesystem::current_path(error);
  }
  const std::filesystem::path target = path_ / relative;
  std::filesystem::create_directories(target, error);
  std::filesystem::current_path(target, error);
  EXPECT_FALSE(error) << "cannot enter " << target << ": " << error.message();
}

}  // namespace quire
