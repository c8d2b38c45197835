#include "common/ipv4.h"

#include <cstdio>
#include <cstring>

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a number the way ParseDecimalCount does (blanks skipped, no sign)
// and returns the position of the byte that ended it.
const char* ReadNumber(const char* p, uint32_t* value) {
  uint32_t v = 0;
  for (; *p; ++p) {
    if (*p == ' ') continue;
    if (!IsDigit(*p)) break;
    v = v * 10u + static_cast<uint32_t>(*p - '0');
  }
  *value = v;
  return p;
}

}  // namespace

uint32_t ParseIPv4(const char* text) {
  if (!text || !IsDigit(*text)) return 0;
  uint32_t address = 0;
  uint32_t octet = 0;
  int dots = 0;
  for (const char* p = text; *p; ++p) {
    if (IsDigit(*p)) {
      octet = (octet * 10u + static_cast<uint32_t>(*p - '0')) & 0xFFu;
    } else if (*p == '.') {
      if (++dots > 3) return 0;
      address = (address | octet) << 8;
      octet = 0;
    } else {
      return 0;
    }
  }
  if (dots != 3) return 0;
  return address | octet;
}

uint32_t ParseIPv4Loose(const char* text) {
  if (!text || !IsDigit(*text)) return 0;
  uint32_t address = 0;
  const char* p = text;
  for (int k = 0; k < 4; ++k) {
    uint32_t number;
    p = ReadNumber(p, &number);
    address = (address << 8) | (number & 0xFFu);
    if (k < 3) {
      if (*p != '.') return 0;
      ++p;
    }
  }
  return address;
}

char* FormatIPv4(uint32_t address, char* buffer) {
  if (!buffer) return nullptr;
  std::snprintf(buffer, kIPv4TextSize, "%u.%u.%u.%u", (address >> 24) & 0xFFu,
                (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
  return buffer;
}

uint32_t FormatInAddr(uint32_t networkOrderAddress, char* buffer) {
  if (buffer) {
    unsigned char b[4];
    std::memcpy(b, &networkOrderAddress, 4);  // network order: first octet first
    std::snprintf(buffer, kIPv4TextSize, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  }
  return networkOrderAddress;
}
