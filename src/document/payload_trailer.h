// The trailer that follows a payload at the very end of a file: its magic,
// the payload's length and the payload's CRC-32, so that a reader finds its
// book from the last bytes of its own file.

#ifndef QUIRE_DOCUMENT_PAYLOAD_TRAILER_H_
#define QUIRE_DOCUMENT_PAYLOAD_TRAILER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/book_payload.h"
#include "document/document_header.h"

namespace quire {

constexpr char TrailerMagic[] = "QUIREBK1";  // 8 bytes, no terminator stored.
constexpr std::size_t TrailerSize = 16;      // Magic, length, CRC-32.

// Whether `trailer`, the last TrailerSize bytes of a file, begins with the
// magic.
bool IsPayloadTrailer(std::span<const uint8_t, TrailerSize> trailer);

// Where the payload sits in a file that may end in a trailer.
struct PayloadLocation {
  bool HasTrailer = false;    // The file ends in the magic.
  bool TrailerValid = false;  // Length and CRC match.
  std::size_t Offset = 0;     // Start of the payload in the file.
  std::string Problem = {};   // Why a trailer with the magic is refused.
};

// What `trailer` says before the CRC is taken: HasTrailer, Offset, and a
// Problem when the length is wrong or the file too short for it. The
// trailer ends `available` bytes of a file of `fileSize` in all (what a
// refusal names); `storedCrc` gets the CRC it gives.
PayloadLocation ReadPayloadTrailer(
    std::span<const uint8_t, TrailerSize> trailer, std::size_t available,
    std::size_t fileSize, uint32_t* storedCrc);

// Looks at the last TrailerSize bytes of `file`.
PayloadLocation LocatePayload(std::span<const uint8_t> file);

// The same for `file`, the last bytes of a file of `fileSize` bytes in all,
// so that a refusal gives the size of the whole file.
PayloadLocation LocatePayload(std::span<const uint8_t> file,
                              std::size_t fileSize);

// The payload and its trailer, ready to append to a reader executable.
std::vector<uint8_t> PayloadWithTrailer(const DocumentHeader& header,
                                        const TextStoreBlock& store,
                                        const FragmentTableBlock& fragments);

// The same into `bytes`, whose memory is kept from call to call.
void PayloadWithTrailerInto(const DocumentHeader& header,
                            const TextStoreBlock& store,
                            const FragmentTableBlock& fragments,
                            std::vector<uint8_t>* bytes);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_PAYLOAD_TRAILER_H_
