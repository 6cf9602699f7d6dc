// A file as the document layer reads it: its size and its bytes at an
// offset. The platform layer opens the file; the document layer only says
// which bytes it needs, so that a large file is read where the book lies
// and nowhere else.

#ifndef QUIRE_DOCUMENT_FILE_BYTES_H_
#define QUIRE_DOCUMENT_FILE_BYTES_H_

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>

namespace quire {

struct FileBytes {
  uint64_t Size = 0;
  // Fills all of `out` from `offset`. False, with errno set, when the file
  // cannot be read there (EIO for a file that ends first).
  std::function<bool(uint64_t offset, std::span<uint8_t> out)> ReadAt;
};

// The bytes of a file already in memory.
inline FileBytes BytesInMemory(std::span<const uint8_t> bytes) {
  return {.Size = bytes.size(),
          .ReadAt = [bytes](uint64_t offset, std::span<uint8_t> out) {
            if (offset > bytes.size() || out.size() > bytes.size() - offset) {
              errno = EIO;
              return false;
            }
            if (!out.empty()) {
              std::memcpy(out.data(), bytes.data() + offset, out.size());
            }
            return true;
          }};
}

}  // namespace quire

#endif  // QUIRE_DOCUMENT_FILE_BYTES_H_
