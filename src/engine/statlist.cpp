/*
 * Keeps growable arrays of per-name counters and finds an entry by the 32-bit hash of its name
 * through a separate index. A hit is looked up or added, counted in both the entry and the list's
 * totals, and then passed on to the day history and the session tracking if the list keeps them.
 * The index stores positions, so sorting marks it stale and a later lookup rebuilds it. Adding may
 * move the array, so an entry pointer must not be kept across an add. The list also carries state
 * between calls: the current entry, the cursor, the previous hit time and the last page code.
 */
#include "engine/statlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/diagnostics.h"
#include "engine/domains.h"
#include "engine/engine_settings.h"
#include "engine/engine_state.h"
#include "common/hash.h"
#include "common/numbers.h"
#include "common/ipv4.h"
#include "common/sort.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;
// Seconds credited to a session when it opens; outside the streaming mode also the length assumed
// for a hit when the gap to the next one is judged.
constexpr int32_t kHitSeconds = 30;
// Up to this count SortStatList picks only the wanted top positions; above it the whole array is
// sorted.
constexpr int32_t kSelectionLimit = 499;
constexpr int32_t kStreamingMode = 3;

// ---- Hash index ----
// Entries are identified by their 32-bit name hash alone; the index maps a
// hash to the entry's position and is sized to stay at most half full, so a
// lookup stays a probe or two whatever the list size.

uint32_t SlotOf(uint32_t hash, uint32_t size) { return (hash * 0x9E3779B1u) & (size - 1); }

// Linear probing: a taken slot with another hash sends the search on to the next one, wrapping at
// the end. The mask works only because the index size is a power of two, and the loop ends because
// the index always keeps empty slots.
void IndexInsert(StatList* list, int32_t position) {
  const uint32_t hash = list->entries[position].hash;
  uint32_t s = SlotOf(hash, list->indexSize);
  for (;;) {
    StatIndexSlot& slot = list->index[s];
    if (slot.position == 0 || slot.hash == hash) {
      // A later entry with the same hash wins, as a rebuilt chain would find it first.
      slot.hash = hash;
      // Positions are stored one higher, so that the zero of a freshly cleared slot means empty.
      // Entry 0 is stored as 1.
      slot.position = position + 1;
      return;
    }
    s = (s + 1) & (list->indexSize - 1);
  }
}

// The smallest power of two, from 16 up, that is at least twice the number of entries: 100 entries
// need 200 slots and get 256.
uint32_t IndexSizeFor(int64_t entries) {
  uint32_t size = 16;
  while (size < entries * 2 && size < (1u << 31)) size <<= 1;
  return size;
}

// Makes an index of `size` slots holding every used entry.
bool BuildIndex(StatList* list, uint32_t size) {
  // The new index is allocated before the old one is freed, so a failure leaves the list with the
  // index it had and with its rebuild flag unchanged.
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

StatEntry* IndexFind(StatList* list, uint32_t hash) {
  if (!list->index) return nullptr;
  for (uint32_t s = SlotOf(hash, list->indexSize);; s = (s + 1) & (list->indexSize - 1)) {
    const StatIndexSlot& slot = list->index[s];
    // Nothing here empties a single slot, so the first empty one on the probe path proves that the
    // hash is absent.
    if (slot.position == 0) return nullptr;
    if (slot.hash == hash) {
      // Remembering the hit as current lets FindStatByHash answer a repeat of the same name
      // without touching the index.
      list->current = slot.position - 1;
      return &list->entries[slot.position - 1];
    }
  }
}

// The entry of `hash` without making it current; null when the index is
// absent or stale, or the hash is not there.
const StatEntry* PeekEntry(const StatList* list, uint32_t hash) {
  if (!list || !list->index || list->rebuild || !list->entries) return nullptr;
  for (uint32_t s = SlotOf(hash, list->indexSize);; s = (s + 1) & (list->indexSize - 1)) {
    const StatIndexSlot& slot = list->index[s];
    if (slot.position == 0) return nullptr;
    // The stored position is one higher than the real one, so comparing it with <= used keeps the
    // entry inside the used part.
    if (slot.hash == hash) return slot.position <= list->used ? &list->entries[slot.position - 1] : nullptr;
  }
}

// A successful access by index also makes that entry the current one. The indexed getters below go
// through here, so even reading a value changes what GetCurrentHash returns afterwards.
StatEntry* EntryAt(StatList* list, int32_t index) {
  if (!list || !list->entries || index < 0 || index >= list->used) return nullptr;
  list->current = index;
  return &list->entries[index];
}

StatEntry* Current(StatList* list) {
  if (!list || !list->entries || list->current < 0 || list->current >= list->used) return nullptr;
  return &list->entries[list->current];
}

bool Resize(StatList* list, int64_t newCapacity, const char* failMessage) {
  // A size beyond half the int32 range is replaced by the present capacity, which the next test
  // then refuses. Growth thus ends in a reported failure and not in an overflowing position.
  if (newCapacity > std::numeric_limits<int32_t>::max() / 2) newCapacity = list->capacity;
  if (newCapacity <= list->capacity) {
    ReportOutOfMemory(failMessage, static_cast<long>(newCapacity));
    return false;
  }
  // The result goes into a local first, so that on failure the list still holds its old array. On
  // success the entries may have moved, and pointers to them taken earlier are no longer valid.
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

// ---- Lifetime ----

void InitStatList(StatList* list, DomainStats* owner, int32_t capacity) {
  if (!list) return;
  // Clears every field without freeing anything, so a list that still owns entries has to go
  // through DestroyStatList first.
  memset(list, 0, sizeof *list);
  list->owner = owner;
  list->current = -1;
  // A list made with no capacity has no entry array. Adding to it returns null, because the add
  // functions want the array to exist and never create it.
  if (capacity <= 0) return;
  // Tiny lists grow by ten times their first size, so a capacity of 5 grows in steps of 50; a
  // capacity of 100 grows in steps of 100.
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
  // The entries stay allocated here, but without an index and with the rebuild flag clear
  // FindOrAddStatWithHash refuses to add, so the list stays empty.
  if (!list->index) {
    ReportOutOfMemory("Failed alloc headPtr", static_cast<long>(size) * static_cast<long>(sizeof(StatIndexSlot)));
    return;
  }
  list->indexSize = size;
  list->rebuild = true;
}

void DestroyStatList(StatList* list) {
  if (!list) return;
  if (list->entries) {
    // Only used entries may be freed. Room gained by growing is never cleared and holds arbitrary
    // bytes past this point.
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

// Gives an empty list for a new round: a null list is allocated, a used one is torn down and set
// up again. The history flags, detail mode and name mode survive; the other fields, filter and
// session timeout among them, start from zero.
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
  // A list without entries comes back untouched, even when the capacity asked for differs from the
  // one it has.
  if (list->used == 0) return list;
  const uint8_t history = list->historyFlags, detail = list->detailMode, mode = list->nameMode;
  DestroyStatList(list);
  InitStatList(list, owner, capacity);
  list->historyFlags = history;
  list->detailMode = detail;
  list->nameMode = mode;
  return list;
}

// Frees the StatList itself too, so it is meant for lists that ResetStatList allocated, not for
// ones embedded in another object.
void DeleteStatList(StatList* list) {
  if (!list) return;
  DestroyStatList(list);
  free(list);
}

// ---- Lookup ----

StatEntry* FindStatByHash(StatList* list, uint32_t hash) {
  if (!list || !list->entries) return nullptr;
  // Runs of hits on one name end here. The test reads the hash from the entry itself, so it gives
  // a right answer even while the index is stale after a sort.
  if (StatEntry* c = Current(list); c && c->hash == hash) return c;
  RehashStatList(list);
  return IndexFind(list, hash);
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
  // Hash 0 counts as no name. In that case neither output is written, while a hash that is merely
  // not found sets the entry to null and the bytes to 0.
  if (!list || hash == 0 || !bytes) return nullptr;
  StatEntry* e = FindStatByHash(list, hash);
  if (entry) *entry = e;
  *bytes = e ? static_cast<uint32_t>(static_cast<uint64_t>(e->bytes) & 0xFFFFFFFFu) : 0;
  return e ? GetName(e) : nullptr;
}

// Unlike FindStatByHash this neither moves the current entry nor rebuilds a stale index; it
// returns null until some other lookup has rebuilt it.
const StatEntry* PeekStatByHash(const StatList* list, uint32_t hash) { return PeekEntry(list, hash); }

// ---- Prefetching ----

void PrefetchStatSlot(const StatList* list, uint32_t hash) {
  // First of three steps meant to run in order, some work apart: this one loads the index slot,
  // PrefetchStatEntry reads that slot to load the entry, and PrefetchStatRecords reads the entry
  // to load its name and records. Called too early, a later step waits for the very memory it
  // should have fetched.
  if (list && list->index && !list->rebuild) __builtin_prefetch(&list->index[SlotOf(hash, list->indexSize)], 0);
}

void PrefetchStatEntry(const StatList* list, uint32_t hash) {
  if (const StatEntry* e = PeekEntry(list, hash)) {
    // An entry spans two cache lines.
    __builtin_prefetch(e, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(e) + sizeof *e - 1, 1);
  }
}

void PrefetchStatRecords(const StatList* list, uint32_t hash) {
  const StatEntry* e = PeekEntry(list, hash);
  if (!e) return;
  if (e->nameLength > 0) __builtin_prefetch(e->name, 0);
  if (e->history) __builtin_prefetch(e->history, 1);
  if (e->session) __builtin_prefetch(e->session, 1);
}

// ---- Adding ----

int ExpandStatList(StatList* list) {
  if (!list) return 0;
  const int64_t cap = list->capacity;
  // Long lists grow by an eighth and shorter ones by their fixed step: 8000 becomes 9000, while a
  // list begun with 100 goes from 100 to 200.
  const int64_t next = cap > 4999 ? cap + cap / 8 : cap + list->growStep;
  return Resize(list, next, "StatList Failed to Add") ? 1 : 0;
}

StatEntry* FindOrAddStat(StatList* list, const char* name) {
  if (!list || !name || !list->entries) return nullptr;
  return FindOrAddStatWithHash(list, name, HashitName(name, nullptr));
}

// Returns the entry of the hash, adding it if it is new. The name is not compared: two names with
// the same hash share one entry, which keeps the name that came first. A null result means that
// nothing was added.
StatEntry* FindOrAddStatWithHash(StatList* list, const char* name, uint32_t hash) {
  if (!list || !name || !list->entries) return nullptr;
  if (StatEntry* found = FindStatByHash(list, hash)) return found;
  if (list->rebuild || !list->index) return nullptr;  // the index could not be made
  // Growing comes before the entry's address is taken, because it may move the whole array.
  if (list->used == list->capacity && !ExpandStatList(list)) return nullptr;
  // Counts the entry about to be added, to keep the index at most half full. A list begun with 8
  // entries has 16 slots; the ninth entry grows it to 16, and since 18 is more than 16 an index of
  // 32 slots is built.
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
      // Only the pointer is kept, so in these modes the caller's string has to outlive the entry.
      e->name = name;
      break;
    case kNamePackIPv4:
      address = ParseIPv4(name);
      // Names that do not parse to a non-zero address fall through and are stored as ordinary
      // text.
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
        // The used count has not gone up yet, so wiping the slot is enough to leave the list
        // without a half-made entry.
        memset(e, 0, sizeof *e);
        return nullptr;
      }
      break;
  }
  if (list->historyFlags & kHistoryFirst) {
    // A failed allocation of a record is tolerated: the entry still counts its hits, and the code
    // that fills histories and sessions checks for null.
    e->history = NewTimeRec();
    if (e->history && (list->historyFlags & kHistorySecond)) e->history->second = NewTimeRec();
  }
  if (list->detailMode == kDetailSession) e->session = NewSessionRec();
  e->index = position;
  e->hash = hash;
  e->kind = kKindUnset;
  e->kind2 = kKindUnset;
  // IndexInsert reads the hash from the entry, so this has to follow the assignment of the hash
  // above.
  IndexInsert(list, position);
  list->current = position;
  ++list->used;
  return e;
}

// Counts one hit in the entry and in the list alike, which keeps each total equal to the sum of
// its column. Hits and bytes count on each call; the mask chooses the visitor, page, session and
// error counters. Byte sums go through the saturating add.
void CountStatHit(StatList* list, int64_t bytes, int64_t bytesIn, StatEntry* e, int32_t time, int32_t mask) {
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

StatEntry* AddStat(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, int32_t time,
                   int32_t mask) {
  StatEntry* e = FindOrAddStat(list, name);
  if (e) CountStatHit(list, bytes, bytesIn, e, time, mask);
  return e;
}

StatEntry* AddStatWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, uint32_t hash,
                           int32_t time, int32_t mask) {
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
  if (!e) return nullptr;
  // Has to be read before CountStatHit overwrites lastHit, since TrackStatSession measures the gap
  // from it. A new entry gives 0.
  list->previousHitTime = e->lastHit;
  CountStatHit(list, bytes, bytesIn, e, time, mask);
  if (e->history && (list->historyFlags & kHistoryFirst)) {
    // The first history is keyed by day number: a time of 172900 falls on day 2. The second takes
    // the caller's key, where -1 means that this hit has none.
    TimeRecAdd(e->history, time / kSecondsPerDay, bytes);
    if ((list->historyFlags & kHistorySecond) && e->history->second && key != -1)
      TimeRecAdd(e->history->second, key, bytes);
  }
  return e;
}

StatEntry* AddStatHitSession(StatList* list, int64_t bytes, int64_t bytesIn, const char* name,
                             int32_t time, int32_t mask, int32_t key, int32_t pageCode, int32_t status) {
  if (!list || !name || !list->entries) return nullptr;
  return AddStatHitSessionWithHash(list, bytes, bytesIn, name, HashitName(name, nullptr), time, mask, key, pageCode,
                                   status);
}

StatEntry* AddStatHitSessionWithHash(StatList* list, int64_t bytes, int64_t bytesIn, const char* name,
                                     uint32_t hash, int32_t time, int32_t mask, int32_t key, int32_t pageCode,
                                     int32_t status) {
  StatEntry* e = AddStatHitWithHash(list, bytes, bytesIn, name, hash, time, mask, key);
  if (e && (mask & kCountTrackSession)) {
    // Keeps the page code that preceded this hit in the session record. TrackClipEvents compares
    // it with the clip's hash to see whether the client is still on the same clip.
    list->lastPageCode = TrackStatSession(list, e, static_cast<uint32_t>(static_cast<uint64_t>(bytes)), time,
                                          list->previousHitTime, mask, pageCode, status);
  }
  return e;
}

// Books a finished session: its length goes into both durations, and its bytes, end and following
// start are logged in that order. A session from 1000 to 1300 adds 300 seconds on top of the 30
// credited when it opened.
static void EndSession(StatList* list, StatEntry* e, SessionRec* rec, int32_t lastHit, int32_t nextTime) {
  int64_t length = static_cast<int64_t>(lastHit) - e->sessionStart;
  // Hits that are out of time order can put the end before the start; the distance counts either
  // way.
  if (length < 0) length = -length;
  const int32_t d = AddClamped32(0, length);
  e->duration = AddClamped32(e->duration, d);
  list->duration = AddClamped32(list->duration, d);
  if (rec) {
    SessionRecAdd(rec, kEventBytes, static_cast<int32_t>(rec->bytesInSession));
    SessionRecAdd(rec, kEventSessionEnd, lastHit);
    SessionRecAdd(rec, kEventNextSessionTime, nextTime);
    if (d > rec->longestSessionTime) rec->longestSessionTime = d;
    if (rec->pagesInSession > rec->longestSessionPages) rec->longestSessionPages = rec->pagesInSession;
  }
}

int32_t TrackStatSession(StatList* list, StatEntry* e, uint32_t bytes, int32_t time, int32_t previousHitTime,
                         int32_t mask, int32_t pageCode, int32_t status) {
  if (!list || !e) return 0;
  SessionRec* rec = list->detailMode == kDetailSession ? e->session : nullptr;
  // Taken before this hit replaces it, because the caller wants the page that came before.
  const int32_t result = rec ? rec->lastPageCode : 0;
  const int64_t hitLength = EngineAnalysisMode() == kStreamingMode ? list->sessionTimeout : kHitSeconds;

  uint8_t state = 0;
  if (e->sessions == 0) {
    e->duration = 0;
    if (rec) rec->bytesInSession = 0;
    state = 1;
  } else {
    // A hit older than the previous one gives a gap of 0 and so stays in the running session.
    int64_t gap = static_cast<int64_t>(time) - previousHitTime;
    if (gap < 0) gap = 0;
    // The idle time is the gap less the length of the previous hit. With a limit of 30 minutes and
    // the 30-second hit length, a gap of 1830 seconds continues the session and 1831 opens a new
    // one.
    if (gap - hitLength > static_cast<int64_t>(EngineSessionTimeMinutes()) * 60) {
      EndSession(list, e, rec, previousHitTime, time);
      state = 2;
    }
  }
  // 0 means that the session goes on, 1 that it is the entry's first, 2 that a new one followed a
  // timeout. TrackClipEvents reads this after the hit.
  list->sessionState = state;
  if (state) {
    e->duration = AddClamped32(e->duration, kHitSeconds);
    list->duration = AddClamped32(list->duration, kHitSeconds);
    ++e->sessions;
    ++list->sessions;
    e->sessionStart = time;
    if (rec) {
      rec->pagesInSession = 0;
      SessionRecAdd(rec, kEventSessionStart, time);
      // The referrer's code arrives in list->cursor, the field that FirstStat and NextStat also
      // use. A walk over this list between setting it and adding the hit would replace it.
      if ((mask & kCountSessionReferrer) && list->cursor != 0)
        SessionRecAdd(rec, kEventReferrer, list->cursor);
    }
  }
  if (pageCode != 0 && rec) {
    ++rec->pagesInSession;
    if (status > 307) SessionRecAdd(rec, kEventErrorStatus, status);
    SessionRecAdd(rec, pageCode, time);
    rec->lastPageCode = pageCode;
  }
  // Comes after EndSession has logged the old total, so that the bytes of this hit are not booked
  // to the session that just ended.
  if (rec) rec->bytesInSession += bytes;
  return result;
}

StatEntry* CloseStatSession(StatList* list, StatEntry* e, int32_t time) {
  if (!list || !e) return e;
  SessionRec* rec = list->detailMode == kDetailSession ? e->session : nullptr;
  // No further hit follows, so the closing time serves as both the session's end and the start of
  // the next one.
  EndSession(list, e, rec, time, time);
  return e;
}

// Records what a hit says about playing a clip, in one of three ways: from the log's own event
// list, from start position and duration, or from the byte count alone. It relies on lastPageCode
// and sessionState, so TrackStatSession must have handled the same hit just before.
StatEntry* TrackClipEvents(StatList* list, StatEntry* client, StatEntry* clipEntry, const ClipHitInfo& hit,
                           int32_t time, int32_t status) {
  if (!list || !client || !clipEntry || !client->session || !clipEntry->clip) return client;
  SessionRec* rec = client->session;
  ClipRecord* clip = clipEntry->clip;
  // The end is the last second played, not the one after it: a play of 10 seconds from 100 ends at
  // 109.
  const int32_t end = hit.duration ? time + hit.duration - 1 : time;
  const bool ended = status <= 0 || status == 408;
  const bool isClip = clipEntry->kind >= 5 && clipEntry->kind <= 8;
  auto laterEnd = [client, end] {
    // Moves lastHit forward to the end of the play, never back, so that the next session gap is
    // measured from when playing stopped.
    if (end > client->lastHit) client->lastHit = end;
  };

  if (hit.events && hit.events[0] != 0) {
    int32_t added = 0, forwards = 0, rewinds = 0;
    // The events are pairs of code and value, closed by a code of 0. A value of 1 is replaced by
    // the hit's time plus the list's session timeout.
    for (const int32_t* p = hit.events; p[0] != 0; p += 2) {
      const int32_t value = p[1] == 1 ? time + list->sessionTimeout : p[1];
      SessionRecAdd(rec, p[0], value);
      ++added;
      if (p[0] == kEventForward) ++forwards;
      if (p[0] == kEventRewind) ++rewinds;
    }
    if (isClip) {
      clip->forwards += static_cast<uint32_t>(forwards);
      clip->rewinds += static_cast<uint32_t>(rewinds);
      // Counts as uninterrupted only if nobody jumped and the play lasted at least the clip's
      // length.
      if (forwards == 0 && rewinds == 0 && hit.duration > 0 && hit.duration >= clip->clipLength)
        ++clip->uninterruptedPlays;
      if (ended && added == 0) SessionRecAdd(rec, kEventPlayEnd, end);
      laterEnd();
    }
  } else if (hit.logFormatCode == 63 || hit.hasCpuAndLanguage) {
    if (hit.startPosition == 0 && hit.duration > 0 && hit.duration == clip->clipLength && status <= 0)
      ++clip->uninterruptedPlays;
    const bool live = clipEntry->kind == 7 || clipEntry->kind == 8;
    // A jump can be told only when the client's previous page was this clip, the session continued
    // and the clip is not live. With playEnd at 59, a start at 120 is a forward and one at 30 a
    // rewind. The pop takes away the latest event so that the jump stands in its place.
    if (static_cast<uint32_t>(list->lastPageCode) == clipEntry->hash && list->sessionState == 0 && !live) {
      if (hit.startPosition > rec->playEnd) {
        ++clip->forwards;
        SessionRecPop(rec);
        SessionRecAdd(rec, kEventForward, time);
      } else if (hit.startPosition < rec->playEnd) {
        ++clip->rewinds;
        SessionRecPop(rec);
        SessionRecAdd(rec, kEventRewind, time);
      }
    }
    rec->playEnd = hit.duration ? hit.startPosition + hit.duration - 1 : hit.startPosition;
    if (ended) {
      SessionRecAdd(rec, kEventPlayEnd, end);
      laterEnd();
    }
  } else {
    if (ended) {
      SessionRecAdd(rec, kEventPlayEnd, end);
      laterEnd();
    }
    // With no positions to go by, sending exactly the clip's size is taken as a full play.
    if (hit.byteCount == static_cast<int64_t>(clip->clipSize)) ++clip->uninterruptedPlays;
  }
  return client;
}

int32_t IncStatSessionsByName(StatList* list, const char* name) {
  if (!list) return 0;
  if (StatEntry* e = FindStat(list, name)) {
    ++e->sessions;
    ++list->sessions;
  }
  // The result is the list's total, not the entry's count; an unknown name leaves it unchanged.
  return list->sessions;
}

// ---- Merging ----

int MergeStatEntry(StatList* list, StatEntry* target, const StatEntry* source, bool addToTotals) {
  // Adds the source's counters to the target, and to the list's totals if asked. Kinds, times and
  // record pointers are not combined but taken over, so the source merged last decides them. The
  // result is 1 even when there was nothing to merge.
  if (!target || !source) return 1;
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

StatEntry* MergeStatByName(StatList* list, const StatEntry* source) {
  if (!list || !source) return nullptr;
  const StatEntry copy = *source;  // the source may live in an array that moves
  char buffer[16];
  StatEntry* target = FindOrAddStat(list, GetNameInto(&copy, buffer));
  MergeStatEntry(list, target, &copy, true);
  return target;
}

StatEntry* AddMergedStat(StatList* list, const char* name, const StatEntry* source) {
  if (!list || !source) return nullptr;
  const StatEntry copy = *source;
  StatEntry* target = FindOrAddStat(list, name);
  if (!target) return nullptr;
  // Records the entry made for itself stay with it; it takes none of the source's.
  TimeRec* history = target->history;
  SessionRec* session = target->session;
  ClipRecord* clip = target->clip;
  // The totals are left alone, unlike in MergeStatByName; adding them is up to the caller.
  MergeStatEntry(list, target, &copy, false);
  target->history = history;
  target->session = session;
  target->clip = clip;
  return target;
}

// Forgets the record pointers without freeing them, for a list whose records another list now
// holds as well. Destroying both without this step would hand the same records to FreeStatEntry
// twice. Clearing the modes keeps later adds from making new records.
void DetachStatRecords(StatList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->used; ++i) {
    list->entries[i].history = nullptr;
    list->entries[i].session = nullptr;
    list->entries[i].clip = nullptr;
  }
  list->historyFlags = 0;
  list->detailMode = 0;
}

// ---- Iteration and filtered totals ----

StatEntry* FirstStat(StatList* list) {
  // Starts a walk in array order that visits only entries the list's filter accepts. The place is
  // kept in list->cursor, so a list can have one walk at a time.
  if (!list || !list->entries) return nullptr;
  list->cursor = 0;
  if (list->used == 0) return nullptr;
  StatEntry* e = &list->entries[0];
  if (!list->filter || list->filter(e, 0)) return e;
  return NextStat(list, e);
}

// Moves on from the cursor; the entry passed in is only tested for null and does not set the
// place.
StatEntry* NextStat(StatList* list, StatEntry* entry) {
  if (!list || !list->entries || !entry) return nullptr;
  ++list->cursor;
  if (list->filter) {
    while (list->cursor < list->used && !list->filter(&list->entries[list->cursor], list->cursor))
      ++list->cursor;
  }
  return list->cursor >= 0 && list->cursor < list->used ? &list->entries[list->cursor] : nullptr;
}

int32_t CountStatsFiltered(StatList* list, StatFilter filter) {
  if (!list) return 0;
  // A null filter means the list's own one here, whereas in AnyStatMatches it means no filter at
  // all.
  if (!filter) filter = list->filter;
  if (!filter) return list->used;
  int32_t n = 0;
  for (int32_t i = 0; i < list->used; ++i)
    if (filter(&list->entries[i], i)) ++n;
  return n;
}

int AnyStatMatches(StatList* list, StatFilter filter) {
  if (!list) return 0;
  if (!filter) return list->used > 0;
  for (int32_t i = 0; i < list->used; ++i)
    if (filter(&list->entries[i], i)) return 1;
  return 0;
}

int64_t SumStatColumnFiltered(StatList* list, int32_t code) {
  if (!list) return 0;
  // Without a filter the running total answers at once, but only for the codes GetStatListTotal
  // knows; others give 0.
  if (!list->filter) return GetStatListTotal(list, code);
  int64_t sum = 0;
  for (int32_t i = 0; i < list->used; ++i)
    if (list->filter(&list->entries[i], i)) sum += GetStatValue(&list->entries[i], code);
  return sum;
}

// Sums several columns in one walk over the entries the filter accepts and returns how many those
// were. The codes end with a 0. Values are added to what sums already holds, so the caller has to
// clear it first.
int32_t SumStatColumns(StatList* list, const int32_t* codes, int64_t* sums) {
  if (!list || !codes || !sums) return 0;
  size_t n = 0;
  while (codes[n]) ++n;
  // Per code: 0 plain value, 1 error status of an errtoprefs row, 2 request key.
  std::vector<int> how(n, 0);
  std::vector<int32_t> arg(n, 0);
  StatList* errors = list->owner ? list->owner->errtoprefs : nullptr;
  for (size_t c = 0; c < n; ++c) {
    const int32_t code = codes[c];
    if (errors && code >= FourCC("err1") && code <= FourCC("err5")) {
      how[c] = 1;
      // The status to look for is kept in the visitors field of the matching errtoprefs row: err1
      // reads row 0 and err3 row 2.
      arg[c] = GetStatVisitors(errors, code - FourCC("err1"));
    } else if (code >= FourCC("req1") && code <= FourCC("req3")) {
      how[c] = 2;
      // Request columns use the keys 1 to 3 of the second history, so req2 looks up key 2.
      arg[c] = code - FourCC("req1") + 1;
    }
  }
  int32_t visited = 0;
  for (int32_t i = 0; i < list->used; ++i) {
    StatEntry* e = &list->entries[i];
    if (list->filter && !list->filter(e, i)) continue;
    ++visited;
    for (size_t c = 0; c < n; ++c) {
      if (how[c] == 0) {
        sums[c] = AddSaturated64(sums[c], GetStatValue(e, codes[c]));
      } else if (how[c] == 1) {
        const int32_t count = GetEntryHistory2CountSorted(e, arg[c]);
        if (count > 0) sums[c] += count;
      } else {
        sums[c] += GetEntryHistory2Count(e, arg[c]);
      }
    }
  }
  return visited;
}

// ---- Totals ----

int32_t GetStatCount(const StatList* list) { return list ? list->used : 0; }
int32_t GetStatCapacity(const StatList* list) { return list ? list->capacity : 0; }
uint32_t GetTotalHits(const StatList* list) { return list ? list->hits : 0; }
int32_t GetTotalVisitors(const StatList* list) { return list ? list->visitors : 0; }
int32_t GetTotalPages(const StatList* list) { return list ? list->pages : 0; }
int32_t GetTotalSessions(const StatList* list) { return list ? list->sessions : 0; }
int32_t GetTotalErrors(const StatList* list) { return list ? list->errors : 0; }
int32_t GetTotalDuration(const StatList* list) { return list ? list->duration : 0; }
int64_t GetTotalBytes(const StatList* list) { return list ? list->bytes : 0; }
int64_t GetTotalBytesIn(const StatList* list) { return list ? list->bytesIn : 0; }

int64_t GetStatListTotal(const StatList* list, int32_t code) {
  if (!list) return 0;
  switch (code) {
    case 1: return list->bytes;
    case 2: return list->hits;
    case 3:
    case 9: return list->pages;
    case 4: return list->errors;
    case 5: return list->sessions;
    case 6: return list->visitors;
    case 10: return list->bytesIn;
    default: return 0;
  }
}

// ---- Sorting ----
// The report order of the first N positions is a selection: for each position
// the best of the rest is swapped in, the last of equal entries winning (the
// first with direction 0). For large lists the same swaps are worked out with
// a heap of (rank, position) instead of a scan per position.

namespace {

void SwapEntries(StatEntry* a, StatEntry* b) {
  if (a == b) return;
  StatEntry t = *a;
  *a = *b;
  *b = t;
}

// With direction set, equal entries also replace the best, so the last one wins. If a comparison
// sees the values 0, 1, 1 and favours 1, the first pass moves from position 0 to 1 to 2 and swaps
// entry 2 to the front.
template <typename Compare>
void SelectLiteral(StatEntry* e, int32_t used, int32_t count, int direction, Compare cmp) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < used; ++j) {
      const int c = cmp(&e[best], best, &e[j], j);
      if (direction ? c >= 0 : c < 0) best = j;
    }
    SwapEntries(&e[i], &e[best]);
  }
}

// `cmp` must be a consistent ranking (three-way, transitive).
template <typename Compare>
bool SelectFast(StatEntry* e, int32_t used, int32_t count, int direction, Compare cmp) {
  // Each swap moves an entry that is still waiting, which changes its place among equals. So items
  // are never updated: the moved entry gets a new item, and the old one is recognised as outdated
  // when it comes up.
  struct Item {
    int32_t id;   // position of the entry when the selection began
    int32_t pos;  // position the entry had when the item was pushed
  };
  std::vector<int32_t> where, at;
  std::vector<Item> heap;
  try {
    where.resize(static_cast<size_t>(used));
    at.resize(static_cast<size_t>(used));
    // Each pick pushes at most one item, so this room suffices and nothing can throw once swapping
    // has begun. Failing here leaves the entries untouched for the plain scan.
    heap.reserve(static_cast<size_t>(used) + static_cast<size_t>(count));
  } catch (...) {
    return false;
  }
  for (int32_t k = 0; k < used; ++k) {
    where[static_cast<size_t>(k)] = k;
    at[static_cast<size_t>(k)] = k;
    heap.push_back(Item{k, k});
  }
  // where gives the present position of an id and at the id at a position; each swap has to update
  // both.
  auto entryOf = [&](int32_t id) { return &e[where[static_cast<size_t>(id)]]; };
  // lower(a, b): b is picked before a.
  auto lower = [&](const Item& a, const Item& b) {
    const int c = cmp(entryOf(a.id), where[static_cast<size_t>(a.id)], entryOf(b.id), where[static_cast<size_t>(b.id)]);
    if (c != 0) return direction ? c > 0 : c < 0;
    return direction ? a.pos < b.pos : a.pos > b.pos;
  };
  std::make_heap(heap.begin(), heap.end(), lower);
  for (int32_t i = 0; i < count && !heap.empty(); ++i) {
    Item top;
    for (;;) {
      std::pop_heap(heap.begin(), heap.end(), lower);
      top = heap.back();
      heap.pop_back();
      // Skips items whose entry has moved since. Each entry not yet placed has one item with its
      // true position, so the loop always finds one.
      if (where[static_cast<size_t>(top.id)] == top.pos && top.pos >= i) break;
    }
    const int32_t p = top.pos;
    if (p == i) continue;
    const int32_t x = at[static_cast<size_t>(i)];
    SwapEntries(&e[i], &e[p]);
    at[static_cast<size_t>(i)] = top.id;
    at[static_cast<size_t>(p)] = x;
    where[static_cast<size_t>(top.id)] = i;
    where[static_cast<size_t>(x)] = p;
    // The entry pushed out of position i now competes from position p.
    heap.push_back(Item{x, p});
    std::push_heap(heap.begin(), heap.end(), lower);
  }
  return true;
}

// The same swaps for a few positions of a long list. An entry past the first
// `count` positions moves only when it is picked, so the picks are the first
// `count` entries or the best `count` of the rest by the order of the
// selection (rank, then position); the selection over those positions alone
// is the selection over the whole list. `rank` must be a consistent ranking.
template <typename Rank>
bool SelectFew(StatEntry* e, int32_t used, int32_t count, int direction, Rank rank) {
  // True when the entry at position p is picked before the one at q.
  auto before = [&](int32_t p, int32_t q) {
    const int c = rank(&e[q], q, &e[p], p);
    if (c != 0) return direction ? c > 0 : c < 0;
    return direction ? q < p : q > p;
  };
  std::vector<int32_t> kept;  // a heap, the last picked on top
  try {
    // Holds all positions ever kept, up to count from the rest and the first count, so the later
    // pushes need no memory.
    kept.reserve(static_cast<size_t>(count) * 2);
  } catch (...) {
    return false;
  }
  for (int32_t q = count; q < used; ++q) {
    if (static_cast<int32_t>(kept.size()) < count) {
      kept.push_back(q);
      std::push_heap(kept.begin(), kept.end(), before);
    } else if (before(q, kept.front())) {
      std::pop_heap(kept.begin(), kept.end(), before);
      kept.back() = q;
      std::push_heap(kept.begin(), kept.end(), before);
    }
  }
  // The first positions belong to the scan as well, since their entries compete and are the ones
  // swapped out. After sorting, kept[k] equals k for them. For the top 2 of 1000 entries just 4
  // positions are compared.
  for (int32_t i = 0; i < count; ++i) kept.push_back(i);
  std::sort(kept.begin(), kept.end());
  // The selection as SelectLiteral does it, over the kept positions only.
  for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
    const int32_t i = kept[k];
    int32_t best = i;
    for (size_t m = k + 1; m < kept.size(); ++m) {
      const int32_t j = kept[m];
      const int c = rank(&e[best], best, &e[j], j);
      if (direction ? c >= 0 : c < 0) best = j;
    }
    SwapEntries(&e[i], &e[best]);
  }
  return true;
}

// Below this much work the plain scan is as quick.
constexpr int64_t kFastSelectionWork = 50000;

template <typename Compare, typename Rank>
void Select(StatEntry* e, int32_t used, int32_t count, int direction, bool ranked, Compare cmp, Rank rank) {
  // The quick ways need a consistent ranking; without one the plain scan decides. The top 100 of
  // 400 is 40000 steps and is scanned, the top 100 of 1000 goes to SelectFew, and the top 450 of
  // 800 is too large a share for that and goes to SelectFast. If memory runs out, control falls
  // through to the scan.
  if (ranked && static_cast<int64_t>(count) * used > kFastSelectionWork) {
    if (used / 2 > count && SelectFew(e, used, count, direction, rank)) return;
    if (SelectFast(e, used, count, direction, rank)) return;
  }
  SelectLiteral(e, used, count, direction, cmp);
}

}  // namespace

void SortStatList(StatList* list, int key, int32_t count, int direction) {
  if (!list) return;
  const int32_t used = list->used;
  if (key >= 0 && key < kSortKeyCount && used > 0 && list->entries) {
    // A count of 0 or less asks for the whole list in order.
    if (count <= 0) count = used;
    const int32_t top = count < used ? count : used;
    StatEntry* e = list->entries;
    if (list->filter && count != used) {
      const StatFilter filter = list->filter;
      auto byFilter = [filter](const StatEntry* a, int pa, const StatEntry* b, int pb) {
        return (filter(b, pb) != 0) - (filter(a, pa) != 0);
      };
      Select(e, used, top, direction, true, byFilter, byFilter);
    }
    if (count <= kSelectionLimit) {
      // The scan uses the first comparison and the quick selections the second, so for a key that
      // SortKeyIsRanking accepts both have to order entries alike.
      auto literal = [key](const StatEntry* a, int, const StatEntry* b, int) { return CompareStatEntries(key, a, b); };
      auto ranking = [key](const StatEntry* a, int, const StatEntry* b, int) { return RankStatEntries(key, a, b); };
      Select(e, used, top, direction, SortKeyIsRanking(key), literal, ranking);
    } else {
      QuickSort(e, static_cast<size_t>(used), sizeof(StatEntry), StatSortCallback(key), direction);
    }
  }
  // Entries have changed places while the index still holds the old positions; the flag makes the
  // next search through the index rebuild it first.
  list->rebuild = true;
}

// ---- Renaming and rehashing ----

void RenameStats(StatList* list, StatRenameFunction rename) {
  if (!list || !rename) return;
  for (int32_t i = 0; i < list->used; ++i) {
    StatEntry* e = &list->entries[i];
    char buffer[16];
    // A null from the callback keeps the old name. The text passed to it may lie in the local
    // buffer, so it is good only during the call.
    if (const char* name = rename(GetNameInto(e, buffer))) RenameStat(e, name);
  }
}

void RehashStatList(StatList* list) {
  if (!list || !list->rebuild || !list->entries) return;
  // Sized for the capacity and not just the used entries, so that the list can fill its present
  // room without another index.
  BuildIndex(list, IndexSizeFor(list->capacity > list->used ? list->capacity : list->used));
}

// ---- Indexed and current-entry accessors ----

uint32_t GetStatHits(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->hits : 0;
}
int64_t GetStatBytes(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->bytes : 0;
}
// An entry's counter and its list's total move together.
static int32_t IncCounter(StatList* list, StatEntry* e, int32_t StatEntry::*field, int32_t StatList::*total) {
  if (!e) return 0;
  ++(e->*field);
  // Gives back the list's new total, not the entry's counter.
  return ++(list->*total);
}
static void AddCounter(StatList* list, StatEntry* e, int32_t StatEntry::*field, int32_t StatList::*total,
                       int32_t n) {
  if (!e) return;
  e->*field += n;
  list->*total += n;
}

int32_t GetStatVisitors(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->visitors : 0;
}
int32_t IncStatVisitors(StatList* list, int32_t index) {
  return IncCounter(list, EntryAt(list, index), &StatEntry::visitors, &StatList::visitors);
}
int32_t GetStatPages(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->pages : 0;
}
void AddStatPages(StatList* list, StatEntry* entry, int32_t n) {
  // AddCounter uses the list without a check, so null is stopped here.
  if (list) AddCounter(list, entry, &StatEntry::pages, &StatList::pages, n);
}
int32_t GetStatSessions(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->sessions : 0;
}
int32_t GetStatKind(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->kind : 0;
}
void SetStatKind(StatList* list, int32_t index, uint8_t kind) {
  if (StatEntry* e = EntryAt(list, index)) e->kind = kind;
}
int32_t GetStatLastDay(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  // Returns lastHit as stored, which for entries counted by CountStatHit is a time in seconds, not
  // a day number.
  return e ? e->lastHit : 0;
}
const char* GetStatNameByIndex(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  if (!e) return nullptr;
  // A name callback replaces the stored name, but it is asked only for positions that hold an
  // entry.
  return list->nameCallback ? list->nameCallback(index) : GetName(e);
}
uint32_t GetStatHash(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->hash : 0;
}
// Hash of the entry last found, added or read by index; 0 when there is none.
uint32_t GetCurrentHash(StatList* list) {
  StatEntry* e = Current(list);
  return e ? e->hash : 0;
}
int64_t GetStatColumnValue(StatList* list, int32_t index, int32_t code) {
  StatEntry* e = EntryAt(list, index);
  return e ? GetStatValue(e, code) : 0;
}

// ---- History accessors ----

static TimeRec* FirstHistoryAt(StatList* list, int32_t index) {
  if (!list || !(list->historyFlags & kHistoryFirst)) return nullptr;
  StatEntry* e = EntryAt(list, index);
  return e ? e->history : nullptr;
}

// The second history hangs from the first, so an entry without a first has no second either.
static TimeRec* SecondHistoryAt(StatList* list, int32_t index) {
  if (!list || !(list->historyFlags & kHistorySecond)) return nullptr;
  StatEntry* e = EntryAt(list, index);
  return e && e->history ? e->history->second : nullptr;
}

// Readers of one history record; an entry without that history reads 0.
static int SortHistory(TimeRec* h, int order, int missing) {
  if (!h) return missing;
  TimeRecSort(h, order);
  return 1;
}
// The readers ending in Of take a position within the record, and those ending in For take a key
// to search for.
static int32_t KeyOf(const TimeRec* h, int32_t item) { return h ? TimeRecKeyAt(h, item) : 0; }
static int32_t CountOf(const TimeRec* h, int32_t item) { return h ? TimeRecCountAt(h, item) : 0; }
static int64_t ValueOf(const TimeRec* h, int32_t item) { return h ? TimeRecValueAt(h, item) : 0; }
static int32_t CountFor(const TimeRec* h, int32_t key) { return h ? TimeRecFindCount(h, key) : 0; }
static int64_t ValueFor(const TimeRec* h, int32_t key) { return h ? TimeRecFindValue(h, key) : 0; }

int32_t GetStatHistoryCount(StatList* list, int32_t index, int32_t key) {
  return CountFor(FirstHistoryAt(list, index), key);
}
int64_t GetStatHistoryValue(StatList* list, int32_t index, int32_t key) {
  return ValueFor(FirstHistoryAt(list, index), key);
}
int32_t GetStatHistorySize(StatList* list, int32_t index) { return TimeRecCount(FirstHistoryAt(list, index)); }

int SortStatHistory2(StatList* list, int32_t index, int order) {
  // Returns -1 when the entry has no second history, otherwise 1.
  return SortHistory(SecondHistoryAt(list, index), order, -1);
}
int32_t GetStatHistory2Key(StatList* list, int32_t index, int32_t item) {
  return KeyOf(SecondHistoryAt(list, index), item);
}
int32_t GetStatHistory2Count(StatList* list, int32_t index, int32_t item) {
  return CountOf(SecondHistoryAt(list, index), item);
}
int64_t GetStatHistory2Value(StatList* list, int32_t index, int32_t item) {
  return ValueOf(SecondHistoryAt(list, index), item);
}
int32_t GetStatHistory2Size(StatList* list, int32_t index) { return TimeRecCount(SecondHistoryAt(list, index)); }

int32_t LastSessionPageCode(const StatList* list, const StatEntry* entry) {
  if (!list || !entry || list->detailMode != kDetailSession || !entry->session) return 0;
  int32_t code = 0;
  if (!SessionRecLast(entry->session, &code, nullptr)) return 0;
  // Codes 1 to 20 are not taken as pages, so a session whose last event has such a code gives 0.
  return code >= 1 && code <= 20 ? 0 : code;
}
