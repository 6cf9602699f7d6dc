// Unpacking zlib's format (RFC 1950: a two-byte header, deflate data as RFC
// 1951 gives it, and the Adler-32 of the unpacked bytes), in which a web
// edition page carries its book. Written here, on std alone, so that a
// reader for any processor reads such a page without zlib.

#ifndef QUIRE_DOCUMENT_INFLATE_H_
#define QUIRE_DOCUMENT_INFLATE_H_

#include <cstdint>
#include <span>

namespace quire {

// Unpacks `packed` into `out`, which it must fill exactly. False when the
// stream is damaged in any way, unpacks to more or fewer bytes, uses a
// preset dictionary, has bytes after its checksum, or its checksum differs.
bool InflateZlib(std::span<const uint8_t> packed, std::span<uint8_t> out);

// The Adler-32 checksum of `bytes`.
uint32_t Adler32(std::span<const uint8_t> bytes);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_INFLATE_H_
