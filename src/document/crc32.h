// The CRC-32 of the book payload (the zlib / IEEE 802.3 one). The reader
// takes it over some 100 KB at every start, so where the processor can
// multiply without carries the bytes are folded 64 at a time, and only the
// last few go through a table a byte at a time.

#ifndef QUIRE_DOCUMENT_CRC32_H_
#define QUIRE_DOCUMENT_CRC32_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace quire {

// The CRC-32 of `bytes` that follow bytes whose CRC-32 was `crc` (0 before
// the first), exactly as zlib's crc32(crc, bytes, size).
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes);

// The same a byte at a time through the table alone.
uint32_t UpdateCrc32Bytewise(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_CRC32_H_
