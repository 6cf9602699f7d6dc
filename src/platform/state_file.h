// What the reader keeps between runs, in small files of the user's state
// directory: $XDG_STATE_HOME/quire when that is an absolute path, else
// $HOME/.local/state/quire. A file is never left half written: the new one is
// written beside it and renamed into place, so a reader that ends at any
// moment leaves the old contents or the new. Only regular files of the
// user's are read back or replaced: a link there is never followed, and a
// link, device or FIFO is left alone.

#ifndef QUIRE_PLATFORM_STATE_FILE_H_
#define QUIRE_PLATFORM_STATE_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quire {

// State files are a line or two; anything larger is not one of them.
constexpr std::size_t MaxStateFileSize = 4096;

// The state directory from the environment; empty when neither
// XDG_STATE_HOME nor HOME names an absolute path.
std::string StateDirectory();

// The contents of the file `name` in `directory`. Returns false when there
// is no such regular file (a link is not followed), it cannot be read, or it is
// larger than MaxStateFileSize.
bool ReadStateFile(const std::string& directory, std::string_view name,
                   std::string* contents);

// Makes `contents` the file `name` in `directory`, creating the directory
// and its parents (mode 0700) as needed. Returns false when any step fails
// or what stands at the name is not a regular file of the user's; the old
// entry, if any, is then as it was.
bool WriteStateFile(const std::string& directory, std::string_view name,
                    std::string_view contents);

}  // namespace quire

#endif  // QUIRE_PLATFORM_STATE_FILE_H_
