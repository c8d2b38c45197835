/*
 * Reads statistics lists: walks their entries, sums columns over all or filtered entries, and
 * returns single counters, names and history items by position. Walking keeps its place in the
 * list's own cursor, so a list supports one walk at a time. The sums use the list's filter when
 * one is set, and call it with the entry and its position. The indexed accessors fetch their entry
 * through EntryAt and turn a missing one into 0 or null. The history accessors first check the
 * list's flags, then pass the record they find to small readers that accept null.
 */
#include "engine/lists/statlist.h"

#include <vector>

#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/lists/statlist_index.h"
#include "common/numbers.h"

using statlist_detail::EntryAt;

// ---- Iteration and filtered totals ----

StatEntry* FirstStat(StatList* list) {
  if (!list || !list->entries) return nullptr;
  list->cursor = 0;
  if (list->used == 0) return nullptr;
  StatEntry* e = &list->entries[0];
  if (!list->filter || list->filter(e, 0)) return e;
  // Entry 0 was refused, so NextStat goes on from cursor 0. If the filter accepts positions 2 and
  // 5, the walk starts at 2.
  return NextStat(list, e);
}

StatEntry* NextStat(StatList* list, StatEntry* entry) {
  // The entry is only tested for null; the cursor decides what comes next. Passing a different
  // entry does not move the walk, and anything else that writes the cursor disturbs it.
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
  // A null filter means the list's own filter, and if that is null too, every entry counts.
  if (!filter) filter = list->filter;
  if (!filter) return list->used;
  int32_t n = 0;
  for (int32_t i = 0; i < list->used; ++i)
    if (filter(&list->entries[i], i)) ++n;
  return n;
}

int AnyStatMatches(StatList* list, StatFilter filter) {
  if (!list) return 0;
  // Unlike in CountStatsFiltered, a null filter does not fall back to the list's own; it just asks
  // whether there are entries.
  if (!filter) return list->used > 0;
  for (int32_t i = 0; i < list->used; ++i)
    if (filter(&list->entries[i], i)) return 1;
  return 0;
}

int64_t SumStatColumnFiltered(StatList* list, int32_t code) {
  if (!list) return 0;
  // Without a filter the running total is returned and no entry is visited.
  if (!list->filter) return GetStatListTotal(list, code);
  int64_t sum = 0;
  for (int32_t i = 0; i < list->used; ++i)
    if (list->filter(&list->entries[i], i)) sum += GetStatValue(&list->entries[i], code);
  return sum;
}

int32_t SumStatColumns(StatList* list, const int32_t* codes, int64_t* sums) {
  // Codes end with a 0. Results are added to what sums already holds, so the caller must set it
  // first, and the return value is the number of entries that passed the filter.
  if (!list || !codes || !sums) return 0;
  size_t n = 0;
  while (codes[n]) ++n;
  // Per code: 0 plain value, 1 error status of an errtoprefs row, 2 request key.
  std::vector<int> how(n, 0);
  std::vector<int32_t> arg(n, 0);
  // Without this list the err codes stay plain and go to GetStatValue like other codes.
  StatList* errors = list->owner ? list->owner->errtoprefs : nullptr;
  for (size_t c = 0; c < n; ++c) {
    const int32_t code = codes[c];
    if (errors && code >= FourCC("err1") && code <= FourCC("err5")) {
      how[c] = 1;
      // The status to look for is kept in the visitors field of a row of errtoprefs: err1 reads
      // row 0. Looking it up here does it once per code instead of once per entry.
      arg[c] = GetStatVisitors(errors, code - FourCC("err1"));
    } else if (code >= FourCC("req1") && code <= FourCC("req3")) {
      how[c] = 2;
      // Request keys start at 1, so req1 gives key 1.
      arg[c] = code - FourCC("req1") + 1;
    }
  }
  int32_t visited = 0;
  for (int32_t i = 0; i < list->used; ++i) {
    StatEntry* e = &list->entries[i];
    // A refused entry adds to no sum and is not counted as visited.
    if (list->filter && !list->filter(e, i)) continue;
    ++visited;
    for (size_t c = 0; c < n; ++c) {
      if (how[c] == 0) {
        sums[c] = AddSaturated64(sums[c], GetStatValue(e, codes[c]));
      } else if (how[c] == 1) {
        const int32_t count = GetEntryHistory2CountSorted(e, arg[c]);
        // Results of 0 or below are left out, so they cannot lower the sum.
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

// Gives the ready total for a column code without visiting entries. Codes 3 and 9 both mean pages,
// and a code not listed gives 0.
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

// ---- Indexed and current-entry accessors ----

uint32_t GetStatHits(StatList* list, int32_t index) {
  // EntryAt makes the entry current, so even this read writes to the list. Threads that look up at
  // the same time need PeekStatByHash instead.
  StatEntry* e = EntryAt(list, index);
  return e ? e->hits : 0;
}
int64_t GetStatBytes(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->bytes : 0;
}
// An entry's counter and its list's total move together.
static void AddCounter(StatList* list, StatEntry* e, int32_t StatEntry::*field, int32_t StatList::*total,
                       int32_t n) {
  // A null entry leaves the total alone too, so the total keeps matching the entries.
  if (!e) return;
  e->*field += n;
  list->*total += n;
}

int32_t GetStatVisitors(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->visitors : 0;
}
int32_t GetStatPages(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  return e ? e->pages : 0;
}
void AddStatPages(StatList* list, StatEntry* entry, int32_t n) {
  // Pass a negative n to take pages back from both counters.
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
int32_t GetStatLastDay(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  // Returns lastHit as stored. CountStatHit puts the hit's full time there, in seconds, so the
  // caller must divide by 86400 to get a day number.
  return e ? e->lastHit : 0;
}
const char* GetStatNameByIndex(StatList* list, int32_t index) {
  StatEntry* e = EntryAt(list, index);
  // The position is checked before the callback is asked, so the callback gets no position without
  // an entry. When set, it takes precedence over the entry's stored name.
  if (!e) return nullptr;
  return list->nameCallback ? list->nameCallback(index) : GetName(e);
}
int64_t GetStatColumnValue(StatList* list, int32_t index, int32_t code) {
  StatEntry* e = EntryAt(list, index);
  return e ? GetStatValue(e, code) : 0;
}

// ---- History accessors ----

static TimeRec* FirstHistoryAt(StatList* list, int32_t index) {
  // Testing the flag first means a list without histories answers null and keeps its current
  // entry. After DetachStatRecords the flags are 0, so this path is taken.
  if (!list || !(list->historyFlags & kHistoryFirst)) return nullptr;
  StatEntry* e = EntryAt(list, index);
  return e ? e->history : nullptr;
}

static TimeRec* SecondHistoryAt(StatList* list, int32_t index) {
  if (!list || !(list->historyFlags & kHistorySecond)) return nullptr;
  StatEntry* e = EntryAt(list, index);
  // The second record is reached through the first, so an entry lacking the first has neither.
  return e && e->history ? e->history->second : nullptr;
}

// Readers of one history record; an entry without that history reads 0.
static int SortHistory(TimeRec* h, int order, int missing) {
  // The caller picks the result for a missing record, which keeps it apart from the 1 of a
  // finished sort.
  if (!h) return missing;
  TimeRecSort(h, order);
  return 1;
}
// KeyOf, CountOf and ValueOf take an item's place in the record, while CountFor and ValueFor
// search for a key.
static int32_t KeyOf(const TimeRec* h, int32_t item) { return h ? TimeRecKeyAt(h, item) : 0; }
static int32_t CountOf(const TimeRec* h, int32_t item) { return h ? TimeRecCountAt(h, item) : 0; }
static int64_t ValueOf(const TimeRec* h, int32_t item) { return h ? TimeRecValueAt(h, item) : 0; }
static int32_t CountFor(const TimeRec* h, int32_t key) { return h ? TimeRecFindCount(h, key) : 0; }
static int64_t ValueFor(const TimeRec* h, int32_t key) { return h ? TimeRecFindValue(h, key) : 0; }

int32_t GetStatHistoryCount(StatList* list, int32_t index, int32_t key) {
  // The key is a day number, as CountStatHitAndHistory files hits under time / 86400: a hit at
  // 172805 is found under key 2.
  return CountFor(FirstHistoryAt(list, index), key);
}
int64_t GetStatHistoryValue(StatList* list, int32_t index, int32_t key) {
  return ValueFor(FirstHistoryAt(list, index), key);
}

int SortStatHistory2(StatList* list, int32_t index, int order) {
  // Returns -1 if the entry has no second history. Sort before reading items by number, since the
  // order decides which item a number means.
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
// The record goes to TimeRecCount without a null test here, unlike in the readers above.
int32_t GetStatHistory2Size(StatList* list, int32_t index) { return TimeRecCount(SecondHistoryAt(list, index)); }

