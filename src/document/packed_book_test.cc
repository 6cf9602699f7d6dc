#include "document/packed_book.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/book_payload.h"
#include "document/payload_trailer.h"

namespace quire {
namespace {

std::vector<uint8_t> Repeated(std::size_t count, uint8_t byte) {
  return std::vector<uint8_t>(count, byte);
}

std::vector<uint8_t> Joined(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

// Neighbouring bytes differ by 7 (1, 8, 15, ...), so the packer finds no fill here; 7 is odd, so
// 256 bytes in a row hold each value once.
std::vector<uint8_t> Counting(std::size_t count) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  return bytes;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> RealGuide() {
  std::ifstream in(QUIRE_GUIDE_PAYLOAD, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PackBook, UnpacksToWhatWasPacked) {
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"Nothing", {}},
      {"OneByte", {0x49}},
      {"RunTooShortToFill", Joined({Counting(3), Repeated(4, 0), Counting(3)})},
      {"ShortestFill", Joined({Counting(3), Repeated(5, 0), Counting(3)})},
      {"LongestLiteral", Counting(128)},
      {"LiteralsInTwoRuns", Counting(129)},
      {"LongestFill", Repeated(65535, ' ')},
      {"FillInTwoRuns", Repeated(65536, ' ')},
      {"FillsOfTwoBytesSideBySide",
       Joined({Repeated(70000, 0x49), Repeated(9, 0x20), Counting(300)})},
      {"EveryByteValue", Counting(256 * 3)},
      {"RealGuide", RealGuide()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> packed = PackBook(c.Bytes);
    // Filled with 0xAA so that a zero the unpacking failed to write shows up as a difference.
    std::vector<uint8_t> back(c.Bytes.size(), 0xAA);
    ASSERT_TRUE(UnpackBook(packed, back));
    EXPECT_EQ(c.Bytes, back);
  }
}

TEST(PackBook, TheGuideTakesAFewKilobytes) {
  const std::vector<uint8_t> guide = RealGuide();
  // Checked first, since an empty guide would pass the size limit below.
  ASSERT_EQ(PayloadSize + TrailerSize, guide.size());
  EXPECT_LT(PackBook(guide).size(), 16384u);
}

TEST(UnpackBook, RefusesDamage) {
  const std::vector<uint8_t> bytes =
      Joined({Counting(200), Repeated(300, 0x49), Counting(10)});
  const std::vector<uint8_t> good = PackBook(bytes);
  // The magic, a literal of 128 bytes, one of 72, the fill, one of 10.
  ASSERT_EQ(8 + 129 + 73 + 4 + 11, good.size());
  // The fill's tag is at 210, its byte at 211 and its count, 300 or 0x012C, low byte first at 212
  // and 213; the last literal's tag follows at 214.
  const std::size_t fill = 8 + 129 + 73;
  const auto with = [&good](std::size_t at, uint8_t value) {
    std::vector<uint8_t> packed = good;
    packed[at] = value;
    return packed;
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Packed;
    std::size_t Size;
  } cases[] = {
      {"WrongMagic", with(0, 'X'), bytes.size()},
      {"UnknownTag", with(fill, 0x81), bytes.size()},
      {"FillOfNothing", with(fill + 2, 0), bytes.size()},
      {"FillPastTheEnd", with(fill + 3, 0xFF), bytes.size()},
      {"LiteralPastTheEnd", with(fill + 4, 0x7F), bytes.size()},
      {"ExpectedLonger", good, bytes.size() + 1},
      {"ExpectedShorter", good, bytes.size() - 1},
      {"Empty", {}, 0},
  };
  // With one byte more expected, the packed bytes run out first; with one less, the last literal's
  // 10 bytes exceed the 9 still wanted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> back(c.Size);
    EXPECT_FALSE(UnpackBook(c.Packed, back));
  }
  // Every cut breaks it off, inside a run or between two.
  for (std::size_t length = 0; length < good.size(); ++length) {
    // A cut at 210 ends cleanly after the second literal, yet only 200 of the 510 bytes are made,
    // so it is refused too.
    std::vector<uint8_t> back(bytes.size());
    EXPECT_FALSE(UnpackBook(std::span(good).first(length), back)) << length;
  }
}

TEST(ForEachPackedRun, ReportsTheBytesItTook) {
  const std::vector<uint8_t> bytes = Joined({Counting(3), Repeated(9, 0x20)});
  std::vector<uint8_t> packed = PackBook(bytes);
  const std::size_t size = packed.size();
  packed.push_back(0xEE);  // Not part of it: the runs end before.
  // A run's Literal points into `packed`, which must therefore not grow once runs are collected.
  std::vector<PackedRun> runs;
  // Magic 8, literal 4 and fill 4 make 16; the walk stops once 12 bytes are made and does not look
  // at the seventeenth.
  EXPECT_EQ(size, ForEachPackedRun(
                      packed, bytes.size(),
                      [&runs](const PackedRun& run) { runs.push_back(run); }));
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ(0u, runs[0].Offset);
  EXPECT_EQ(3u, runs[0].Length);
  EXPECT_EQ(nullptr, runs[1].Literal);
  EXPECT_EQ(3u, runs[1].Offset);
  EXPECT_EQ(9u, runs[1].Length);
  EXPECT_EQ(0x20, runs[1].Fill);
}

}  // namespace
}  // namespace quire
