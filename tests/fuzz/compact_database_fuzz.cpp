// A compact database is outside input: header, day index and day chunks are
// read back from a file of the fuzz input's bytes (a chunk without a gzip
// header is read as it stands, so its frames are reached directly).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/database/compact_db.h"
#include "engine/database/compact_db_file.h"
#include "engine/reading/logentry.h"
#include "fuzz_io.h"

namespace {

std::string gFolder;

void RemoveFolder() {
  std::remove((gFolder + "/input.vkdb").c_str());
  rmdir(gFolder.c_str());
}

const std::string& InputPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/xvltx-fuzz-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    gFolder = folder;
    std::atexit(RemoveFolder);
    return folder + "/input.vkdb";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  WriteInputOrAbort(fd, data, size);
  close(fd);
  int32_t first_day = 0;
  int64_t total = 0;
  int extended = 0;
  ProbeCompactDatabase(path.c_str(), &first_day, &total, &extended);
  CKV5Database db;
  if (db.Open(path.c_str(), 0) == 1) {
    db.CountRecords();
    LogEntry entry;
    int32_t record_size = 0;
    for (int i = 0; i < 100000 && db.ReadRecord(&entry, &record_size); ++i) {
    }
    db.Close();
  }
  return 0;
}
