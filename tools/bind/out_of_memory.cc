#include "tools/bind/out_of_memory.h"

#include <libxml/xmlmemory.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

namespace {

void* MallocOrEnd(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr && size > 0) {
    OutOfMemory();
  }
  return block;
}

void* ReallocOrEnd(void* block, std::size_t size) {
  void* moved = std::realloc(block, size);
  if (moved == nullptr && size > 0) {
    OutOfMemory();
  }
  return moved;
}

char* StrdupOrEnd(const char* text) {
  char* copy = strdup(text);
  if (copy == nullptr) {
    OutOfMemory();
  }
  return copy;
}

}  // namespace

void EndOnLibraryOutOfMemory() {
  xmlMemSetup(std::free, MallocOrEnd, ReallocOrEnd, StrdupOrEnd);
}

}  // namespace quire
