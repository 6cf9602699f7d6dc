#include "document/builtin_book.h"

#include <unistd.h>

#ifndef QUIRE_BUILTIN_PAYLOAD
#error "QUIRE_BUILTIN_PAYLOAD must name the bound payload of the built-in book"
#endif

// The payload goes into read-only data as it is, so the guide costs no
// start-up work beyond its check and one copy.
asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".globl quire_builtin_payload_start\n"
    ".hidden quire_builtin_payload_start\n"
    ".globl quire_builtin_payload_end\n"
    ".hidden quire_builtin_payload_end\n"
    "quire_builtin_payload_start:\n"
    ".incbin \"" QUIRE_BUILTIN_PAYLOAD
    "\"\n"
    "quire_builtin_payload_end:\n"
    ".popsection\n");

extern "C" const uint8_t quire_builtin_payload_start[];
extern "C" const uint8_t quire_builtin_payload_end[];

namespace quire {

std::span<const uint8_t> BuiltinPayload() {
  const std::span<const uint8_t> bytes(quire_builtin_payload_start,
                                       quire_builtin_payload_end);
  // The binder may write the payload with its trailer; a sound trailer is
  // dropped here, and a damaged one left for the check to refuse.
  const PayloadLocation location = LocatePayload(bytes);
  if (location.TrailerValid) {
    return bytes.subspan(location.Offset, PayloadSize);
  }
  return bytes;
}

PayloadCheck LoadBook() {
  // Opened by its real name, so that a refusal names the book the reader ran.
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return LoadBookFromFile("/proc/self/exe", BuiltinPayload());
  }
  path[length] = '\0';
  return LoadBookFromFile(path, BuiltinPayload());
}

}  // namespace quire
