#include "common/hash.h"

#include <array>
#include <bit>
#include <cstring>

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

}  // namespace

uint32_t Hashit(const char* text, size_t maxLength) {
  size_t n = text ? strnlen(text, maxLength) : 0;
  uint32_t crc = CrcBytes(reinterpret_cast<const unsigned char*>(text), n, Plain, Plain8);
  return Finish(crc, n % 65536);
}

uint32_t HashitName(const char* name, size_t* lengthOut) {
  size_t n = name ? strlen(name) : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  uint32_t crc = SettingIgnoreCase() ? CrcBytes(p, n, Folded, Fold8) : CrcBytes(p, n, Plain, Plain8);
  if (lengthOut) *lengthOut = n;
  return Finish(crc, n);
}
