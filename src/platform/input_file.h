// A file the user names for the program to read, such as a book: looked at
// before it is opened, so that a directory, a FIFO or a device is refused
// without being opened (opening some devices does something, a FIFO waits
// for a writer), then opened to be read and nothing else.

#ifndef QUIRE_PLATFORM_INPUT_FILE_H_
#define QUIRE_PLATFORM_INPUT_FILE_H_

#include <cstdint>
#include <span>
#include <string>

namespace quire {

struct InputFile {
  int Fd = -1;
  uint64_t Size = 0;
};

struct InputFileOpening {
  bool Opened = false;
  bool Missing = false;  // Nothing by that name (ENOENT, ENOTDIR).
  // Why not, to follow the name: "is a directory", "cannot be opened: ...".
  std::string Problem = {};
};

// Opens the regular file `path` read-only into `file`. The file opened is
// the regular file that was looked at: one swapped for something else in
// between is refused.
InputFileOpening OpenInputFile(const std::string& path, InputFile* file);

// Opens `path` read-only into `file` as it is, whatever it is: the reader's
// own executable, which the system names. False, with errno set, when it
// cannot be opened or looked at.
bool OpenToRead(const std::string& path, InputFile* file);

void CloseInputFile(InputFile* file);

// Fills all of `out` from `offset`, again after a signal or a short read.
// False, with errno set, on a failure or an end of the file before it is
// full (EIO).
bool ReadInputFileAt(const InputFile& file, uint64_t offset,
                     std::span<uint8_t> out);

}  // namespace quire

#endif  // QUIRE_PLATFORM_INPUT_FILE_H_
