#include "document/elf_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "document/little_endian.h"

namespace quire {

ElfLayout ReadElfLayout(const FileBytes& file) {
  uint8_t elf[64] = {};
  ElfLayout layout;
  if (file.Size < sizeof elf || !file.ReadAt(0, elf) ||
      std::memcmp(elf,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      elf[5] != 1 || (elf[4] != 1 && elf[4] != 2)) {
    return layout;
  }
  layout.Valid = true;
  layout.Wide = elf[4] == 2;
  // The 32-bit header has words of 4 bytes where the 64-bit one has 8.
  const std::size_t word = layout.Wide ? 8 : 4;
  const std::size_t tables = layout.Wide ? 0x36 : 0x2A;
  layout.ProgramHeaders = ReadLe(elf + 0x18 + word, word);
  layout.SectionHeaders = ReadLe(elf + 0x18 + 2 * word, word);
  layout.ProgramHeaderSize = ReadLe(elf + tables, 2);
  layout.ProgramHeaderCount = ReadLe(elf + tables + 2, 2);
  layout.SectionHeaderSize = ReadLe(elf + tables + 4, 2);
  layout.SectionHeaderCount = ReadLe(elf + tables + 6, 2);
  layout.NamesSection = ReadLe(elf + tables + 8, 2);
  return layout;
}

uint64_t ElfImageEnd(const ElfLayout& elf) {
  if (!elf.Valid || elf.SectionHeaders == 0) {
    return 0;
  }
  return std::max(
      elf.SectionHeaders + elf.SectionHeaderSize * elf.SectionHeaderCount,
      elf.ProgramHeaders + elf.ProgramHeaderSize * elf.ProgramHeaderCount);
}

bool FindElfSection(const FileBytes& file, const ElfLayout& elf,
                    std::string_view name, uint64_t* offset, uint64_t* size) {
  constexpr uint64_t maxSections = 1024;
  constexpr uint64_t maxNames = 65536;
  const std::size_t entrySize = elf.Wide ? 64 : 40;
  if (!elf.Valid || elf.SectionHeaders == 0 ||
      elf.SectionHeaderSize != entrySize ||
      elf.SectionHeaderCount > maxSections ||
      elf.NamesSection >= elf.SectionHeaderCount) {
    return false;
  }
  std::vector<uint8_t> table(entrySize *
                             static_cast<std::size_t>(elf.SectionHeaderCount));
  if (!file.ReadAt(elf.SectionHeaders, table)) {
    return false;
  }
  const std::size_t word = elf.Wide ? 8 : 4;
  struct Section {
    uint64_t Name, Type, Offset, Size;
  };
  const auto section = [&](uint64_t index) {
    const uint8_t* entry = table.data() + entrySize * index;
    return Section{.Name = ReadLe(entry, 4),
                   .Type = ReadLe(entry + 4, 4),
                   .Offset = ReadLe(entry + 8 + 2 * word, word),
                   .Size = ReadLe(entry + 8 + 3 * word, word)};
  };
  const Section names = section(elf.NamesSection);
  if (names.Size > maxNames) {
    return false;
  }
  const std::size_t namesSize = static_cast<std::size_t>(names.Size);
  std::vector<char> text(namesSize + 1, '\0');
  if (!file.ReadAt(names.Offset,
                   {reinterpret_cast<uint8_t*>(text.data()), namesSize})) {
    return false;
  }
  constexpr uint64_t noBits = 8;
  for (uint64_t i = 0; i < elf.SectionHeaderCount; ++i) {
    const Section s = section(i);
    if (s.Name < names.Size && s.Type != noBits &&
        name == std::string_view(text.data() + s.Name)) {
      *offset = s.Offset;
      *size = s.Size;
      return true;
    }
  }
  return false;
}

}  // namespace quire
