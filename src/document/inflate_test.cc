#include "document/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quire {
namespace {

// zlib's own packing of `bytes` at `level`, with `strategy`.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& bytes, int level,
                            int strategy = Z_DEFAULT_STRATEGY) {
  z_stream stream = {};
  EXPECT_EQ(Z_OK, deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy));
  std::vector<uint8_t> packed(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<uint8_t*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// Text that repeats near and far, bytes of every value, and runs.
std::vector<uint8_t> Sample(std::size_t size) {
  std::vector<uint8_t> bytes;
  uint32_t seed = 12345;
  const std::string words[] = {"the ", "book ", "quire ", "reads ", "\r\n"};
  while (bytes.size() < size) {
    seed = seed * 1103515245 + 12345;
    if (seed % 7 == 0) {
      bytes.insert(bytes.end(), 40 + seed % 300, 0x49);
    } else if (seed % 5 == 0) {
      bytes.push_back(static_cast<uint8_t>(seed >> 16));
    } else {
      const std::string& word = words[(seed >> 8) % 5];
      bytes.insert(bytes.end(), word.begin(), word.end());
    }
  }
  bytes.resize(size);
  return bytes;
}

TEST(InflateZlib, UnpacksWhatZlibPacksInEveryBlockKind) {
  const std::vector<uint8_t> bytes = Sample(102384);
  const struct {
    const char* Name;
    int Level;
    int Strategy;
  } cases[] = {
      {"stored blocks", 0, Z_DEFAULT_STRATEGY}, {"fixed codes", 9, Z_FIXED},
      {"dynamic codes", 9, Z_DEFAULT_STRATEGY}, {"runs only", 6, Z_RLE},
      {"literals only", 6, Z_HUFFMAN_ONLY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> packed = Packed(bytes, c.Level, c.Strategy);
    std::vector<uint8_t> out(bytes.size());
    ASSERT_TRUE(InflateZlib(packed, out));
    EXPECT_EQ(bytes, out);
  }
}

TEST(InflateZlib, RefusesEveryKindOfDamage) {
  const std::vector<uint8_t> bytes = Sample(20000);
  const std::vector<uint8_t> packed = Packed(bytes, 9);
  std::vector<uint8_t> checksum = packed;
  checksum.back() ^= 1;
  std::vector<uint8_t> header = packed;
  header[1] ^= 1;
  std::vector<uint8_t> extra = packed;
  extra.push_back(0);
  const struct {
    const char* Name;
    std::vector<uint8_t> Packed;
    std::size_t Size;
  } cases[] = {
      {"cut short", std::vector<uint8_t>(packed.begin(), packed.end() - 9),
       bytes.size()},
      {"checksum", checksum, bytes.size()},
      {"header check bits", header, bytes.size()},
      {"bytes after the checksum", extra, bytes.size()},
      {"more than the room", packed, bytes.size() - 1},
      {"less than the room", packed, bytes.size() + 1},
      {"nothing", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> out(c.Size);
    EXPECT_FALSE(InflateZlib(c.Packed, out));
  }
  // Any byte of the stream changed is found.
  for (std::size_t at = 2; at < packed.size(); at += 97) {
    std::vector<uint8_t> damaged = packed;
    damaged[at] ^= 0x10;
    std::vector<uint8_t> out(bytes.size());
    EXPECT_FALSE(InflateZlib(damaged, out)) << "byte " << at;
  }
}

TEST(Adler32, IsZlibs) {
  const std::vector<uint8_t> bytes = Sample(70000);
  EXPECT_EQ(adler32(1, bytes.data(), static_cast<uInt>(bytes.size())),
            Adler32(bytes));
  EXPECT_EQ(1u, Adler32({}));
}

}  // namespace
}  // namespace quire
