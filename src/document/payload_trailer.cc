#include "document/payload_trailer.h"

#include <cstring>

#include "document/crc32.h"
#include "document/grouped_number.h"
#include "document/little_endian.h"

namespace quire {
namespace {

constexpr std::size_t MagicSize = sizeof(TrailerMagic) - 1;

}  // namespace

bool IsPayloadTrailer(std::span<const uint8_t, TrailerSize> trailer) {
  return std::memcmp(trailer.data(), TrailerMagic, MagicSize) == 0;
}

PayloadLocation ReadPayloadTrailer(
    std::span<const uint8_t, TrailerSize> trailer, std::size_t available,
    std::size_t fileSize, uint32_t* storedCrc) {
  PayloadLocation location;
  if (!IsPayloadTrailer(trailer)) {
    return location;
  }
  location.HasTrailer = true;
  const uint32_t length = ReadLe32(trailer.data() + MagicSize);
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
  *storedCrc = ReadLe32(trailer.data() + MagicSize + 4);
  return location;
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
  PayloadLocation location = ReadPayloadTrailer(file.last<TrailerSize>(),
                                                file.size(), fileSize, &stored);
  if (!location.HasTrailer || !location.Problem.empty()) {
    return location;
  }
  if (UpdateCrc32(0, file.subspan(location.Offset, PayloadSize)) != stored) {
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
  std::memcpy(trailer, TrailerMagic, MagicSize);
  WriteLe32(PayloadSize, trailer + MagicSize);
  WriteLe32(UpdateCrc32(0, {bytes.data(), PayloadSize}),
            trailer + MagicSize + 4);
}

}  // namespace quire
