#include "common/hash.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "common/settings_access.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kCrc = MakeCrcTable();
static_assert(kCrc[1] == 0x04C11DB7u);

// Tables for eight bytes a step: slice k holds a byte's effect after k more
// byte steps. Names are hashed several times per log line, so this matters.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeSliceTables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  t[0] = kCrc;
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ kCrc[t[k - 1][i] >> 24];
  return t;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kSlice = MakeSliceTables();

inline uint32_t Step(uint32_t crc, unsigned char b) { return (crc << 8) ^ kCrc[(crc >> 24) ^ b]; }

// Eight bytes in memory order, the first in the lowest bits.
inline uint64_t Load8(const unsigned char* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Every byte above 0x60 made 32 lower, all eight at once: a byte is above
// 0x60 when its top bit is set or its low seven bits plus 0x1F carry into it.
inline uint64_t Fold8(uint64_t v) {
  constexpr uint64_t kTop = 0x8080808080808080ull, kLow = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t above = (v | ((v & kLow) + 0x1F1F1F1F1F1F1F1Full)) & kTop;
  return v - (above >> 2);  // 0x80 >> 2 is 32; no byte borrows, each is at least 0x61
}

inline uint32_t Step8(uint32_t crc, uint64_t v) {
  const uint32_t x = crc ^ __builtin_bswap32(static_cast<uint32_t>(v));
  const uint32_t y = static_cast<uint32_t>(v >> 32);
  return kSlice[7][x >> 24] ^ kSlice[6][(x >> 16) & 0xFF] ^ kSlice[5][(x >> 8) & 0xFF] ^ kSlice[4][x & 0xFF] ^
         kSlice[3][y & 0xFF] ^ kSlice[2][(y >> 8) & 0xFF] ^ kSlice[1][(y >> 16) & 0xFF] ^ kSlice[0][y >> 24];
}

// Four bytes in memory order, the first in the lowest bits.
inline uint64_t Load4(const unsigned char* p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// Four bytes a step (the low four of v): the last slices, as Step8 treats
// the first half of its bytes.
inline uint32_t Step4(uint32_t crc, uint64_t v) {
  const uint32_t x = crc ^ __builtin_bswap32(static_cast<uint32_t>(v));
  return kSlice[3][x >> 24] ^ kSlice[2][(x >> 16) & 0xFF] ^ kSlice[1][(x >> 8) & 0xFF] ^ kSlice[0][x & 0xFF];
}

// The CRC over n bytes, each passed through fold() first; fold8 does the
// same to eight bytes loaded at once (or four, the high ones zero: a zero
// byte stays zero).
template <typename Fold, typename Fold8Bytes>
inline uint32_t CrcBytes(const unsigned char* p, size_t n, Fold fold, Fold8Bytes fold8) {
  uint32_t crc = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) crc = Step8(crc, fold8(Load8(p + i)));
  if (i + 4 <= n) {
    crc = Step4(crc, fold8(Load4(p + i)));
    i += 4;
  }
  for (; i < n; ++i) crc = Step(crc, static_cast<unsigned char>(fold(p[i])));
  return crc;
}

inline uint64_t Plain8(uint64_t v) { return v; }
inline uint32_t Plain(unsigned char b) { return b; }
inline uint32_t Folded(unsigned char b) { return b > 0x60 ? static_cast<uint32_t>(b - 32) : b; }

inline uint32_t Finish(uint32_t crc, uint64_t length) {
  for (; length; length >>= 8) crc = Step(crc, static_cast<unsigned char>(length & 0xFF));
  return ~crc;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define XVLTX_CLMUL_CRC 1

// Carry-less multiplication folds sixteen bytes a step, several times
// faster than the tables on the longer names (agents, URLs). The text is
// taken as one polynomial, its first byte highest; zero bytes put in front
// leave the CRC as it is (it starts at zero), so the text is cut into whole
// sixteen-byte blocks with the odd bytes first.
constexpr uint64_t kPoly = 0x104C11DB7ull;

// x^k mod P, a polynomial below degree 32.
constexpr uint64_t XPowModP(int k) {
  uint64_t r = 1;
  for (int i = 0; i < k; ++i) {
    r <<= 1;
    if (r & (1ull << 32)) r ^= kPoly;
  }
  return r;
}

// floor(x^64 / P), for the Barrett reduction.
constexpr uint64_t BarrettMu() {
  // Long division of x^64 (bit 64 set, past a uint64_t: kept as a flag).
  uint64_t rem = 0, quot = 0;
  for (int bit = 64; bit >= 0; --bit) {
    rem = (rem << 1) | (bit == 64 ? 1u : 0u);
    quot <<= 1;
    if (rem & (1ull << 32)) {
      rem ^= kPoly;
      quot |= 1;
    }
  }
  return quot;
}

constexpr uint64_t kX192 = XPowModP(192), kX128 = XPowModP(128), kX96 = XPowModP(96), kX64 = XPowModP(64);
constexpr uint64_t kMu = BarrettMu();
static_assert(kMu >> 32 == 1, "the quotient of x^64 by a degree-32 polynomial has degree 32");

// Byte orders for _mm_shuffle_epi8: from offset 16 - r, the first r bytes of
// a load reversed into the low bytes of the block (the rest zero); from
// offset 0, all sixteen reversed.
alignas(16) constexpr uint8_t kReverse[32] = {15,   14,   13,   12,   11,   10,   9,    8,    7,    6,    5,
                                              4,    3,    2,    1,    0,    0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                              0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldCase(__m128i v) {
  // Bytes of 0x61 and above (unsigned) lose 32.
  const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x61)), v);
  return _mm_sub_epi8(v, _mm_and_si128(above, _mm_set1_epi8(0x20)));
}

__attribute__((target("pclmul,sse4.1"))) inline uint64_t ClMul(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>(
      _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                             _mm_cvtsi64_si128(static_cast<long long>(b)), 0x00)));
}

// Sixteen bytes as a polynomial block in the given byte order.
template <bool kFold>
__attribute__((target("pclmul,sse4.1"))) inline __m128i Block(const unsigned char* at, __m128i order) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  if constexpr (kFold) v = FoldCase(v);
  return _mm_shuffle_epi8(v, order);
}

// The table CRC (starting at zero) of n >= 16 bytes, folded when asked.
template <bool kFold>
__attribute__((target("pclmul,sse4.1"))) uint32_t CrcClMul(const unsigned char* p, size_t n) {
  const __m128i reverse = _mm_load_si128(reinterpret_cast<const __m128i*>(kReverse));
  const __m128i k = _mm_set_epi64x(static_cast<long long>(kX192), static_cast<long long>(kX128));
  const unsigned char* const end = p + n;
  const size_t odd = n % 16;
  __m128i acc;
  if (odd) {
    acc = Block<kFold>(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kReverse + 16 - odd)));
    p += odd;
  } else {
    acc = Block<kFold>(p, reverse);
    p += 16;
  }
  for (; p < end; p += 16) {
    acc = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x11), _mm_clmulepi64_si128(acc, k, 0x00)),
                        Block<kFold>(p, reverse));
  }
  // acc * x^32 mod P: down to 96 bits, then 64, then Barrett.
  const uint64_t hi = static_cast<uint64_t>(_mm_extract_epi64(acc, 1));
  const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(acc));
  const __m128i c = _mm_xor_si128(
      _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(hi)),
                           _mm_cvtsi64_si128(static_cast<long long>(kX96)), 0x00),
      _mm_slli_si128(_mm_cvtsi64_si128(static_cast<long long>(lo)), 4));
  const uint64_t cHigh = static_cast<uint64_t>(_mm_extract_epi64(c, 1));  // below 2^32
  const uint64_t d = ClMul(cHigh, kX64) ^ static_cast<uint64_t>(_mm_cvtsi128_si64(c));
  const uint64_t q = ClMul(d >> 32, kMu) >> 32;
  return static_cast<uint32_t>(d ^ ClMul(q, kPoly));
}

bool DetectClMul() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

const bool HasClMul = DetectClMul();

// Below this the tables take fewer steps than the set-up of the folding.
constexpr size_t kClMulFrom = 16;
#endif

uint32_t CrcPlain(const unsigned char* p, size_t n) {
#ifdef XVLTX_CLMUL_CRC
  if (n >= kClMulFrom && HasClMul) return CrcClMul<false>(p, n);
#endif
  return CrcBytes(p, n, Plain, Plain8);
}

uint32_t CrcFolded(const unsigned char* p, size_t n) {
#ifdef XVLTX_CLMUL_CRC
  if (n >= kClMulFrom && HasClMul) return CrcClMul<true>(p, n);
#endif
  return CrcBytes(p, n, Folded, Fold8);
}

}  // namespace

uint32_t Hashit(const char* text, size_t maxLength) {
  size_t n = text ? strnlen(text, maxLength) : 0;
  uint32_t crc = CrcPlain(reinterpret_cast<const unsigned char*>(text), n);
  return Finish(crc, n % 65536);
}

uint32_t HashitName(const char* name, size_t* lengthOut) {
  size_t n = name ? strlen(name) : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  uint32_t crc = SettingIgnoreCase() ? CrcFolded(p, n) : CrcPlain(p, n);
  if (lengthOut) *lengthOut = n;
  return Finish(crc, n);
}

uint32_t HashitNameOfLength(const char* name, size_t length, bool ignoreCase) {
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  return Finish(ignoreCase ? CrcFolded(p, length) : CrcPlain(p, length), length);
}
