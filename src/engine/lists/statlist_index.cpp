// The hash index of a statistics list and the lookups through it. Entries
// are identified by their 32-bit name hash alone; the index maps a hash to
// the entry's position and is sized to stay at most half full, so a lookup
// stays a probe or two whatever the list size.
#include "engine/lists/statlist_index.h"

#include <cstdlib>

#include "common/hash.h"
#include "engine/core/diagnostics.h"

namespace {

using statlist_detail::SlotOf;

// The entry of `hash` without making it current; null when the index is
// absent or stale, or the hash is not there.
const StatEntry* PeekEntry(const StatList* list, uint32_t hash) {
  if (!list || !list->index || list->rebuild || !list->entries) return nullptr;
  for (uint32_t s = SlotOf(hash, list->indexSize);; s = (s + 1) & (list->indexSize - 1)) {
    const StatIndexSlot& slot = list->index[s];
    if (slot.position == 0) return nullptr;
    if (slot.hash == hash) return slot.position <= list->used ? &list->entries[slot.position - 1] : nullptr;
  }
}

}  // namespace

namespace statlist_detail {

void IndexInsert(StatList* list, int32_t position) {
  const uint32_t hash = list->entries[position].hash;
  uint32_t s = SlotOf(hash, list->indexSize);
  for (;;) {
    StatIndexSlot& slot = list->index[s];
    if (slot.position == 0 || slot.hash == hash) {
      // A later entry with the same hash wins, as a rebuilt chain would find it first.
      slot.hash = hash;
      slot.position = position + 1;
      return;
    }
    s = (s + 1) & (list->indexSize - 1);
  }
}

uint32_t IndexSizeFor(int64_t entries) {
  uint32_t size = 16;
  while (size < entries * 2 && size < (1u << 31)) size <<= 1;
  return size;
}

// Makes an index of `size` slots holding every used entry.
bool BuildIndex(StatList* list, uint32_t size) {
  auto* index = static_cast<StatIndexSlot*>(EngineCalloc(size, sizeof(StatIndexSlot)));
  if (!index) {
    ReportOutOfMemory("Failed alloc headHashRef", static_cast<long>(size) * sizeof(StatIndexSlot));
    return false;
  }
  free(list->index);
  list->index = index;
  list->indexSize = size;
  for (int32_t i = 0; i < list->used; ++i) IndexInsert(list, i);
  list->rebuild = false;
  return true;
}

StatEntry* EntryAt(StatList* list, int32_t index) {
  if (!list || !list->entries || index < 0 || index >= list->used) return nullptr;
  list->current = index;
  return &list->entries[index];
}

}  // namespace statlist_detail

using namespace statlist_detail;

// ---- Lookup ----

StatEntry* FindStatByHash(StatList* list, uint32_t hash) {
  if (!list || !list->entries) return nullptr;
  return FindEntryByHash(list, hash);
}

StatEntry* FindOrAddStatAt(StatList* list, const char* name, uint32_t hash, int32_t* at) {
  if (*at >= 0) {
    list->current = *at;
    return &list->entries[*at];
  }
  StatEntry* e = FindOrAddStatWithHash(list, name, hash);
  if (e) *at = static_cast<int32_t>(e - list->entries);
  return e;
}

StatEntry* FindStat(StatList* list, const char* name) {
  if (!list || !name) return nullptr;
  return FindStatByHash(list, HashitName(name, nullptr));
}

int32_t FindStatIndexByHash(StatList* list, uint32_t hash) {
  StatEntry* e = FindStatByHash(list, hash);
  return e ? e->index : -1;
}

StatEntry* GetStatEntry(StatList* list, int32_t index) { return EntryAt(list, index); }

const char* GetStatNameBytesByHash(StatList* list, uint32_t hash, StatEntry** entry, uint32_t* bytes) {
  if (!list || hash == 0 || !bytes) return nullptr;
  StatEntry* e = FindStatByHash(list, hash);
  if (entry) *entry = e;
  *bytes = e ? static_cast<uint32_t>(static_cast<uint64_t>(e->bytes) & 0xFFFFFFFFu) : 0;
  return e ? GetName(e) : nullptr;
}

const StatEntry* PeekStatByHash(const StatList* list, uint32_t hash) { return PeekEntry(list, hash); }

// ---- Prefetching ----

void PrefetchStatSlot(const StatList* list, uint32_t hash) {
  if (list && list->index && !list->rebuild) __builtin_prefetch(&list->index[SlotOf(hash, list->indexSize)], 0);
}

void PrefetchStatEntry(const StatList* list, uint32_t hash) {
  if (const StatEntry* e = PeekEntry(list, hash)) PrefetchEntryLines(e);
}

void PrefetchStatRecords(const StatList* list, uint32_t hash) {
  if (const StatEntry* e = PeekEntry(list, hash)) PrefetchEntryRecords(e);
}

void PrefetchStatItems(const StatList* list, uint32_t hash) {
  if (const StatEntry* e = PeekEntry(list, hash)) PrefetchEntryItems(e);
}

void RehashStatList(StatList* list) {
  if (!list || !list->rebuild || !list->entries) return;
  BuildIndex(list, IndexSizeFor(list->capacity > list->used ? list->capacity : list->used));
}
