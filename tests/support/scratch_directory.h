// A directory of a test's own, for the files it makes: removed with all it
// holds when the test is done, so that no test sees another's files (ctest
// runs tests side by side) and nothing is left behind.

#ifndef QUIRE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define QUIRE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <filesystem>
#include <string>

namespace quire {

class ScratchDirectory {
 public:
  // Makes the directory under TMPDIR (or /tmp); fails the test when it
  // cannot.
  ScratchDirectory();
  // Removes it, after putting the old current directory back.
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The full path of `name` inside the directory.
  std::string File(const std::string& name) const;
  // Makes `relative` (inside the directory) the current directory until the
  // scratch directory goes, creating it first.
  void MakeCurrent(const std::filesystem::path& relative = {});

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // Empty until MakeCurrent.
};

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
