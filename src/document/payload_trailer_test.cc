#include "document/payload_trailer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/book_payload.h"
#include "document/payload_test_fixture.h"

namespace quire {
namespace {

TEST(PayloadWithTrailer, EndsInMagicLengthAndCrc) {
  const std::vector<uint8_t> payload = TestBookPayload(GoodBook());
  const std::vector<uint8_t> file = Bound({}, GoodBook());
  ASSERT_EQ(PayloadSize + TrailerSize, file.size());
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), file.begin()));
  const uint8_t* trailer = file.data() + PayloadSize;
  EXPECT_EQ("QUIREBK1", std::string(trailer, trailer + 8));
  const uint8_t length[] = {0xE0, 0x8F, 0x01, 0x00};  // 102,368.
  EXPECT_TRUE(std::equal(length, length + 4, trailer + 8));
  const uLong crc = crc32(crc32(0, Z_NULL, 0), payload.data(), PayloadSize);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(crc >> (8 * i)), trailer[12 + i]);
  }
}

TEST(LocatePayload, FindsTheBookAfterTheProgram) {
  const std::vector<uint8_t> program(5000, 0x90);
  const std::vector<uint8_t> file = Bound(program, GoodBook());
  const PayloadLocation location = LocatePayload(file);
  EXPECT_TRUE(location.HasTrailer);
  EXPECT_TRUE(location.TrailerValid) << location.Problem;
  EXPECT_EQ(program.size(), location.Offset);
  EXPECT_TRUE(
      CheckPayload(std::span(file).subspan(location.Offset, PayloadSize))
          .PayloadValid);
}

TEST(LocatePayload, WithoutTheMagicThereIsNoTrailer) {
  std::vector<uint8_t> file = Bound(std::vector<uint8_t>(100, 1), GoodBook());
  file[file.size() - TrailerSize] = 'q';
  const std::vector<uint8_t> tiny = {'Q', 'U', 'I', 'R', 'E'};
  for (const std::vector<uint8_t>& f : {file, tiny, std::vector<uint8_t>{}}) {
    const PayloadLocation location = LocatePayload(f);
    EXPECT_FALSE(location.HasTrailer);
    EXPECT_FALSE(location.TrailerValid);
    EXPECT_EQ("", location.Problem);
  }
}

TEST(LocatePayload, RefusesABadTrailer) {
  const std::vector<uint8_t> good =
      Bound(std::vector<uint8_t>(64, 7), GoodBook());
  const std::size_t trailer = good.size() - TrailerSize;
  const struct {
    const char* Name;
    std::size_t Offset;
    uint8_t Byte;
    const char* Problem;
  } cases[] = {
      {"PayloadByteChanged", trailer - PayloadSize + 40000, 0x55,
       "the book's checksum does not match its bytes"},
      {"LastPayloadByteChanged", trailer - 1, 0x55,
       "the book's checksum does not match its bytes"},
      {"CrcChanged", trailer + 15, 0x55,
       "the book's checksum does not match its bytes"},
      {"LengthChanged", trailer + 8, 0xE1,
       "the book's trailer gives a length of 102,369 bytes, not 102,368"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> file = good;
    ASSERT_NE(file[c.Offset], c.Byte);
    file[c.Offset] = c.Byte;
    const PayloadLocation location = LocatePayload(file);
    EXPECT_TRUE(location.HasTrailer);
    EXPECT_FALSE(location.TrailerValid);
    EXPECT_EQ(c.Problem, location.Problem);
  }
  // A trailer with nothing before it.
  const std::vector<uint8_t> alone(good.end() - TrailerSize, good.end());
  EXPECT_EQ(
      "the file is 16 bytes, too short for the book its trailer "
      "announces",
      LocatePayload(alone).Problem);
}

}  // namespace
}  // namespace quire
