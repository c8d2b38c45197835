// Entry names and agent indices that a statistics database keeps only as
// hashes or positions, restored after it is loaded.
#include <cstring>
#include <unordered_map>

#include "common/hash.h"
#include "engine/classify/classify.h"
#include "engine/lists/domains.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"

// Repairs lists after loading in two ways. Entries regain their names when a candidate text, or an
// entry of another list, has the same hash; clients have their stored agent, browser and system
// indices rewritten as list positions. The remapping reads the old index fields, so the lists must
// not be renumbered before it.
int RestoreNameFromTable(StatEntry* entry, const char* const* table, int count) {
  if (!entry || !table) return 0;
  for (int i = 0; i < count; ++i) {
    // The hash follows the current ignore-case setting, so a text matches only if the entry was
    // hashed the same way.
    if (table[i] && HashitName(table[i], nullptr) == entry->hash) return RenameStat(entry, table[i]) ? 1 : 0;
  }
  return 0;
}

int RestoreHourName(StatEntry* entry) { return RestoreNameFromTable(entry, HourNames, 24); }
int RestoreWeekdayName(StatEntry* entry) { return RestoreNameFromTable(entry, WeekdayNames, 7); }
int RestoreOsName(StatEntry* entry) { return RestoreNameFromTable(entry, OsNames, kOsNameCount); }

int RestoreStatusName(StatEntry* entry) {
  if (!entry) return 0;
  return RenameStat(entry, StatusCodeMessageId(entry->visitors)) ? 1 : 0;
}

int RestoreNameByHash(StatEntry* entry, StatList* other) {
  if (!entry || !other) return 0;
  StatEntry* source = FindStatByHash(other, entry->hash);
  if (!source) return 0;
  char buffer[16];
  const char* name = GetNameInto(source, buffer);
  return RenameStat(entry, name) ? 1 : 0;
}

void RenumberStats(StatList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->used; ++i) list->entries[i].index = i;
}

namespace {

// Index field to position, built once per list (the first entry holding an
// index wins, as a scan from the front would find).
std::unordered_map<int32_t, int32_t> PositionsByIndex(const StatList* list) {
  std::unordered_map<int32_t, int32_t> map;
  if (!list) return map;
  // emplace keeps an existing key: indices 5, 9, 5 give 5 to 0 and 9 to 1.
  for (int32_t i = 0; i < list->used; ++i) map.emplace(list->entries[i].index, i);
  return map;
}

int32_t PositionOf(const std::unordered_map<int32_t, int32_t>& map, int32_t index) {
  auto it = map.find(index);
  // An index that no entry holds becomes position 0, as does every index when the list is null.
  return it == map.end() ? 0 : it->second;
}

}  // namespace

void RemapClientAgents(DomainStats* d) {
  // Without a client list the three lists also keep their old index fields.
  if (!d || !d->client) return;
  const auto agents = PositionsByIndex(d->unrecagent);
  const auto browsers = PositionsByIndex(d->browser);
  const auto systems = PositionsByIndex(d->oper);
  for (int32_t i = 0; i < d->client->used; ++i) {
    StatEntry& c = d->client->entries[i];
    const int32_t position = PositionOf(agents, c.visitors & 0xFFFF);
    // Only the low 16 bits are the agent: with index 7 at position 2, 0x00030007 becomes
    // 0x00030002.
    c.visitors = static_cast<int32_t>((static_cast<uint32_t>(c.visitors) & 0xFFFF0000u) |
                                      (static_cast<uint32_t>(position) & 0xFFFFu));
    c.kind = static_cast<uint8_t>(PositionOf(browsers, c.kind));
    c.kind2 = static_cast<uint8_t>(PositionOf(systems, c.kind2));
  }
  RenumberStats(d->unrecagent);
  RenumberStats(d->browser);
  RenumberStats(d->oper);
}
