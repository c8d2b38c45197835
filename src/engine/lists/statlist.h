// A statistics list: a growable array of named entries of one statistic of a
// domain, found by their 32-bit name hash, with the list's own totals, the
// session state of the hit being counted, iteration, sorting and accessors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/numbers.h"
#include "engine/lists/statentry.h"
#include "engine/records/timerec.h"

struct DomainStats;

using StatNameCallback = const char* (*)(int index);

// Count-mask bits of a list update.
enum StatCountMask : int32_t {
  kCountVisitor = 1,
  kCountPage = 2,
  kCountTrackSession = 16,
  kCountNewSession = 32,
  kCountSessionReferrer = 64,
  kCountError = 128,
};

// Name modes: how new entries hold their names.
enum StatNameMode : uint8_t {
  kNameCopy = 0,
  kNameBorrowFixed = 1,
  kNameBorrowList = 2,
  kNamePackIPv4 = 3,
};

// History flags and detail modes.
constexpr uint8_t kHistoryFirst = 1;
constexpr uint8_t kHistorySecond = 2;
constexpr uint8_t kDetailSession = 1;
constexpr uint8_t kDetailClip = 2;

// One slot of the hash index: entry position + 1 (0 empty) and its hash.
struct StatIndexSlot {
  uint32_t hash;
  int32_t position;
};

// The index slot a hash starts looking at.
inline uint32_t StatIndexSlotOf(uint32_t hash, uint32_t size) { return (hash * 0x9E3779B1u) & (size - 1); }

struct StatList {
  // Set when the list is made and read by every thread while logs are read:
  // kept off the cache lines of the counters below, which the list's
  // counting thread writes on every hit, so that reading them costs the
  // other threads no cache miss.
  StatNameCallback nameCallback;
  char label[16];
  uint8_t historyFlags;
  uint8_t detailMode;
  uint8_t nameMode;
  DomainStats* owner;
  char apart[64];

  int32_t used;
  int32_t capacity;
  int32_t growStep;
  int32_t growCount;
  uint32_t hits;
  int32_t visitors;
  int32_t pages;
  int32_t sessions;
  int32_t errors;
  int64_t bytes;
  int64_t bytesIn;
  int32_t duration;
  uint8_t sessionState;    // 0 none, 1 first session, 2 new session after the time-out
  int32_t sessionTimeout;  // streaming: seconds that stand for one hit
  int32_t cursor;          // FirstStat/NextStat; the client list keeps the referrer hash here
  StatFilter filter;
  int32_t previousHitTime;
  int32_t lastPageCode;
  StatEntry* entries;
  int32_t current;         // position of the current entry, -1 none
  StatIndexSlot* index;    // open addressing, power-of-two size, at most half full
  uint32_t indexSize;
  bool rebuild;            // index must be rebuilt before the next lookup
};

// What TrackClipEvents reads of a streaming hit.
struct ClipHitInfo {
  int32_t startPosition;   // seconds into the clip
  int32_t duration;        // seconds played
  const int32_t* events;   // pairs (code, value), ended by code 0; may be null
  int64_t byteCount;
  bool hasCpuAndLanguage;  // both the client's CPU and player-language texts
  int32_t logFormatCode;   // the domain's log format code
};

// ---- Lifetime ----
void InitStatList(StatList* list, DomainStats* owner, int32_t capacity);
void DestroyStatList(StatList* list);
StatList* ResetStatList(DomainStats* owner, StatList* list, int32_t capacity);
void DeleteStatList(StatList* list);  // DestroyStatList and frees a list made by ResetStatList

// ---- Lookup ----
StatEntry* FindStat(StatList* list, const char* name);
StatEntry* FindStatByHash(StatList* list, uint32_t hash);
int32_t FindStatIndexByHash(StatList* list, uint32_t hash);
StatEntry* GetStatEntry(StatList* list, int32_t index);
const char* GetStatNameBytesByHash(StatList* list, uint32_t hash, StatEntry** entry, uint32_t* bytes);
// The entry of the hash, changing nothing in the list (so several threads
// may look up at once); null too while the list awaits RehashStatList.
const StatEntry* PeekStatByHash(const StatList* list, uint32_t hash);

// ---- Prefetching ----
// Hints for a lookup of `hash` coming soon: each starts loading one step of
// what the lookup touches (the index slot; the entry; the entry's name and
// records), so the misses of several lists overlap. Each step is cheap once
// the step before it has arrived. They change nothing: no current entry, no
// index rebuild, no allocation.
void PrefetchStatSlot(const StatList* list, uint32_t hash);
void PrefetchStatEntry(const StatList* list, uint32_t hash);
void PrefetchStatRecords(const StatList* list, uint32_t hash);
// The step after the records: the history item and session event a hit
// adds to.
void PrefetchStatItems(const StatList* list, uint32_t hash);
// Steps 1 to 3 for the entry at a position the caller knows (no index slot
// to load); a position past the list's end loads nothing. Inline below: a
// stage thread asks it three times a hit.
inline void PrefetchStatAt(const StatList* list, int32_t position, int step);

// ---- Adding and counting ----
StatEntry* FindOrAddStat(StatList* list, const char* name);
StatEntry* AddStatHit(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, int32_t time,
                      int32_t mask, int32_t key);
// The same with the name's HashitName already at hand; `hash` must be that
// of `name`, so a hit that counts one name in several lists hashes it once.
// Inline below: the found entry, which nearly every call wants, costs the
// caller no call; a new entry, a missing list or an index to rebuild goes
// to AddStatWithHashSlow.
inline StatEntry* FindOrAddStatWithHash(StatList* list, const char* name, uint32_t hash);
StatEntry* AddStatWithHashSlow(StatList* list, const char* name, uint32_t hash);
StatEntry* AddStatWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, uint32_t hash,
                           int32_t time, int32_t mask);
StatEntry* AddStatHitWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, uint32_t hash,
                              int32_t time, int32_t mask, int32_t key);
StatEntry* AddStatHitSessionWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name,
                                     uint32_t hash, int32_t time, int32_t mask, int32_t key, int32_t pageCode,
                                     int32_t status);
// The same, for a caller that keeps where the entry of a name is while the
// list keeps its positions (as while logs are read): with `*at` >= 0 the
// entry there, made current as a look-up would; else the entry found or
// added, and `*at` set to its position.
StatEntry* FindOrAddStatAt(StatList* list, const char* name, uint32_t hash, int32_t* at);
inline void CountStatHit(StatList* list, int64_t bytes, int64_t bytesIn, StatEntry* entry, int32_t time,
                         int32_t mask);
// CountStatHit and the entry's histories, as AddStatHit counts a found entry.
inline void CountStatHitAndHistory(StatList* list, int64_t bytes, int64_t bytesIn, StatEntry* entry, int32_t time,
                                   int32_t mask, int32_t key);
int32_t TrackStatSession(StatList* list, StatEntry* entry, uint32_t bytes, int32_t time,
                         int32_t previousHitTime, int32_t mask, int32_t pageCode, int32_t status);
StatEntry* TrackClipEvents(StatList* list, StatEntry* client, StatEntry* clip, const ClipHitInfo& hit,
                           int32_t time, int32_t status);
StatEntry* CloseStatSession(StatList* list, StatEntry* entry, int32_t time);
int ExpandStatList(StatList* list);  // 1 grown, 0 out of memory

// The steps of a prefetch for an entry at hand: its lines; its name and
// records; the history item a hit of today adds to (the last) and the
// session's next event, each behind its record.
inline void PrefetchEntryLines(const StatEntry* e) {
  // An entry spans two cache lines.
  __builtin_prefetch(e, 1);
  __builtin_prefetch(reinterpret_cast<const char*>(e) + sizeof *e - 1, 1);
}

inline void PrefetchEntryRecords(const StatEntry* e) {
  if (e->nameLength > 0) __builtin_prefetch(e->name, 0);
  if (e->history) __builtin_prefetch(e->history, 1);
  if (e->session) __builtin_prefetch(e->session, 1);
}

inline void PrefetchEntryItems(const StatEntry* e) {
  if (const TimeRec* h = e->history; h && h->items && h->count > 0) __builtin_prefetch(&h->items[h->count - 1], 1);
  if (const SessionRec* s = e->session; s && s->events) __builtin_prefetch(&s->events[s->eventCount], 1);
}

inline void PrefetchStatAt(const StatList* list, int32_t position, int step) {
  if (!list || !list->entries || position < 0 || position >= list->used) return;
  const StatEntry* e = &list->entries[position];
  if (step == 1) PrefetchEntryLines(e);
  else if (step == 2) PrefetchEntryRecords(e);
  else if (step == 3) PrefetchEntryItems(e);
}

inline StatEntry* FindOrAddStatWithHash(StatList* list, const char* name, uint32_t hash) {
  if (list && name && list->entries && list->index && !list->rebuild) {
    StatEntry* const entries = list->entries;
    const int32_t current = list->current;
    if (current >= 0 && current < list->used && entries[current].hash == hash) return &entries[current];
    const uint32_t mask = list->indexSize - 1;
    for (uint32_t s = StatIndexSlotOf(hash, list->indexSize);; s = (s + 1) & mask) {
      const StatIndexSlot slot = list->index[s];
      if (slot.position == 0) break;
      if (slot.hash == hash) {
        list->current = slot.position - 1;
        return &entries[slot.position - 1];
      }
    }
  }
  return AddStatWithHashSlow(list, name, hash);
}

inline void CountStatHit(StatList* list, int64_t bytes, int64_t bytesIn, StatEntry* e, int32_t time, int32_t mask) {
  if (!list || !e) return;
  e->lastHit = time;
  ++e->hits;
  ++list->hits;
  e->bytes = AddSaturated64(e->bytes, bytes);
  list->bytes = AddSaturated64(list->bytes, bytes);
  e->bytesIn = AddSaturated64(e->bytesIn, bytesIn);
  list->bytesIn = AddSaturated64(list->bytesIn, bytesIn);
  if (mask & kCountVisitor) {
    ++e->visitors;
    ++list->visitors;
  }
  if (mask & kCountPage) {
    ++e->pages;
    ++list->pages;
  }
  if (mask & kCountNewSession) {
    ++e->sessions;
    ++list->sessions;
  }
  if (mask & kCountError) {
    ++e->errors;
    ++list->errors;
  }
}

inline void CountStatHitAndHistory(StatList* list, int64_t bytes, int64_t bytesIn, StatEntry* e, int32_t time,
                                   int32_t mask, int32_t key) {
  constexpr int32_t kSecondsPerDay = 86400;
  list->previousHitTime = e->lastHit;
  CountStatHit(list, bytes, bytesIn, e, time, mask);
  if (e->history && (list->historyFlags & kHistoryFirst)) {
    TimeRecAdd(e->history, time / kSecondsPerDay, bytes);
    if ((list->historyFlags & kHistorySecond) && e->history->second && key != -1)
      TimeRecAddKeyed(e->history->second, key, bytes);
  }
}

// The adding calls with a kept position (see FindOrAddStatAt); inline, so
// that a null one costs the plain call a test.
inline StatEntry* AddStatAt(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, uint32_t hash,
                            int32_t time, int32_t mask, int32_t* at) {
  if (!at) return AddStatWithHash(list, bytes, bytesIn, name, hash, time, mask);
  StatEntry* e = FindOrAddStatAt(list, name, hash, at);
  if (e) CountStatHit(list, bytes, bytesIn, e, time, mask);
  return e;
}

inline StatEntry* AddStatHitAt(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, uint32_t hash,
                               int32_t time, int32_t mask, int32_t key, int32_t* at) {
  if (!at) return AddStatHitWithHash(list, bytes, bytesIn, name, hash, time, mask, key);
  StatEntry* e = FindOrAddStatAt(list, name, hash, at);
  if (e) CountStatHitAndHistory(list, bytes, bytesIn, e, time, mask, key);
  return e;
}

// The session step of AddStatHitSessionWithHash for the entry just counted.
inline StatEntry* TrackHitSession(StatList* list, StatEntry* e, int64_t bytes, int32_t time, int32_t mask,
                                  int32_t pageCode, int32_t status) {
  if (e && (mask & kCountTrackSession)) {
    list->lastPageCode = TrackStatSession(list, e, static_cast<uint32_t>(static_cast<uint64_t>(bytes)), time,
                                          list->previousHitTime, mask, pageCode, status);
  }
  return e;
}

inline StatEntry* AddStatHitSessionAt(StatList* list, int64_t bytes, int64_t bytesIn, const char* name,
                                      uint32_t hash, int32_t time, int32_t mask, int32_t key, int32_t pageCode,
                                      int32_t status, int32_t* at) {
  if (!at) return AddStatHitSessionWithHash(list, bytes, bytesIn, name, hash, time, mask, key, pageCode, status);
  return TrackHitSession(list, AddStatHitAt(list, bytes, bytesIn, name, hash, time, mask, key, at), bytes, time, mask,
                         pageCode, status);
}

// ---- Merging ----
int MergeStatEntry(StatList* list, StatEntry* target, const StatEntry* source, bool addToTotals);
void DetachStatRecords(StatList* list);

// ---- Iteration and filtered totals ----
StatEntry* FirstStat(StatList* list);
StatEntry* NextStat(StatList* list, StatEntry* entry);
int32_t CountStatsFiltered(StatList* list, StatFilter filter);
int AnyStatMatches(StatList* list, StatFilter filter);
int64_t SumStatColumnFiltered(StatList* list, int32_t code);
int32_t SumStatColumns(StatList* list, const int32_t* codes, int64_t* sums);

// ---- Totals (0 for no list) ----
int32_t GetStatCount(const StatList* list);
int32_t GetStatCapacity(const StatList* list);
uint32_t GetTotalHits(const StatList* list);
int32_t GetTotalVisitors(const StatList* list);
int32_t GetTotalPages(const StatList* list);
int32_t GetTotalSessions(const StatList* list);
int32_t GetTotalErrors(const StatList* list);
int32_t GetTotalDuration(const StatList* list);
int64_t GetTotalBytes(const StatList* list);
int64_t GetTotalBytesIn(const StatList* list);
int64_t GetStatListTotal(const StatList* list, int32_t code);

// ---- Sorting and renaming ----
void SortStatList(StatList* list, int key, int32_t count, int direction);
// A rename function writes the new name into buffer and returns it, or
// returns nullptr to keep the old one.
using StatRenameFunction = const char* (*)(const char* oldName, char* buffer, size_t size);
void RenameStats(StatList* list, StatRenameFunction rename);
void RehashStatList(StatList* list);

// ---- Indexed and current-entry accessors (make the entry current; 0 past used) ----
uint32_t GetStatHits(StatList* list, int32_t index);
int64_t GetStatBytes(StatList* list, int32_t index);
int32_t GetStatVisitors(StatList* list, int32_t index);
int32_t GetStatPages(StatList* list, int32_t index);
void AddStatPages(StatList* list, StatEntry* entry, int32_t n);
int32_t GetStatSessions(StatList* list, int32_t index);
int32_t GetStatKind(StatList* list, int32_t index);
int32_t GetStatLastDay(StatList* list, int32_t index);
const char* GetStatNameByIndex(StatList* list, int32_t index);
int64_t GetStatColumnValue(StatList* list, int32_t index, int32_t code);

// ---- History accessors by index ----
int32_t GetStatHistoryCount(StatList* list, int32_t index, int32_t key);
int64_t GetStatHistoryValue(StatList* list, int32_t index, int32_t key);
int SortStatHistory2(StatList* list, int32_t index, int order);
int32_t GetStatHistory2Key(StatList* list, int32_t index, int32_t item);
int32_t GetStatHistory2Count(StatList* list, int32_t index, int32_t item);
int64_t GetStatHistory2Value(StatList* list, int32_t index, int32_t item);
int32_t GetStatHistory2Size(StatList* list, int32_t index);
