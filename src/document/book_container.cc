#include "document/book_container.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "document/crc32.h"
#include "document/little_endian.h"

namespace quire {
namespace {

constexpr std::size_t MagicSize = sizeof(ContainerMagic) - 1;
static_assert(MagicSize + 8 == ContainerTrailerSize);

std::string Num(uint64_t value) {
  return std::to_string(value);
}

bool PrintableTag(std::string_view tag) {
  return tag.size() == BlockTagSize &&
         std::all_of(tag.begin(), tag.end(),
                     [](char c) { return c > ' ' && c < 0x7F; });
}

// Checks the entries of `directory`, whose counts and size agree, against
// the `region` bytes of volumes and blocks before it.
bool ReadEntries(const uint8_t* entries, uint32_t volumes, uint32_t blocks,
                 uint64_t region, ContainerDirectory* out,
                 std::string* problem) {
  uint64_t nextFree = 0;
  for (uint32_t i = 0; i < volumes; ++i) {
    const uint8_t* entry = entries + VolumeEntrySize * i;
    const uint64_t offset = ReadLe32(entry);
    const std::string which =
        "volume " + Num(i + 1) + " of " + Num(volumes) + " ";
    if (offset > region || region - offset < VolumeSize) {
      *problem = "the book's directory puts " + which + "at offset " +
                 Num(offset) + ", outside the book's " + Num(region) +
                 " bytes of volumes";
      return false;
    }
    if (offset < nextFree) {
      *problem = "the book's directory puts " + which + "at offset " +
                 Num(offset) + ", inside the volume before it";
      return false;
    }
    nextFree = offset + VolumeSize;
    out->VolumeOffsets.push_back(offset);
    out->VolumeCrcs.push_back(ReadLe32(entry + 4));
  }
  const uint8_t* blockEntries = entries + VolumeEntrySize * volumes;
  for (uint32_t i = 0; i < blocks; ++i) {
    const uint8_t* entry = blockEntries + BlockEntrySize * i;
    BlockEntry block{
        .Tag = std::string(reinterpret_cast<const char*>(entry), BlockTagSize),
        .Offset = ReadLe32(entry + 4),
        .Length = ReadLe32(entry + 8),
        .Crc = ReadLe32(entry + 12)};
    if (!PrintableTag(block.Tag)) {
      *problem = "the book's directory names block " + Num(i + 1) +
                 " with a tag that is not four printable characters";
      return false;
    }
    if (block.Offset > region || region - block.Offset < block.Length) {
      *problem = "the book's directory puts its " + block.Tag +
                 " block outside the book";
      return false;
    }
    for (const BlockEntry& earlier : out->Blocks) {
      if (earlier.Tag == block.Tag) {
        *problem = "the book's directory names two " + block.Tag + " blocks";
        return false;
      }
    }
    out->Blocks.push_back(std::move(block));
  }
  return true;
}

}  // namespace

bool IsContainerTrailer(std::span<const uint8_t> trailer) {
  return trailer.size() >= MagicSize &&
         std::memcmp(trailer.data(), ContainerMagic, MagicSize) == 0;
}

bool ReadContainerDirectory(const FileBytes& file, ContainerDirectory* out,
                            std::string* problem, bool* unreadable) {
  *out = {};
  *unreadable = false;
  uint8_t trailer[ContainerTrailerSize] = {};
  if (file.Size < ContainerTrailerSize) {
    *problem = "the file is too short for a book";
    return false;
  }
  if (!file.ReadAt(file.Size - ContainerTrailerSize, trailer)) {
    *unreadable = true;
    return false;
  }
  if (!IsContainerTrailer(trailer)) {
    *problem = "the file does not end in a book of volumes";
    return false;
  }
  const uint64_t size = ReadLe32(trailer + MagicSize);
  const uint32_t crc = ReadLe32(trailer + MagicSize + 4);
  const uint64_t room = file.Size - ContainerTrailerSize;
  if (size < DirectoryHeadSize || size > MaxDirectorySize || size > room) {
    *problem = "the book's trailer gives its directory a size of " + Num(size) +
               " bytes, which " +
               (size > room ? "the file is too short for" : "no directory has");
    return false;
  }
  std::vector<uint8_t> directory(static_cast<std::size_t>(size));
  if (!file.ReadAt(room - size, directory)) {
    *unreadable = true;
    return false;
  }
  if (UpdateCrc32(0, directory) != crc) {
    *problem = "the book's directory does not match its checksum";
    return false;
  }
  const uint64_t region = ReadLe32(directory.data());
  const uint32_t volumes = ReadLe32(directory.data() + 4);
  const uint32_t blocks = ReadLe32(directory.data() + 8);
  const uint64_t expected = DirectoryHeadSize +
                            uint64_t{VolumeEntrySize} * volumes +
                            uint64_t{BlockEntrySize} * blocks;
  if (expected != size) {
    *problem = "the book's directory lists " + Num(volumes) + " volumes and " +
               Num(blocks) + " blocks in " + Num(size) + " bytes, not " +
               Num(expected);
    return false;
  }
  if (volumes == 0) {
    *problem = "the book's directory lists no volumes";
    return false;
  }
  if (region > room - size) {
    *problem = "the file is " + Num(file.Size) +
               " bytes, too short for the volumes its directory announces";
    return false;
  }
  out->Start = room - size - region;
  out->Size = file.Size - out->Start;
  out->Crc = crc;
  return ReadEntries(directory.data() + DirectoryHeadSize, volumes, blocks,
                     region, out, problem);
}

namespace {

static_assert(sizeof(Volume) == PayloadSize, "a volume is read in one piece");

// Volume `index` of `directory` into `into`, with its trailer; false with
// errno set when the file cannot be read.
bool ReadVolumeBytes(const FileBytes& file, const ContainerDirectory& directory,
                     uint32_t index, Volume* into,
                     uint8_t (&trailer)[TrailerSize]) {
  const uint64_t at = directory.Start + directory.VolumeOffsets[index];
  return file.ReadAt(at, {reinterpret_cast<uint8_t*>(into), PayloadSize}) &&
         file.ReadAt(at + PayloadSize, trailer);
}

// What is wrong with the volume read into `volume` and `trailer`: its
// trailer, its checksum (`crc`, which the directory gives), its rules.
std::string VolumeProblem(const Volume& volume, const uint8_t* trailer,
                          uint32_t crc) {
  constexpr std::size_t magicSize = sizeof(TrailerMagic) - 1;
  if (std::memcmp(trailer, TrailerMagic, magicSize) != 0 ||
      ReadLe32(trailer + magicSize) != PayloadSize) {
    return "has no trailer of a volume";
  }
  if (ReadLe32(trailer + magicSize + 4) != crc) {
    return "has a trailer whose checksum is not the directory's";
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(&volume);
  if (UpdateCrc32(0, {bytes, PayloadSize}) != crc) {
    return "does not match its checksum";
  }
  const PayloadCheck check =
      CheckPayload(volume.Header, volume.Store, volume.Fragments);
  return check.PayloadValid ? std::string() : "is refused: " + check.Problem;
}

// The settings every volume must share with the first.
std::string Disagreement(const DocumentHeader& first,
                         const DocumentHeader& other) {
  const struct {
    uint8_t First, Other;
    const char* What;
  } settings[] = {
      {first.LeftMargin, other.LeftMargin, "left margin"},
      {first.PageBreakMarker, other.PageBreakMarker, "page-break character"},
      {first.OutputPermission, other.OutputPermission, "output permission"},
  };
  for (const auto& s : settings) {
    if (s.First != s.Other) {
      return "gives the " + std::string(s.What) + " as " + Num(s.Other) +
             " where the first volume gives " + Num(s.First);
    }
  }
  return {};
}

PayloadCheck Refused(std::string problem) {
  return {.PayloadValid = false, .Problem = std::move(problem)};
}

}  // namespace

PayloadCheck CheckContainer(
    const FileBytes& file, const ContainerDirectory& directory,
    const std::function<void(uint32_t index, const Volume& volume)>& visit,
    std::vector<BookBlockBytes>* blocks) {
  const auto count = static_cast<uint32_t>(directory.VolumeOffsets.size());
  const auto cannotRead = [] {
    return Refused(std::string("the book cannot be read: ") +
                   std::strerror(errno));
  };
  auto volume = std::make_unique<Volume>();
  // The first volume's settings, which the others must share.
  auto first = std::make_unique<DocumentHeader>();
  uint64_t lines = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t trailer[TrailerSize] = {};
    if (!ReadVolumeBytes(file, directory, i, volume.get(), trailer)) {
      return cannotRead();
    }
    const std::string which = "volume " + Num(i + 1) + " of " + Num(count);
    std::string problem =
        VolumeProblem(*volume, trailer, directory.VolumeCrcs[i]);
    if (problem.empty() && i == 0) {
      *first = volume->Header;
    } else if (problem.empty()) {
      problem = Disagreement(*first, volume->Header);
    }
    if (!problem.empty()) {
      return Refused(which + " " + problem);
    }
    lines += volume->Header.LineCount.Value();
    if (lines > UINT32_MAX) {
      return Refused("the book has more lines than a reader counts");
    }
    visit(i, *volume);
  }
  blocks->clear();
  for (const BlockEntry& entry : directory.Blocks) {
    BookBlockBytes block{.Tag = entry.Tag};
    block.Bytes.resize(static_cast<std::size_t>(entry.Length));
    if (!file.ReadAt(directory.Start + entry.Offset, block.Bytes)) {
      return cannotRead();
    }
    if (UpdateCrc32(0, block.Bytes) != entry.Crc) {
      return Refused("the book's " + entry.Tag +
                     " block does not match its checksum");
    }
    blocks->push_back(std::move(block));
  }
  return {.PayloadValid = true, .BookCrc = directory.Crc};
}

bool ReadContainerVolume(const FileBytes& file,
                         const ContainerDirectory& directory, uint32_t index,
                         Volume* into) {
  uint8_t trailer[TrailerSize] = {};
  if (index >= directory.VolumeOffsets.size() ||
      !ReadVolumeBytes(file, directory, index, into, trailer)) {
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(into);
  return UpdateCrc32(0, {bytes, PayloadSize}) == directory.VolumeCrcs[index];
}

}  // namespace quire
