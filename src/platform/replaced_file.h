// A file replaced whole, so that a crash or a power cut at any moment leaves
// the old contents or the new under its name, never part of either: the new
// contents go to a new file beside the old one, made so that nothing standing
// at its name is followed; that file reaches the disk, is renamed over the
// name, and the directory reaches the disk with the rename. A link at the
// name is replaced itself, never followed. The reader's state files, the
// file T replaces and the binder's books all go this way.

#ifndef QUIRE_PLATFORM_REPLACED_FILE_H_
#define QUIRE_PLATFORM_REPLACED_FILE_H_

#include <span>
#include <string>
#include <string_view>

namespace quire {

struct FileReplacement {
  std::string Path = {};      // The name the new file takes.
  std::string TempPath = {};  // The new file, beside it until then.
  int Fd = -1;                // Open for writing until it is synced.
};

// The directory part of `path`: "." for a bare name, "/" for one in the
// root.
std::string DirectoryOfPath(const std::string& path);

// Makes the new file, empty and for the user alone (0600), as a hidden name
// beside `path`. Returns false with errno set when it cannot be made.
bool BeginReplacement(const std::string& path, FileReplacement* replacement);

// The new file's contents on the disk, and the file closed. Returns false
// with errno set when either fails; the new file is still there then, for
// AbandonReplacement.
bool SyncReplacement(FileReplacement& replacement);

// The new file takes the name, and the rename reaches the disk. Returns false
// with errno set when the rename fails; the new file is removed then and the
// old one is as it was.
bool CommitReplacement(FileReplacement& replacement);

// Closes and removes the new file; the old one is as it was.
void AbandonReplacement(FileReplacement& replacement);

// All of the above for contents at hand: `parts` one after another, the
// file given `mode` (after the umask, when `applyUmask`). Returns false
// with errno set, the old file as it was, when any step fails.
bool ReplaceFile(const std::string& path,
                 std::span<const std::string_view> parts, unsigned mode,
                 bool applyUmask);

}  // namespace quire

#endif  // QUIRE_PLATFORM_REPLACED_FILE_H_
