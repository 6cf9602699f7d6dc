// The readers a binder can bind onto, one folder each in a readers folder:
// readers/ beside the binder in a build, PREFIX/lib/quire once installed
// (the binder in PREFIX/bin). The terminal readers are ARCH/quire, named by
// the processor they run on (x86_64, aarch64, armhf, riscv64); other
// readers may keep folders of their own there.

#ifndef QUIRE_TOOLS_BIND_READERS_H_
#define QUIRE_TOOLS_BIND_READERS_H_

#include <string>
#include <vector>

namespace quire {

// The processors there are readers for, by the names of their folders.
inline constexpr const char* ReaderProcessors[] = {"aarch64", "armhf",
                                                   "riscv64", "x86_64"};

// The folder name of the processor that `name` names, as `uname -m` or a
// distribution calls it (arm64 is aarch64, amd64 is x86_64, armv7l is
// armhf); empty for a name of no processor there is a reader for.
std::string ReaderProcessor(const std::string& name);

// The readers folder of the binder whose folder is `binderDirectory`:
// BINDER/readers, else BINDER/../lib/quire; empty when neither is a folder.
std::string ReadersDirectory(const std::string& binderDirectory);

// The folders in `readersDirectory` that hold a terminal reader (a regular
// file named quire), sorted by name.
std::vector<std::string> TerminalReaders(const std::string& readersDirectory);

// The terminal reader for `arch` in `readersDirectory`: true with its path,
// or false with a message that names the readers there are.
bool FindTerminalReader(const std::string& readersDirectory,
                        const std::string& arch, std::string* path,
                        std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_READERS_H_
