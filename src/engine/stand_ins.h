// TEMPORARY: file-local stand-ins for shared helpers that are being built
// on other branches; removed once they are merged.
#pragma once

#include <strings.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Copies the path unchanged, cut to 1023 characters, so dest needs room for 1024 bytes. Without
// dest the caller gets its own string back; dest equal to path is not copied, as snprintf must not
// read and write the same buffer.
[[maybe_unused]] char* ExpandPathTokens(const char* path, char* dest) {
  if (!path) return nullptr;
  if (dest && dest != path) std::snprintf(dest, 1024, "%s", path);
  return dest ? dest : const_cast<char*>(path);
}

[[maybe_unused]] const char* IsUrl(const char* name) {
  if (!name) return nullptr;
  if (!strncasecmp(name, "ftp:", 4) || !strncasecmp(name, "http:", 5)) return name;
  const char* dot = std::strrchr(name, '.');
  return dot && !strncasecmp(dot, ".url", 4) ? name : nullptr;
}

[[maybe_unused]] char* MaskUrlPassword(char* url) {
  if (!url || !IsUrl(url)) return url;
  char* p = std::strchr(url, '/');
  if (!p) return url;
  p = std::strchr(p, ':');
  if (!p) return url;
  for (++p; *p && *p != '@'; ++p) *p = '*';
  return url;
}

[[maybe_unused]] char* UrlDecodeToFileName(char* name) { return name; }

[[maybe_unused]] int PrintCatalogMessage(int id, ...) {
  (void)id;
  return 1;
}

[[maybe_unused]] const char* GetCatalogString(int id) {
  return id == 664 ? "Cannot open log file '%s'" : "";
}

[[maybe_unused]] int ShowMessageText(const char* text) {
  std::printf("%s\n", text);
  return 0;
}

[[maybe_unused]] int DescribeArchiveType(const char* path, char* dest) {
  (void)path;
  (void)dest;
  return 0;
}

[[maybe_unused]] int IsBzip2File(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  char b[2] = {};
  const bool yes = std::fread(b, 1, 2, f) == 2 && b[0] == 'B' && b[1] == 'Z';
  std::fclose(f);
  return yes;
}

[[maybe_unused]] int64_t GetLogDataSize(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  FILE* f = std::fopen(path, "rb");
  unsigned char b[4] = {};
  bool gz = f && std::fread(b, 1, 2, f) == 2 && b[0] == 0x1f && b[1] == 0x8b;
  // A gzip file ends with its unpacked size, modulo 2^32, in four bytes, lowest first. The bytes
  // 00 00 10 00 give 1048576. The top byte is widened before the shift so that it can't reach an
  // int's sign bit.
  if (gz && std::fseek(f, -4, SEEK_END) == 0 && std::fread(b, 1, 4, f) == 4) {
    std::fclose(f);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<int64_t>(b[3]) << 24;
  }
  if (f) std::fclose(f);
  return st.st_size;
}

[[maybe_unused]] int ParseDateText(const char* text, struct tm* tm, int order) {
  (void)order;
  int m = 0, d = 0, y = 0;
  if (!text || std::sscanf(text, "%d/%d/%d", &m, &d, &y) != 3) return 0;
  // struct tm counts months from 0 and years from 1900, so 3/14/2024 is stored as month 2, day 14,
  // year 124. The clock fields are left alone.
  tm->tm_mon = m - 1;
  tm->tm_mday = d;
  tm->tm_year = y - 1900;
  return 1;
}

[[maybe_unused]] int ParseClockText(const char* text, struct tm* tm) {
  // Parts missing from the text stay 0: "10:30" gives 37800, and null gives midnight.
  int h = 0, m = 0, s = 0;
  if (text) std::sscanf(text, "%d:%d:%d", &h, &m, &s);
  tm->tm_hour = h;
  tm->tm_min = m;
  tm->tm_sec = s;
  return h * 3600 + m * 60 + s;
}

[[maybe_unused]] int TmToSeconds(struct tm* tm, int* out) {
  // timegm reads the fields as UTC, so the machine's time zone has no effect.
  const int v = static_cast<int>(timegm(tm));
  if (out) *out = v;
  return v;
}

[[maybe_unused]] int DebugLevel = 0;

}  // namespace
