// The process-wide list of input logs the next run reads. Entries point into
// one text pool that is allocated on first use and never released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMaxInputLogs = 4000;
inline constexpr size_t kInputLogPoolSize = 1040000;

struct InputLogList {
  char* names[kMaxInputLogs];
  int32_t count;
};

extern InputLogList gInputLogs;

// Stores the name as entry `index` (0 starts a new list, a lower index cuts
// the list after it); names shorter than two characters, names that do not
// fit the pool and indexes past the last entry are dropped. Returns the count.
int AddInputLog(const char* name, int index);
int AddInputLogAt(const char* name, int index);
// Adds every regular file that a local wildcard (path tokens expanded, the
// file-name part matched without case) names, settings files left out, in
// name order from `index` on; returns the next index. A folder that cannot
// be opened is reported, adds nothing and sets `*folderFailed`.
int ExpandInputLogWildcard(const char* pattern, int index, bool* folderFailed = nullptr);
// Adds a log, URL or wildcard at the end of the list.
int AddInputLogPattern(const char* name);

// The names AddInputLogPattern was given, wildcards as they were, in order,
// while the list is still what they made (empty once the list was set or
// emptied by other means): a server that runs again and again expands them
// anew at each run.
std::vector<std::string> GivenInputLogs();
// Rebuilds the list from GivenInputLogs (a pattern that matches nothing is
// reported as at start); returns the count. A list set by other means stays.
int ExpandGivenInputLogs();
// The folders the given names lie in (path tokens of today expanded).
std::vector<std::string> GivenInputLogFolders();
char* GetInputLogPool(size_t size);
