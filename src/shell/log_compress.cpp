#include "shell/log_compress.h"

#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "shell/batch.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/url.h"
#include "engine/reading/logsource.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/frontend.h"

namespace {

constexpr int kBlockSize = 32 * 1024;

// Replaces the first `from` in `name` by `to`, or appends `to`.
bool ReplaceOrAppend(const char* name, const char* from, const char* to, char* out, int out_size) {
  const char* at = strstr(name, from);
  int n;
  if (at) {
    n = snprintf(out, static_cast<size_t>(out_size), "%.*s%s%s", static_cast<int>(at - name), name,
                 to, at + strlen(from));
  } else {
    n = snprintf(out, static_cast<size_t>(out_size), "%s%s", name, to);
  }
  return n > 0 && n < out_size;
}

// The 8-byte trailer of our bzip2 files: four zero bytes, then the low 32
// bits of the uncompressed size, most significant byte first.
bool AppendSizeTrailer(const char* path, int64_t size) {
  FILE* f = fopen(path, "ab");
  if (!f) return false;
  uint32_t low = static_cast<uint32_t>(size);
  unsigned char trailer[8] = {0,
                              0,
                              0,
                              0,
                              static_cast<unsigned char>(low >> 24),
                              static_cast<unsigned char>(low >> 16),
                              static_cast<unsigned char>(low >> 8),
                              static_cast<unsigned char>(low)};
  bool ok = fwrite(trailer, 1, sizeof trailer, f) == sizeof trailer;
  if (fclose(f) != 0) ok = false;
  return ok;
}

int64_t FileSize(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  return size < 0 ? 0 : size;
}

// A temporary file registered with the stop handler while it lives.
class TempSlot {
 public:
  explicit TempSlot(const char* path) : slot_(RegisterRunTemp(path)) {}
  ~TempSlot() { ForgetRunTemp(slot_); }
  TempSlot(const TempSlot&) = delete;
  TempSlot& operator=(const TempSlot&) = delete;

 private:
  int slot_;
};

// On disk before it takes the final name: a crash leaves the log and the
// old name, never a name over unwritten data.
bool SyncFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// The reason of the last failed call, or `fallback` when errno has none.
const char* Reason(int error, const char* fallback) { return error ? strerror(error) : fallback; }

// The compressed stream being written: gzip or bzip2.
struct CompressedOut {
  gzFile gz = nullptr;
  BZFILE* bz = nullptr;
  FILE* bz_file = nullptr;  // held here, so a failed write can still free bzip2's state
  int bz_error = BZ_OK;
};

bool OpenCompressed(CompressedOut& out, int kind, const char* path) {
  errno = 0;
  if (kind == kCompressGzip) {
    out.gz = gzopen(path, "wb6");
  } else if ((out.bz_file = fopen(path, "wb")) != nullptr) {
    out.bz = BZ2_bzWriteOpen(&out.bz_error, out.bz_file, 6, 0, 30);
    if (!out.bz) fclose(out.bz_file);
  }
  return out.gz || out.bz;
}

bool WriteCompressed(CompressedOut& out, char* block, int n) {
  errno = 0;
  if (out.gz) return gzwrite(out.gz, block, static_cast<unsigned>(n)) == n;
  BZ2_bzWrite(&out.bz_error, out.bz, block, n);
  return out.bz_error == BZ_OK;
}

// Ends the stream (abandoned when `failed`); false when that fails, with
// *error the errno of the first failure.
bool CloseCompressed(CompressedOut& out, bool failed, int* error) {
  errno = 0;
  if (out.gz) {
    if (gzclose(out.gz) == Z_OK) return true;
    *error = errno;
    return false;
  }
  // After a failed write bzip2 frees its state only when told to abandon
  // the stream, with the file's error cleared.
  if (failed) clearerr(out.bz_file);
  BZ2_bzWriteClose(&out.bz_error, out.bz, failed ? 1 : 0, nullptr, nullptr);
  bool ok = out.bz_error == BZ_OK;
  if (!ok) *error = errno;
  if (fclose(out.bz_file) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  return ok;
}

// Copies the log (total bytes, as far as known) into the stream until its
// end or a stop, showing progress; *read_total gets what was read. Null when
// the copy went well, else why not (*error the errno of it).
const char* CopyLog(LogSource* source, const char* name, char* block, int64_t total, CompressedOut& out,
                    int64_t* read_total, int* error) {
  while (GetProcessStatus() == kStatusOk) {
    int permille = total > 0 ? static_cast<int>(*read_total * 1000 / total) : 0;
    ShowProgress(permille, 0, nullptr, 0);
    PrintCatalogMessage(624, permille / 10, static_cast<int>(*read_total / 1024));
    errno = 0;
    int n = ReadLogSource(source, name, block, kBlockSize);
    if (n == 0) break;
    if (n < 0) {
      *error = errno;
      return "read error";  // the log would be incomplete
    }
    if (!WriteCompressed(out, block, n)) {
      *error = errno;
      return "write error";
    }
    *read_total += n;
  }
  return nullptr;
}

// Puts the written temporary in place under target: the bzip2 size
// trailer, on disk, renamed. Null when done, else why not (*error the errno
// of it).
const char* PutInPlace(const char* temp, const char* target, int kind, int64_t read_total, int* error) {
  errno = 0;
  if (kind == kCompressBzip2 && !AppendSizeTrailer(temp, read_total)) {
    *error = errno;
    return "write error";
  }
  if (!SyncFile(temp)) {
    *error = errno;
    return "write error";
  }
  if (rename(temp, target) != 0) {
    *error = errno;
    return "cannot rename the compressed file into place";
  }
  return nullptr;
}

// Compresses one log. Null when the target is complete, else why not (the
// target is then removed).
const char* CompressOne(const char* name, int kind, char* block) {
  int64_t total = 0;
  errno = 0;
  LogSource* source = TryOpenLogSource(name, &total);
  if (!source) return Reason(errno, "cannot be opened");
  char target[kMaxPathText];
  if (!MakeCompressedName(name, kind, target, sizeof target)) {
    CloseLogSource(source, name);
    return strerror(ENAMETOOLONG);
  }
  // Written under "<target>.tmp", known to the stop handler, and renamed
  // once whole: a stop or a failure never leaves a cut archive under the
  // name a pattern or a rotation trusts.
  char temp[kMaxPathText + 8];
  snprintf(temp, sizeof temp, "%s.tmp", target);
  TempSlot slot(temp);
  CompressedOut out;
  if (!OpenCompressed(out, kind, temp)) {
    const int error = errno;
    CloseLogSource(source, name);
    remove(temp);
    return Reason(error, "cannot create the compressed file");
  }
  int64_t read_total = 0;
  int error = 0;
  const char* failed = CopyLog(source, name, block, total, out, &read_total, &error);
  int close_error = 0;
  if (!CloseCompressed(out, failed != nullptr, &close_error) && !failed) {
    error = close_error;
    failed = "write error";
  }
  CloseLogSource(source, name);
  if (GetProcessStatus() != kStatusOk) {
    ShowStatus("Stopped");
    remove(temp);
    return "stopped";
  }
  if (!failed) failed = PutInPlace(temp, target, kind, read_total, &error);
  if (failed) {
    remove(temp);  // never leave a truncated copy behind
    return Reason(error, failed);
  }
  int64_t out_size = FileSize(target);
  int percent = read_total > 0 ? static_cast<int>(out_size * 100 / read_total) : 0;
  PrintCatalogMessage(622, static_cast<int>(read_total / 1024), static_cast<int>(out_size / 1024),
                      percent);
  ShowProgress(-10, 0, nullptr, 0);
  return nullptr;
}

}  // namespace

bool MakeCompressedName(const char* name, int kind, char* out, int out_size) {
  if (kind == kCompressGzip) return ReplaceOrAppend(name, ".bz2", ".gz", out, out_size);
  return ReplaceOrAppend(name, ".gz", ".bz2", out, out_size);
}

int CompressLogFiles(const char* const* names, int count, int kind, int delete_source, int failure_status) {
  int compressed = 0;
  for (int i = 0; i < count; ++i) {
    if (!names[i]) continue;
    char raw[kMaxPathText];
    snprintf(raw, sizeof raw, "%s", names[i]);
    char name[kMaxPathText];
    ExpandPathTokens(raw, name, sizeof name);
    if (kind == kCompressGzip && strstr(name, ".gz")) continue;
    if (IsUrl(name)) continue;
    SetProcessStatus(kStatusOk);
    std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
    const char* failed = block ? CompressOne(name, kind, block.get()) : strerror(ENOMEM);
    if (failed) {
      // The log stays as it was.
      ReportFailure(failure_status, "cannot compress log", name, failed);
      continue;
    }
    ++compressed;
    if (delete_source && remove(name) != 0)
      ReportFailure(failure_status, "cannot delete the compressed log", name, strerror(errno));
  }
  return compressed > 0 ? 0 : 1;
}

int CompressLogsGzip(const char* const* names, int count, int delete_source) {
  return CompressLogFiles(names, count, kCompressGzip, delete_source, kExitOutput);
}
