/*
 * Prepares a run's inputs and takes a statistics database into the run. FilterInputLogs goes over
 * the names once, dropping unusable paths, repeated files and databases the run cannot take, then
 * rewrites the caller's array in date order. LoadDatabaseDomains fills DomainTable from a stream
 * and derives the run's totals and date range from the table. Failures are told through
 * RefuseDatabase, which with a null path uses the name last stored by NoteDatabaseName, so that
 * name has to be noted before loading starts.
 */
#include "engine/inputs/input_select.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "engine/reading/logsource.h"
#include "common/status.h"
#include "common/strings.h"
#include "common/url.h"
#include "engine/database/compact_db.h"
#include "engine/lists/domains.h"
#include "engine/reading/logformat.h"
#include "engine/core/run_state.h"
#include "engine/inputs/logprobe.h"
#include "settings/settings_record.h"

namespace {

constexpr int kVhostFlag = 0x1000;
// Lower than the 0 of an undated log, which puts the accepted database first after sorting.
constexpr int kAcceptedDatabaseDate = -1;

struct InputLog {
  const char* name;
  int first_date;
};

// A local log file already in the run, by device and inode.
struct SeenFile {
  dev_t device;
  ino_t inode;
  const char* name;
};

// The earlier name of the same file (through a link, a pattern or a second
// mention), or null; a new file is noted.
const char* NamedBefore(const char* name, std::vector<SeenFile>* seen) {
  // A URL has no device and inode to compare, so the same URL given twice is kept twice.
  if (IsUrl(name)) return nullptr;
  char path[kPathTokenBufferSize];
  std::snprintf(path, sizeof path, "%s", name);
  ExpandPathTokens(path, nullptr, sizeof path);
  struct stat st;
  if (stat(path, &st) != 0) return nullptr;  // opening it tells why
  // Inode numbers are unique only within one file system, so the device has to match too.
  for (const SeenFile& f : *seen)
    if (f.device == st.st_dev && f.inode == st.st_ino) return f.name;
  // Only the pointer is stored; the name must outlive the list.
  seen->push_back({st.st_dev, st.st_ino, name});
  return nullptr;
}

void IgnoreDatabase(const char* name, const char* reason) {
  char shown[kPathTokenBufferSize];
  MakeCompactDatabaseName(name, 0, shown, sizeof(shown));
  ReportWarning("Ignoring database file", shown, reason);
}

}  // namespace

namespace {
// The database the run is loading, for the messages about it.
char LoadingDatabase[kPathTokenBufferSize] = "";
}  // namespace

void NoteDatabaseName(const char* path) {
  std::snprintf(LoadingDatabase, sizeof LoadingDatabase, "%s", path ? path : "");
}

// Reports the failure and sets the process status, but returns normally, so the caller has to stop
// loading itself. A path given here also replaces the noted name.
void RefuseDatabase(const char* path, const char* reason) {
  if (path) NoteDatabaseName(path);
  const char* last = LoadingDatabase;
  ShowMessage("The statistics database %s cannot be loaded (%s).\nIt is left as it is; move it "
              "away to start a new database.\n",
              last, reason ? reason : "");
  char why[300];
  std::snprintf(why, sizeof why, "%s; move the file away to start afresh", reason ? reason : "");
  ReportFailure(kExitDatabase, "cannot load statistics database", last, why);
  SetProcessStatus(kStatusDatabaseFailed);
}

// The checks run in a fixed order: path refusal, then repeated file, then probe. A database named
// twice is therefore reported as a repeated file and counted in named_twice, and does not reach
// the test for a second database.
int FilterInputLogs(const char** names, int count, const char* database_path, int* named_twice) {
  ResetZeroByteOverride();  // a new run starts with the user's setting
  // Set before the early return, so the caller reads a valid count even for an empty list.
  if (named_twice) *named_twice = 0;
  if (!names || count <= 0) return 0;
  std::vector<InputLog> kept;
  kept.reserve(static_cast<size_t>(count));
  bool database_accepted = false;
  std::vector<SeenFile> seen;
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    if (!name) continue;
    if (const char* refusal = LogPathRefusal(name)) {
      // Never opened: a directory gives nothing to read and a FIFO would
      // be consumed by the format probe.
      ShowMessage("Cannot use log file '%s'\n%s\n", name, refusal);
      ReportFailure(kExitInput, "cannot use log", name, refusal);
      continue;
    }
    if (const char* earlier = NamedBefore(name, &seen)) {
      // Read twice, every hit would count twice.
      const std::string why = std::string("the same file as ") + earlier + "; read once";
      ReportWarning("log named twice", name, why.c_str());
      if (named_twice) ++*named_twice;
      continue;
    }
    int format = 0;
    int first_date = 0;
    int compact = 0;
    ProbeLogFile(name, &format, &first_date, nullptr, &compact);
    format &= ~kVhostFlag;
    if (format == kFormatDatabase) {
      if (gSettings.clustering_enabled) {
        IgnoreDatabase(name,
                       "A compact database cannot be reprocessed when cluster analysis is enabled.");
      } else if (database_path && database_path[0]) {
        IgnoreDatabase(name, "A compact database is already specified within your settings.");
      } else if (database_accepted) {
        IgnoreDatabase(name, "Only a single compact database may be reprocessed at a time.");
      } else {
        database_accepted = true;
        kept.push_back({name, kAcceptedDatabaseDate});
      }
      continue;
    }
    if (format == kFormatCompactDatabase) continue;  // a run does not read these
    kept.push_back({name, first_date});
  }
  // Equal dates keep their given order, which matters for undated logs, as they all carry 0.
  std::stable_sort(kept.begin(), kept.end(), [](const InputLog& a, const InputLog& b) {
    return a.first_date < b.first_date;
  });
  for (size_t i = 0; i < kept.size(); ++i) names[i] = kept[i].name;
  for (int i = static_cast<int>(kept.size()); i < count; ++i) names[i] = nullptr;
  return static_cast<int>(kept.size());
}

DomainStats* LoadDatabaseDomains(gzFile stream) {
  if (!stream) return DomainTable[0];
  const int first = HighestDomainIndex;
  bool damaged = false;
  const int last = LoadDatabase(stream, first, &gRunCounters.db_loaded_hits, &damaged);
  // Closed before the result is looked at, so the damaged path releases the stream as well.
  CloseDatabaseStream(stream);
  if (damaged) {
    // Never saved over: the run stops and the file stays as it is.
    RefuseDatabase(nullptr, "damaged, cut short or holding impossible values");
    return nullptr;
  }
  if (last < first) return DomainTable[0];
  HighestDomainIndex = last;

  // The range is rebuilt over the whole table. firstDomain lets the first domain set both ends:
  // with first days 20 and 12 the result is 12, whereas comparing against the initial 0 would
  // leave 0.
  gRunTotals.first_day = 0;
  gRunTotals.last_day = 0;
  bool firstDomain = true;
  for (int i = 0; i <= HighestDomainIndex; ++i) {
    const DomainStats* d = DomainTable[i];
    if (!d) continue;
    if (firstDomain || d->firstDay < gRunTotals.first_day) gRunTotals.first_day = d->firstDay;
    if (firstDomain || d->lastDay > gRunTotals.last_day) gRunTotals.last_day = d->lastDay;
    firstDomain = false;
    gRunTotals.errors += d->errors;
    gRunTotals.hits += d->hits;
    gRunTotals.not_modified += d->cachedHits;
    gRunTotals.not_found += d->notFound;
    gRunTotals.temporary_redirects += d->temporaryRedirects;
    gRunTotals.bytes = AddSaturated64(gRunTotals.bytes, d->bytes);
    gRunTotals.bytes_in += d->bytesIn;
  }
  gRunCounters.db_first_day = gRunTotals.first_day;
  gRunCounters.db_last_day = gRunTotals.last_day;

  DomainStats* first_domain = DomainTable[0];
  if (gSettings.multidomains == 0 && gSettings.multiwebcasts && first_domain && !first_domain->webcast) {
    // A single loaded domain can be moved up to slot 1 behind a new domain in slot 0. With more
    // than one, the loaded statistics are dropped instead.
    if (HighestDomainIndex == 0) {
      DomainStats* dummy = CreateDomain(1, "Dummy", 1, 1);
      if (dummy) {
        // CreateDomain has put the new domain in slot 1, so the two trade places. Each index must
        // match its slot and HighestDomainIndex must reach 1, or DomainSlots::Find would pass the
        // domain over.
        DomainTable[0] = dummy;
        DomainTable[1] = first_domain;
        dummy->index = 0;
        first_domain->index = 1;
        HighestDomainIndex = 1;
        dummy->webcast = 1;
        first_domain->webcast = 1;
        dummy->next = first_domain;
      }
    } else {
      // Uses HighestDomainIndex as its upper bound, so that is reset only afterwards. Slot 0 is
      // then null, and so is the result.
      FreeAllDomains();
      HighestDomainIndex = 0;
      // The run goes on without the database's statistics.
      gRunTotals = RunTotals{};
      gRunCounters.db_loaded_hits = 0;
      gRunCounters.db_dropped = 1;
    }
  }
  return DomainTable[0];
}
