#include "engine/reading/logsource.h"

#include <bzlib.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/catalogue.h"
#include "common/files.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "common/url.h"
#include "engine/reading/read_ahead.h"
#include "netclient/http_client.h"

namespace {

constexpr size_t kLogNameSize = 1024;  // room for an expanded log name
// Compressed logs are read this much at a time, so that the bytes before
// damage reach the reader (a call that meets damage gives none of its own).
constexpr int kCompressedChunk = 16384;
// The first bytes of a plain log kept to tell it rewritten while read.
constexpr size_t kHeadBytes = 4096;

// Catalogue ids used here.
constexpr int kMsgRemoteLog = 911;   // "Processing remote Log %s"
constexpr int kMsgCannotOpen = 664;  // "Cannot open log file '%s'"

bool EndsWithNoCase(const char* text, const char* tail) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(tail);
  return n >= m && strcasecmp(text + n - m, tail) == 0;
}

bool FileBeginsWith(const char* path, const char* magic, size_t count) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char head[8] = {};
  const size_t got = std::fread(head, 1, count, f);
  std::fclose(f);
  return got == count && std::memcmp(head, magic, count) == 0;
}

// The uncompressed size of all members, from the central directory.
int64_t ZipDataSize(const char* path) {
  unzFile uf = unzOpen64(path);
  if (!uf) return 0;
  int64_t total = 0;
  for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
      total += static_cast<int64_t>(info.uncompressed_size);
    }
  }
  unzClose(uf);
  return total;
}

}  // namespace

struct ZipLog {
  unzFile file = nullptr;
  bool member_open = false;
  // The member being read: its CRC and length so far, and its last byte.
  uLong crc = 0;
  uint64_t length = 0;
  char last = '\n';
  char damage[200] = {};  // the first fault met while reading
};

namespace {

void NoteZipDamage(ZipLog* zip, const char* what) {
  if (zip->damage[0]) return;
  char member[256] = "";
  unz_file_info64 info;
  unzGetCurrentFileInfo64(zip->file, &info, member, sizeof member, nullptr, 0, nullptr, 0);
  std::snprintf(zip->damage, sizeof zip->damage, "%.30s in member %.150s", what, member);
}

void StartZipMember(ZipLog* zip) {
  zip->member_open = unzOpenCurrentFile(zip->file) == UNZ_OK;
  zip->crc = crc32(0L, Z_NULL, 0);
  zip->length = 0;
  zip->last = '\n';
}

// A member that ended, whole or early: its bytes are checked against the
// CRC and length the archive holds for it (minizip checks only a member
// read to its declared end).
void EndZipMember(ZipLog* zip, bool failed) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip->file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    NoteZipDamage(zip, "unreadable entry");
  else if (failed)
    NoteZipDamage(zip, "damaged data");
  else if (zip->length != info.uncompressed_size)
    NoteZipDamage(zip, "member cut short");
  else if (zip->crc != info.crc)
    NoteZipDamage(zip, "CRC error");
  unzCloseCurrentFile(zip->file);
  zip->member_open = false;
}

// The reason a TryOpenLogSource refused, when errno alone says too little.
thread_local const char* OpenRefusal = nullptr;

}  // namespace

const char* LogPathRefusal(const char* name) {
  if (!name || !*name || IsUrl(name)) return nullptr;
  char path[kLogNameSize];
  std::snprintf(path, sizeof(path), "%s", name);
  ExpandPathTokens(path, nullptr, sizeof(path));
  struct stat st;
  if (stat(path, &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
  if (S_ISDIR(st.st_mode)) return "is a directory, not a log file";
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode))
    return "is a pipe or device, not a log file; save the data to a file and name that file (.gz and .bz2 files "
           "are read directly)";
  return "is not a regular file";
}

ZipLog* OpenZipLog(const char* path) {
  if (!path) return nullptr;
  unzFile uf = unzOpen64(path);
  if (!uf) return nullptr;
  auto* zip = new ZipLog;
  zip->file = uf;
  if (unzGoToFirstFile(uf) == UNZ_OK) StartZipMember(zip);
  return zip;
}

int ReadZipLog(ZipLog* zip, char* buffer, int size) {
  if (!zip || !buffer || size <= 0) return 0;
  // Members read one after the other; empty members (folders) are passed.
  while (zip->member_open) {
    const int got = unzReadCurrentFile(zip->file, buffer, static_cast<unsigned>(size));
    if (got > 0) {
      zip->crc = crc32(zip->crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got));
      zip->length += static_cast<uint64_t>(got);
      zip->last = buffer[got - 1];
      return got;
    }
    const bool ended_in_line = zip->last != '\n';
    EndZipMember(zip, got < 0);
    if (got < 0) return 0;  // nothing after damage is read
    if (unzGoToNextFile(zip->file) != UNZ_OK) return 0;
    StartZipMember(zip);
    // A member's last line ends with the member, never joined to the next.
    if (ended_in_line) {
      buffer[0] = '\n';
      return 1;
    }
  }
  return 0;
}

void CloseZipLog(ZipLog* zip) {
  if (!zip) return;
  if (zip->member_open) unzCloseCurrentFile(zip->file);
  unzClose(zip->file);
  delete zip;
}

LogSource* TryOpenLogSource(const char* name, int64_t* size) {
  if (size) *size = 0;
  if (!name || !*name) {
    errno = ENOENT;
    return nullptr;
  }
  char path[kLogNameSize];
  if (std::strlen(name) >= sizeof(path)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::snprintf(path, sizeof(path), "%s", name);
  ExpandPathTokens(path, nullptr, sizeof(path));

  if (IsUrl(path)) {
    char shown[kLogNameSize];
    std::snprintf(shown, sizeof(shown), "%s", path);
    MaskUrlPassword(shown);
    const char* slash = std::strrchr(shown, '/');
    PrintCatalogMessage(kMsgRemoteLog, slash ? slash : shown);
    errno = 0;
    NetStream* stream = INetOpen(path, nullptr);
    if (!stream) {
      if (errno == 0) errno = ECONNREFUSED;
      OpenRefusal = NetOpenRefusal();
      return nullptr;
    }
    auto* source = new LogSource;
    source->kind = LogSourceKind::kNetwork;
    source->handle = stream;
    return source;
  }

  OpenRefusal = LogPathRefusal(path);
  if (OpenRefusal) {
    errno = EINVAL;
    return nullptr;
  }
  struct stat st;
  if (stat(path, &st) != 0) return nullptr;  // errno says why

  char kind_name[kArchiveTypeSize];
  if (DescribeArchiveType(path, kind_name)) {
    errno = EINVAL;  // an archive, program or sound file, not a log
    return nullptr;
  }

  auto* source = new LogSource;
  if (EndsWithNoCase(path, ".zip") || FileBeginsWith(path, "PK\3\4", 4)) {
    source->kind = LogSourceKind::kZip;
    errno = 0;
    source->handle = OpenZipLog(path);
    if (source->handle && size) *size = ZipDataSize(path);
    if (!source->handle && errno == 0) {
      errno = EINVAL;
      OpenRefusal = "not a readable zip archive (damaged or cut short)";
    }
  } else if (IsBzip2File(path)) {
    source->kind = LogSourceKind::kBzip2;
    source->handle = BZ2_bzopen(path, "rb");
  } else {
    source->kind = LogSourceKind::kGzip;
    // Opened by descriptor: the reads compare the file's size with it, and
    // the first bytes are kept to compare at the end.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char head[kHeadBytes];
      const ssize_t got = pread(fd, head, sizeof head, 0);
      if (got > 0) source->head.assign(head, static_cast<size_t>(got));
      source->handle = gzdopen(fd, "rb");
      if (source->handle) source->fd = fd;
      else close(fd);
    }
  }
  if (!source->handle) {
    delete source;
    return nullptr;
  }
  if (size && source->kind != LogSourceKind::kZip) *size = GetLogDataSize(path);
  if (source->fd >= 0) fstat(source->fd, &st);  // the file opened, whatever the name leads to now
  source->path = path;
  source->device = static_cast<uint64_t>(st.st_dev);
  source->inode = static_cast<uint64_t>(st.st_ino);
  return source;
}

LogSource* OpenLogSource(const char* name, int64_t* size) {
  OpenRefusal = nullptr;
  LogSource* source = TryOpenLogSource(name, size);
  if (source) return source;
  const int err = errno;
  const char* reason = OpenRefusal ? OpenRefusal : std::strerror(err);
  char shown[kLogNameSize];
  std::snprintf(shown, sizeof(shown), "%s", name ? name : "");
  MaskUrlPassword(shown);
  char text[kLogNameSize + 256];
  const char* format = GetCatalogString(kMsgCannotOpen);
  int n = std::snprintf(text, sizeof(text), format ? format : "%s", shown);
  if (n < 0) n = 0;
  if (static_cast<size_t>(n) < sizeof(text)) {
    std::snprintf(text + n, sizeof(text) - n, "\n%s\n", reason);
  }
  ShowMessageText(text);
  ReportFailure(kExitInput, "cannot open log", shown, reason);
  errno = err;
  return nullptr;
}

namespace {

// One read of the source's handle; damage goes to `damage` (200 bytes), the
// source's own or, on the read-ahead thread, its ahead_damage.
int ReadSourceBytes(LogSource* source, char* buffer, int size, char* damage) {
  constexpr size_t kDamageSize = sizeof LogSource::damage;
  switch (source->kind) {
    case LogSourceKind::kZip: {
      auto* zip = static_cast<ZipLog*>(source->handle);
      const int got = ReadZipLog(zip, buffer, size);
      if (zip->damage[0] && !damage[0])
        std::snprintf(damage, kDamageSize, "%s", zip->damage);
      return got;
    }
    case LogSourceKind::kBzip2: {
      if (damage[0]) return 0;
      auto* bz = static_cast<BZFILE*>(source->handle);
      // A failing call gives none of its bytes: small calls keep the lines
      // before the damage.
      int got = 0;
      int last = 0;
      while (got < size &&
             (last = BZ2_bzread(bz, buffer + got, std::min(size - got, kCompressedChunk))) > 0)
        got += last;
      if (last < 0) {
        int code = 0;
        const char* text = BZ2_bzerror(bz, &code);
        std::snprintf(damage, kDamageSize, "%s",
                      code == BZ_UNEXPECTED_EOF ? "compressed data cut short"
                      : code == BZ_IO_ERROR   ? std::strerror(errno)
                                              : (text ? text : "damaged compressed data"));
      }
      return got;
    }
    case LogSourceKind::kGzip: {
      if (damage[0]) return 0;
      auto gz = static_cast<gzFile>(source->handle);
      int got = 0;
      int last = 0;
      if (gzdirect(gz)) {  // a plain log: one call
        // A file shorter than what was read of it was cut under the reader.
        struct stat st;
        const int64_t at = gzoffset(gz);
        if (source->fd >= 0 && source->cut_at.load(std::memory_order_relaxed) < 0 && fstat(source->fd, &st) == 0 &&
            st.st_size < at)
          source->cut_at.store(at, std::memory_order_relaxed);
        last = got = gzread(gz, buffer, static_cast<unsigned>(size));
        if (got < 0) got = 0;
      } else {
        while (got < size &&
               (last = gzread(gz, buffer + got,
                              static_cast<unsigned>(std::min(size - got, kCompressedChunk)))) > 0)
          got += last;
      }
      if (last > 0) return got;
      int code = Z_OK;
      const char* text = gzerror(gz, &code);
      if (code == Z_OK) return got;
      if (code == Z_BUF_ERROR)
        std::snprintf(damage, kDamageSize, "%s", "compressed data cut short");
      else if (code == Z_ERRNO)
        std::snprintf(damage, kDamageSize, "%s", std::strerror(errno));
      else {
        // zlib puts the path before its text; the caller names the log.
        const char* colon = text ? std::strrchr(text, ':') : nullptr;
        const char* why = colon && colon[1] == ' ' ? colon + 2 : text;
        std::snprintf(damage, kDamageSize, "%s",
                      why && *why ? why : "damaged compressed data");
      }
      return got;
    }
    case LogSourceKind::kNetwork: {
      // A download that ends early is a cut log, as a local one is.
      if (damage[0]) return 0;
      auto* stream = static_cast<NetStream*>(source->handle);
      const int got = NetRead(stream, buffer, size);
      if (got <= 0) {
        if (const char* why = NetStreamDamage(stream)) std::snprintf(damage, kDamageSize, "%s", why);
        return 0;
      }
      return got;
    }
  }
  return 0;
}

int FillAhead(void* context, char* buffer, int size) {
  auto* source = static_cast<LogSource*>(context);
  return ReadSourceBytes(source, buffer, size, source->ahead_damage);
}

}  // namespace

void AllowLogReadAhead(LogSource* source, int block_size) {
  if (!source || source->kind == LogSourceKind::kNetwork || source->ahead || block_size <= 0) return;
  source->ahead_block = block_size;
}

namespace {

// Takes the next bytes read ahead: copied into buffer, or in place when
// data is given. The end and its damage show only once every byte before
// them is taken; later reads are plain ones, as at the end of any log.
int TakeAhead(LogSource* source, char* buffer, int size, const char** data) {
  if (!source->ahead) source->ahead = MakeReadAhead(FillAhead, source, source->ahead_block);
  bool end = false;
  const int got = data ? TakeReadAheadBlock(source->ahead, data, &end)
                       : TakeReadAhead(source->ahead, buffer, size, &end);
  if (end) {
    FreeReadAhead(source->ahead);
    source->ahead = nullptr;
    source->ahead_ended = true;
    if (source->ahead_damage[0] && !source->damage[0])
      std::snprintf(source->damage, sizeof source->damage, "%s", source->ahead_damage);
  }
  return got;
}

}  // namespace

int ReadLogSource(LogSource* source, const char* name, char* buffer, int size) {
  (void)name;
  if (!source || !source->handle || !buffer || size <= 0) return 0;
  if (!IsReadingAhead(source)) return ReadSourceBytes(source, buffer, size, source->damage);
  return TakeAhead(source, buffer, size, nullptr);
}

int TakeLogSourceBlock(LogSource* source, const char* name, const char** data) {
  (void)name;
  *data = nullptr;
  if (!source || !source->handle || !IsReadingAhead(source)) return 0;
  return TakeAhead(source, nullptr, 0, data);
}

int LogSourceChanged(const LogSource* source, int64_t* read_to, int64_t* size_now, int64_t* cut_at) {
  *read_to = *size_now = 0;
  if (cut_at) *cut_at = -1;
  if (!source || source->path.empty() || source->kind != LogSourceKind::kGzip || !source->handle) return 0;
  auto gz = static_cast<gzFile>(source->handle);
  // Compressed data cut short is told as damage; a plain log just ends.
  if (!gzdirect(gz)) return 0;
  *read_to = gzoffset(gz);
  struct stat st;
  if (stat(source->path.c_str(), &st) != 0) return 2;
  *size_now = st.st_size;
  const int64_t cut = source->cut_at.load(std::memory_order_relaxed);
  if (cut >= 0) {
    if (cut_at) *cut_at = cut;
    return 1;
  }
  if (static_cast<uint64_t>(st.st_dev) != source->device || static_cast<uint64_t>(st.st_ino) != source->inode)
    return 2;
  if (st.st_size < *read_to) return 1;
  // The same file, long enough: its first bytes tell whether it is still
  // the content that was read.
  if (source->fd >= 0 && !source->head.empty()) {
    std::string now(source->head.size(), '\0');
    const ssize_t got = pread(source->fd, now.data(), now.size(), 0);
    if (got != static_cast<ssize_t>(now.size()) || now != source->head) return 3;
  }
  return 0;
}

void ResumeLogSource(LogSource* source) {
  if (!source) return;
  // The handle is the read-ahead thread's while it runs; its next take
  // starts it again, reading on from here.
  PauseReadAhead(source->ahead);
  source->ahead_ended = false;
  if (source->kind == LogSourceKind::kGzip && source->handle)
    gzclearerr(static_cast<gzFile>(source->handle));
}

void CloseLogSource(LogSource* source, const char* name) {
  (void)name;
  if (!source) return;
  FreeReadAhead(source->ahead);  // the thread is done with the handle
  source->ahead = nullptr;
  if (source->handle) {
    switch (source->kind) {
      case LogSourceKind::kZip:
        CloseZipLog(static_cast<ZipLog*>(source->handle));
        break;
      case LogSourceKind::kBzip2:
        BZ2_bzclose(static_cast<BZFILE*>(source->handle));
        break;
      case LogSourceKind::kGzip:
        gzclose(static_cast<gzFile>(source->handle));
        break;
      case LogSourceKind::kNetwork:
        INetClose(static_cast<NetStream*>(source->handle));
        break;
    }
  }
  delete source;
}

int StatLogPath(const char* path) {
  if (!path) return 0;
  const char* slash = std::strrchr(path, '/');
  if (!slash) return 0;
  const size_t len = static_cast<size_t>(slash - path) + 1;
  if (len >= kLogNameSize) return -1;
  char folder[kLogNameSize];
  std::memcpy(folder, path, len);
  folder[len] = '\0';
  ExpandPathTokens(folder, nullptr, sizeof(folder));
  size_t n = std::strlen(folder);
  if (n > 0 && folder[n - 1] == '\\') folder[--n] = '\0';
  if (n == 0) return 0;
  struct stat st;
  return stat(folder, &st);
}
