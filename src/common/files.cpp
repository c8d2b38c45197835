/*
 * Tells file kinds by content, never by file name, and finds uncompressed sizes without
 * decompressing: the size is taken from a trailer at the end of the file. GetLogDataSize picks the
 * gzip, bzip2 or plain route from the first two bytes. Overloads taking a path open the file, pass
 * the stream to the FILE* version and close it; the FILE* versions leave the stream open for its
 * owner. Failure and an empty file both come back as 0, so callers cannot tell them apart.
 */
#include "common/files.h"

#include "common/written_files.h"

#include <sys/types.h>

#include <cstring>

namespace {

// Reads the first `n` bytes of a file; returns the count read, 0 when the
// file cannot be opened.
size_t ReadHead(const char* path, unsigned char* out, size_t n) {
  if (!path || !*path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  size_t got = std::fread(out, 1, n, f);
  std::fclose(f);
  return got;
}

int StartsWith(const char* path, unsigned char b0, unsigned char b1) {
  unsigned char head[2];
  // The count is tested first, so a file of one byte never has the unset head[1] compared.
  return ReadHead(path, head, 2) == 2 && head[0] == b0 && head[1] == b1;
}

bool Contains(const unsigned char* data, size_t n, const char* needle) {
  size_t m = std::strlen(needle);
  // Written as i + m <= n because n - m would wrap around, both being unsigned, when fewer bytes
  // were read than the needle has.
  for (size_t i = 0; i + m <= n; ++i)
    if (std::memcmp(data + i, needle, m) == 0) return true;
  return false;
}

// Reads the last `n` bytes of an open file; false when it is shorter.
bool ReadTail(FILE* file, unsigned char* out, long n) {
  if (fseeko(file, 0, SEEK_END) != 0) return false;
  off_t size = ftello(file);
  // Also catches a failed ftello, whose -1 is below n.
  if (size < n) return false;
  if (fseeko(file, -n, SEEK_END) != 0) return false;
  return std::fread(out, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n);
}

}  // namespace

int IsGzipFile(const char* path) { return StartsWith(path, 0x1F, 0x8B); }
int IsBzip2File(const char* path) { return StartsWith(path, 'B', 'Z'); }

int DescribeArchiveType(const char* path, char* dest) {
  unsigned char head[80];
  size_t n = ReadHead(path, head, sizeof head);
  if (n == 0 || !dest) return 0;
  const char* kind = nullptr;
  // The two texts may stand anywhere in the bytes read, while the signatures below count only at
  // offset 0. The first match wins, and dest stays untouched without one.
  if (Contains(head, n, "StuffIt (c)"))
    kind = "Stuffit Archive";
  else if (Contains(head, n, "converted with BinHex"))
    kind = "Mac BINHEX";
  else if (n >= 2 && head[0] == 'M' && head[1] == 'Z')
    kind = "Windows Executable";
  else if (n >= 2 && head[0] == 0xFF && head[1] == 0xFB)
    kind = "MP3";
  else if (n >= 4 && head[0] == 0xED && head[1] == 0xAB && head[2] == 0xEE && head[3] == 0xDB)
    kind = "Linux RPM";
  else if (n >= 4 && head[0] == 0x52 && head[1] == 0x61 && head[2] == 0x72 && head[3] == 0x21)
    kind = "RAR Archive";
  if (!kind) return 0;
  std::snprintf(dest, kArchiveTypeSize, "%s", kind);
  return 1;
}

int64_t GetStreamSize(FILE* file) {
  if (!file) return 0;
  if (fseeko(file, 0, SEEK_END) != 0) return 0;
  off_t size = ftello(file);
  fseeko(file, 0, SEEK_SET);
  return size < 0 ? 0 : static_cast<int64_t>(size);
}

int64_t GetGzipISize(FILE* file) {
  if (!file) return 0;
  unsigned char t[4];
  if (!ReadTail(file, t, 4)) return 0;
  // Widened before shifting, since a byte of 0x80 or more moved up 24 bits would overflow int.
  // Bytes 00 00 01 00 give 65,536.
  uint32_t isize = static_cast<uint32_t>(t[0]) | (static_cast<uint32_t>(t[1]) << 8) |
                   (static_cast<uint32_t>(t[2]) << 16) | (static_cast<uint32_t>(t[3]) << 24);
  return isize >= 0x80000000u ? 2147483647 : static_cast<int64_t>(isize);
}

int64_t GetGzipISize(const char* path) {
  if (!path || !*path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  int64_t size = GetGzipISize(f);
  std::fclose(f);
  return size;
}

int64_t GetBzip2OrigSize(FILE* file) {
  if (!file) return 0;
  unsigned char t[8];
  // Bytes 00 00 00 00 00 01 00 00 give 65,536. The stream is then left at its end, whereas the
  // fallback below rewinds it.
  if (ReadTail(file, t, 8) && t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0) {
    uint32_t size = (static_cast<uint32_t>(t[4]) << 24) | (static_cast<uint32_t>(t[5]) << 16) |
                    (static_cast<uint32_t>(t[6]) << 8) | static_cast<uint32_t>(t[7]);
    return static_cast<int64_t>(size);
  }
  return GetStreamSize(file);
}

int64_t GetBzip2OrigSize(const char* path) {
  if (!path || !*path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  int64_t size = GetBzip2OrigSize(f);
  std::fclose(f);
  return size;
}

int64_t GetFileSize64(const char* path) {
  if (!path || !*path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  int64_t size = GetStreamSize(f);
  std::fclose(f);
  return size;
}

int64_t GetLogDataSize(const char* path) {
  if (!path || !*path) return 0;
  // Each test opens and closes the file anew, so a plain log is opened three times.
  if (IsGzipFile(path)) return GetGzipISize(path);
  if (IsBzip2File(path)) return GetBzip2OrigSize(path);
  return GetFileSize64(path);
}

size_t ReadFileBytes(const char* path, void* buffer, size_t maximum) {
  if (!path || !*path || !buffer) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  // No terminator is added; a caller wanting text must leave room and use the returned count.
  size_t got = std::fread(buffer, 1, maximum, f);
  std::fclose(f);
  return got;
}
