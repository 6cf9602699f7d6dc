#include "document/inflate.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "document/little_endian.h"

namespace quire {
namespace {

constexpr int MaxCodeLength = 15;
constexpr int LiteralCodes = 288;
constexpr int DistanceCodes = 32;

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct HuffmanCode {
  std::array<uint16_t, MaxCodeLength + 1> Count = {};
  std::array<uint16_t, LiteralCodes> Symbol = {};
};

// The code of `lengths` (0: the symbol has none). False when the lengths
// ask for more codes than there are; a code left incomplete is allowed, as
// zlib allows it, and reading one of its missing codes is damage.
bool BuildCode(std::span<const uint8_t> lengths, HuffmanCode* code) {
  code->Count.fill(0);
  for (const uint8_t length : lengths) {
    ++code->Count[length];
  }
  int left = 1;
  for (int length = 1; length <= MaxCodeLength; ++length) {
    left = 2 * left - code->Count[length];
    if (left < 0) {
      return false;
    }
  }
  std::array<uint16_t, MaxCodeLength + 1> next = {};
  for (int length = 1; length < MaxCodeLength; ++length) {
    next[length + 1] =
        static_cast<uint16_t>(next[length] + code->Count[length]);
  }
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) {
      code->Symbol[next[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    }
  }
  return true;
}

class Inflater {
 public:
  Inflater(std::span<const uint8_t> in, std::span<uint8_t> out)
      : in_(in), out_(out) {}

  bool Run() {
    if (in_.size() < 2) {
      return false;
    }
    const unsigned method = in_[0], flags = in_[1];
    // Deflate, a window of at most 32 KB, the check bits, no dictionary.
    if ((method & 0x0F) != 8 || (method >> 4) > 7 ||
        (method * 256 + flags) % 31 != 0 || (flags & 0x20) != 0) {
      return false;
    }
    at_ = 2;
    bool last = false;
    while (!last) {
      uint32_t header = 0;
      if (!Bits(3, &header)) {
        return false;
      }
      last = (header & 1) != 0;
      const uint32_t type = header >> 1;
      const bool done = type == 0   ? Stored()
                        : type == 1 ? Fixed()
                        : type == 2 ? Dynamic()
                                    : false;
      if (!done) {
        return false;
      }
    }
    // The checksum starts at the next whole byte; nothing may follow it.
    bitCount_ = 0;
    if (produced_ != out_.size() || in_.size() - at_ != 4) {
      return false;
    }
    const uint32_t stored = static_cast<uint32_t>(in_[at_]) << 24 |
                            static_cast<uint32_t>(in_[at_ + 1]) << 16 |
                            static_cast<uint32_t>(in_[at_ + 2]) << 8 |
                            in_[at_ + 3];
    return stored == Adler32(out_);
  }

 private:
  bool Bits(int count, uint32_t* value) {
    while (bitCount_ < count) {
      if (at_ >= in_.size()) {
        return false;
      }
      bitBuffer_ |= static_cast<uint32_t>(in_[at_++]) << bitCount_;
      bitCount_ += 8;
    }
    *value = bitBuffer_ & ((uint32_t{1} << count) - 1);
    bitBuffer_ >>= count;
    bitCount_ -= count;
    return true;
  }

  // The next symbol of `code`, its bits read one at a time from the first.
  bool Decode(const HuffmanCode& code, int* symbol) {
    int value = 0, first = 0, index = 0;
    for (int length = 1; length <= MaxCodeLength; ++length) {
      uint32_t bit = 0;
      if (!Bits(1, &bit)) {
        return false;
      }
      value |= static_cast<int>(bit);
      const int count = code.Count[length];
      if (value - first < count) {
        *symbol = code.Symbol[index + value - first];
        return true;
      }
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    return false;
  }

  bool Stored() {
    bitBuffer_ = 0;
    bitCount_ = 0;
    if (in_.size() - at_ < 4) {
      return false;
    }
    const std::size_t length = ReadLe16(in_.data() + at_);
    const std::size_t complement = ReadLe16(in_.data() + at_ + 2);
    at_ += 4;
    if (length != (~complement & 0xFFFF) || in_.size() - at_ < length ||
        out_.size() - produced_ < length) {
      return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
      out_[produced_++] = in_[at_++];
    }
    return true;
  }

  bool Fixed() {
    std::array<uint8_t, LiteralCodes + DistanceCodes> lengths = {};
    for (int i = 0; i < LiteralCodes; ++i) {
      lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    }
    for (int i = 0; i < DistanceCodes; ++i) {
      lengths[LiteralCodes + i] = 5;
    }
    HuffmanCode literals, distances;
    BuildCode(std::span(lengths).first(LiteralCodes), &literals);
    BuildCode(std::span(lengths).subspan(LiteralCodes), &distances);
    return Codes(literals, distances);
  }

  bool Dynamic() {
    uint32_t literalCount = 0, distanceCount = 0, lengthCount = 0;
    if (!Bits(5, &literalCount) || !Bits(5, &distanceCount) ||
        !Bits(4, &lengthCount)) {
      return false;
    }
    literalCount += 257;
    distanceCount += 1;
    lengthCount += 4;
    if (literalCount > 286 || distanceCount > 30) {
      return false;
    }
    static constexpr uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<uint8_t, 19> lengthLengths = {};
    for (uint32_t i = 0; i < lengthCount; ++i) {
      uint32_t length = 0;
      if (!Bits(3, &length)) {
        return false;
      }
      lengthLengths[order[i]] = static_cast<uint8_t>(length);
    }
    HuffmanCode lengthCode;
    if (!BuildCode(lengthLengths, &lengthCode)) {
      return false;
    }
    std::array<uint8_t, LiteralCodes + DistanceCodes> lengths = {};
    const uint32_t total = literalCount + distanceCount;
    for (uint32_t i = 0; i < total;) {
      int symbol = 0;
      if (!Decode(lengthCode, &symbol)) {
        return false;
      }
      if (symbol < 16) {
        lengths[i++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t repeated = 0;
      uint32_t times = 0;
      if (symbol == 16) {
        if (i == 0 || !Bits(2, &times)) {
          return false;
        }
        repeated = lengths[i - 1];
        times += 3;
      } else if (symbol == 17) {
        if (!Bits(3, &times)) {
          return false;
        }
        times += 3;
      } else {
        if (!Bits(7, &times)) {
          return false;
        }
        times += 11;
      }
      if (times > total - i) {
        return false;
      }
      while (times-- > 0) {
        lengths[i++] = repeated;
      }
    }
    // Without the end-of-block code no block could end.
    if (lengths[256] == 0) {
      return false;
    }
    HuffmanCode literals, distances;
    return BuildCode(std::span(lengths).first(literalCount), &literals) &&
           BuildCode(std::span(lengths).subspan(literalCount, distanceCount),
                     &distances) &&
           Codes(literals, distances);
  }

  bool Codes(const HuffmanCode& literals, const HuffmanCode& distances) {
    static constexpr uint16_t lengthBase[29] = {
        3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                                1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint16_t distanceBase[30] = {
        1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr uint8_t distanceExtra[30] = {
        0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      int symbol = 0;
      if (!Decode(literals, &symbol)) {
        return false;
      }
      if (symbol < 256) {
        if (produced_ == out_.size()) {
          return false;
        }
        out_[produced_++] = static_cast<uint8_t>(symbol);
        continue;
      }
      if (symbol == 256) {
        return true;
      }
      symbol -= 257;
      if (symbol >= 29) {
        return false;
      }
      uint32_t extra = 0;
      if (!Bits(lengthExtra[symbol], &extra)) {
        return false;
      }
      const std::size_t length = lengthBase[symbol] + extra;
      int distanceSymbol = 0;
      if (!Decode(distances, &distanceSymbol) || distanceSymbol >= 30 ||
          !Bits(distanceExtra[distanceSymbol], &extra)) {
        return false;
      }
      const std::size_t distance = distanceBase[distanceSymbol] + extra;
      if (distance > produced_ || length > out_.size() - produced_) {
        return false;
      }
      for (std::size_t i = 0; i < length; ++i, ++produced_) {
        out_[produced_] = out_[produced_ - distance];
      }
    }
  }

  std::span<const uint8_t> in_;
  std::span<uint8_t> out_;
  std::size_t at_ = 0;
  std::size_t produced_ = 0;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

}  // namespace

bool InflateZlib(std::span<const uint8_t> packed, std::span<uint8_t> out) {
  return Inflater(packed, out).Run();
}

uint32_t Adler32(std::span<const uint8_t> bytes) {
  constexpr uint32_t modulus = 65521;
  // 5,552 bytes are the most whose sums cannot overflow before the modulus.
  constexpr std::size_t chunk = 5552;
  uint32_t a = 1, b = 0;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t end = std::min(bytes.size(), at + chunk);
    for (std::size_t i = at; i < end; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= modulus;
    b %= modulus;
  }
  return b << 16 | a;
}

}  // namespace quire
