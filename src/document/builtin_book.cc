#include "document/builtin_book.h"

#include <unistd.h>

#ifndef QUIRE_BUILTIN_PAYLOAD
#error "QUIRE_BUILTIN_PAYLOAD must name the bound payload of the built-in book"
#endif

// The payload goes into read-only data as it is, so the guide costs no
// start-up work beyond its check and one copy. It fills 64 KB windows of its
// own: the kernel maps the cached pages of a file around each page a program
// touches, 64 KB at a time, and a reader showing a bound book would carry
// the guide's pages in its memory if other read-only data shared a window
// with them.
asm(".pushsection .quire_builtin_book, \"a\"\n"
    ".balign 65536\n"
    ".globl quire_builtin_payload_start\n"
    ".hidden quire_builtin_payload_start\n"
    ".globl quire_builtin_payload_end\n"
    ".hidden quire_builtin_payload_end\n"
    "quire_builtin_payload_start:\n"
    ".incbin \"" QUIRE_BUILTIN_PAYLOAD
    "\"\n"
    "quire_builtin_payload_end:\n"
    ".balign 65536\n"
    ".popsection\n");

extern "C" const uint8_t quire_builtin_payload_start[];
extern "C" const uint8_t quire_builtin_payload_end[];

namespace quire {

std::span<const uint8_t> BuiltinPayload() {
  // Not one byte is read here: a reader showing a bound book never touches
  // these pages.
  return {quire_builtin_payload_start, quire_builtin_payload_end};
}

PayloadCheck LoadBook(const std::string& fallbackPath) {
  // Opened by its real name, so that a refusal names the book the reader ran.
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  PayloadCheck check;
  if (length <= 0) {
    check = LoadBookFromFile("/proc/self/exe", BuiltinPayload());
  } else {
    path[length] = '\0';
    check = LoadBookFromFile(path, BuiltinPayload());
  }
  // Without /proc, or where the system's name for it cannot be opened.
  if (check.FileUnreadable && !fallbackPath.empty()) {
    PayloadCheck fallback =
        LoadBookFromFile(fallbackPath.c_str(), BuiltinPayload());
    if (!fallback.FileUnreadable) {
      return fallback;
    }
  }
  return check;
}

}  // namespace quire
