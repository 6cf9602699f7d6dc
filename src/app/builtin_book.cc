#include <string_view>

#include "app/open_book.h"
#include "app/reader_book.h"
#include "document/packed_book.h"

#ifndef QUIRE_BUILTIN_PAYLOAD
#error "QUIRE_BUILTIN_PAYLOAD must name the packed payload of the built-in book"
#endif

// The guide, packed, in a section of the file that is not loaded: read only
// when it is the book shown, it costs a reader showing a bound book no
// memory, and the file only its few KB. (%progbits: on ARM @ begins a
// comment.)
asm(".pushsection .quire_guide, \"\", %progbits\n"
    ".incbin \"" QUIRE_BUILTIN_PAYLOAD
    "\"\n"
    ".popsection\n");
static_assert(std::string_view(quire::BuiltinSection) == ".quire_guide");

namespace quire {

PayloadCheck LoadBook(const std::string& selfPath) {
  // Without a name for it, the system's own handle on the file.
  return LoadBookFromFile(selfPath.empty() ? "/proc/self/exe" : selfPath);
}

}  // namespace quire

// On x86-64, a page of address space, no bytes of the file, between the
// read-only data and the unwind tables after it: the linker starts the tables'
// segment anew, and the kernel, which maps the file's pages around each page
// touched but never past the end of a mapping, leaves the tables (20 KB that no
// run reads) out of the reader's memory.
// The layout it counts on is the x86-64 linker's; elsewhere it is left out.
#if defined(__x86_64__)
asm(".pushsection .rodata1, \"aR\", @nobits\n"
    ".balign 4096\n"
    ".skip 4096\n"
    ".popsection\n");
#endif
