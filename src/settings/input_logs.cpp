/*
 * Keeps the list of logs to read and remembers the names and wildcards it was made from.
 * AddInputLogPattern records a name, adds its entries through AddInputLog or
 * ExpandInputLogWildcard and notes which entries came of it. Before the record is used,
 * ListIsGivenExpansion compares these notes with the list, so code that changes the list directly
 * makes the record invalid without having to touch it. ExpandGivenInputLogs replays a valid record
 * against the files present at that moment.
 */
#include "settings/input_logs.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/run_failures.h"
#include "common/paths.h"
#include "common/run_failures.h"
#include "common/pathtokens.h"
#include "common/wildcard.h"
#include "settings/settings_files.h"

InputLogList gInputLogs{};

namespace {

char* input_log_pool = nullptr;

// What AddInputLogPattern was given (see GivenInputLogs), each name with
// the entries it added to the list.
struct GivenLog {
  std::string name;
  std::vector<std::string> made;
};
std::vector<GivenLog> given_input_logs;

// Whether the list is still what the given names made (no one has set or
// emptied it since).
bool ListIsGivenExpansion() {
  // An empty record matches an empty list. A wildcard that found nothing has no entries here, so
  // it stays in the record and is tried again at the next expansion.
  int at = 0;
  for (const GivenLog& given : given_input_logs)
    for (const std::string& made : given.made) {
      if (at >= gInputLogs.count || !gInputLogs.names[at] || made != gInputLogs.names[at]) return false;
      ++at;
    }
  return at == gInputLogs.count;
}

bool IsUrlName(const char* name) {
  if (strncasecmp(name, "ftp:", 4) == 0 || strncasecmp(name, "http:", 5) == 0) return true;
  const char* dot = std::strrchr(name, '.');
  return dot && strncasecmp(dot, ".url", 4) == 0;
}

}  // namespace

char* GetInputLogPool(size_t size) {
  // The size counts at the first call only; AddInputLog relies on the block having
  // kInputLogPoolSize bytes.
  if (!input_log_pool) input_log_pool = new char[size];
  return input_log_pool;
}

int AddInputLog(const char* name, int index) {
  InputLogList& list = gInputLogs;
  if (!name) return list.count;
  // Remote wildcards are expanded from a server listing, which adds nothing yet.
  if (IsUrlName(name) && std::strchr(name, '*')) return list.count;
  size_t length = std::strlen(name);
  if (length < 2 || index < 0 || index >= kMaxInputLogs || index > list.count) return list.count;
  char* pool = GetInputLogPool(kInputLogPoolSize);
  size_t offset = 0;
  // New text goes behind the text of the last entry, even when index is lower: with 10 entries,
  // index 3 is stored after the tenth text and the count becomes 4. Index 0 starts the pool over
  // and overwrites earlier texts.
  if (index > 0 && list.count > 0) {
    const char* last = list.names[list.count - 1];
    offset = static_cast<size_t>(last - pool) + std::strlen(last) + 1;
  }
  if (offset + length + 1 > kInputLogPoolSize) return list.count;
  std::memcpy(pool + offset, name, length + 1);
  list.names[index] = pool + offset;
  list.count = index + 1;
  return list.count;
}

int AddInputLogAt(const char* name, int index) { return AddInputLog(name, index); }

int ExpandInputLogWildcard(const char* pattern, int index, bool* folderFailed) {
  if (folderFailed) *folderFailed = false;
  if (!pattern) return index;
  char expanded[kPathTokenBufferSize];
  std::snprintf(expanded, sizeof expanded, "%s", pattern);
  ExpandPathTokens(expanded, nullptr, sizeof expanded);
  char folder[kPathTokenBufferSize];
  PathDirPart(expanded, folder);
  const char* wildcard = PathFileName(expanded);
  // A bare "access*.log" is looked up in "./"; the slash is taken off below, which gives paths
  // such as "./access1.log".
  std::string dir = folder[0] ? folder : "./";
  DIR* listing = opendir(dir.c_str());
  if (!listing) {
    ReportFailure(kExitInput, "cannot open the log folder", dir.c_str(), std::strerror(errno));
    if (folderFailed) *folderFailed = true;
    return index;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing))
    if (WildcardMatch(entry->d_name, wildcard, 1)) names.push_back(entry->d_name);
  closedir(listing);
  // A steady order, whatever the file system lists first.
  std::sort(names.begin(), names.end());
  if (dir.back() == '/') dir.pop_back();
  for (const std::string& name : names) {
    std::string path = dir + "/" + name;
    struct stat info;
    // Folders, "." and ".." among them, and names that vanished since the listing drop out here.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (IsSettingsFile(path.c_str())) continue;
    int count = AddInputLog(path.c_str(), index);
    // When adding at the end of the list, a refused name returns the old count, so index stays and
    // the next name gets the same place.
    if (count == index + 1) index = count;
  }
  return index;
}

namespace {

int AddPatternToList(const char* name) {
  if (!IsUrlName(name) && std::strchr(name, '*')) {
    const int before = gInputLogs.count;
    bool folderFailed = false;
    ExpandInputLogWildcard(name, gInputLogs.count, &folderFailed);
    // A folder that could not be opened was already reported by the expansion, so it gets no
    // second message.
    if (gInputLogs.count == before && !folderFailed)
      ReportFailure(kExitInput, "no log matches", name, nullptr);
    return gInputLogs.count;
  }
  return AddInputLog(name, gInputLogs.count);
}

// Adds the name's entries and notes them as its own.
int AddGivenLog(GivenLog& given) {
  const int before = gInputLogs.count;
  AddPatternToList(given.name.c_str());
  given.made.clear();
  for (int i = before; i < gInputLogs.count; ++i) given.made.emplace_back(gInputLogs.names[i] ? gInputLogs.names[i] : "");
  return gInputLogs.count;
}

}  // namespace

int AddInputLogPattern(const char* name) {
  if (!name) return gInputLogs.count;
  // A list set or emptied by other means starts the record anew.
  if (!ListIsGivenExpansion()) given_input_logs.clear();
  given_input_logs.push_back({name, {}});
  return AddGivenLog(given_input_logs.back());
}

std::vector<std::string> GivenInputLogs() {
  std::vector<std::string> names;
  if (!ListIsGivenExpansion()) return names;
  for (const GivenLog& given : given_input_logs) names.push_back(given.name);
  return names;
}

int ExpandGivenInputLogs() {
  if (!ListIsGivenExpansion()) return gInputLogs.count;
  // The given names survive this because the record holds its own copies, not pointers into the
  // pool, which is now written over from its start.
  gInputLogs.count = 0;
  for (GivenLog& given : given_input_logs) AddGivenLog(given);
  return gInputLogs.count;
}

std::vector<std::string> GivenInputLogFolders() {
  std::vector<std::string> folders;
  for (const std::string& name : GivenInputLogs()) {
    if (IsUrlName(name.c_str())) continue;
    char expanded[kPathTokenBufferSize];
    std::snprintf(expanded, sizeof expanded, "%s", name.c_str());
    ExpandPathTokens(expanded, nullptr, sizeof expanded);
    char folder[kPathTokenBufferSize];
    PathDirPart(expanded, folder);
    // Each name adds its own folder, so the same folder can appear more than once.
    folders.emplace_back(folder[0] ? folder : "./");
  }
  return folders;
}
