// File kinds from their first bytes, sizes of plain and compressed logs,
// and whole-file reads and writes. A file that cannot be opened gives 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// 1 when the first two bytes are 1F 8B.
int IsGzipFile(const char* path);
// 1 when the first two bytes are "BZ".
int IsBzip2File(const char* path);

// Names a kind of file that is not a log from its first 80 bytes ("Stuffit
// Archive", "Mac BINHEX", "Windows Executable", "MP3", "Linux RPM", "RAR
// Archive"); `dest` holds at least kArchiveTypeSize bytes. 1 when named.
constexpr size_t kArchiveTypeSize = 32;
int DescribeArchiveType(const char* path, char* dest);

// Size by seeking to the end; the position is set back to the start.
int64_t GetStreamSize(FILE* file);

// The gzip ISIZE trailer (last four bytes, little-endian); values of 2^31
// or more are reported as 2,147,483,647.
int64_t GetGzipISize(FILE* file);
int64_t GetGzipISize(const char* path);

// The uncompressed size from the eight-byte trailer that our bzip2 log
// compression appends (zero word, size big-endian); a file without it
// gives its own size.
int64_t GetBzip2OrigSize(FILE* file);
int64_t GetBzip2OrigSize(const char* path);

int64_t GetFileSize64(const char* path);

// The size progress bars and log lists show: the uncompressed size of a
// gzip or bzip2 log, else the file size; 0 for a NULL or empty path.
int64_t GetLogDataSize(const char* path);

// Up to `maximum` bytes from the start; returns the count read.
size_t ReadFileBytes(const char* path, void* buffer, size_t maximum);
