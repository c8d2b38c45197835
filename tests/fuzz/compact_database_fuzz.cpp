// A compact database among the input logs is outside input: its header is
// probed in a file of the fuzz input's bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/database/compact_db.h"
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
  return 0;
}
