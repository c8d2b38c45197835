// Time records (per-key histories of an entry), session records (a visitor's
// event list), clip records and the click-path records of a domain.
#pragma once

#include <cstdint>

#include "common/numbers.h"
#include "engine/reading/event_codes.h"

// ---- TimeRec ----

// The value first: 16 bytes, no padding (day histories hold millions).
struct TimeRecItem {
  int64_t value;
  int32_t key;
  int32_t count;
};

struct TimeRec {
  TimeRecItem* items;
  int32_t count;        // items in use
  int32_t slots;        // logical slot count (grows by 4, or 23 for intervals)
  TimeRec* second;      // second history, owned; null for one history only
  int32_t allocated;    // items the array really holds (grows geometrically)
  int32_t inlineSlots;  // items held right behind a record made by NewTimeRec; 0 none
  int32_t* index;       // where each key's item is, once TimeRecAddKeyed found many; null else
};

// Allocated and empty; null (reported) on failure. Its first items live in
// the same block (a hit then reaches them without another cache miss); the
// array moves to its own allocation only when it outgrows them.
TimeRec* NewTimeRec();
void FreeTimeRec(TimeRec* rec);   // frees the arrays, the second record and the record
int32_t TimeRecCount(const TimeRec* rec);
// Adds the value and one count under the key; returns the item's index, -1
// when the array could not grow. Inline below for the last item's key, which
// hits in time order nearly always have.
inline int32_t TimeRecAdd(TimeRec* rec, int32_t key, int64_t value);
int32_t TimeRecAddSlow(TimeRec* rec, int32_t key, int64_t value);
// The same for keys that come in no order (a second history keyed by search
// phrase, say): once the record holds a few dozen keys, a hash index finds
// the item, so a record of many keys is not scanned on every add. Sorting the
// record or adding intervals to it drops the index; it is made again here.
int32_t TimeRecAddKeyed(TimeRec* rec, int32_t key, int64_t value);
// Interval tracking: key = end, value = start; the item count ends up as the
// most intervals open at once. Returns the slot used, -1 on failure.
int32_t TimeRecAddNode(TimeRec* rec, int32_t start, int32_t end);
// 0 by count, 1 by value, 2 by key; each descending.
void TimeRecSort(TimeRec* rec, int order);
int64_t TimeRecFindValue(const TimeRec* rec, int32_t key);  // -1 when absent
int32_t TimeRecFindCount(const TimeRec* rec, int32_t key);  // -1 when absent
int32_t TimeRecKeyAt(const TimeRec* rec, int32_t index);     // -1 past the end
int64_t TimeRecValueAt(const TimeRec* rec, int32_t index);
int32_t TimeRecCountAt(const TimeRec* rec, int32_t index);

inline int32_t TimeRecAdd(TimeRec* rec, int32_t key, int64_t value) {
  if (rec && rec->count > 0) {
    TimeRecItem& last = rec->items[rec->count - 1];
    if (last.key == key) {
      last.value = AddSaturated64(last.value, value);
      ++last.count;
      return rec->count - 1;
    }
  }
  return TimeRecAddSlow(rec, key, value);
}

// ---- SessionRec ----

struct SessionEvent {
  int32_t value;
  int32_t code;
};

struct SessionRec {
  int32_t lastPageCode;
  int32_t playEnd;
  int32_t pagesInSession;
  int32_t longestSessionPages;
  int32_t longestSessionTime;
  int32_t pathStart;  // click-path start index while paths are built
  int32_t pathHash;   // running click-path hash
  int32_t eventCount;
  int32_t eventSlots;
  uint32_t sessionReferrer;
  uint32_t bytesInSession;
  int32_t eventAllocated;  // events the array holds (0: eventSlots)
  SessionEvent* events;
  int64_t spilled;  // end of its events in the spill file (session_spill.h); 0 none
};

// The clip variant: counters of one streaming clip and its list of times.
struct ClipRecord {
  int32_t unused0;
  int32_t unused1;
  uint32_t clipSize;
  uint16_t clipLength;
  uint8_t unused3;
  uint8_t quality;
  uint32_t transferRate;
  uint32_t secsBuffered;
  uint16_t maxConcurrent;
  uint16_t unused6;
  uint32_t totalPlayTime;
  uint32_t forwards;
  uint32_t rewinds;
  uint32_t uninterruptedPlays;
  int32_t unused11;
  int32_t timeCount;
  int32_t timeSlots;
  int32_t* times;
};

int32_t SessionRecAddSlow(SessionRec* rec, int32_t code, int32_t value);
SessionRec* NewSessionRec();              // null (reported) on failure
void FreeSessionRec(SessionRec* rec);     // the events and the record
ClipRecord* NewClipRecord();              // null (reported) on failure
void FreeClipTimes(ClipRecord* rec);      // the time list only
void FreeClipRecord(ClipRecord* rec);     // the time list and the record
// Appends an event; the new event count. Inline while the record has room
// for it in both its slots and its array.
inline int32_t SessionRecAdd(SessionRec* rec, int32_t code, int32_t value) {
  if (rec && rec->eventCount < rec->eventSlots && rec->eventCount < rec->eventAllocated) {
    rec->events[rec->eventCount].value = value;
    rec->events[rec->eventCount].code = code;
    return ++rec->eventCount;
  }
  return SessionRecAddSlow(rec, code, value);
}
// Room for `more` events without the doubling of SessionRecAdd, for a
// record that gets its last few (the slot count is left to the adds).
bool SessionRecReserve(SessionRec* rec, int32_t more);
int32_t SessionRecPop(SessionRec* rec);
int32_t SessionRecCount(const SessionRec* rec);
int32_t SessionRecMaxDuration(const SessionRec* rec);
int32_t SessionRecCode(const SessionRec* rec, int32_t index);   // -1 past the end
int32_t SessionRecValue(const SessionRec* rec, int32_t index);  // -1 past the end
void SetSessionReferrer(SessionRec* rec, uint32_t hash);

// ---- Click paths ----

struct PathRecord {
  uint32_t pathHash;
  uint32_t clientValue;
  int32_t startIndex;
  int32_t depth;
  int32_t count;
};

// A domain's click paths; the domain embeds one and passes it here.
struct PathRecordTable {
  PathRecord* records;
  int32_t count;
  int32_t slots;      // logical slot count, grows by the click-path step
  int32_t allocated;  // records the array really holds
  uint32_t* index;    // open addressing: record position + 1, 0 empty
  uint32_t indexMask;
  bool indexStale;
};

// For each event of each client's session record while the paths are built;
// `state` is that client's record (its depth is its pages-in-session count).
void HashSessionPath(SessionRec* state, PathRecordTable* paths, uint32_t clientValue,
                     int32_t code, int32_t eventIndex);
// Every event of a client's session record through HashSessionPath, its
// pages-in-session count kept on the way (a session start sets it to 0, a
// page event adds one).
void AddSessionPaths(SessionRec* rec, PathRecordTable* paths, uint32_t clientValue);
void AddPathRecord(PathRecordTable* paths, uint32_t pathHash, uint32_t clientValue,
                   int32_t startIndex, int32_t depth);
PathRecord* FindPathRecord(PathRecordTable* paths, uint32_t pathHash);
PathRecord* AppendPathRecord(PathRecordTable* paths, uint32_t pathHash, uint32_t clientValue,
                             int32_t startIndex, int32_t depth);
void ClearPathRecords(PathRecordTable* paths);
void SortPathRecords(PathRecordTable* paths);  // by count, descending
int32_t GetPathRecordCount(const PathRecordTable* paths);
int GetPathRecord(const PathRecordTable* paths, int32_t index, uint32_t* clientValue,
                  int32_t* startIndex, int32_t* count, int32_t* depth);
