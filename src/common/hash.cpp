#include "common/hash.h"

#include <array>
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

// Tables for four bytes a step: slice k holds a byte's effect after k more
// byte steps. Names are hashed several times per log line, so this matters.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeSliceTables() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  t[0] = kCrc;
  for (int k = 1; k < 4; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ kCrc[t[k - 1][i] >> 24];
  return t;
}

constexpr std::array<std::array<uint32_t, 256>, 4> kSlice = MakeSliceTables();

inline uint32_t Step(uint32_t crc, unsigned char b) { return (crc << 8) ^ kCrc[(crc >> 24) ^ b]; }

inline uint32_t Step4(uint32_t crc, uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
  uint32_t x = crc ^ (b0 << 24 | b1 << 16 | b2 << 8 | b3);
  return kSlice[3][x >> 24] ^ kSlice[2][(x >> 16) & 0xFF] ^ kSlice[1][(x >> 8) & 0xFF] ^
         kSlice[0][x & 0xFF];
}

// The CRC over n bytes, each passed through fold() first.
template <typename Fold>
inline uint32_t CrcBytes(const unsigned char* p, size_t n, Fold fold) {
  uint32_t crc = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) crc = Step4(crc, fold(p[i]), fold(p[i + 1]), fold(p[i + 2]), fold(p[i + 3]));
  for (; i < n; ++i) crc = Step(crc, static_cast<unsigned char>(fold(p[i])));
  return crc;
}

inline uint32_t Plain(unsigned char b) { return b; }
inline uint32_t Folded(unsigned char b) { return b > 0x60 ? static_cast<uint32_t>(b - 32) : b; }

inline uint32_t Finish(uint32_t crc, uint64_t length) {
  for (; length; length >>= 8) crc = Step(crc, static_cast<unsigned char>(length & 0xFF));
  return ~crc;
}

}  // namespace

uint32_t Hashit(const char* text, size_t maxLength) {
  size_t n = text ? strnlen(text, maxLength) : 0;
  uint32_t crc = CrcBytes(reinterpret_cast<const unsigned char*>(text), n, Plain);
  return Finish(crc, n % 65536);
}

uint32_t HashitName(const char* name, size_t* lengthOut) {
  size_t n = name ? strlen(name) : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  uint32_t crc = SettingIgnoreCase() ? CrcBytes(p, n, Folded) : CrcBytes(p, n, Plain);
  if (lengthOut) *lengthOut = n;
  return Finish(crc, n);
}
