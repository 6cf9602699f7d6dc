// Arbitrary bytes as a bound book's tail (one payload, or a book of
// volumes with its directory), as a payload whose trailer is left out (so
// that mutations are not all stopped by the checksum), as volumes without
// their trailers and directory, which are added, when they begin with the
// container's magic, or, when they begin with its magic, as a packed book
// such as the built-in guide. Every book the checks accept is installed and
// decoded line by line: what they let through must be safe for the decoder
// and the page walk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "document/book_container.h"
#include "document/book_loading.h"
#include "document/book_payload.h"
#include "document/crc32.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/little_endian.h"
#include "document/packed_book.h"
#include "document/payload_trailer.h"

namespace quire {
namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Walks the runs of an attribute-coded line as the page display does.
void WalkRuns(uint32_t line) {
  const StoredLine stored = LocateLine(line);
  const TextStoreBlock& store = *stored.Store;
  std::size_t p = stored.Start;
  const bool escForm = store[p] == EscByte;
  ++p;
  while (store[p] != CarriageReturn) {
    const Run run = ReadRun(store, static_cast<uint16_t>(p), escForm);
    Require(run.Next > p && run.Next == p + run.ByteCount);
    Require(run.Next < TextStoreSize);
    p = run.Next;
  }
}

void DecodeEverything() {
  const std::size_t total = LineCount + PictureLineCount();
  std::string text;
  for (std::size_t line = 1; line <= total; ++line) {
    const auto l = static_cast<uint32_t>(line);
    const StoredLine stored = LocateLine(l);
    const uint8_t first = (*stored.Store)[stored.Start];
    if (first == EscByte || first == NulByte) {
      WalkRuns(l);
    }
    for (bool keep : {false, true}) {
      const bool coded = GetLineTextInto(l, keep, text);
      Require(text.size() <= MaxLineLength);
      Require(line > LineCount ||
              coded == (first == EscByte || first == NulByte));
    }
  }
  for (std::size_t line = 1; line <= LineCount; line += 1 + LineCount / 64) {
    const auto l = static_cast<uint32_t>(line);
    const uint32_t first = SectionFirstLine(l);
    const uint32_t last = SectionLastLine(l);
    Require(first >= 1 && first <= last && last <= LineCount);
    Require(CurrentSection <= BookSectionCount());
  }
}

// Installs a book's bytes and, when they are accepted, reads every line.
void Install(std::vector<uint8_t> bytes) {
  const PayloadCheck check = InstallBook(std::move(bytes));
  Require(check.PayloadValid == check.Problem.empty());
  Require(check.Problem.find('\n') == std::string::npos);
  if (check.PayloadValid) {
    DecodeEverything();
  }
}

}  // namespace
}  // namespace quire

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quire;
  std::span<const uint8_t> input(data, size);
  const std::size_t magicSize = sizeof(ContainerMagic) - 1;
  if (size >= magicSize && std::memcmp(data, ContainerMagic, magicSize) == 0) {
    // Volumes sealed with checksums that match, so that the checks of each
    // volume and of the book as a whole are what decides.
    std::vector<std::vector<uint8_t>> volumes;
    for (std::size_t at = magicSize; at + PayloadSize <= size;
         at += PayloadSize) {
      std::vector<uint8_t> volume(data + at, data + at + PayloadSize);
      const uint32_t crc = UpdateCrc32(0, volume);
      volume.insert(volume.end(), TrailerMagic, TrailerMagic + magicSize);
      for (uint32_t word : {static_cast<uint32_t>(PayloadSize), crc}) {
        uint8_t bytes[4];
        WriteLe32(word, bytes);
        volume.insert(volume.end(), bytes, bytes + 4);
      }
      volumes.push_back(std::move(volume));
    }
    if (volumes.empty()) {
      return 0;
    }
    const BookBlockBytes block{.Tag = "HELP", .Bytes = {1, 2, 3}};
    Install(BookBytes(volumes, {&block, 1}));
    return 0;
  }
  if (size >= ContainerTrailerSize &&
      IsContainerTrailer(input.last(ContainerTrailerSize))) {
    Install(std::vector<uint8_t>(input.begin(), input.end()));
    return 0;
  }
  std::vector<uint8_t> unpacked(PayloadSize + TrailerSize);
  if (size >= PackedMagicSize &&
      std::memcmp(data, PackedMagic, PackedMagicSize) == 0) {
    if (!UnpackBook(input, unpacked)) {
      return 0;
    }
    input = unpacked;
    size = unpacked.size();
  }
  const PayloadLocation location = LocatePayload(input);
  Require(!location.TrailerValid || location.Problem.empty());
  std::span<const uint8_t> payload;
  if (location.TrailerValid) {
    payload = input.subspan(location.Offset, PayloadSize);
  } else if (size >= PayloadSize) {
    payload = input.first(PayloadSize);
  } else {
    CheckPayload(input);
    return 0;
  }
  const PayloadCheck check = CheckPayload(payload);
  Require(check.PayloadValid == check.Problem.empty());
  Require(check.Problem.find('\n') == std::string::npos);
  if (check.PayloadValid) {
    InstallPayload(payload);
    DecodeEverything();
  }
  return 0;
}
