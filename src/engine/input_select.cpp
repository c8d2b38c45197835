/*
 * Decides which of a run's inputs are read and in what order. FilterInputLogs probes each name,
 * sets aside the databases the run cannot take, sorts the rest by first date and writes the result
 * back into the caller's own array. Accepted and refused databases go through the same loop, where
 * a refusal shows a notice with the display name built above it. IsDatabaseFile tells a statistics
 * database by its first four bytes.
 */
#include "engine/input_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/pathtokens.h"
#include "common/status.h"
#include "common/strings.h"
#include "common/url.h"
#include "engine/logformat.h"
#include "engine/logprobe.h"
#include "settings/settings_record.h"

namespace {

constexpr int kVhostFlag = 0x1000;
// Below the 0 that first_date starts from, so the accepted database sorts ahead of logs without a
// date.
constexpr int kAcceptedDatabaseDate = -1;

struct InputLog {
  const char* name;
  int first_date;
};

// The name a statistics database is shown under: trimmed, with ".vdb"
// unless it has it, path tokens expanded; empty for a URL.
void DatabaseDisplayName(const char* name, char* out, size_t size) {
  out[0] = '\0';
  const char* start = name;
  while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n') ++start;
  size_t len = std::strlen(start);
  while (len && (start[len - 1] == ' ' || start[len - 1] == '\t' || start[len - 1] == '\r' ||
                 start[len - 1] == '\n')) {
    --len;
  }
  if (len == 0) return;
  char trimmed[kPathTokenBufferSize];
  std::snprintf(trimmed, sizeof(trimmed), "%.*s", static_cast<int>(len), start);
  const size_t n = std::strlen(trimmed);
  // " stats " has become "stats" here and gets the ending, while "Stats.VDB" keeps its own because
  // the comparison ignores case.
  if (n < 4 || StrICompare(trimmed + n - 4, ".vdb") != 0) {
    StrAppendBounded(trimmed, ".vdb", sizeof(trimmed));
  }
  ExpandPathTokens(trimmed, out, size);
  if (IsUrl(out)) out[0] = '\0';
}

void IgnoreDatabase(const char* name, const char* reason) {
  char shown[kPathTokenBufferSize];
  DatabaseDisplayName(name, shown, sizeof(shown));
  ShowNotice("Ignoring database file:\n\n%s\n\n%s", shown, reason);
}

}  // namespace

int FilterInputLogs(const char** names, int count, const char* database_path) {
  ResetZeroByteOverride();  // a new run starts with the user's setting
  if (!names || count <= 0) return 0;
  std::vector<InputLog> kept;
  kept.reserve(static_cast<size_t>(count));
  bool database_accepted = false;
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    if (!name) continue;
    int format = 0;
    int first_date = 0;
    int compact = 0;
    ProbeLogFile(name, &format, &first_date, nullptr, &compact);
    // The flag shares the integer with the format code; left in, it would make the equality tests
    // below fail.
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
  // Stable, so logs with equal first dates keep the order they were given in.
  std::stable_sort(kept.begin(), kept.end(), [](const InputLog& a, const InputLog& b) {
    return a.first_date < b.first_date;
  });
  // kept holds the name pointers and is never longer than count, so the array can be overwritten
  // in place. With 5 names and 3 kept, slots 3 and 4 become null.
  for (size_t i = 0; i < kept.size(); ++i) names[i] = kept[i].name;
  for (int i = static_cast<int>(kept.size()); i < count; ++i) names[i] = nullptr;
  return static_cast<int>(kept.size());
}

int IsDatabaseFile(const char* name) {
  if (!name || !*name) return 0;
  // gzopen also reads files that are not compressed, so the magic is found in plain and gzipped
  // databases alike.
  gzFile stream = gzopen(name, "rb");
  if (!stream) return 0;
  char magic[4] = {};
  int got = gzread(stream, magic, sizeof magic);
  gzclose(stream);
  return got == 4 && memcmp(magic, "VXDB", 4) == 0;
}

DomainStats* LoadDatabaseDomains(gzFile stream) {
  if (stream) gzclose(stream);
  ShowNotice("%s", "Statistics databases cannot be loaded yet; the database input is passed over.\n");
  return nullptr;
}
