// A statistics database is outside input: the loader reads the uncompressed
// stream (zlib passes bytes without a gzip header through as they stand).
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/dates.h"
#include "engine/database.h"
#include "engine/domains.h"
#include "engine/hitprep.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"
#include "fuzz_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    InitDateTables();
    LoadLanguage(nullptr, 0);
    SetDefaultSettings(&gSettings, 0);
    return true;
  }();
  (void)ready;
  const int fd = memfd_create("database", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  WriteInputOrAbort(fd, data, size);
  lseek(fd, 0, SEEK_SET);
  gzFile stream = gzdopen(fd, "rb");
  if (!stream) std::abort();
  int hits = 0;
  bool damaged = false;
  LoadDatabase(stream, 0, &hits, &damaged);
  gzclose(stream);
  FreeRunDomains();
  HighestDomainIndex = 0;
  return 0;
}
