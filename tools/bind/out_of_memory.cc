#include "tools/bind/out_of_memory.h"

#include <unistd.h>

#include <string_view>

#include "platform/files.h"

namespace quire {

void OutOfMemory() {
  // Nothing here may ask for memory.
  constexpr std::string_view Message =
      "quire-bind: out of memory: the manuscript needs more memory than this "
      "system gives the binder\n";
  WriteAll(STDERR_FILENO, Message);
  _exit(1);
}

}  // namespace quire
