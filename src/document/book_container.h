// A book longer than one payload as it travels: its volumes, each a whole
// payload with its own trailer, then the bytes of the book-level blocks,
// then a directory of both, then a trailer of its own. docs/book-format.md
// gives the bytes. A book of one volume and no blocks is its payload and
// trailer alone, as a book has always been.

#ifndef QUIRE_DOCUMENT_BOOK_CONTAINER_H_
#define QUIRE_DOCUMENT_BOOK_CONTAINER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "document/book_volumes.h"
#include "document/file_bytes.h"
#include "document/payload_trailer.h"

namespace quire {

constexpr char ContainerMagic[] = "QUIREVOL";     // 8 bytes, no terminator.
constexpr std::size_t ContainerTrailerSize = 16;  // Magic, size, CRC-32.
constexpr std::size_t VolumeSize = PayloadSize + TrailerSize;
constexpr std::size_t DirectoryHeadSize = 12;  // Region size, two counts.
constexpr std::size_t VolumeEntrySize = 8;     // Offset, CRC-32.
constexpr std::size_t BlockEntrySize = 16;     // Tag, offset, length, CRC-32.
constexpr std::size_t BlockTagSize = 4;
// Far more than any book's: a directory past it is damage, not a book.
constexpr std::size_t MaxDirectorySize = 1 << 24;

// Whether the last bytes of a file, `trailer` (ContainerTrailerSize bytes),
// begin with the container's magic.
bool IsContainerTrailer(std::span<const uint8_t> trailer);

struct BlockEntry {
  std::string Tag = {};
  uint64_t Offset = 0;  // From the container's first byte.
  uint64_t Length = 0;
  uint32_t Crc = 0;
};

// What a container's directory says, checked against the file it ends:
// every volume and block lies inside the container, volumes in order and
// apart, blocks with tags of four printable characters, each tag once.
struct ContainerDirectory {
  uint64_t Start = 0;  // Of the container in the file.
  uint64_t Size = 0;   // From Start to the end of the file.
  std::vector<uint64_t> VolumeOffsets = {};  // From Start.
  std::vector<uint32_t> VolumeCrcs = {};     // Of each volume's payload.
  std::vector<BlockEntry> Blocks = {};
  uint32_t Crc = 0;  // Of the directory: what tells such books apart.
};

// Reads the directory of the container that ends `file`, whose last bytes
// begin with the container's magic. False with `problem` set on damage, and
// with `unreadable` set when the file could not be read.
bool ReadContainerDirectory(const FileBytes& file, ContainerDirectory* out,
                            std::string* problem, bool* unreadable);

// Reads every volume and block of the container that ends `file`, whose
// directory is `directory`, and checks them as the reader does: each
// volume's bytes against its checksum and its trailer, the rules of a
// payload, and the settings that must be the same in every volume (the
// margin, the page-break character, the output permission); each block
// against its checksum. `visit` sees each volume once it is checked, in
// order, in a record that is reused; `blocks` gets the blocks. The first
// problem refuses the book, naming the volume.
PayloadCheck CheckContainer(
    const FileBytes& file, const ContainerDirectory& directory,
    const std::function<void(uint32_t index, const Volume& volume)>& visit,
    std::vector<BookBlockBytes>* blocks);

// Reads volume `index` of the container into `into` and checks it against
// the checksum of the directory, as it was when the book was checked.
bool ReadContainerVolume(const FileBytes& file,
                         const ContainerDirectory& directory, uint32_t index,
                         Volume* into);

// The bytes of a book of `volumes` (each a payload and its trailer) and
// `blocks`: the one volume alone when there are no blocks, else the
// container.
std::vector<uint8_t> BookBytes(std::span<const std::vector<uint8_t>> volumes,
                               std::span<const BookBlockBytes> blocks);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BOOK_CONTAINER_H_
