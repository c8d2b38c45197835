#include "common/ipv4.h"

#include <array>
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

namespace {

// Decimal text of every octet value: length then up to three digits.
struct OctetText {
  unsigned char length;
  char digits[3];
};

constexpr std::array<OctetText, 256> MakeOctetTexts() {
  std::array<OctetText, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    OctetText& t = table[v];
    if (v >= 100) t.digits[t.length++] = static_cast<char>('0' + v / 100);
    if (v >= 10) t.digits[t.length++] = static_cast<char>('0' + v / 10 % 10);
    t.digits[t.length++] = static_cast<char>('0' + v % 10);
  }
  return table;
}

constexpr std::array<OctetText, 256> kOctetTexts = MakeOctetTexts();

// "a.b.c.d" of four octets, first one first, without formatted output:
// reports and the session pass ask for client names often.
char* FormatOctets(const unsigned char octets[4], char* buffer) {
  char* out = buffer;
  for (int k = 0; k < 4; ++k) {
    const OctetText& t = kOctetTexts[octets[k]];
    for (int i = 0; i < t.length; ++i) *out++ = t.digits[i];
    if (k < 3) *out++ = '.';
  }
  *out = '\0';
  return buffer;
}

}  // namespace

char* FormatIPv4(uint32_t address, char* buffer) {
  if (!buffer) return nullptr;
  const unsigned char octets[4] = {static_cast<unsigned char>(address >> 24),
                                   static_cast<unsigned char>(address >> 16),
                                   static_cast<unsigned char>(address >> 8),
                                   static_cast<unsigned char>(address)};
  return FormatOctets(octets, buffer);
}

uint32_t FormatInAddr(uint32_t networkOrderAddress, char* buffer) {
  if (buffer) {
    unsigned char b[4];
    std::memcpy(b, &networkOrderAddress, 4);  // network order: first octet first
    FormatOctets(b, buffer);
  }
  return networkOrderAddress;
}
