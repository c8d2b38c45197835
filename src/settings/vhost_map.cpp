/*
 * Maps host name patterns to folders in an ordered linked list, and uses it to move the path in a
 * caller's buffer to the folder of a given host. AddVhostPath appends, so the order of adding
 * decides which entry wins a lookup. CopyVhostPathList builds its copy through the same function,
 * and the entries live on the heap until FreeVhostPathList deletes them.
 */
#include "settings/vhost_map.h"

#include <cstring>

#include "common/strings.h"
#include "common/wildcard.h"
#include "settings/settings_record.h"

namespace {

bool PatternMatches(const char* pattern, const char* name, bool ignore_case) {
  return WildcardMatch(name, pattern, ignore_case ? 1 : 0) != 0;
}

// Folder part through the last '/', else '\', else ':'.
size_t DirPartLength(const char* path) {
  const char* cut = std::strrchr(path, '/');
  if (!cut) cut = std::strrchr(path, '\\');
  if (!cut) cut = std::strrchr(path, ':');
  return cut ? static_cast<size_t>(cut - path) + 1 : 0;
}

}  // namespace

VhostPathEntry* AddVhostPath(VhostPathMap* map, char* pattern, char* path) {
  if (!map) return nullptr;
  if (pattern) TrimLineEnd(pattern);
  if (path) TrimLineEnd(path);
  auto* entry = new VhostPathEntry{};
  std::snprintf(entry->pattern, sizeof entry->pattern, "%s", pattern ? pattern : "");
  std::snprintf(entry->path, sizeof entry->path, "%s", path ? path : "");
  // tail is the link to fill, so an empty list needs no case of its own. The walk counts as it
  // goes: after two entries the new one gets position 3.
  VhostPathEntry** tail = &map->first;
  int count = 0;
  while (*tail) {
    tail = &(*tail)->next;
    ++count;
  }
  entry->position = count + 1;
  *tail = entry;
  return entry;
}

int VhostPathCount(const VhostPathEntry* first) {
  int n = 0;
  for (; first; first = first->next) ++n;
  return n;
}

void FreeVhostPathList(VhostPathMap* map) {
  if (!map) return;
  VhostPathEntry* e = map->first;
  while (e) {
    VhostPathEntry* next = e->next;
    delete e;
    e = next;
  }
  map->first = nullptr;
}

int CopyVhostPathList(VhostPathMap* dest, const VhostPathMap* source) {
  if (!dest || !source) return 0;
  dest->first = nullptr;
  int n = 0;
  for (const VhostPathEntry* e = source->first; e; e = e->next, ++n) {
    // AddVhostPath trims its arguments in place, so it gets local copies and the const source
    // stays as it was.
    char pattern[sizeof e->pattern];
    char path[sizeof e->path];
    std::memcpy(pattern, e->pattern, sizeof pattern);
    std::memcpy(path, e->path, sizeof path);
    AddVhostPath(dest, pattern, path);
  }
  return n;
}

int VhostPathListMatches(const VhostPathEntry* first, const char* name) {
  if (!name) return 0;
  for (; first; first = first->next)
    if (PatternMatches(first->pattern, name, false)) return 1;
  return 0;
}

char* LookupVhostPath(const VhostPathEntry* first, const char* host, char* buffer, size_t size) {
  if (!host || !buffer || size == 0) return nullptr;
  const VhostPathEntry* found = nullptr;
  for (const VhostPathEntry* e = first; e; e = e->next) {
    if (PatternMatches(e->pattern, host, true)) {
      // A matching pattern with an empty path ends the search, so later entries cannot apply to
      // this host.
      if (!e->path[0]) return nullptr;
      found = e;
      break;
    }
    // A pattern naming a host with its "www." also covers the bare host.
    const char* bare = SkipWwwPrefix(e->pattern);
    if (bare && std::strcmp(bare, host) == 0) {
      found = e;
      break;
    }
  }
  if (!found) return nullptr;

  char file_name[512];
  // Saved first, because the next snprintf overwrites the buffer it comes from. With "out/r.html"
  // in the buffer, an entry path "v/x/" gives "v/x/r.html", while "v/x" gives "v/r.html", since
  // only the part through the last separator is used.
  std::snprintf(file_name, sizeof file_name, "%s", buffer + DirPartLength(buffer));
  size_t dir_len = DirPartLength(found->path);
  std::snprintf(buffer, size, "%.*s%s", static_cast<int>(dir_len), found->path, file_name);
  size_t n = std::strlen(buffer);
  // Without a file name the result ends in a separator, and that one character is cut: "v/x/"
  // becomes "v/x".
  if (n > 0 && (buffer[n - 1] == ':' || buffer[n - 1] == '/' || buffer[n - 1] == '\\')) buffer[n - 1] = '\0';
  return buffer;
}

char* GetVirtualHostPath(const char* host, char* buffer, size_t size) {
  return LookupVhostPath(gSettings.vhostpath.first, host, buffer, size);
}

void WriteVhostPathList(FILE* file, const VhostPathEntry* first) {
  if (!file) return;
  for (; first; first = first->next) std::fprintf(file, "vhostpath %s %s\n", first->pattern, first->path);
}
