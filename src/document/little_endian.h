// Numbers stored low byte first, as every field of a book and of an ELF
// header is: the one reader and writer of them.

#ifndef QUIRE_DOCUMENT_LITTLE_ENDIAN_H_
#define QUIRE_DOCUMENT_LITTLE_ENDIAN_H_

#include <cstddef>
#include <cstdint>

namespace quire {

// The `size` bytes (1 to 8) at `bytes`.
constexpr uint64_t ReadLe(const uint8_t* bytes, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = size; i > 0; --i) {
    value = (value << 8) | bytes[i - 1];
  }
  return value;
}

// The two sizes of the book's own fields, without a loop: read for every
// line of every volume at the start.
constexpr uint16_t ReadLe16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr uint32_t ReadLe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

// `value` as its `size` low bytes at `bytes`.
constexpr void WriteLe(uint64_t value, std::size_t size, uint8_t* bytes) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

constexpr void WriteLe16(uint16_t value, uint8_t* bytes) {
  WriteLe(value, 2, bytes);
}

constexpr void WriteLe32(uint32_t value, uint8_t* bytes) {
  WriteLe(value, 4, bytes);
}

}  // namespace quire

#endif  // QUIRE_DOCUMENT_LITTLE_ENDIAN_H_
