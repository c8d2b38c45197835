// Log sources: an open log of any kind (plain, gzip, bzip2, zip or fetched
// over the network), read block by block. The kind is fixed when the log is
// opened; reading and closing follow it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum class LogSourceKind { kNetwork, kZip, kBzip2, kGzip };

struct ZipLog;
struct ReadAhead;

struct LogSource {
  LogSourceKind kind = LogSourceKind::kGzip;
  void* handle = nullptr;  // gzFile, BZFILE*, ZipLog* or the network stream
  // Why reading stopped early (damaged or cut-short compressed data, a read
  // error, a zip member whose CRC fails); empty when the log read whole.
  char damage[200] = {};
  // Reading ahead on a thread of its own (see AllowLogReadAhead). The
  // thread notes damage in ahead_damage; it reaches damage once the reader
  // has taken every byte read before it.
  int ahead_block = 0;      // > 0: read ahead in blocks this big
  bool ahead_chosen = false;  // the reader has decided about reading ahead
  bool ahead_ended = false;   // the end was met: plain reads until resumed
  ReadAhead* ahead = nullptr;
  char ahead_damage[200] = {};
  // A local file: the file opened, to tell one that shrinks or is replaced
  // while it is read (a copytruncate rotation).
  std::string path;
  uint64_t device = 0;
  uint64_t inode = 0;
  // A plain local log: its descriptor (the gzFile's own), its first bytes
  // as they were at the open, and where the reading was when a read found
  // the file shorter than that (-1 while it never was). Every read of the
  // file compares; the end compares the first bytes again, so that a file
  // cut and written again past the reading is told too.
  int fd = -1;
  std::string head;
  std::atomic<int64_t> cut_at{-1};
};

// Why a local log path cannot be a log at all (a directory, a FIFO, a
// device), or null when it is a regular file, a network name or missing.
// Such paths are never opened: a FIFO would be consumed by the first look.
const char* LogPathRefusal(const char* name);

// Opens the log (path tokens expanded first). With size wanted, gives the
// uncompressed data size (0 for a network log). Null when it cannot be
// opened or is a file of a non-log kind; errno tells why.
LogSource* TryOpenLogSource(const char* name, int64_t* size);

// As TryOpenLogSource, but shows "Cannot open log file '%s'" with the
// (password-masked) name and the system's error text on failure.
LogSource* OpenLogSource(const char* name, int64_t* size);

// From the next read on, a thread of its own reads (and decompresses) the
// source ahead of its reader, in blocks of block_size bytes; the bytes and
// the end come as they would without it. Nothing for a network log.
void AllowLogReadAhead(LogSource* source, int block_size);

// True while reads of the source take what its read-ahead thread read.
inline bool IsReadingAhead(const LogSource* source) {
  return source->ahead_block > 0 && !source->ahead_ended;
}

// While reading ahead: as ReadLogSource, but the bytes stay where they were
// read; *data is valid until the next read of the source or its close.
int TakeLogSourceBlock(LogSource* source, const char* name, const char** data);

// Bytes read, 0 at the end (also after damage, which `damage` then names),
// negative on a read error; a null source reads 0.
int ReadLogSource(LogSource* source, const char* name, char* buffer, int size);

// How a local log changed while it was read, once its reader met the end:
// 1 when it was cut (a read found it shorter than what was read so far, or
// it is shorter now than where the reading ended, as a copytruncate
// rotation does), 3 when its first bytes are not those it had when it was
// opened (cut and written again past the reading), 2 when its name leads
// to another file now (the file opened was read to its end), else 0.
// *read_to is where the reading ended in the file, *size_now the size the
// name has now, *cut_at (when given) where the reading was when the cut was
// seen (-1 when it was seen only at the end).
int LogSourceChanged(const LogSource* source, int64_t* read_to, int64_t* size_now, int64_t* cut_at = nullptr);

// Closes and frees the source (its read-ahead stopped first); nothing for a
// null source.
void CloseLogSource(LogSource* source, const char* name);
// Lets a source that reached its end read on: a real-time run comes back to
// its open logs for the lines written since.
void ResumeLogSource(LogSource* source);

// 0 when the folder part of the path exists (an empty folder part counts as
// existing); otherwise the failing stat result.
int StatLogPath(const char* path);

// A zip archive read as all its members one after the other.
ZipLog* OpenZipLog(const char* path);
int ReadZipLog(ZipLog* zip, char* buffer, int size);
void CloseZipLog(ZipLog* zip);
