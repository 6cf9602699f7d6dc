#include "document/book_loading.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "document/book_container.h"
#include "document/book_volumes.h"
#include "document/crc32.h"
#include "document/elf_image.h"
#include "document/packed_book.h"
#include "document/payload_trailer.h"

namespace quire {
namespace {

PayloadCheck Refused(std::string problem) {
  return {.PayloadValid = false, .Problem = std::move(problem)};
}

PayloadCheck Unreadable(std::string problem) {
  return {.PayloadValid = false,
          .FileUnreadable = true,
          .Problem = std::move(problem)};
}

// Why a read of `size` bytes at `offset` of `file` failed, as a message says
// it, from the errno it left: a read past the end is the file cut short,
// not an error of the system.
std::string ReadProblem(const FileBytes& file, uint64_t offset, uint64_t size) {
  const int error = errno;
  if (offset > file.Size || size > file.Size - offset) {
    return "the file is cut short";
  }
  return std::strerror(error);
}

// The line offset slots past the book's lines (and picture lines) hold no
// data, and in a book of a thousand lines they fill some 30 KB of Header:
// loading a book leaves them as they were, so that their pages are not
// touched.
constexpr std::size_t OffsetsStart = offsetof(DocumentHeader, LineOffsets);
constexpr std::size_t OffsetsEnd =
    OffsetsStart + sizeof(DocumentHeader::LineOffsets);

// Where the slots in use end, from the counts in `header`; a book with too
// many lines, which the check refuses, gets them all.
std::size_t UsedOffsetsEnd(const DocumentHeader& header) {
  const std::size_t lines = std::min<std::size_t>(
      header.LineCount.Value() + header.MenuPictureLines, MaxLines);
  return OffsetsStart + sizeof(Word) * lines;
}

// Checks the blocks where they lie; only a sound book is taken on. A broken
// rule's refusal begins with `which` and ": ", unless it is empty.
PayloadCheck CheckInstalled(const std::string& which) {
  PayloadCheck check = CheckPayload(Header, TextStore, FragmentTable);
  if (!check.PayloadValid) {
    if (!which.empty()) {
      check.Problem = which + ": " + check.Problem;
    }
    return check;
  }
  InstallOneVolume();
  return check;
}

// What a refusal of a payload at the end of a file says before its reason.
struct PayloadWords {
  // When the file cannot be read there, before ": " and the error.
  std::string CannotRead;
  // Whether that is the file's fault (FileUnreadable) rather than the
  // book's.
  bool ReadFailureIsTheFiles = false;
  // When a rule of the payload is broken, before ": "; empty: the rule
  // alone.
  std::string Book;
};

// The payload before the trailer at the end of `file`, read into the
// blocks with its CRC taken in file order, then checked where it lies.
// `trailer` is the file's last TrailerSize bytes, with the magic.
PayloadCheck LoadAppendedPayload(const FileBytes& file,
                                 std::span<const uint8_t, TrailerSize> trailer,
                                 const PayloadWords& words) {
  // A 32-bit reader takes no file past its address space for one.
  if constexpr (sizeof(std::size_t) < sizeof(file.Size)) {
    if (file.Size > SIZE_MAX) {
      return Refused("the file is too large to hold a book");
    }
  }
  const auto fileSize = static_cast<std::size_t>(file.Size);
  uint32_t stored = 0;
  const PayloadLocation location =
      ReadPayloadTrailer(trailer, fileSize, fileSize, &stored);
  if (!location.Problem.empty()) {
    return Refused(location.Problem);
  }
  const uint64_t at = file.Size - TrailerSize - PayloadSize;
  const auto read = [&](uint64_t offset, std::size_t size, void* into) {
    return file.ReadAt(at + offset, {static_cast<uint8_t*>(into), size});
  };
  const auto cannotRead = [&](uint64_t offset, std::size_t size) {
    std::string problem =
        words.CannotRead + ": " + ReadProblem(file, at + offset, size);
    return words.ReadFailureIsTheFiles ? Unreadable(std::move(problem))
                                       : Refused(std::move(problem));
  };
  uint8_t* header = reinterpret_cast<uint8_t*>(&Header);
  // The counts first, from the fields around the line offsets.
  if (!read(0, OffsetsStart, header)) {
    return cannotRead(0, OffsetsStart);
  }
  if (!read(OffsetsEnd, HeaderSize - OffsetsEnd, header + OffsetsEnd)) {
    return cannotRead(OffsetsEnd, HeaderSize - OffsetsEnd);
  }
  const std::size_t used = UsedOffsetsEnd(Header);
  if (!read(OffsetsStart, used - OffsetsStart, header + OffsetsStart)) {
    return cannotRead(OffsetsStart, used - OffsetsStart);
  }
  uint32_t crc = UpdateCrc32(0, {header, used});
  // The slots past the book's lines pass through the text store, which is
  // read over them next, so that the pages of Header they fill stay
  // untouched.
  if (!read(used, OffsetsEnd - used, TextStore.data())) {
    return cannotRead(used, OffsetsEnd - used);
  }
  crc = UpdateCrc32(crc, {TextStore.data(), OffsetsEnd - used});
  crc = UpdateCrc32(crc, {header + OffsetsEnd, HeaderSize - OffsetsEnd});
  const struct {
    uint8_t* Block;
    std::size_t Size;
  } blocks[] = {
      {TextStore.data(), TextStoreSize},
      {reinterpret_cast<uint8_t*>(FragmentTable.data()), FragmentTableSize}};
  uint64_t offset = HeaderSize;
  for (const auto& block : blocks) {
    if (!read(offset, block.Size, block.Block)) {
      return cannotRead(offset, block.Size);
    }
    crc = UpdateCrc32(crc, {block.Block, block.Size});
    offset += block.Size;
  }
  if (crc != stored) {
    return Refused("the book's checksum does not match its bytes");
  }
  PayloadCheck check = CheckInstalled(words.Book);
  check.BookCrc = stored;
  return check;
}

PayloadCheck InstallContainer(FileBytes file) {
  auto directory = std::make_shared<ContainerDirectory>();
  std::string problem;
  bool unreadable = false;
  if (!ReadContainerDirectory(file, directory.get(), &problem, &unreadable)) {
    return unreadable ? Unreadable(std::string("the book cannot be read: ") +
                                   std::strerror(errno))
                      : Refused(problem);
  }
  VolumeTable table;
  auto first = std::make_unique<Volume>();
  PayloadCheck check = CheckContainer(
      file, *directory,
      [&](uint32_t index, const Volume& volume) {
        if (index == 0) {
          std::memcpy(static_cast<void*>(first.get()), &volume, PayloadSize);
        }
        AddVolumeToTable(volume.Header, table);
      },
      &table.Blocks);
  if (!check.PayloadValid) {
    return check;
  }
  std::memcpy(static_cast<void*>(&FirstVolume), first.get(), PayloadSize);
  table.ReadVolume = [file = std::move(file), directory](uint32_t index,
                                                         Volume& into) {
    return ReadContainerVolume(file, *directory, index, &into);
  };
  InstallVolumeTable(std::move(table));
  return check;
}

// The last TrailerSize bytes of `file` into `trailer`; false, with errno
// set, when they cannot be read.
bool ReadTrailerBytes(const FileBytes& file,
                      std::span<uint8_t, TrailerSize> trailer) {
  return file.ReadAt(file.Size - TrailerSize, trailer);
}

// The part of `run` that falls in the `length` bytes from `start` of the
// unpacked book, into `to`, which holds those bytes.
void Place(const PackedRun& run, std::size_t start, std::size_t length,
           uint8_t* to) {
  const std::size_t from = std::max(run.Offset, start);
  const std::size_t end = std::min(run.Offset + run.Length, start + length);
  if (from >= end) {
    return;
  }
  if (run.Literal != nullptr) {
    std::memcpy(to + (from - start), run.Literal + (from - run.Offset),
                end - from);
  } else {
    std::memset(to + (from - start), run.Fill, end - from);
  }
}

// Unpacked straight into the blocks and checked there. The line offsets in
// use are known only from counts on either side of them, so they come in a
// second pass over the runs.
PayloadCheck InstallBuiltin(std::span<const uint8_t> packed) {
  constexpr std::size_t unpackedSize = PayloadSize + TrailerSize;
  uint8_t* header = reinterpret_cast<uint8_t*>(&Header);
  uint8_t trailer[TrailerSize] = {};
  const std::size_t taken =
      ForEachPackedRun(packed, unpackedSize, [&](const PackedRun& run) {
        Place(run, 0, OffsetsStart, header);
        Place(run, OffsetsEnd, HeaderSize - OffsetsEnd, header + OffsetsEnd);
        Place(run, TextStoreOffset, TextStoreSize, TextStore.data());
        Place(run, FragmentTableOffset, FragmentTableSize,
              reinterpret_cast<uint8_t*>(FragmentTable.data()));
        Place(run, PayloadSize, TrailerSize, trailer);
      });
  if (taken == 0) {
    return Refused("the built-in book is damaged: its packed form breaks off");
  }
  uint32_t stored = 0;
  const PayloadLocation location =
      ReadPayloadTrailer(trailer, unpackedSize, unpackedSize, &stored);
  if (!location.HasTrailer) {
    return Refused("the built-in book has no trailer");
  }
  if (!location.Problem.empty()) {
    return Refused("the built-in book: " + location.Problem);
  }
  const std::size_t used = UsedOffsetsEnd(Header);
  ForEachPackedRun(packed, unpackedSize, [&](const PackedRun& run) {
    Place(run, OffsetsStart, used - OffsetsStart, header + OffsetsStart);
  });
  // Its CRC is not taken: the binder that wrote it checked it, and the
  // checks below keep a damaged one from doing harm.
  PayloadCheck check = CheckInstalled("the built-in book");
  check.BookCrc = stored;
  return check;
}

// The built-in book from the section of the reader's `file` that holds it.
PayloadCheck InstallBuiltinFromFile(const FileBytes& file, const ElfLayout& elf,
                                    const std::string& name) {
  // Far more than the packing of any payload takes.
  constexpr uint64_t maxPacked = 2 * (PayloadSize + TrailerSize);
  uint64_t offset = 0, size = 0;
  if (!FindElfSection(file, elf, BuiltinSection, &offset, &size) ||
      size > maxPacked) {
    return Refused("the built-in book is missing from " + name);
  }
  std::vector<uint8_t> packed(static_cast<std::size_t>(size));
  if (!file.ReadAt(offset, packed)) {
    return Refused("the built-in book cannot be read from " + name + ": " +
                   ReadProblem(file, offset, size));
  }
  return InstallBuiltin(packed);
}

// `builtin` is the packed built-in book, or null for the one in the file's
// own section.
PayloadCheck LoadFrom(FileBytes file, const std::string& name,
                      const std::span<const uint8_t>* builtin) {
  uint8_t trailer[TrailerSize] = {};
  // A file that cannot be read may still end in a book: it is not taken
  // for a program without one.
  if (file.Size >= TrailerSize && !ReadTrailerBytes(file, trailer)) {
    return Unreadable(name + ": " + std::strerror(errno));
  }
  if (file.Size >= TrailerSize && IsContainerTrailer(trailer)) {
    PayloadCheck check = InstallContainer(std::move(file));
    if (!check.PayloadValid) {
      check.Problem = "the book at the end of " + name + ": " + check.Problem;
    }
    return check;
  }
  if (file.Size < TrailerSize || !IsPayloadTrailer(trailer)) {
    // Bytes after the program's own image with no trailer after them are a
    // book that was cut short, not a program without one.
    const ElfLayout elf = ReadElfLayout(file);
    const uint64_t imageEnd = ElfImageEnd(elf);
    if (imageEnd != 0 && file.Size > imageEnd) {
      return Refused("the book appended to " + name +
                     " has no trailer: it was cut short or damaged");
    }
    return builtin != nullptr ? InstallBuiltin(*builtin)
                              : InstallBuiltinFromFile(file, elf, name);
  }
  // The magic is there: from here on every failure refuses the book.
  if constexpr (sizeof(std::size_t) < sizeof(file.Size)) {
    if (file.Size > SIZE_MAX) {
      return Refused(name + " is too large to hold a book");
    }
  }
  return LoadAppendedPayload(
      file, trailer,
      {.CannotRead = "the book at the end of " + name + " cannot be read",
       .ReadFailureIsTheFiles = false,
       .Book = "the appended book"});
}

}  // namespace

PayloadCheck InstallBook(FileBytes file) {
  uint8_t trailer[TrailerSize] = {};
  if (file.Size < TrailerSize) {
    return Refused("the file is too short to hold a book");
  }
  if (!ReadTrailerBytes(file, trailer)) {
    return Unreadable(std::string("the book cannot be read: ") +
                      std::strerror(errno));
  }
  if (IsContainerTrailer(trailer)) {
    return InstallContainer(std::move(file));
  }
  if (IsPayloadTrailer(trailer)) {
    return LoadAppendedPayload(file, trailer,
                               {.CannotRead = "the book cannot be read",
                                .ReadFailureIsTheFiles = true,
                                .Book = ""});
  }
  return Refused("the file does not end in a book");
}

PayloadCheck InstallBook(std::vector<uint8_t> bytes) {
  auto kept = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  FileBytes file = BytesInMemory(*kept);
  // The bytes live as long as the reads that need them.
  file.ReadAt = [kept, read = std::move(file.ReadAt)](uint64_t offset,
                                                      std::span<uint8_t> out) {
    return read(offset, out);
  };
  return InstallBook(std::move(file));
}

void InstallPayload(std::span<const uint8_t> payload) {
  if (payload.size() != PayloadSize) {
    return;
  }
  std::memcpy(&Header, payload.data(), HeaderSize);
  std::memcpy(TextStore.data(), payload.data() + TextStoreOffset,
              TextStoreSize);
  std::memcpy(FragmentTable.data(), payload.data() + FragmentTableOffset,
              FragmentTableSize);
  InstallOneVolume();
}

PayloadCheck LoadReaderBook(FileBytes file, const std::string& name,
                            std::span<const uint8_t> builtin) {
  return LoadFrom(std::move(file), name, &builtin);
}

PayloadCheck LoadReaderBook(FileBytes file, const std::string& name) {
  return LoadFrom(std::move(file), name, nullptr);
}

}  // namespace quire
