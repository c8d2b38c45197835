/*
 * Makes, grows, fills, merges and frees lists of named statistics entries. Entries lie in one
 * array in the order they were added, and an index of hash slots leads from a name's hash to a
 * position in that array. An add looks the hash up, makes an entry if there is none, then counts
 * the hit in both the entry and the list's totals. Growing may move the array, so a StatEntry
 * pointer held across an add can go stale, while its position stays good. InitStatList must come
 * before the other calls on a list's storage.
 */
#include "engine/lists/statlist.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/core/diagnostics.h"
#include "engine/lists/statlist_index.h"
#include "common/hash.h"
#include "common/numbers.h"
#include "common/ipv4.h"

namespace {

bool Resize(StatList* list, int64_t newCapacity, const char* failMessage) {
  // A size above half the int32_t range is turned back into the present capacity, so the next test
  // refuses it. The same test catches a growth step of 0.
  if (newCapacity > std::numeric_limits<int32_t>::max() / 2) newCapacity = list->capacity;
  if (newCapacity <= list->capacity) {
    ReportOutOfMemory(failMessage, static_cast<long>(newCapacity));
    return false;
  }
  void* grown = EngineRealloc(list->entries, static_cast<size_t>(newCapacity) * sizeof(StatEntry));
  if (!grown) {
    ReportOutOfMemory(failMessage, static_cast<long>(newCapacity));
    return false;
  }
  // The new room is not cleared here: an entry is cleared as it is added, so
  // pages of room never used are never touched.
  list->entries = static_cast<StatEntry*>(grown);
  ++list->growCount;
  list->capacity = static_cast<int32_t>(newCapacity);
  return true;
}

}  // namespace

using namespace statlist_detail;

// ---- Lifetime ----

void InitStatList(StatList* list, DomainStats* owner, int32_t capacity) {
  // Overwrites the whole struct without freeing anything, so a list that already holds entries
  // must go through DestroyStatList first. With a capacity of 0 or less the list has no array and
  // no growth step, and adds to it return null.
  if (!list) return;
  memset(list, 0, sizeof *list);
  list->owner = owner;
  list->current = -1;
  if (capacity <= 0) return;
  // Small lists grow by ten times their first size: 7 gives a step of 70, while 8 gives a step of
  // 8.
  list->growStep = capacity <= 7 ? capacity * 10 : capacity;
  list->entries = static_cast<StatEntry*>(EngineCalloc(static_cast<size_t>(capacity), sizeof(StatEntry)));
  if (!list->entries) {
    ReportOutOfMemory("Failed alloc stat", static_cast<long>(capacity) * static_cast<long>(sizeof(StatEntry)));
    list->growStep = 0;
    return;
  }
  list->capacity = capacity;
  const uint32_t size = IndexSizeFor(capacity);
  list->index = static_cast<StatIndexSlot*>(EngineCalloc(size, sizeof(StatIndexSlot)));
  if (!list->index) {
    ReportOutOfMemory("Failed alloc headPtr", static_cast<long>(size) * static_cast<long>(sizeof(StatIndexSlot)));
    return;
  }
  list->indexSize = size;
  // Makes the first lookup take the slow path instead of probing this still unused index.
  list->rebuild = true;
}

void DestroyStatList(StatList* list) {
  // Frees what the used entries own before the array that holds them, but not the struct itself.
  // Totals and mode flags stay as they were; the nulled pointers leave a second call nothing to
  // free.
  if (!list) return;
  if (list->entries) {
    for (int32_t i = 0; i < list->used; ++i) FreeStatEntry(&list->entries[i]);
  }
  free(list->entries);
  free(list->index);
  list->entries = nullptr;
  list->index = nullptr;
  list->indexSize = 0;
  list->used = 0;
  list->capacity = 0;
  list->current = -1;
}

StatList* ResetStatList(DomainStats* owner, StatList* list, int32_t capacity) {
  if (!list) {
    list = static_cast<StatList*>(EngineCalloc(1, sizeof(StatList)));
    if (!list) {
      ReportOutOfMemory("Failed alloc stat", sizeof(StatList));
      return nullptr;
    }
    InitStatList(list, owner, capacity);
    return list;
  }
  // An empty list comes back as it is, and the capacity and owner passed in are ignored.
  if (list->used == 0) return list;
  // InitStatList clears the whole struct, so these three settings are carried over by hand. The
  // label, name callback, filter and session time-out are not, and the caller has to set them
  // again.
  const uint8_t history = list->historyFlags, detail = list->detailMode, mode = list->nameMode;
  DestroyStatList(list);
  InitStatList(list, owner, capacity);
  list->historyFlags = history;
  list->detailMode = detail;
  list->nameMode = mode;
  return list;
}

void DeleteStatList(StatList* list) {
  if (!list) return;
  DestroyStatList(list);
  free(list);
}

// ---- Adding ----

int ExpandStatList(StatList* list) {
  if (!list) return 0;
  const int64_t cap = list->capacity;
  // Up to 4999 entries the list grows by its fixed step, beyond that by an eighth: 100 with step
  // 100 becomes 200, and 5000 becomes 5625. The index is not touched here; AddStatWithHashSlow
  // enlarges it when needed.
  const int64_t next = cap > 4999 ? cap + cap / 8 : cap + list->growStep;
  return Resize(list, next, "StatList Failed to Add") ? 1 : 0;
}

StatEntry* FindOrAddStat(StatList* list, const char* name) {
  if (!list || !name || !list->entries) return nullptr;
  return FindOrAddStatWithHash(list, name, HashitName(name, nullptr));
}

StatEntry* AddStatWithHashSlow(StatList* list, const char* name, uint32_t hash) {
  if (!list || !name || !list->entries) return nullptr;
  // The hash alone identifies an entry; the name is used only if a new one has to be made.
  if (StatEntry* found = FindEntryByHash(list, hash)) return found;
  if (list->rebuild || !list->index) return nullptr;  // the index could not be made
  if (list->used == list->capacity && !ExpandStatList(list)) return nullptr;
  // Keeps the index at most half full, because a probe for an absent hash stops only at an empty
  // slot. With 8 entries and 16 slots, a ninth entry gives 18 > 16 and forces a larger index.
  if (static_cast<int64_t>(list->used + 1) * 2 > list->indexSize &&
      !BuildIndex(list, IndexSizeFor(list->capacity)))
    return nullptr;

  const int32_t position = list->used;
  StatEntry* e = &list->entries[position];
  memset(e, 0, sizeof *e);
  uint32_t address = 0;
  switch (list->nameMode) {
    case kNameBorrowFixed:
    case kNameBorrowList:
      // Only the pointer is kept, so the caller's text must outlive the entry.
      e->name = name;
      break;
    case kNamePackIPv4:
      // A result of 0 means the name is not packed but copied as text by the default case.
      address = ParseIPv4(name);
      if (address) {
        e->address = address;
        e->nameLength = kNamePackedAddress;
        break;
      }
      [[fallthrough]];
    default:
      SetStatName(e, name);
      if (!e->name) {
        ReportOutOfMemory("Cant alloc - new character", static_cast<long>(strlen(name)) + 1);
        // As used has not been raised yet, the next add takes this same position.
        memset(e, 0, sizeof *e);
        return nullptr;
      }
      break;
  }
  // The second history hangs from the first, so kHistorySecond without kHistoryFirst makes
  // neither. If a record cannot be allocated the entry is still added, and counting skips the
  // missing history.
  if (list->historyFlags & kHistoryFirst) {
    e->history = NewTimeRec();
    if (e->history && (list->historyFlags & kHistorySecond)) e->history->second = NewTimeRec();
  }
  if (list->detailMode == kDetailSession) e->session = NewSessionRec();
  e->index = position;
  e->hash = hash;
  e->kind = kKindUnset;
  e->kind2 = kKindUnset;
  // The entry is indexed only after the last step that can fail, so no slot points to an abandoned
  // entry.
  IndexInsert(list, position);
  list->current = position;
  ++list->used;
  return e;
}

StatEntry* AddStatWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, uint32_t hash,
                           int32_t time, int32_t mask) {
  // Counts totals only: histories and the list's previousHitTime stay untouched, unlike in
  // AddStatHitWithHash.
  StatEntry* e = FindOrAddStatWithHash(list, name, hash);
  if (e) CountStatHit(list, bytes, bytesIn, e, time, mask);
  return e;
}

StatEntry* AddStatHit(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, int32_t time,
                      int32_t mask, int32_t key) {
  if (!list || !name || !list->entries) return nullptr;
  return AddStatHitWithHash(list, bytes, bytesIn, name, HashitName(name, nullptr), time, mask, key);
}

StatEntry* AddStatHitWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, uint32_t hash,
                              int32_t time, int32_t mask, int32_t key) {
  StatEntry* e = FindOrAddStatWithHash(list, name, hash);
  if (e) CountStatHitAndHistory(list, bytes, bytesIn, e, time, mask, key);
  return e;
}

StatEntry* AddStatHitSessionWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name,
                                     uint32_t hash, int32_t time, int32_t mask, int32_t key, int32_t pageCode,
                                     int32_t status) {
  // The inner call must run first: it saves the entry's earlier lastHit in previousHitTime, which
  // TrackHitSession then hands to the session step.
  return TrackHitSession(list, AddStatHitWithHash(list, bytes, bytesIn, name, hash, time, mask, key), bytes, time,
                         mask, pageCode, status);
}

// ---- Merging ----

int MergeStatEntry(StatList* list, StatEntry* target, const StatEntry* source, bool addToTotals) {
  if (!target || !source) return 1;
  // Pass addToTotals as false when the list's totals already include the source; a null list also
  // leaves just the target to be changed.
  if (addToTotals && list) {
    list->hits += source->hits;
    list->sessions += source->sessions;
    list->bytes = AddSaturated64(list->bytes, source->bytes);
    list->bytesIn = AddSaturated64(list->bytesIn, source->bytesIn);
    list->visitors += source->visitors;
    list->pages += source->pages;
    list->errors += source->errors;
    list->duration = AddClamped32(list->duration, source->duration);
  }
  target->hits += source->hits;
  target->sessions += source->sessions;
  target->bytes = AddSaturated64(target->bytes, source->bytes);
  target->bytesIn = AddSaturated64(target->bytesIn, source->bytesIn);
  target->visitors += source->visitors;
  target->pages += source->pages;
  target->errors += source->errors;
  target->duration = AddClamped32(target->duration, source->duration);
  // From here values are replaced, not added, so the source merged last wins: a lastHit of 500
  // becomes 300 if the source says 300.
  target->kind = source->kind;
  target->kind2 = source->kind2;
  target->sessionStart = source->sessionStart;
  target->lastHit = source->lastHit;
  // The records are shared from here on; see DetachStatRecords.
  target->history = source->history;
  target->session = source->session;
  target->clip = source->clip;
  return 1;
}

void DetachStatRecords(StatList* list) {
  // Drops the record pointers without freeing them, for a list whose records another list holds
  // after a merge. Call it before DestroyStatList, so that the shared records are not reached from
  // both lists.
  if (!list) return;
  for (int32_t i = 0; i < list->used; ++i) {
    list->entries[i].history = nullptr;
    list->entries[i].session = nullptr;
    list->entries[i].clip = nullptr;
  }
  // With the flags cleared, entries added later get no records and the history accessors find
  // none.
  list->historyFlags = 0;
  list->detailMode = 0;
}
