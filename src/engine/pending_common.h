// Temporary local versions of shared helpers that are not in the tree yet
// (name hash, QuickSort, IPv4 text, keyword compares, dates, messages, debug
// log). Each is replaced by the shared one when it lands; delete this file then.
#pragma once

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/engine_settings.h"

namespace pending {

inline const uint32_t* CrcTable() {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
      table[i] = c;
    }
    made = true;
  }
  return table;
}

inline uint32_t HashitName(const char* name, int* lengthOut) {
  const uint32_t* t = CrcTable();
  uint32_t crc = 0;
  size_t n = 0;
  const bool fold = EngineIgnoreCase();
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p, ++n) {
    unsigned b = *p;
    if (fold && b > 0x60) b -= 32;
    crc = (crc << 8) ^ t[((crc >> 24) ^ b) & 0xFF];
  }
  if (lengthOut) *lengthOut = static_cast<int>(n);
  for (size_t l = n; l; l >>= 8) crc = (crc << 8) ^ t[((crc >> 24) ^ (l & 0xFF)) & 0xFF];
  return ~crc;
}

using QuickSortCompare = void* (*)(const void* a, const void* b, int* result);

inline void SwapBlocks(void* a, void* b, size_t size) {
  if (a == b) return;
  unsigned char* x = static_cast<unsigned char*>(a);
  unsigned char* y = static_cast<unsigned char*>(b);
  for (size_t i = 0; i < size; ++i) {
    unsigned char t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

inline void* QuickSortRange(char* lo, char* hi, size_t size, QuickSortCompare cmp, int asc) {
  while (static_cast<size_t>(hi - lo) / size > 1) {
    size_t n = static_cast<size_t>(hi - lo) / size;
    int r = 0;
    void* abort = nullptr;
    if (n <= 24) {
      SwapBlocks(lo, lo + (static_cast<size_t>(rand()) % n) * size, size);
    } else {
      char* a = lo;
      char* b = lo + (n / 2) * size;
      char* c = lo + (static_cast<size_t>(rand()) % n) * size;
      char* med;
      if ((abort = cmp(a, b, &r))) return abort;
      const bool aLeB = r <= 0;
      if ((abort = cmp(a, c, &r))) return abort;
      const bool aLeC = r <= 0;
      if (aLeB != aLeC) {
        med = a;
      } else {
        if ((abort = cmp(b, c, &r))) return abort;
        const bool bLeC = r <= 0;
        med = (aLeB == bLeC) ? b : c;
      }
      SwapBlocks(lo, med, size);
    }
    char* i = lo + size;
    char* j = hi - size;
    for (;;) {
      while (i < hi) {
        if ((abort = cmp(i, lo, &r))) return abort;
        if (asc ? r >= 0 : r <= 0) break;
        i += size;
      }
      while (j > lo) {
        if ((abort = cmp(j, lo, &r))) return abort;
        if (asc ? r <= 0 : r >= 0) break;
        j -= size;
      }
      if (i < j) {
        SwapBlocks(i, j, size);
        i += size;
        j -= size;
      } else {
        break;
      }
    }
    if (j == lo) {
      lo += size;
      continue;
    }
    SwapBlocks(lo, j, size);
    if (j - lo < hi - (j + size)) {
      if ((abort = QuickSortRange(lo, j, size, cmp, asc))) return abort;
      lo = j + size;
    } else {
      if ((abort = QuickSortRange(j + size, hi, size, cmp, asc))) return abort;
      hi = j;
    }
  }
  return nullptr;
}

inline void* QuickSort(void* base, size_t count, size_t size, QuickSortCompare cmp, int ascending) {
  srand(2002);
  char* lo = static_cast<char*>(base);
  return QuickSortRange(lo, lo + count * size, size, cmp, ascending);
}

inline uint32_t ParseIPv4(const char* text) {
  if (!text || !isdigit(static_cast<unsigned char>(*text))) return 0;
  uint32_t value = 0, octet = 0;
  int dots = 0;
  for (const char* p = text; *p; ++p) {
    if (isdigit(static_cast<unsigned char>(*p))) {
      octet = (octet * 10 + static_cast<uint32_t>(*p - '0')) & 0xFF;
    } else if (*p == '.') {
      value = (value | octet) << 8;
      octet = 0;
      ++dots;
    } else {
      return 0;
    }
  }
  if (dots != 3) return 0;
  return value | octet;
}

inline char* FormatIPv4(uint32_t v, char* buffer) {
  if (!buffer) return nullptr;
  snprintf(buffer, 16, "%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return buffer;
}

inline int StrICompare(const char* a, const char* b) {
  if (!a || !b) return 0;
  for (;; ++a, ++b) {
    int x = toupper(static_cast<unsigned char>(*a));
    int y = toupper(static_cast<unsigned char>(*b));
    if (x != y || !x) return x - y;
  }
}

inline int StrPrefixCompareNoCase(const char* keyword, const char* text) {
  if (!keyword || !text) return 1;
  auto up = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
  if (!*keyword) return *text ? -static_cast<int>(up(static_cast<unsigned char>(*text))) : 0;
  for (;; ++keyword, ++text) {
    int x = up(static_cast<unsigned char>(*keyword));
    int y = up(static_cast<unsigned char>(*text));
    if (x != y) return x - y;
    if (!keyword[1]) return 0;
  }
}

inline long ParseDecimal(const char* text) {
  if (!text) return 0;
  long v = 0;
  while (*text == ' ') ++text;
  while (isdigit(static_cast<unsigned char>(*text))) v = v * 10 + (*text++ - '0');
  return v;
}

// Month-day-year text to the value of 00:00 of that day; 0 when unreadable.
inline int64_t ParseDateToSecondsMDY(const char* text) {
  if (!text) return 0;
  long f[3] = {0, 0, 0};
  int n = 0;
  bool digits = false;
  for (const char* p = text;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= '/' || c >= 0x80) {
      if (digits) ++n;
      digits = false;
      if (!c || n == 3) break;
    } else if (isdigit(c)) {
      f[n] = f[n] * 10 + (c - '0');
      digits = true;
    }
  }
  if (n < 2) return 0;
  long month = f[0], day = f[1], year = f[2];
  if (n == 2) { year = f[1]; day = 1; }
  if (year < 70) year += 2000; else if (year <= 1000) year += 1900;
  struct tm t = {};
  t.tm_year = static_cast<int>(year - 1900);
  t.tm_mon = static_cast<int>(month - 1);
  t.tm_mday = static_cast<int>(day);
  return static_cast<int64_t>(timegm(&t));
}

inline int DebugLevel = 0;

inline int DebugPrintf(const char* format, ...) {
  if (!DebugLevel || !format) return DebugLevel;
  char text[4000];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  FILE* f = fopen("debug_log.txt", "a");
  if (f) {
    fprintf(f, "%s\n", text);
    fclose(f);
  }
  return DebugLevel;
}

inline int ShowMessageText(const char* text) {
  if (text && *text) {
    fputs(text, stdout);
    fflush(stdout);
  }
  return 0;
}

inline const char* GetCatalogString(int id) { return id == 797 ? "Not enough memory!!!" : ""; }

inline char* ExpandPathTokens(const char* path, char* destination, size_t size) {
  if (!path) return nullptr;
  snprintf(destination, size, "%s", path);
  return destination;
}

}  // namespace pending
