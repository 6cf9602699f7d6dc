#include "document/book_payload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "document/book_container.h"
#include "document/book_loading.h"
#include "document/book_volumes.h"
#include "document/crc32.h"
#include "document/elf_image.h"
#include "document/file_bytes.h"
#include "document/grouped_number.h"
#include "document/line_decoding.h"
#include "document/little_endian.h"
#include "document/packed_book.h"

namespace quire {
namespace {

constexpr std::size_t MaxLeftMargin = 80;  // The margin text holds 80 blanks.

PayloadCheck Refuse(std::string problem) {
  return {.PayloadValid = false, .Problem = std::move(problem)};
}

PayloadCheck CannotRead(const char* path) {
  return {.PayloadValid = false,
          .FileUnreadable = true,
          .Problem = std::string(path) + ": " + std::strerror(errno)};
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  return UpdateCrc32(0, bytes);
}

// The blocks under check. The header and the fragments are typed records,
// so that no payload byte is ever read as a record it is not.
struct PayloadView {
  const DocumentHeader& Header;
  std::span<const uint8_t, TextStoreSize> Store;
  const FragmentTableBlock& Fragments;
};

// A string slot in use whose length byte exceeds its capacity. The name of
// the slot, `what` and then `number` unless it is 0, is only built for the
// message.
template <std::size_t N>
bool TooLong(const ShortString<N>& text, const char* what, std::size_t number,
             std::string& problem) {
  if (text.Length <= N) {
    return false;
  }
  problem = what;
  if (number != 0) {
    problem += " " + Grouped(number);
  }
  problem += " is " + Grouped(text.Length) + " characters long, more than " +
             Grouped(N);
  return true;
}

std::string CheckCounts(const DocumentHeader& h) {
  std::string problem;
  const std::size_t lines = h.LineCount.Value();
  if (lines == 0) {
    return "the book has no lines";
  }
  if (lines + h.MenuPictureLines > MaxLines) {
    return "the book has " + Grouped(lines) + " lines and " +
           Grouped(h.MenuPictureLines) + " picture lines, more than " +
           Grouped(MaxLines) + " in all";
  }
  if (TooLong(h.Banner, "the banner", 0, problem)) {
    return problem;
  }
  if (h.TitleLineCount > MaxTitleLines) {
    return "the book has " + Grouped(h.TitleLineCount) +
           " title lines, more than " + Grouped(MaxTitleLines);
  }
  for (std::size_t i = 0; i < h.TitleLineCount; ++i) {
    if (TooLong(h.TitleLines[i], "title line", i + 1, problem)) {
      return problem;
    }
  }
  if (h.SectionCount > MaxSections) {
    return "the book has " + Grouped(h.SectionCount) + " sections, more than " +
           Grouped(MaxSections);
  }
  if (h.SectionStartCount != h.SectionCount) {
    return "the book has " + Grouped(h.SectionCount) + " sections but " +
           Grouped(h.SectionStartCount) + " section starts";
  }
  for (std::size_t i = 0; i < h.SectionCount; ++i) {
    if (TooLong(h.SectionTitles[i], "the title of section", i + 1, problem)) {
      return problem;
    }
  }
  if (h.InfoLineCount > MaxInfoLines) {
    return "the book has " + Grouped(h.InfoLineCount) +
           " information lines, more than " + Grouped(MaxInfoLines);
  }
  for (std::size_t i = 0; i < h.InfoLineCount; ++i) {
    if (TooLong(h.InfoLines[i], "information line", i + 1, problem)) {
      return problem;
    }
  }
  if (h.LeftMargin > MaxLeftMargin) {
    return "the left margin is " + Grouped(h.LeftMargin) +
           " columns, more than " + Grouped(MaxLeftMargin);
  }
  return {};
}

std::string CheckSectionStarts(const DocumentHeader& h) {
  const std::size_t lines = h.LineCount.Value();
  std::size_t previous = 0;
  for (std::size_t i = 0; i < h.SectionStartCount; ++i) {
    const std::size_t start = h.SectionStarts[i].Value();
    if (start != 0 && start <= lines && start > previous) {
      previous = start;
      continue;
    }
    const std::string which =
        "section " + Grouped(i + 1) + " starts at line " + Grouped(start);
    if (start == 0) {
      return which + ", before line 1";
    }
    if (start > lines) {
      return which + ", past the last line " + Grouped(lines);
    }
    return which + ", not after section " + Grouped(i) + " at line " +
           Grouped(previous);
  }
  return {};
}

// The runs of an attribute-coded line from `p` (past its first byte) up to
// its carriage return at `end`: every run must be whole.
bool RunsAreWhole(std::span<const uint8_t> store, std::size_t p,
                  std::size_t end, bool escForm) {
  const std::size_t units = escForm ? 3 : 2;
  while (p < end) {
    for (std::size_t u = 0; u < units; ++u) {
      if (p >= end) {
        return false;
      }
      const bool escape =
          store[p] == NulByte && p + 1 < end && store[p + 1] == NulByte;
      p += escape ? 3 : 1;
    }
  }
  // An escape that swallowed the carriage return overshoots it.
  return p == end;
}

// Which bytes of a plain line name a fragment entry that does not hold 2 to
// 6 characters: one look-up per byte instead of a range test and an entry
// read.
// The fragment codes whose entries no line may use; `Any` is false for
// every sound book, whose lines then need no byte-by-byte look.
struct FragmentCodeTable {
  std::array<bool, 256> Bad = {};
  bool Any = false;
};

FragmentCodeTable BadFragmentCodes(const FragmentTableBlock& fragments) {
  FragmentCodeTable table;
  for (std::size_t i = 0; i < FragmentCount; ++i) {
    const std::size_t code = FirstFragmentCode + i;
    if (code <= LastFragmentCode &&
        (fragments[i].Length < 2 || fragments[i].Length > 6)) {
      table.Bad[code] = true;
      table.Any = true;
    }
  }
  return table;
}

std::string CheckLineBytes(const PayloadView& view,
                           const FragmentCodeTable& bad, std::size_t line,
                           std::size_t start, std::size_t end) {
  const std::span<const uint8_t> store = view.Store;
  if (start == end) {
    return {};
  }
  const uint8_t first = store[start];
  if (first == EscByte || first == NulByte) {
    if (!RunsAreWhole(store, start + 1, end, first == EscByte)) {
      return "line " + Grouped(line) +
             " ends with a run cut short by its carriage return";
    }
    return {};
  }
  if (view.Header.Compressed == 0 || first == LiteralMarker || !bad.Any) {
    return {};
  }
  for (std::size_t p = start; p < end; ++p) {
    if (!bad.Bad[store[p]]) {
      continue;
    }
    const FragmentEntry& entry = view.Fragments[store[p] - FirstFragmentCode];
    return "line " + Grouped(line) + " uses fragment code " +
           Grouped(store[p]) + ", whose entry holds " + Grouped(entry.Length) +
           " characters, not 2 to 6";
  }
  return {};
}

// Lines follow each other without gaps from the start of the store, each
// ended by its carriage return; picture lines continue the same chain.
std::string CheckLines(const PayloadView& view) {
  const DocumentHeader& h = view.Header;
  const std::size_t total = h.LineCount.Value() + h.MenuPictureLines;
  const FragmentCodeTable bad = BadFragmentCodes(view.Fragments);
  const uint8_t* store = view.Store.data();
  std::size_t expected = 0;
  for (std::size_t line = 1; line <= total; ++line) {
    const std::size_t start = h.LineOffsets[line - 1].Value();
    if (start != expected || start >= TextStoreSize) {
      const std::string where =
          "line " + Grouped(line) + " starts at offset " + Grouped(start);
      if (start >= TextStoreSize) {
        return where + ", past the text store";
      }
      if (line == 1) {
        return where + ", not at the start of the text store";
      }
      return where + ", not right after line " + Grouped(line - 1) +
             " (offset " + Grouped(expected) + ")";
    }
    const void* cr =
        std::memchr(store + start, CarriageReturn, TextStoreSize - start);
    if (cr == nullptr) {
      return "line " + Grouped(line) +
             " has no carriage return before the end of the text store";
    }
    const std::size_t end =
        static_cast<std::size_t>(static_cast<const uint8_t*>(cr) - store);
    // Most lines cannot break a rule of their bytes: no string is made for
    // them, in a check that a long book makes of every line at the start.
    const uint8_t first = start < end ? store[start] : CarriageReturn;
    if (first == EscByte || first == NulByte ||
        (start < end && h.Compressed != 0 && first != LiteralMarker &&
         bad.Any)) {
      std::string problem = CheckLineBytes(view, bad, line, start, end);
      if (!problem.empty()) {
        return problem;
      }
    }
    expected = end + 1;
  }
  return {};
}

// Whether the last ReadAt failed at an early end of the file.
bool ReadEndedEarly = false;

// Why the last ReadAt failed, as a message says it: an early end is the
// file cut short, not an error of the system.
std::string ReadProblem() {
  return ReadEndedEarly ? "the file is cut short" : std::strerror(errno);
}

// Reads `size` bytes at `offset` of `fd` into `out`, through short reads;
// false on any failure or an early end of the file (ReadProblem says which).
bool ReadAt(int fd, uint64_t offset, std::size_t size, void* out) {
  uint8_t* bytes = static_cast<uint8_t*>(out);
  ReadEndedEarly = false;
  while (size > 0) {
    const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        ReadEndedEarly = true;
        errno = EIO;
      }
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// What the last TrailerSize bytes say before the CRC is computed: HasTrailer,
// and a Problem when the length is wrong or the file too short for it.
// `available` bytes of the file end with the trailer, of `fileSize` in all.
PayloadLocation ReadTrailer(const uint8_t* trailer, std::size_t available,
                            std::size_t fileSize, uint32_t* storedCrc) {
  PayloadLocation location;
  const std::size_t magicSize = sizeof(TrailerMagic) - 1;
  if (std::memcmp(trailer, TrailerMagic, magicSize) != 0) {
    return location;
  }
  location.HasTrailer = true;
  const uint32_t length = ReadLe32(trailer + magicSize);
  if (length != PayloadSize) {
    location.Problem = "the book's trailer gives a length of " +
                       Grouped(length) + " bytes, not " + Grouped(PayloadSize);
    return location;
  }
  if (available < TrailerSize + PayloadSize) {
    location.Problem = "the file is " + Grouped(fileSize) +
                       " bytes, too short for the book its trailer announces";
    return location;
  }
  location.Offset = available - TrailerSize - PayloadSize;
  *storedCrc = ReadLe32(trailer + magicSize + 4);
  return location;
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

// `payload`, of PayloadSize bytes, into Header, TextStore and FragmentTable.
void CopyIntoBlocks(std::span<const uint8_t> payload) {
  std::memcpy(&Header, payload.data(), HeaderSize);
  std::memcpy(TextStore.data(), payload.data() + TextStoreOffset,
              TextStoreSize);
  std::memcpy(FragmentTable.data(), payload.data() + FragmentTableOffset,
              FragmentTableSize);
}

// Sets what the rest of the program reads beside the blocks.
void FinishInstall() {
  InstallOneVolume();
}

// Checks the blocks where they lie; only a sound book is taken on.
PayloadCheck CheckInstalled(const char* which) {
  PayloadCheck check = CheckPayload(Header, TextStore, FragmentTable);
  if (!check.PayloadValid) {
    check.Problem = which + std::string(": ") + check.Problem;
    return check;
  }
  FinishInstall();
  return check;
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
    return Refuse("the built-in book is damaged: its packed form breaks off");
  }
  uint32_t stored = 0;
  const PayloadLocation location =
      ReadTrailer(trailer, unpackedSize, unpackedSize, &stored);
  if (!location.HasTrailer) {
    return Refuse("the built-in book has no trailer");
  }
  if (!location.Problem.empty()) {
    return Refuse("the built-in book: " + location.Problem);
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

// The file `fd` of `size` bytes, read through ReadAt.
FileBytes BytesOfFile(int fd, uint64_t size) {
  return {.Size = size,
          .ReadAt = [fd](uint64_t offset, std::span<uint8_t> out) {
            return ReadAt(fd, offset, out.size(), out.data());
          }};
}

// The built-in book from the section of the reader's file `fd` that holds
// it.
PayloadCheck InstallBuiltinFromFile(const FileBytes& file, const ElfLayout& elf,
                                    const char* path) {
  // Far more than the packing of any payload takes.
  constexpr uint64_t maxPacked = 2 * (PayloadSize + TrailerSize);
  uint64_t offset = 0, size = 0;
  if (!FindElfSection(file, elf, BuiltinSection, &offset, &size) ||
      size > maxPacked) {
    return Refuse("the built-in book is missing from " + std::string(path));
  }
  std::vector<uint8_t> packed(static_cast<std::size_t>(size));
  if (!file.ReadAt(offset, packed)) {
    return Refuse("the built-in book cannot be read from " + std::string(path) +
                  ": " + ReadProblem());
  }
  return InstallBuiltin(packed);
}

// The appended book read into the blocks, its CRC taken in file order, and
// then checked where it lies. `fd` ends in a trailer with the magic.
PayloadCheck LoadAppended(int fd, const char* path, std::size_t size,
                          const uint8_t* trailer) {
  uint32_t stored = 0;
  const PayloadLocation location = ReadTrailer(trailer, size, size, &stored);
  if (!location.Problem.empty()) {
    return Refuse(location.Problem);
  }
  const auto cannotRead = [path] {
    return Refuse("the book at the end of " + std::string(path) +
                  " cannot be read: " + ReadProblem());
  };
  const uint64_t at = location.Offset;
  uint8_t* header = reinterpret_cast<uint8_t*>(&Header);
  // The counts first, from the fields around the line offsets.
  if (!ReadAt(fd, at, OffsetsStart, header) ||
      !ReadAt(fd, at + OffsetsEnd, HeaderSize - OffsetsEnd,
              header + OffsetsEnd)) {
    return cannotRead();
  }
  const std::size_t used = UsedOffsetsEnd(Header);
  if (!ReadAt(fd, at + OffsetsStart, used - OffsetsStart,
              header + OffsetsStart)) {
    return cannotRead();
  }
  uint32_t crc = UpdateCrc32(0, {header, used});
  // The slots past the book's lines pass through the text store, which is
  // read over them next, so that the pages of Header they fill stay
  // untouched.
  if (!ReadAt(fd, at + used, OffsetsEnd - used, TextStore.data())) {
    return cannotRead();
  }
  crc = UpdateCrc32(crc, {TextStore.data(), OffsetsEnd - used});
  crc = UpdateCrc32(crc, {header + OffsetsEnd, HeaderSize - OffsetsEnd});
  const struct {
    uint8_t* Block;
    std::size_t Size;
  } blocks[] = {
      {TextStore.data(), TextStoreSize},
      {reinterpret_cast<uint8_t*>(FragmentTable.data()), FragmentTableSize}};
  uint64_t offset = at + HeaderSize;
  for (const auto& block : blocks) {
    if (!ReadAt(fd, offset, block.Size, block.Block)) {
      return cannotRead();
    }
    crc = UpdateCrc32(crc, {block.Block, block.Size});
    offset += block.Size;
  }
  if (crc != stored) {
    return Refuse("the book's checksum does not match its bytes");
  }
  PayloadCheck check = CheckInstalled("the appended book");
  check.BookCrc = stored;
  return check;
}

// Closes the file when the load is done, whichever way it ends.
struct FileCloser {
  int Fd = -1;
  FileCloser() = default;
  explicit FileCloser(int fd) : Fd(fd) {}
  FileCloser(FileCloser&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
  FileCloser& operator=(FileCloser&&) = delete;
  ~FileCloser() {
    if (Fd >= 0) {
      close(Fd);
    }
  }
};

}  // namespace

PayloadCheck CheckPayload(const DocumentHeader& header,
                          std::span<const uint8_t, TextStoreSize> store,
                          const FragmentTableBlock& fragments) {
  for (const auto& check : {CheckCounts, CheckSectionStarts}) {
    std::string problem = check(header);
    if (!problem.empty()) {
      return Refuse(std::move(problem));
    }
  }
  std::string problem = CheckLines({header, store, fragments});
  if (!problem.empty()) {
    return Refuse(std::move(problem));
  }
  return {.PayloadValid = true};
}

PayloadCheck CheckPayload(std::span<const uint8_t> payload) {
  if (payload.size() != PayloadSize) {
    return Refuse("the book is " + Grouped(payload.size()) + " bytes, not " +
                  Grouped(PayloadSize));
  }
  // The bytes may lie anywhere: copied into records of their own first.
  auto header = std::make_unique<DocumentHeader>();
  FragmentTableBlock fragments;
  std::memcpy(header.get(), payload.data(), HeaderSize);
  std::memcpy(fragments.data(), payload.data() + FragmentTableOffset,
              FragmentTableSize);
  return CheckPayload(*header,
                      payload.subspan(TextStoreOffset).first<TextStoreSize>(),
                      fragments);
}

PayloadLocation LocatePayload(std::span<const uint8_t> file) {
  return LocatePayload(file, file.size());
}

PayloadLocation LocatePayload(std::span<const uint8_t> file,
                              std::size_t fileSize) {
  if (file.size() < TrailerSize) {
    return {};
  }
  uint32_t stored = 0;
  PayloadLocation location = ReadTrailer(
      file.data() + file.size() - TrailerSize, file.size(), fileSize, &stored);
  if (!location.HasTrailer || !location.Problem.empty()) {
    return location;
  }
  if (Crc32(file.subspan(location.Offset, PayloadSize)) != stored) {
    location.Problem = "the book's checksum does not match its bytes";
    location.Offset = 0;
    return location;
  }
  location.TrailerValid = true;
  return location;
}

std::vector<uint8_t> PayloadWithTrailer(const DocumentHeader& header,
                                        const TextStoreBlock& store,
                                        const FragmentTableBlock& fragments) {
  std::vector<uint8_t> bytes;
  PayloadWithTrailerInto(header, store, fragments, &bytes);
  return bytes;
}

void PayloadWithTrailerInto(const DocumentHeader& header,
                            const TextStoreBlock& store,
                            const FragmentTableBlock& fragments,
                            std::vector<uint8_t>* out) {
  std::vector<uint8_t>& bytes = *out;
  bytes.resize(PayloadSize + TrailerSize);
  std::memcpy(bytes.data(), &header, HeaderSize);
  std::memcpy(bytes.data() + TextStoreOffset, store.data(), TextStoreSize);
  std::memcpy(bytes.data() + FragmentTableOffset, fragments.data(),
              FragmentTableSize);
  uint8_t* trailer = bytes.data() + PayloadSize;
  const std::size_t magicSize = sizeof(TrailerMagic) - 1;
  std::memcpy(trailer, TrailerMagic, magicSize);
  WriteLe32(PayloadSize, trailer + magicSize);
  WriteLe32(Crc32({bytes.data(), PayloadSize}), trailer + magicSize + 4);
}

void InstallPayload(std::span<const uint8_t> payload) {
  if (payload.size() != PayloadSize) {
    return;
  }
  CopyIntoBlocks(payload);
  FinishInstall();
}

namespace {

// The book of volumes at the end of `file`, which is kept open to read
// its volumes from as they are shown.
PayloadCheck LoadContainer(FileCloser file, const char* path, uint64_t size) {
  auto kept = std::make_shared<FileCloser>(std::move(file));
  PayloadCheck check = InstallBook(FileBytes{
      .Size = size, .ReadAt = [kept](uint64_t offset, std::span<uint8_t> out) {
        return ReadAt(kept->Fd, offset, out.size(), out.data());
      }});
  if (!check.PayloadValid) {
    check.Problem =
        "the book at the end of " + std::string(path) + ": " + check.Problem;
  }
  return check;
}

// `builtin` is the packed built-in book, or null for the one in the file's
// own section.
PayloadCheck LoadFrom(const char* path,
                      const std::span<const uint8_t>* builtin) {
  FileCloser file(open(path, O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (file.Fd < 0 || fstat(file.Fd, &info) != 0) {
    return CannotRead(path);
  }
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  uint8_t trailer[TrailerSize] = {};
  const std::size_t magicSize = sizeof(TrailerMagic) - 1;
  // A file that cannot be read may still end in a book: it is not taken
  // for a program without one.
  if (size >= TrailerSize &&
      !ReadAt(file.Fd, size - TrailerSize, TrailerSize, trailer)) {
    return CannotRead(path);
  }
  if (size >= TrailerSize && IsContainerTrailer(trailer)) {
    return LoadContainer(std::move(file), path, size);
  }
  if (size < TrailerSize ||
      std::memcmp(trailer, TrailerMagic, magicSize) != 0) {
    // Bytes after the program's own image with no trailer after them are a
    // book that was cut short, not a program without one.
    const FileBytes bytes = BytesOfFile(file.Fd, size);
    const ElfLayout elf = ReadElfLayout(bytes);
    const uint64_t imageEnd = ElfImageEnd(elf);
    if (imageEnd != 0 && size > imageEnd) {
      return Refuse("the book appended to " + std::string(path) +
                    " has no trailer: it was cut short or damaged");
    }
    return builtin != nullptr ? InstallBuiltin(*builtin)
                              : InstallBuiltinFromFile(bytes, elf, path);
  }
  // The magic is there: from here on every failure refuses the book. A
  // 32-bit reader takes no file past its address space for one.
  if constexpr (sizeof(std::size_t) < sizeof(size)) {
    if (size > SIZE_MAX) {
      return Refuse(std::string(path) + " is too large to hold a book");
    }
  }
  return LoadAppended(file.Fd, path, static_cast<std::size_t>(size), trailer);
}

}  // namespace

PayloadCheck LoadBookFromFile(const char* path,
                              std::span<const uint8_t> builtin) {
  return LoadFrom(path, &builtin);
}

PayloadCheck LoadBookFromFile(const char* path) {
  return LoadFrom(path, nullptr);
}

}  // namespace quire
