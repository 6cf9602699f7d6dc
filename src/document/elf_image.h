// What the ELF header of a reader's file says: where the program's own
// image ends (bytes after it were appended) and where a named section lies.
// Read for little-endian files of either word size, whatever the processor.

#ifndef QUIRE_DOCUMENT_ELF_IMAGE_H_
#define QUIRE_DOCUMENT_ELF_IMAGE_H_

#include <cstdint>
#include <string_view>

#include "document/file_bytes.h"

namespace quire {

struct ElfLayout {
  bool Valid = false;  // The file holds a little-endian ELF image.
  bool Wide = false;   // 64-bit.
  uint64_t ProgramHeaders = 0, ProgramHeaderSize = 0, ProgramHeaderCount = 0;
  uint64_t SectionHeaders = 0, SectionHeaderSize = 0, SectionHeaderCount = 0;
  uint64_t NamesSection = 0;
};

ElfLayout ReadElfLayout(const FileBytes& file);

// Where the image ends: after its section header table or its program
// header table, whichever lies further. 0 when nothing can be said.
uint64_t ElfImageEnd(const ElfLayout& elf);

// Where the bytes of the section called `name` lie. False when there is no
// such section with bytes in the file, or the tables are out of all
// proportion to a reader's.
bool FindElfSection(const FileBytes& file, const ElfLayout& elf,
                    std::string_view name, uint64_t* offset, uint64_t* size);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_ELF_IMAGE_H_
