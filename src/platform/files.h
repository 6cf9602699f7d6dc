// Writing to file descriptors: the terminal, standard output and the files
// the binder and the output commands make all write through here.

#ifndef QUIRE_PLATFORM_FILES_H_
#define QUIRE_PLATFORM_FILES_H_

#include <string_view>

namespace quire {

// Writes all of `bytes` to `fd`, again after a signal or a short write.
// Returns false, with errno set, when the system refuses or writes nothing.
// Safe in a signal handler.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace quire

#endif  // QUIRE_PLATFORM_FILES_H_
