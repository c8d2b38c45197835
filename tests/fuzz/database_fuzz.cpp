// A statistics database is outside input: the loader reads the uncompressed
// stream (zlib passes bytes without a gzip header through as they stand).
// An input that is no database is read as a log instead: whatever a run
// makes of it is saved and must load again, whole.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dates.h"
#include "common/state.h"
#include "common/status.h"
#include "engine/database/database.h"
#include "engine/core/diagnostics.h"
#include "engine/lists/domains.h"
#include "engine/hits/hitprep.h"
#include "engine/run/process.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"
#include "fuzz_io.h"

namespace {

// A folder of this process for the log and its database, gone at exit
// (plain characters: the exit handler runs after static strings are gone).
char Folder[32] = "";

std::string WorkFile(const char* name) {
  if (!Folder[0]) {
    snprintf(Folder, sizeof Folder, "/tmp/xvltx-dbfuzz-XXXXXX");
    if (!mkdtemp(Folder)) std::abort();
  }
  return std::string(Folder) + "/" + name;
}

void RemoveWorkFiles() {
  char path[64];
  for (const char* file : {"fuzz.log", "stats.vdb", "stats.vdb.tmp"}) {
    snprintf(path, sizeof path, "%s/%s", Folder, file);
    unlink(path);
  }
}

void LoadOnly(const uint8_t* data, size_t size) {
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
}

// The log through a run, its domains saved and loaded back.
void SaveAndReload(const uint8_t* data, size_t size) {
  const std::string log = WorkFile("fuzz.log");
  const std::string database = WorkFile("stats.vdb");
  FILE* f = fopen(log.c_str(), "wb");
  if (!f) std::abort();
  if (size && fwrite(data, 1, size, f) != size) std::abort();
  fclose(f);
  SetDefaultSettings(&gSettings, 0);
  gSettings.date = 1;  // every date, as a run of the shipped settings
  SetProcessStatus(0);
  const char* names[] = {log.c_str()};
  ProcessParams params;
  params.log_names = names;
  params.log_count = 1;
  params.query_run = 1;
  RunProcess(&params);
  const int highest = HighestDomainIndex < DomainTable.size() ? HighestDomainIndex : DomainTable.size() - 1;
  const int saved = DomainTable[0] && gRunTotals.hits > 0
                        ? SaveDatabaseFiles(DomainTable.data(), highest, database.c_str())
                        : 0;
  const int hits = gRunTotals.hits;
  FreeRunDomains();
  HighestDomainIndex = 0;
  if (!saved) return;
  gzFile stream = OpenDatabaseFile(database.c_str());
  if (!stream) std::abort();
  int loaded = 0;
  bool damaged = false;
  const int last = LoadDatabase(stream, 0, &loaded, &damaged);
  gzclose(stream);
  if (damaged || last < 0 || loaded != hits) {
    fprintf(stderr, "a saved database does not load again: %d of %d hits%s\n", loaded, hits,
            damaged ? ", refused as damaged" : "");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    InitDateTables();
    LoadLanguage(nullptr, 0);
    SetDefaultSettings(&gSettings, 0);
    OutputLevel = 0;
    atexit([] {
      if (!Folder[0]) return;
      RemoveWorkFiles();
      rmdir(Folder);
    });
    return true;
  }();
  (void)ready;
  if (size >= 4 && memcmp(data, "VXDB", 4) == 0) LoadOnly(data, size);
  else SaveAndReload(data, size);
  FreeRunDomains();
  HighestDomainIndex = 0;
  RemoveWorkFiles();
  return 0;
}
