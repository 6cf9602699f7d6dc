#include "document/builtin_book.h"

#include <unistd.h>

#include <string_view>

#ifndef QUIRE_BUILTIN_PAYLOAD
#error "QUIRE_BUILTIN_PAYLOAD must name the packed payload of the built-in book"
#endif

// The guide, packed, in a section of the file that is not loaded: read only
// when it is the book shown, it costs a reader showing a bound book no
// memory, and the file only its few KB.
asm(".pushsection .quire_guide, \"\", @progbits\n"
    ".incbin \"" QUIRE_BUILTIN_PAYLOAD
    "\"\n"
    ".popsection\n");
static_assert(std::string_view(quire::BuiltinSection) == ".quire_guide");

namespace quire {

PayloadCheck LoadBook(const std::string& selfPath) {
  if (!selfPath.empty()) {
    return LoadBookFromFile(selfPath.c_str());
  }
  // Opened by its real name, so that a refusal names the book the reader ran.
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return LoadBookFromFile("/proc/self/exe");
  }
  path[length] = '\0';
  return LoadBookFromFile(path);
}

}  // namespace quire

// A page of address space, no bytes of the file, between the read-only data
// and the unwind tables after it: the linker starts the tables' segment
// anew, and the kernel, which maps the file's pages around each page touched
// but never past the end of a mapping, leaves the tables (20 KB that no
// run reads) out of the reader's memory.
asm(".pushsection .rodata1, \"aR\", @nobits\n"
    ".balign 4096\n"
    ".skip 4096\n"
    ".popsection\n");
