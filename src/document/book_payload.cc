#include "document/book_payload.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "document/line_decoding.h"

namespace quire {
namespace {

constexpr std::size_t MaxStartScheme = 18;
constexpr std::size_t MaxLeftMargin = 80;  // The margin text holds 80 blanks.

PayloadCheck Refuse(std::string problem) {
  return {.PayloadValid = false, .Problem = std::move(problem)};
}

std::string Num(std::size_t value) {
  return std::to_string(value);
}

uint32_t ReadLe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteLe32(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  const uLong start = crc32(0L, Z_NULL, 0);
  return static_cast<uint32_t>(
      crc32(start, bytes.data(), static_cast<uInt>(bytes.size())));
}

// The checks read copies, so that no payload byte is ever taken as a record
// it may not be aligned or typed for.
struct PayloadView {
  DocumentHeader Header = {};
  std::span<const uint8_t> Store = {};
  FragmentTableBlock Fragments = {};
};

// A string slot in use whose length byte exceeds its capacity.
template <std::size_t N>
bool TooLong(const ShortString<N>& text, const std::string& what,
             std::string& problem) {
  if (text.Length <= N) {
    return false;
  }
  problem = what + " is " + Num(text.Length) + " characters long, more than " +
            Num(N);
  return true;
}

std::string CheckCounts(const DocumentHeader& h) {
  std::string problem;
  const std::size_t lines = h.LineCount.Value();
  if (lines == 0) {
    return "the book has no lines";
  }
  if (lines + h.MenuPictureLines > MaxLines) {
    return "the book has " + Num(lines) + " lines and " +
           Num(h.MenuPictureLines) + " picture lines, more than " +
           Num(MaxLines) + " in all";
  }
  if (TooLong(h.Banner, "the banner", problem)) {
    return problem;
  }
  if (h.TitleLineCount > MaxTitleLines) {
    return "the book has " + Num(h.TitleLineCount) +
           " title lines, more than " + Num(MaxTitleLines);
  }
  for (std::size_t i = 0; i < h.TitleLineCount; ++i) {
    if (TooLong(h.TitleLines[i], "title line " + Num(i + 1), problem)) {
      return problem;
    }
  }
  if (h.SectionCount > MaxSections) {
    return "the book has " + Num(h.SectionCount) + " sections, more than " +
           Num(MaxSections);
  }
  if (h.SectionStartCount != h.SectionCount) {
    return "the book has " + Num(h.SectionCount) + " sections but " +
           Num(h.SectionStartCount) + " section starts";
  }
  for (std::size_t i = 0; i < h.SectionCount; ++i) {
    if (TooLong(h.SectionTitles[i], "the title of section " + Num(i + 1),
                problem)) {
      return problem;
    }
  }
  if (h.InfoLineCount > MaxInfoLines) {
    return "the book has " + Num(h.InfoLineCount) +
           " information lines, more than " + Num(MaxInfoLines);
  }
  for (std::size_t i = 0; i < h.InfoLineCount; ++i) {
    if (TooLong(h.InfoLines[i], "information line " + Num(i + 1), problem)) {
      return problem;
    }
  }
  if (h.StartScheme > MaxStartScheme) {
    return "the start colour scheme is " + Num(h.StartScheme) + ", more than " +
           Num(MaxStartScheme);
  }
  if (h.LeftMargin > MaxLeftMargin) {
    return "the left margin is " + Num(h.LeftMargin) + " columns, more than " +
           Num(MaxLeftMargin);
  }
  return {};
}

std::string CheckSectionStarts(const DocumentHeader& h) {
  const std::size_t lines = h.LineCount.Value();
  std::size_t previous = 0;
  for (std::size_t i = 0; i < h.SectionStartCount; ++i) {
    const std::size_t start = h.SectionStarts[i].Value();
    const std::string which =
        "section " + Num(i + 1) + " starts at line " + Num(start);
    if (start == 0) {
      return which + ", before line 1";
    }
    if (start > lines) {
      return which + ", past the last line " + Num(lines);
    }
    if (start <= previous) {
      return which + ", not after section " + Num(i) + " at line " +
             Num(previous);
    }
    previous = start;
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

std::string CheckLineBytes(const PayloadView& view, std::size_t line,
                           std::size_t start, std::size_t end) {
  const std::span<const uint8_t> store = view.Store;
  if (start == end) {
    return {};
  }
  const uint8_t first = store[start];
  if (first == EscByte || first == NulByte) {
    if (!RunsAreWhole(store, start + 1, end, first == EscByte)) {
      return "line " + Num(line) +
             " ends with a run cut short by its carriage return";
    }
    return {};
  }
  if (view.Header.Compressed == 0 || first == LiteralMarker) {
    return {};
  }
  for (std::size_t p = start; p < end; ++p) {
    if (!IsFragmentCode(store[p])) {
      continue;
    }
    const FragmentEntry& entry = view.Fragments[store[p] - FirstFragmentCode];
    if (entry.Length < 2 || entry.Length > 6) {
      return "line " + Num(line) + " uses fragment code " + Num(store[p]) +
             ", whose entry holds " + Num(entry.Length) +
             " characters, not 2 to 6";
    }
  }
  return {};
}

// Lines follow each other without gaps from the start of the store, each
// ended by its carriage return; picture lines continue the same chain.
std::string CheckLines(const PayloadView& view) {
  const DocumentHeader& h = view.Header;
  const std::size_t total = h.LineCount.Value() + h.MenuPictureLines;
  std::size_t expected = 0;
  for (std::size_t line = 1; line <= total; ++line) {
    const std::size_t start = h.LineOffsets[line - 1].Value();
    const std::string where =
        "line " + Num(line) + " starts at offset " + Num(start);
    if (start >= TextStoreSize) {
      return where + ", past the text store";
    }
    if (start != expected) {
      if (line == 1) {
        return where + ", not at the start of the text store";
      }
      return where + ", not right after line " + Num(line - 1) + " (offset " +
             Num(expected) + ")";
    }
    const void* cr = std::memchr(view.Store.data() + start, CarriageReturn,
                                 TextStoreSize - start);
    if (cr == nullptr) {
      return "line " + Num(line) +
             " has no carriage return before the end of the text store";
    }
    const std::size_t end = static_cast<std::size_t>(
        static_cast<const uint8_t*>(cr) - view.Store.data());
    std::string problem = CheckLineBytes(view, line, start, end);
    if (!problem.empty()) {
      return problem;
    }
    expected = end + 1;
  }
  return {};
}

// Reads `size` bytes at `offset` into `out`; false on any failure.
bool ReadAt(std::FILE* file, long offset, std::size_t size, uint8_t* out) {
  return std::fseek(file, offset, SEEK_SET) == 0 &&
         std::fread(out, 1, size, file) == size;
}

PayloadCheck InstallChecked(std::span<const uint8_t> payload,
                            const std::string& which) {
  PayloadCheck check = CheckPayload(payload);
  if (!check.PayloadValid) {
    check.Problem = which + ": " + check.Problem;
    return check;
  }
  InstallPayload(payload);
  return check;
}

}  // namespace

PayloadCheck CheckPayload(std::span<const uint8_t> payload) {
  if (payload.size() != PayloadSize) {
    return Refuse("the book is " + Num(payload.size()) + " bytes, not " +
                  Num(PayloadSize));
  }
  PayloadView view;
  std::memcpy(&view.Header, payload.data(), HeaderSize);
  view.Store = payload.subspan(TextStoreOffset, TextStoreSize);
  std::memcpy(view.Fragments.data(), payload.data() + FragmentTableOffset,
              FragmentTableSize);
  for (const auto& check : {CheckCounts, CheckSectionStarts}) {
    std::string problem = check(view.Header);
    if (!problem.empty()) {
      return Refuse(std::move(problem));
    }
  }
  std::string problem = CheckLines(view);
  if (!problem.empty()) {
    return Refuse(std::move(problem));
  }
  return {.PayloadValid = true};
}

PayloadLocation LocatePayload(std::span<const uint8_t> file) {
  return LocatePayload(file, file.size());
}

PayloadLocation LocatePayload(std::span<const uint8_t> file,
                              std::size_t fileSize) {
  PayloadLocation location;
  if (file.size() < TrailerSize) {
    return location;
  }
  const uint8_t* trailer = file.data() + file.size() - TrailerSize;
  const std::size_t magicSize = sizeof(TrailerMagic) - 1;
  if (std::memcmp(trailer, TrailerMagic, magicSize) != 0) {
    return location;
  }
  location.HasTrailer = true;
  const uint32_t length = ReadLe32(trailer + magicSize);
  if (length != PayloadSize) {
    location.Problem = "the book's trailer gives a length of " + Num(length) +
                       " bytes, not " + Num(PayloadSize);
    return location;
  }
  if (file.size() < TrailerSize + PayloadSize) {
    location.Problem = "the file is " + Num(fileSize) +
                       " bytes, too short for the book its trailer announces";
    return location;
  }
  const std::size_t offset = file.size() - TrailerSize - PayloadSize;
  const uint32_t stored = ReadLe32(trailer + magicSize + 4);
  const uint32_t computed = Crc32(file.subspan(offset, PayloadSize));
  if (stored != computed) {
    location.Problem = "the book's checksum does not match its bytes";
    return location;
  }
  location.TrailerValid = true;
  location.Offset = offset;
  return location;
}

std::vector<uint8_t> PayloadWithTrailer(const DocumentHeader& header,
                                        const TextStoreBlock& store,
                                        const FragmentTableBlock& fragments) {
  std::vector<uint8_t> bytes(PayloadSize + TrailerSize);
  std::memcpy(bytes.data(), &header, HeaderSize);
  std::memcpy(bytes.data() + TextStoreOffset, store.data(), TextStoreSize);
  std::memcpy(bytes.data() + FragmentTableOffset, fragments.data(),
              FragmentTableSize);
  uint8_t* trailer = bytes.data() + PayloadSize;
  const std::size_t magicSize = sizeof(TrailerMagic) - 1;
  std::memcpy(trailer, TrailerMagic, magicSize);
  WriteLe32(PayloadSize, trailer + magicSize);
  WriteLe32(Crc32({bytes.data(), PayloadSize}), trailer + magicSize + 4);
  return bytes;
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
  LineCount = Header.LineCount.Value();
  CurrentSection = 0;
}

// Where an ELF file's own image ends: after its section header table or its
// program header table, whichever lies further. 0 when `file` does not hold
// a little-endian ELF image, so that nothing can be said about it.
uint64_t ElfImageEnd(std::FILE* file) {
  uint8_t elf[64] = {};
  if (!ReadAt(file, 0, sizeof elf, elf) ||
      std::memcmp(elf,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      elf[5] != 1) {
    return 0;
  }
  const auto read = [&elf](std::size_t at, std::size_t size) {
    uint64_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
      value = (value << 8) | elf[at + i - 1];
    }
    return value;
  };
  uint64_t phoff = 0, shoff = 0, phentsize = 0, phnum = 0, shentsize = 0,
           shnum = 0;
  if (elf[4] == 2) {  // 64-bit.
    phoff = read(0x20, 8);
    shoff = read(0x28, 8);
    phentsize = read(0x36, 2);
    phnum = read(0x38, 2);
    shentsize = read(0x3A, 2);
    shnum = read(0x3C, 2);
  } else if (elf[4] == 1) {  // 32-bit.
    phoff = read(0x1C, 4);
    shoff = read(0x20, 4);
    phentsize = read(0x2A, 2);
    phnum = read(0x2C, 2);
    shentsize = read(0x2E, 2);
    shnum = read(0x30, 2);
  } else {
    return 0;
  }
  if (shoff == 0) {
    return 0;
  }
  return std::max(shoff + shentsize * shnum, phoff + phentsize * phnum);
}

PayloadCheck LoadBookFromFile(const char* path,
                              std::span<const uint8_t> builtin) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    // Without a readable executable there is no appended book to refuse.
    return InstallChecked(builtin, "the built-in book");
  }
  // Unbuffered, so that only the bytes asked for are read.
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::vector<uint8_t> tail(PayloadSize + TrailerSize);
  uint8_t* trailer = tail.data() + PayloadSize;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    size = std::ftell(file);
  }
  const std::size_t magicSize = sizeof(TrailerMagic) - 1;
  if (size < static_cast<long>(TrailerSize) ||
      !ReadAt(file, size - static_cast<long>(TrailerSize), TrailerSize,
              trailer) ||
      std::memcmp(trailer, TrailerMagic, magicSize) != 0) {
    // Bytes after the program's own image with no trailer after them are a
    // book that was cut short, not a program without one.
    const uint64_t imageEnd = ElfImageEnd(file);
    std::fclose(file);
    if (imageEnd != 0 && static_cast<uint64_t>(size) > imageEnd) {
      return Refuse("the book appended to " + std::string(path) +
                    " has no trailer: it was cut short or damaged");
    }
    return InstallChecked(builtin, "the built-in book");
  }
  // The magic is there: from here on every failure refuses the book.
  std::span<const uint8_t> located(trailer, TrailerSize);
  if (size >= static_cast<long>(PayloadSize + TrailerSize)) {
    if (!ReadAt(file, size - static_cast<long>(PayloadSize + TrailerSize),
                PayloadSize, tail.data())) {
      const int error = errno;
      std::fclose(file);
      return Refuse("the book at the end of " + std::string(path) +
                    " cannot be read: " + std::strerror(error));
    }
    located = tail;
  }
  std::fclose(file);
  const PayloadLocation location =
      LocatePayload(located, static_cast<std::size_t>(size));
  if (!location.TrailerValid) {
    return Refuse(location.Problem);
  }
  return InstallChecked(std::span<const uint8_t>(tail).first(PayloadSize),
                        "the appended book");
}

}  // namespace quire
