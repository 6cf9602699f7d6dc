// The CRC-32 the reader takes over its payload at every start.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "document/book_payload.h"
#include "document/crc32.h"

namespace quire {
namespace {

// Times three CRC-32 routines, passed to BM_Crc32 as function pointers, over the same
// pseudo-random buffer of PayloadSize bytes, so that their byte rates compare directly.
std::vector<uint8_t> Payload() {
  std::vector<uint8_t> bytes(PayloadSize);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
    // periods.
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

void BM_Crc32(benchmark::State& state,
              uint32_t (*crc)(uint32_t, std::span<const uint8_t>)) {
  const std::vector<uint8_t> bytes = Payload();
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc(0, bytes));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_Crc32, folded, UpdateCrc32);
BENCHMARK_CAPTURE(BM_Crc32, bytewise, UpdateCrc32Bytewise);

// Gives zlib's crc32 the signature BM_Crc32 takes; zlib counts the length in a uInt, hence the
// cast.
uint32_t ZlibCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(
      crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}
BENCHMARK_CAPTURE(BM_Crc32, zlib, ZlibCrc32);

}  // namespace
}  // namespace quire

BENCHMARK_MAIN();
