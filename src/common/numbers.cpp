#include "common/numbers.h"

#include <cstdio>
#include <cstdint>
#include <cstring>

namespace {

// Shared result of IntToDecimal and Int64ToDecimal.
char g_decimalText[32];

const char* UnsignedToDecimal(bool negative, uint64_t magnitude, int width, int maxDigits) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude && n < maxDigits);
  if (width > maxDigits) width = maxDigits;
  while (n < width) digits[n++] = '0';
  int o = 0;
  if (negative) g_decimalText[o++] = '-';
  while (n > 0) g_decimalText[o++] = digits[--n];
  g_decimalText[o] = 0;
  return g_decimalText;
}

int CopyOut(char* dest, const char* text) {
  size_t n = std::strlen(text);
  if (n >= kNumberTextSize) n = kNumberTextSize - 1;
  std::memcpy(dest, text, n);
  dest[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

int ParseDecimalCount(const char* text, int* count) {
  if (count) *count = 0;
  if (!text) return 0;
  uint32_t value = 0;  // unsigned so that an over-long number wraps quietly
  int digits = 0;
  for (; *text; ++text) {
    if (*text == ' ') continue;
    if (*text < '0' || *text > '9') break;
    value = value * 10u + static_cast<uint32_t>(*text - '0');
    ++digits;
  }
  if (count) *count = digits;
  return static_cast<int>(value);
}

int ParseDecimal(const char* text) { return ParseDecimalCount(text, nullptr); }

int64_t ParseByteCount(const char* text, bool* bad) {
  if (!text) return 0;
  uint64_t value = 0;
  int digits = 0;
  const char* p = text;
  // The usual count is a short run of digits: up to 18 of them cannot
  // overflow, so they are taken without the checks of the loop below.
  for (unsigned d; (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) <= 9 && digits < 18; ++p) {
    value = value * 10u + d;
    ++digits;
  }
  if (*p == '\0') return static_cast<int64_t>(value);
  for (; *p; ++p) {
    if (*p == ' ') continue;
    if (*p < '0' || *p > '9') break;
    const uint64_t d = static_cast<uint64_t>(*p - '0');
    // Below this bound any digit fits: the exact test (a division) only
    // near the top.
    constexpr uint64_t kAlwaysFits = (static_cast<uint64_t>(INT64_MAX) - 9) / 10u;
    if (value > kAlwaysFits && value > (static_cast<uint64_t>(INT64_MAX) - d) / 10u) {
      if (bad) *bad = true;  // does not fit: never wrapped
      return 0;
    }
    value = value * 10u + d;
    ++digits;
  }
  // "-" and an empty field mean no count; any other text is no number.
  if (digits == 0 && *p && !(p[0] == '-' && (p[1] == 0 || p[1] == ' ')) && bad) *bad = true;
  return static_cast<int64_t>(value);
}

uint32_t ParseHex(const char* text) {
  if (!text) return 0;
  uint32_t value = 0;
  for (int i = 0; i < 8; ++i) {
    char c = text[i];
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    value = (value << 4) | d;
  }
  return value;
}

const char* IntToDecimal(int value, int width) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                                : static_cast<uint64_t>(value);
  return UnsignedToDecimal(negative, magnitude, width, 15);
}

const char* Int64ToDecimal(int64_t value, int width) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return UnsignedToDecimal(negative, magnitude, width, 20);
}

int InsertThousandsSeparators(char* text) {
  size_t len = std::strlen(text);
  const char* dot = std::strrchr(text, '.');
  size_t point = dot ? static_cast<size_t>(dot - text) : len;
  size_t commas = 0;
  for (size_t i = 1; i < point; ++i)
    if (text[i] >= '0' && text[i] <= '9' && text[i - 1] >= '0' && text[i - 1] <= '9' &&
        (point - i) % 3 == 0)
      ++commas;
  if (!commas) return static_cast<int>(len);
  // Move from the end so every byte is written once.
  size_t src = len, dst = len + commas;
  text[dst] = 0;
  while (src > point) text[--dst] = text[--src];
  while (src > 0) {
    size_t i = src - 1;
    text[--dst] = text[i];
    --src;
    if (i > 0 && text[i] >= '0' && text[i] <= '9' && text[i - 1] >= '0' && text[i - 1] <= '9' &&
        (point - i) % 3 == 0)
      text[--dst] = ',';
  }
  return static_cast<int>(len + commas);
}

int FormatIntGrouped(int value, char* dest) {
  if (!dest) return 0;
  CopyOut(dest, IntToDecimal(value, 0));
  return InsertThousandsSeparators(dest);
}

int FormatInt64Grouped(int64_t value, char* dest) {
  if (!dest) return 0;
  CopyOut(dest, Int64ToDecimal(value, 0));
  return InsertThousandsSeparators(dest);
}

int FormatRealGrouped(double value, char* dest) {
  if (!dest) return 0;
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", value);
  // Keep room for the commas inside the caller's kNumberTextSize bytes.
  size_t n = std::strlen(text);
  if (n > 40) n = 40;
  std::memcpy(dest, text, n);
  dest[n] = 0;
  return InsertThousandsSeparators(dest);
}

int FormatByteSize(int64_t count, char* dest, size_t destSize, int64_t step) {
  static const char* const kUnits[5] = {"b ", "kb", "mb", "gb", "tb"};
  if (!dest || destSize == 0) return 0;
  if (step < 2) step = 1000;
  int unit = 0;
  double scale = 1.0;
  double limit = static_cast<double>(step);
  while (unit < 4 && static_cast<double>(count) >= limit) {
    ++unit;
    scale *= static_cast<double>(step);
    limit *= static_cast<double>(step);
  }
  int n = std::snprintf(dest, destSize, "%.2lf %s", static_cast<double>(count) * (1.0 / scale),
                        kUnits[unit]);
  if (n < 0) return 0;
  return static_cast<size_t>(n) < destSize ? n : static_cast<int>(destSize - 1);
}

int32_t ParseSixDigitDate(const char* text) {
  int d[6];
  int seen = 0;
  for (const char* p = text; *p && seen < 6; ++p)
    if (*p >= '0' && *p <= '9') d[seen++] = *p - '0';
  if (seen < 6) return 0;
  // One reading only: YYMMDD, as in "ex030626" for 26 June 2003.
  int year = d[0] * 10 + d[1];
  int month = d[2] * 10 + d[3];
  int day = d[4] * 10 + d[5];
  year += year < 70 ? 2000 : 1900;
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  // Same arithmetic as the date library: local wall-clock seconds, every
  // fourth year a leap year (exact for 1901-2099).
  static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int64_t days = kDaysBefore[month - 1] + 365LL * (year - 1970) + ((year - 1) / 4 - 1969 / 4) +
                 (day - 1);
  if (year % 4 == 0 && month >= 3) ++days;
  int64_t seconds = days * 86400;
  if (seconds > INT32_MAX) return 0;  // past what a time value can hold
  return static_cast<int32_t>(seconds);
}
