#include "engine/records/timerec.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/core/diagnostics.h"
#include "engine/core/engine_state.h"
#include "engine/records/session_spill.h"
#include "common/numbers.h"
#include "common/sort.h"

namespace {

constexpr int kTimeRecStep = 4;
constexpr int kNodeStep = 23;
constexpr int kTimeRecAttempts = 1001;
constexpr int kInlineItems = 4;

// A record from NewTimeRec and the room for its first items.
struct TimeRecBlock {
  TimeRec rec;
  TimeRecItem first[kInlineItems];
};

static_assert(std::is_standard_layout_v<TimeRecBlock>);
static_assert(sizeof(TimeRecItem) == 16);
static_assert(sizeof(TimeRecBlock) <= kTimeRecBlockBytes, "TimeRecPool block size");
static_assert(sizeof(SessionRec) <= 64, "SessionRecPool block size");

TimeRecItem* InlineItems(TimeRec* rec) { return reinterpret_cast<TimeRecBlock*>(rec)->first; }

// True while the items are those inside the record's own block.
bool ItemsInline(TimeRec* rec) { return rec->inlineSlots > 0 && rec->items == InlineItems(rec); }

// Makes room for one more item: the logical slot count grows by `step`, the
// array itself geometrically, so long histories are not copied per item.
bool ReserveTimeRecItem(TimeRec* rec, int step, const char* failMessage, int attempts) {
  if (rec->count < rec->slots && rec->count < rec->allocated) return true;
  const int32_t newSlots = rec->count < rec->slots ? rec->slots : rec->slots + step;
  if (rec->count < rec->allocated) {
    rec->slots = newSlots;
    return true;
  }
  if (!rec->items && rec->inlineSlots > 0) {
    rec->items = InlineItems(rec);
    rec->allocated = rec->inlineSlots;
    rec->slots = newSlots;
    return true;
  }
  int32_t newAllocated = rec->allocated < 4 ? 8 : rec->allocated * 2;
  if (newAllocated < newSlots) newAllocated = newSlots;
  const bool moving = ItemsInline(rec);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    void* grown =
        EngineRealloc(moving ? nullptr : rec->items, static_cast<size_t>(newAllocated) * sizeof(TimeRecItem));
    if (grown) {
      if (moving) memcpy(grown, rec->items, static_cast<size_t>(rec->allocated) * sizeof(TimeRecItem));
      rec->items = static_cast<TimeRecItem*>(grown);
      memset(rec->items + rec->allocated, 0,
             static_cast<size_t>(newAllocated - rec->allocated) * sizeof(TimeRecItem));
      rec->allocated = newAllocated;
      rec->slots = newSlots;
      return true;
    }
  }
  ReportOutOfMemory(failMessage, newSlots);
  return false;
}

template <typename T>
int Compare3(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Descending: the later item ranks first when larger.
void* CompareByCount(const void* a, const void* b, int* out) {
  *out = Compare3(static_cast<const TimeRecItem*>(b)->count, static_cast<const TimeRecItem*>(a)->count);
  return nullptr;
}
void* CompareByValue(const void* a, const void* b, int* out) {
  *out = Compare3(static_cast<const TimeRecItem*>(b)->value, static_cast<const TimeRecItem*>(a)->value);
  return nullptr;
}
void* CompareByKey(const void* a, const void* b, int* out) {
  *out = Compare3(static_cast<const TimeRecItem*>(b)->key, static_cast<const TimeRecItem*>(a)->key);
  return nullptr;
}

}  // namespace

TimeRec* NewTimeRec() {
  auto* block = static_cast<TimeRecBlock*>(PoolAlloc(ThreadTimeRecPool));
  if (!block) {
    ReportOutOfMemory("TimeRec Failed to Add", 1);
    return nullptr;
  }
  block->rec.inlineSlots = kInlineItems;
  return &block->rec;
}

void FreeTimeRec(TimeRec* rec) {
  if (!rec) return;
  FreeTimeRec(rec->second);
  free(rec->index);
  if (!ItemsInline(rec)) free(rec->items);
  PoolFree(ThreadTimeRecPool, rec);
}

int32_t TimeRecCount(const TimeRec* rec) { return rec ? rec->count : 0; }

namespace {

// Appends a new item; -1 when the array could not grow.
int32_t AppendItem(TimeRec* rec, int32_t key, int64_t value) {
  if (!ReserveTimeRecItem(rec, kTimeRecStep, "TimeRec Failed to Add", kTimeRecAttempts)) return -1;
  TimeRecItem& item = rec->items[rec->count];
  item.key = key;
  item.value = value;
  item.count = 1;
  return rec->count++;
}

int32_t CountInto(TimeRecItem& item, int32_t at, int64_t value) {
  item.value = AddSaturated64(item.value, value);
  ++item.count;
  return at;
}

// The index: index[0] is its size as a power of two, then that many slots of
// item position + 1 (0 empty), probed linearly and kept at most half full.
constexpr int32_t kIndexFrom = 32;

uint32_t IndexSlot(int32_t key, int32_t bits) {
  return (static_cast<uint32_t>(key) * 0x9E3779B1u) >> (32 - bits);
}

void DropIndex(TimeRec* rec) {
  free(rec->index);
  rec->index = nullptr;
}

// Indexes every item; without memory the record simply has no index (the
// scan still finds everything).
void BuildIndex(TimeRec* rec) {
  DropIndex(rec);
  int32_t bits = 6;
  while ((int64_t{1} << bits) < 2 * int64_t{rec->count} + 2) ++bits;
  if (bits > 30) return;
  auto* index = static_cast<int32_t*>(calloc((size_t{1} << bits) + 1, sizeof(int32_t)));
  if (!index) return;
  index[0] = bits;
  const uint32_t mask = (1u << bits) - 1;
  for (int32_t i = 0; i < rec->count; ++i) {
    uint32_t s = IndexSlot(rec->items[i].key, bits);
    while (index[1 + s]) s = (s + 1) & mask;
    index[1 + s] = i + 1;
  }
  rec->index = index;
}

}  // namespace

int32_t TimeRecAddSlow(TimeRec* rec, int32_t key, int64_t value) {
  if (!rec) return -1;
  // Hits come in time order, so the key is nearly always the last one.
  for (int32_t i = rec->count - 1; i >= 0; --i)
    if (rec->items[i].key == key) return CountInto(rec->items[i], i, value);
  return AppendItem(rec, key, value);
}

int32_t TimeRecAddKeyed(TimeRec* rec, int32_t key, int64_t value) {
  if (!rec) return -1;
  if (!rec->index && rec->count >= kIndexFrom) BuildIndex(rec);
  if (!rec->index) return TimeRecAdd(rec, key, value);
  int32_t* index = rec->index;
  const int32_t bits = index[0];
  const uint32_t mask = (1u << bits) - 1;
  uint32_t s = IndexSlot(key, bits);
  for (; index[1 + s]; s = (s + 1) & mask) {
    const int32_t at = index[1 + s] - 1;
    if (rec->items[at].key == key) return CountInto(rec->items[at], at, value);
  }
  const int32_t at = AppendItem(rec, key, value);
  if (at < 0) return -1;
  if (2 * int64_t{rec->count} > (int64_t{1} << bits))
    BuildIndex(rec);
  else
    index[1 + s] = at + 1;
  return at;
}

int32_t TimeRecAddNode(TimeRec* rec, int32_t start, int32_t end) {
  if (!rec) return -1;
  DropIndex(rec);  // keys change here
  int32_t freeSlot = -1;
  for (int32_t i = 0; i < rec->count; ++i) {
    TimeRecItem& item = rec->items[i];
    if (item.key != 0 && item.key < start) {
      item.key = 0;
      item.value = 0;
    }
    if (freeSlot < 0 && item.value == 0) freeSlot = i;
  }
  if (freeSlot < 0) {
    if (!ReserveTimeRecItem(rec, kNodeStep, "TimeRec (AddNode) Failed to Add", 1)) return -1;
    freeSlot = rec->count++;
  }
  rec->items[freeSlot].key = end;
  rec->items[freeSlot].value = start;
  return freeSlot;
}

void TimeRecSort(TimeRec* rec, int order) {
  if (!rec || rec->count < 2) return;
  DropIndex(rec);  // the positions change
  QuickSortCompare cmp = order == 0 ? CompareByCount : order == 1 ? CompareByValue : CompareByKey;
  QuickSort(rec->items, static_cast<size_t>(rec->count), sizeof(TimeRecItem), cmp, 1);
}

static const TimeRecItem* FindItem(const TimeRec* rec, int32_t key) {
  if (!rec) return nullptr;
  for (int32_t i = rec->count - 1; i >= 0; --i)
    if (rec->items[i].key == key) return &rec->items[i];
  return nullptr;
}

int64_t TimeRecFindValue(const TimeRec* rec, int32_t key) {
  const TimeRecItem* item = FindItem(rec, key);
  return item ? item->value : -1;
}

int32_t TimeRecFindCount(const TimeRec* rec, int32_t key) {
  const TimeRecItem* item = FindItem(rec, key);
  return item ? item->count : -1;
}

int32_t TimeRecKeyAt(const TimeRec* rec, int32_t index) {
  return rec && index >= 0 && index < rec->count ? rec->items[index].key : -1;
}
int64_t TimeRecValueAt(const TimeRec* rec, int32_t index) {
  return rec && index >= 0 && index < rec->count ? rec->items[index].value : -1;
}
int32_t TimeRecCountAt(const TimeRec* rec, int32_t index) {
  return rec && index >= 0 && index < rec->count ? rec->items[index].count : -1;
}

// ---- SessionRec ----

SessionRec* NewSessionRec() {
  auto* rec = static_cast<SessionRec*>(PoolAlloc(ThreadSessionRecPool));
  if (!rec) ReportOutOfMemory("SessionRec Failed to Add", 1);
  return rec;
}

void FreeSessionRec(SessionRec* rec) {
  if (!rec) return;
  free(rec->events);
  PoolFree(ThreadSessionRecPool, rec);
}

ClipRecord* NewClipRecord() {
  auto* rec = static_cast<ClipRecord*>(EngineCalloc(1, sizeof(ClipRecord)));
  if (!rec) ReportOutOfMemory("SessionRec Failed to Add", 1);
  return rec;
}

void FreeClipTimes(ClipRecord* rec) {
  if (!rec) return;
  free(rec->times);
  rec->times = nullptr;
  rec->timeCount = 0;
  rec->timeSlots = 0;
}

void FreeClipRecord(ClipRecord* rec) {
  if (!rec) return;
  FreeClipTimes(rec);
  free(rec);
}

int32_t SessionRecAddSlow(SessionRec* rec, int32_t code, int32_t value) {
  if (!rec) return 0;
  // The slot count grows in its own steps (databases store it); the array
  // behind it doubles from a few events on its own (`eventAllocated`; 0 when
  // it holds exactly the slots), so a long visitor history is not copied per
  // step and a short one holds little.
  int32_t newSlots = rec->eventSlots;
  if (rec->eventCount >= rec->eventSlots) {
    const int32_t grow = rec->eventCount > 100 ? rec->eventSlots / 8 : 10;
    newSlots = rec->eventSlots + (grow > 0 ? grow : 10);
  }
  const int32_t held = rec->eventAllocated > 0 ? rec->eventAllocated : rec->eventSlots;
  if (rec->eventCount >= held) {
    int32_t allocate = held < 4 ? 4 : (held > (1 << 29) ? newSlots : held * 2);
    if (allocate <= rec->eventCount) allocate = rec->eventCount + 1;
    void* grown = EngineRealloc(rec->events, static_cast<size_t>(allocate) * sizeof(SessionEvent));
    if (!grown) {
      ReportOutOfMemory("SessionRec Failed to Add", rec->eventSlots + 10);
      return rec->eventCount;
    }
    rec->events = static_cast<SessionEvent*>(grown);
    rec->eventAllocated = allocate;
  }
  rec->eventSlots = newSlots;
  rec->events[rec->eventCount].value = value;
  rec->events[rec->eventCount].code = code;
  return ++rec->eventCount;
}

bool SessionRecReserve(SessionRec* rec, int32_t more) {
  if (!rec || more <= 0) return rec != nullptr;
  const int32_t held = rec->eventAllocated > 0 ? rec->eventAllocated : rec->eventSlots;
  if (rec->eventCount + more <= held) return true;
  const int32_t allocate = rec->eventCount + more;
  void* grown = EngineRealloc(rec->events, static_cast<size_t>(allocate) * sizeof(SessionEvent));
  if (!grown) return false;  // the adds grow it their own way (and tell a failure)
  rec->events = static_cast<SessionEvent*>(grown);
  rec->eventAllocated = allocate;
  return true;
}

int32_t SessionRecPop(SessionRec* rec) {
  if (!rec || rec->eventCount <= 0) return 0;
  return --rec->eventCount;
}

int32_t SessionRecCount(const SessionRec* rec) {
  if (HasSpilledEvents(rec)) LoadSpilledEvents(rec);  // a report reads the events whole
  return rec ? rec->eventCount : 0;
}
int32_t SessionRecMaxDuration(const SessionRec* rec) { return rec ? rec->longestSessionTime : 0; }

int32_t SessionRecCode(const SessionRec* rec, int32_t index) {
  return rec && index >= 0 && index < rec->eventCount ? rec->events[index].code : -1;
}
int32_t SessionRecValue(const SessionRec* rec, int32_t index) {
  return rec && index >= 0 && index < rec->eventCount ? rec->events[index].value : -1;
}

void SetSessionReferrer(SessionRec* rec, uint32_t hash) {
  if (rec) rec->sessionReferrer = hash;
}

// ---- Click paths ----

namespace {

// Entry i of the CRC-32 table of the name hash (polynomial 0x04C11DB7).
uint32_t CrcTableEntry(int32_t i) {
  uint32_t c = static_cast<uint32_t>(i) << 24;
  for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
  return c;
}

uint32_t PathSlot(uint32_t hash, uint32_t mask) { return (hash * 0x9E3779B1u) & mask; }

// A slot holds its record's position only (half the bytes of one that kept
// the hash beside it): the records are read ahead of their look-ups, so
// comparing the record's own hash costs no extra wait.
int32_t SlotPosition(uint32_t slot) { return static_cast<int32_t>(slot) - 1; }

void IndexPath(PathRecordTable* paths, int32_t position) {
  const uint32_t hash = paths->records[position].pathHash;
  uint32_t s = PathSlot(hash, paths->indexMask);
  while (paths->index[s] != 0) s = (s + 1) & paths->indexMask;
  paths->index[s] = static_cast<uint32_t>(position) + 1;
}

// Sizes the index for `records` entries, at most half full, and fills it;
// false when out of memory.
bool RebuildPathIndex(PathRecordTable* paths, int32_t records) {
  uint32_t size = 16;
  while (size < static_cast<uint32_t>(records) * 2u) size <<= 1;
  // The old index goes first: the new one is filled from the records.
  free(paths->index);
  paths->index = nullptr;
  auto* index = static_cast<uint32_t*>(EngineCalloc(size, sizeof(uint32_t)));
  if (!index) {
    paths->indexStale = true;
    return false;
  }
  paths->index = index;
  paths->indexMask = size - 1;
  for (int32_t i = 0; i < paths->count; ++i) IndexPath(paths, i);
  paths->indexStale = false;
  return true;
}

}  // namespace

void HashSessionPath(SessionRec* state, PathRecordTable* paths, uint32_t clientValue,
                     int32_t code, int32_t eventIndex) {
  if (!state) return;
  if (code == kEventSessionStart || code == kEventReferrer) {
    state->pathStart = eventIndex + 1;
    state->pathHash = 0;
    return;
  }
  const int32_t depth = state->pagesInSession;
  // Page events carry the page's name hash, which is negative for half of
  // all pages: the code is compared as the unsigned value it is. Codes up to
  // the abort event take no part in a path.
  if (code != -1 && static_cast<uint32_t>(code) > kEventAbort && depth >= 2 && depth <= 9) {
    const uint32_t hash = static_cast<uint32_t>(code) ^ (static_cast<uint32_t>(state->pathHash) << 16) ^
                          CrcTableEntry(depth);
    state->pathHash = static_cast<int32_t>(hash);
    AddPathRecord(paths, hash, clientValue, state->pathStart, depth);
  }
}

namespace {

// The click-path state of a session walk (pages in the session, running
// hash), moved on by one event as AddSessionPaths and HashSessionPath do;
// true with the hash when the event adds to a path record.
struct PathWalk {
  int32_t pages;
  int32_t hash;
};

bool StepPathWalk(PathWalk* w, int32_t code, uint32_t* hash) {
  if (code == kEventSessionStart) w->pages = 0;
  if (code == -1) return false;
  if (IsPageEventCode(code)) ++w->pages;
  if (code == kEventSessionStart || code == kEventReferrer) {
    w->hash = 0;
    return false;
  }
  const int32_t depth = w->pages;
  if (static_cast<uint32_t>(code) <= 10 || depth < 2 || depth > 9) return false;
  *hash = static_cast<uint32_t>(code) ^ (static_cast<uint32_t>(w->hash) << 16) ^ CrcTableEntry(depth);
  w->hash = static_cast<int32_t>(*hash);
  return true;
}

void PrefetchPathSlot(const PathRecordTable* paths, uint32_t hash) {
  if (paths->index && !paths->indexStale) __builtin_prefetch(&paths->index[PathSlot(hash, paths->indexMask)]);
}

void PrefetchPathRecord(const PathRecordTable* paths, uint32_t hash) {
  if (!paths->index || paths->indexStale) return;
  const uint32_t slot = paths->index[PathSlot(hash, paths->indexMask)];
  const int32_t position = SlotPosition(slot);
  if (slot != 0 && position < paths->count) __builtin_prefetch(&paths->records[position]);
}

}  // namespace

void AddSessionPaths(SessionRec* rec, PathRecordTable* paths, uint32_t clientValue) {
  if (!rec || !paths) return;
  // The table is far larger than the caches: the slots of the events ahead
  // are loaded early, and their records a little later, so the misses
  // overlap. A walk ahead of the real one works out their hashes.
  constexpr int32_t kAhead = 16;
  constexpr int32_t kNear = 8;
  uint32_t ring[kAhead];
  bool adds[kAhead];
  PathWalk ahead{rec->pagesInSession, rec->pathHash};
  const int32_t n = rec->eventCount;
  int32_t next = 0;  // the first event the walk ahead has not reached
  for (int32_t k = 0; k < n; ++k) {
    for (; next < n && next < k + kAhead; ++next) {
      uint32_t hash = 0;
      adds[next % kAhead] = StepPathWalk(&ahead, rec->events[next].code, &hash);
      ring[next % kAhead] = hash;
      if (adds[next % kAhead]) PrefetchPathSlot(paths, hash);
    }
    const int32_t near = k + kNear;
    if (near < next && adds[near % kAhead]) PrefetchPathRecord(paths, ring[near % kAhead]);

    const int32_t code = rec->events[k].code;
    if (code == kEventSessionStart) rec->pagesInSession = 0;
    if (code == -1) continue;
    if (IsPageEventCode(code)) ++rec->pagesInSession;
    HashSessionPath(rec, paths, clientValue, code, k);
  }
}

PathRecord* FindPathRecord(PathRecordTable* paths, uint32_t pathHash) {
  if (!paths || !paths->records || paths->count == 0) return nullptr;
  if (paths->indexStale && !RebuildPathIndex(paths, paths->count)) {
    ReportOutOfMemory("Failed alloc headHashRef", paths->allocated);
    return nullptr;
  }
  for (uint32_t s = PathSlot(pathHash, paths->indexMask); paths->index[s] != 0;
       s = (s + 1) & paths->indexMask) {
    PathRecord* r = &paths->records[SlotPosition(paths->index[s])];
    if (r->pathHash == pathHash) return r;
  }
  return nullptr;
}

PathRecord* AppendPathRecord(PathRecordTable* paths, uint32_t pathHash, uint32_t clientValue,
                             int32_t startIndex, int32_t depth) {
  if (!paths) return nullptr;
  const int32_t step = TableSizes.clickPathStep > 0 ? TableSizes.clickPathStep : 1;
  // The records grow by half (they are the largest table of a run's end);
  // the index by itself, once half full, as it holds positions only.
  if (paths->count >= paths->allocated) {
    int32_t newAllocated = paths->allocated < step ? step : paths->allocated + paths->allocated / 2;
    void* grown = EngineRealloc(paths->records, static_cast<size_t>(newAllocated) * sizeof(PathRecord));
    if (!grown) return nullptr;
    paths->records = static_cast<PathRecord*>(grown);
    paths->allocated = newAllocated;
  }
  if (paths->count >= paths->slots) paths->slots = (paths->slots > 0 ? paths->slots : 0) + step;
  if (paths->indexStale || !paths->index || (static_cast<uint32_t>(paths->count) + 1) * 2 > paths->indexMask + 1) {
    if (!RebuildPathIndex(paths, paths->count + 1)) return nullptr;
  }
  PathRecord& r = paths->records[paths->count];
  r.pathHash = pathHash;
  r.clientValue = clientValue;
  r.startIndex = startIndex;
  r.depth = depth;
  r.count = 1;
  IndexPath(paths, paths->count);
  ++paths->count;
  return &r;
}

void AddPathRecord(PathRecordTable* paths, uint32_t pathHash, uint32_t clientValue,
                   int32_t startIndex, int32_t depth) {
  if (!paths) return;
  if (PathRecord* r = FindPathRecord(paths, pathHash)) {
    ++r->count;
    r->depth = depth;
    return;
  }
  AppendPathRecord(paths, pathHash, clientValue, startIndex, depth);
}

void ClearPathRecords(PathRecordTable* paths) {
  if (!paths) return;
  free(paths->records);
  free(paths->index);
  paths->records = nullptr;
  paths->index = nullptr;
  paths->indexMask = 0;
  paths->allocated = 0;
  paths->count = 0;
  paths->indexStale = false;
  paths->slots = TableSizes.clickPathStep;
}

namespace {

// Where a path record sorts against another: below 0 before it (the higher
// count), 0 with it, above 0 after it.
inline int ComparePathCounts(const PathRecord* a, const PathRecord* b) {
  return b->count < a->count ? -1 : (b->count > a->count ? 1 : 0);
}

// Path records for the general sort, the comparison inlined.
struct PathSortOps {
  static constexpr size_t size = sizeof(PathRecord);
  void* compare(const char* a, const char* b, int* result) const {
    *result = ComparePathCounts(reinterpret_cast<const PathRecord*>(a), reinterpret_cast<const PathRecord*>(b));
    return nullptr;
  }
  void swap(char* a, char* b) const {
    std::swap(*reinterpret_cast<PathRecord*>(a), *reinterpret_cast<PathRecord*>(b));
  }
};

}  // namespace

void SortPathRecords(PathRecordTable* paths) {
  if (!paths || paths->count < 2) return;
  // As QuickSort: its generator seed on every call.
  std::srand(2002);
  char* first = reinterpret_cast<char*>(paths->records);
  QuickSortRangeWith(first, first + paths->count * sizeof(PathRecord), PathSortOps{}, 1);
  // The reports read the records by position: the index goes until a
  // look-up wants it again.
  free(paths->index);
  paths->index = nullptr;
  paths->indexMask = 0;
  paths->indexStale = true;
}

int32_t GetPathRecordCount(const PathRecordTable* paths) { return paths ? paths->count : 0; }

int GetPathRecord(const PathRecordTable* paths, int32_t index, uint32_t* clientValue,
                  int32_t* startIndex, int32_t* count, int32_t* depth) {
  if (!paths || !paths->records || index < 0 || index >= paths->count) return 0;
  const PathRecord& r = paths->records[index];
  if (clientValue) *clientValue = r.clientValue;
  if (startIndex) *startIndex = r.startIndex;
  if (count) *count = r.count;
  if (depth) *depth = r.depth;
  return 1;
}
