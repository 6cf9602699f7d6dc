#include "document/packed_book.h"

#include <algorithm>

namespace quire {
namespace {

// A run of one byte shorter than this costs less as literals.
constexpr std::size_t ShortestFill = 5;
// A literal's tag is its length - 1 and stays below FillTag, so 128 bytes (tag 0x7F) is the most
// one can hold.
constexpr std::size_t LongestLiteral = FillTag;
constexpr std::size_t LongestFill = 0xFFFF;

}  // namespace

std::vector<uint8_t> PackBook(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> packed(PackedMagic, PackedMagic + PackedMagicSize);
  std::size_t literalStart = 0;
  const auto flushLiterals = [&](std::size_t end) {
    while (literalStart < end) {
      const std::size_t length = std::min(end - literalStart, LongestLiteral);
      packed.push_back(static_cast<uint8_t>(length - 1));
      packed.insert(packed.end(), bytes.begin() + literalStart,
                    bytes.begin() + literalStart + length);
      literalStart += length;
    }
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at + 1;
    while (end < bytes.size() && bytes[end] == bytes[at]) {
      ++end;
    }
    if (end - at >= ShortestFill) {
      flushLiterals(at);
      for (std::size_t start = at; start < end; start += LongestFill) {
        const std::size_t length = std::min(end - start, LongestFill);
        uint8_t count[2];
        WriteLe16(static_cast<uint16_t>(length), count);
        packed.insert(packed.end(), {FillTag, bytes[at], count[0], count[1]});
      }
      literalStart = end;
    }
    at = end;
  }
  flushLiterals(bytes.size());
  return packed;
}

bool UnpackBook(std::span<const uint8_t> packed, std::span<uint8_t> bytes) {
  // Success returns at least the magic's 8 bytes, even for an empty book, so 0 can only mean
  // failure; `bytes` may then be partly written.
  return ForEachPackedRun(packed, bytes.size(), [bytes](const PackedRun& run) {
           uint8_t* to = bytes.data() + run.Offset;
           if (run.Literal != nullptr) {
             std::memcpy(to, run.Literal, run.Length);
           } else {
             std::memset(to, run.Fill, run.Length);
           }
         }) != 0;
}

}  // namespace quire
