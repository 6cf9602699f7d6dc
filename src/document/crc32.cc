#include "document/crc32.h"

#include <array>

// The processor is asked once, at the first long CRC, with the one
// question that says whether it multiplies without carry: on a virtual
// machine each question is a trap to the hypervisor, and the C library's
// own answers are private to it.
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define QUIRE_CRC32_FOLDING 1
#endif

namespace quire {

namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table = {};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ ((crc & 1) != 0 ? ReflectedPolynomial : 0);
    }
    table[b] = crc;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

}  // namespace

uint32_t UpdateCrc32Bytewise(uint32_t crc, std::span<const uint8_t> bytes) {
  crc = ~crc;
  for (uint8_t b : bytes) {
    crc = CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

#ifdef QUIRE_CRC32_FOLDING
namespace {

bool MultipliesWithoutCarry() {
  static const bool answer = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 1 is there on every x86-64 processor.
    __cpuid(1, eax, ebx, ecx, edx);
    return (ecx & bit_PCLMUL) != 0;
  }();
  return answer;
}

// The folding constants of the reflected polynomial 0xEDB88320: x^(n-32)
// and x^(n+32) modulo it, bit-reflected, for a distance n of 512 bits (four
// lanes at once) and of 128 bits (one lane into the next).
constexpr long long Fold512Low = 0x154442bd4;
constexpr long long Fold512High = 0x1c6e41596;
constexpr long long Fold128Low = 0x1751997d0;
constexpr long long Fold128High = 0x0ccaa009e;

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i lane,
                                                      __m128i constants,
                                                      __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// At least 64 bytes. The running CRC goes into the first lane; the lanes are
// folded forward over the bytes and then into one, which with the bytes
// after it has the same remainder as the whole: that remainder is taken by
// zlib with a start value of zero.
__attribute__((target("pclmul"))) uint32_t FoldCrc32(uint32_t crc,
                                                     const uint8_t* at,
                                                     std::size_t size) {
  const __m128i by512 = _mm_set_epi64x(Fold512High, Fold512Low);
  const __m128i by128 = _mm_set_epi64x(Fold128High, Fold128Low);
  __m128i x0 =
      _mm_xor_si128(Load(at), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = Load(at + 16);
  __m128i x2 = Load(at + 32);
  __m128i x3 = Load(at + 48);
  at += 64;
  size -= 64;
  while (size >= 64) {
    x0 = Fold(x0, by512, Load(at));
    x1 = Fold(x1, by512, Load(at + 16));
    x2 = Fold(x2, by512, Load(at + 32));
    x3 = Fold(x3, by512, Load(at + 48));
    at += 64;
    size -= 64;
  }
  x0 = Fold(x0, by128, x1);
  x0 = Fold(x0, by128, x2);
  x0 = Fold(x0, by128, x3);
  while (size >= 16) {
    x0 = Fold(x0, by128, Load(at));
    at += 16;
    size -= 16;
  }
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), x0);
  // The CRC inverts before and after: a start of ~0 is a register of zero.
  uint32_t result = UpdateCrc32Bytewise(0xFFFFFFFFu, folded);
  return UpdateCrc32Bytewise(result, {at, size});
}

}  // namespace
#endif

uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
#ifdef QUIRE_CRC32_FOLDING
  if (bytes.size() >= 64 && MultipliesWithoutCarry()) {
    return FoldCrc32(crc, bytes.data(), bytes.size());
  }
#endif
  return UpdateCrc32Bytewise(crc, bytes);
}

}  // namespace quire
