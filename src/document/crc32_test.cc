/*
 * Checks both CRC routines against zlib's crc32, which serves as the reference. Inputs are fixed
 * text, zeros and repeatable noise, chosen so that the short ones stay in the table loop and those
 * of 64 bytes or more can reach the folding where the processor has it.
 */
#include "document/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace quire {
namespace {

uint32_t ZlibCrc(uint32_t crc, const uint8_t* bytes, std::size_t size) {
  return static_cast<uint32_t>(crc32(crc, bytes, static_cast<uInt>(size)));
}

std::vector<uint8_t> NoiseBytes(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  // The shifts and XORs would keep a zero state at zero forever, so the seed must not be zero;
  // being fixed, it makes a failure repeatable.
  uint32_t state = 2463534242u;
  for (uint8_t& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<uint8_t>(state);
  }
  return bytes;
}

TEST(Crc32Test, KnownValues) {
  const std::string text = "123456789";
  EXPECT_EQ(UpdateCrc32(0, {reinterpret_cast<const uint8_t*>(text.data()),
                            text.size()}),
            0xCBF43926u);
  EXPECT_EQ(UpdateCrc32(0, {}), 0u);
  const std::vector<uint8_t> zeros(102368, 0);
  EXPECT_EQ(UpdateCrc32(0, zeros), ZlibCrc(0, zeros.data(), zeros.size()));
}

// Every length around the folding's steps of 16 and 64 bytes, from every
// alignment, from a running CRC as well as from the start.
TEST(Crc32Test, AgreesWithZlibAtEveryLengthAndAlignment) {
  const std::vector<uint8_t> bytes = NoiseBytes(700);
  for (std::size_t start = 0; start < 17; ++start) {
    for (std::size_t size = 0; start + size <= 400; ++size) {
      const uint8_t* at = bytes.data() + start;
      // ASSERT ends the test at the first mismatch, instead of reporting thousands of lengths.
      ASSERT_EQ(UpdateCrc32(0, {at, size}), ZlibCrc(0, at, size))
          << "start " << start << ", size " << size;
      ASSERT_EQ(UpdateCrc32(0x9A3C51E7u, {at, size}),
                ZlibCrc(0x9A3C51E7u, at, size))
          << "start " << start << ", size " << size;
      ASSERT_EQ(UpdateCrc32Bytewise(0x9A3C51E7u, {at, size}),
                ZlibCrc(0x9A3C51E7u, at, size))
          << "start " << start << ", size " << size;
    }
  }
}

TEST(Crc32Test, ChainedPiecesMatchOneRun) {
  const std::vector<uint8_t> bytes = NoiseBytes(102368);
  uint32_t crc = 0;
  std::size_t at = 0;
  // 1 and 63 fall below the folding threshold, 64 just meets it.
  for (std::size_t piece : {36960u, 1u, 63u, 64u, 4000u, 61280u}) {
    crc = UpdateCrc32(crc, {bytes.data() + at, piece});
    at += piece;
  }
  // The pieces add up to 102368, so this span is empty and must leave the CRC unchanged.
  crc = UpdateCrc32(crc, {bytes.data() + at, bytes.size() - at});
  EXPECT_EQ(crc, ZlibCrc(0, bytes.data(), bytes.size()));
  EXPECT_EQ(crc, UpdateCrc32Bytewise(0, bytes));
}

}  // namespace
}  // namespace quire
