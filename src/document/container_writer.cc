// Only the binder writes books: apart from the reader's checks, so that a
// reader does not carry the code.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "document/book_container.h"
#include "document/crc32.h"
#include "document/little_endian.h"

namespace quire {
namespace {

constexpr std::size_t MagicSize = sizeof(ContainerMagic) - 1;

}  // namespace

std::vector<uint8_t> BookBytes(std::span<const std::vector<uint8_t>> volumes,
                               std::span<const BookBlockBytes> blocks) {
  if (volumes.size() == 1 && blocks.empty()) {
    return volumes.front();
  }
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> directory(DirectoryHeadSize);
  uint8_t entry[BlockEntrySize] = {};
  for (const std::vector<uint8_t>& volume : volumes) {
    WriteLe32(static_cast<uint32_t>(bytes.size()), entry);
    // The volume's own trailer holds the CRC of its payload.
    std::memcpy(entry + 4, volume.data() + PayloadSize + TrailerSize - 4, 4);
    directory.insert(directory.end(), entry, entry + VolumeEntrySize);
    bytes.insert(bytes.end(), volume.begin(), volume.end());
  }
  for (const BookBlockBytes& block : blocks) {
    std::fill(std::begin(entry), std::end(entry), uint8_t{0});
    std::memcpy(entry, block.Tag.data(),
                std::min(block.Tag.size(), BlockTagSize));
    WriteLe32(static_cast<uint32_t>(bytes.size()), entry + 4);
    WriteLe32(static_cast<uint32_t>(block.Bytes.size()), entry + 8);
    WriteLe32(UpdateCrc32(0, block.Bytes), entry + 12);
    directory.insert(directory.end(), entry, entry + BlockEntrySize);
    bytes.insert(bytes.end(), block.Bytes.begin(), block.Bytes.end());
  }
  WriteLe32(static_cast<uint32_t>(bytes.size()), directory.data());
  WriteLe32(static_cast<uint32_t>(volumes.size()), directory.data() + 4);
  WriteLe32(static_cast<uint32_t>(blocks.size()), directory.data() + 8);
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  uint8_t trailer[ContainerTrailerSize] = {};
  std::memcpy(trailer, ContainerMagic, MagicSize);
  WriteLe32(static_cast<uint32_t>(directory.size()), trailer + MagicSize);
  WriteLe32(UpdateCrc32(0, directory), trailer + MagicSize + 4);
  bytes.insert(bytes.end(), trailer, trailer + ContainerTrailerSize);
  return bytes;
}

}  // namespace quire
