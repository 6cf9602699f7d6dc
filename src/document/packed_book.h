// The built-in book as the reader carries it: the binder's payload and
// trailer, mostly filler bytes, packed into runs of literal bytes and runs
// of one repeated byte. Packed once at build time and unpacked only when the
// built-in book is the one shown.
//
// After the magic come runs until the bytes are complete: a tag below 0x80
// followed by tag + 1 literal bytes, or the tag 0x80 followed by the byte
// and its count (1 to 65,535, two bytes, low first). Any other tag, a run
// past the end or a packed form cut short is damage.

#ifndef QUIRE_DOCUMENT_PACKED_BOOK_H_
#define QUIRE_DOCUMENT_PACKED_BOOK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "document/little_endian.h"

namespace quire {

constexpr char PackedMagic[] = "QUIREPK1";  // 8 bytes, no terminator stored.
constexpr std::size_t PackedMagicSize = sizeof(PackedMagic) - 1;
constexpr uint8_t FillTag = 0x80;

// Where a reader's file keeps its built-in book, packed: a section the
// program does not load, so that not one page of it is in the memory of a
// reader showing another book.
constexpr char BuiltinSection[] = ".quire_guide";

// `bytes`, packed.
std::vector<uint8_t> PackBook(std::span<const uint8_t> bytes);

// Length bytes at Offset of the unpacked bytes: a copy of Literal, or Fill
// repeated when Literal is null.
struct PackedRun {
  std::size_t Offset = 0;
  std::size_t Length = 0;
  const uint8_t* Literal = nullptr;
  uint8_t Fill = 0;
};

// Calls `visit` with each run of `packed` in order, until they make `size`
// bytes. Returns how many bytes of `packed` they took, or 0 when `packed`
// is damaged or unpacks to another size (`visit` may have seen some runs).
template <typename Visit>
std::size_t ForEachPackedRun(std::span<const uint8_t> packed, std::size_t size,
                             Visit&& visit) {
  if (packed.size() < PackedMagicSize ||
      std::memcmp(packed.data(), PackedMagic, PackedMagicSize) != 0) {
    return 0;
  }
  std::size_t at = PackedMagicSize;
  std::size_t done = 0;
  while (done < size) {
    if (at >= packed.size()) {
      return 0;
    }
    const uint8_t tag = packed[at];
    PackedRun run{.Offset = done};
    if (tag < FillTag) {
      run.Length = tag + 1u;
      run.Literal = packed.data() + at + 1;
      at += 1 + run.Length;
    } else if (tag == FillTag && packed.size() - at >= 4) {
      run.Fill = packed[at + 1];
      run.Length = ReadLe16(packed.data() + at + 2);
      at += 4;
    } else {
      return 0;
    }
    if (at > packed.size() || run.Length == 0 || run.Length > size - done) {
      return 0;
    }
    visit(run);
    done += run.Length;
  }
  return at;
}

// Unpacks `packed` into `bytes`, which it must fill exactly; false when it
// is damaged or of another size.
bool UnpackBook(std::span<const uint8_t> packed, std::span<uint8_t> bytes);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_PACKED_BOOK_H_
