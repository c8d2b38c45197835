#include "common/hash.h"

#include <array>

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

inline uint32_t Step(uint32_t crc, unsigned char b) { return (crc << 8) ^ kCrc[(crc >> 24) ^ b]; }

inline uint32_t Finish(uint32_t crc, uint64_t length) {
  for (; length; length >>= 8) crc = Step(crc, static_cast<unsigned char>(length & 0xFF));
  return ~crc;
}

}  // namespace

uint32_t Hashit(const char* text, size_t maxLength) {
  uint32_t crc = 0;
  size_t n = 0;
  if (text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (; n < maxLength && p[n]; ++n) crc = Step(crc, p[n]);
  }
  return Finish(crc, n % 65536);
}

uint32_t HashitName(const char* name, size_t* lengthOut) {
  uint32_t crc = 0;
  size_t n = 0;
  if (name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    if (SettingIgnoreCase()) {
      for (; p[n]; ++n) {
        unsigned char b = p[n];
        crc = Step(crc, b > 0x60 ? static_cast<unsigned char>(b - 32) : b);
      }
    } else {
      for (; p[n]; ++n) crc = Step(crc, p[n]);
    }
  }
  if (lengthOut) *lengthOut = n;
  return Finish(crc, n);
}
