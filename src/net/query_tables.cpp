/*
 * Counts, per table slot, how often one page follows another and on which pages sessions begin and
 * end, and separately keeps a process-wide list of whole session paths. A slot must be allocated
 * with EnsureQueryTable before BuildQueryTables walks the clients' sessions into it, since adding
 * to an unallocated slot does nothing. The finders and index getters then read the rows back.
 * Session paths share no state with the slots: they are added one at a time, sorted on request and
 * cleared by their own call.
 */
#include "net/query_tables.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/hash.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"

namespace {

QueryTable* gTables[kQueryTableSlots];

// Items in use lie at the front without gaps; a length of 0 marks the first free one, so fresh
// memory has to be zeroed.
SessionPathItem* gPaths = nullptr;
int gPathCapacity = 0;
int gPathCount = 0;

// Null both for a slot out of range and for one not yet allocated, which lets callers check once
// for both.
QueryTable* TableOf(int slot) {
  if (slot < 0 || slot >= kQueryTableSlots) return nullptr;
  return gTables[slot];
}

PageCountEntry* FindPageRow(PageCountEntry* rows, int count, uint32_t id) {
  for (int i = 0; i < count; ++i)
    if (rows[i].page == id) return &rows[i];
  return nullptr;
}

// Once the table is full, new pages are dropped, while pages that already have a row go on being
// counted.
void AddPageRow(PageCountEntry* rows, int32_t* count, uint32_t id) {
  PageCountEntry* row = FindPageRow(rows, *count, id);
  if (!row) {
    if (*count >= kMaxPageCountRows) return;
    row = &rows[(*count)++];
    row->page = id;
    row->count = 0;
  }
  ++row->count;
}

double ClockSeconds() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6;
}

}  // namespace

// A null name gets the same id as an empty one.
uint32_t PageId(const char* name) { return HashitName(name ? name : "", nullptr); }

void ClearQueryTables() {
  for (QueryTable*& table : gTables) {
    std::free(table);
    table = nullptr;
  }
}

// Returns 1 when the slot is ready. An existing table keeps its counts; a new one is zeroed and
// therefore starts with no rows.
int EnsureQueryTable(int slot) {
  if (slot < 0 || slot >= kQueryTableSlots) return 0;
  if (!gTables[slot]) gTables[slot] = static_cast<QueryTable*>(std::calloc(1, sizeof(QueryTable)));
  return gTables[slot] != nullptr;
}

QueryTable* GetQueryTable(int slot) { return TableOf(slot); }

TraversalEntry* FindTraversal(int slot, uint32_t source, uint32_t destination) {
  QueryTable* table = TableOf(slot);
  if (!table) return nullptr;
  for (int i = 0; i < table->traversalCount; ++i) {
    TraversalEntry& row = table->traversals[i];
    if (row.source == source && row.destination == destination) return &row;
  }
  return nullptr;
}

// The pair is directed, so A to B and B to A have separate rows. When the table is full, only
// pairs already present are still counted.
void AddTraversal(int slot, uint32_t source, uint32_t destination) {
  QueryTable* table = TableOf(slot);
  if (!table) return;
  TraversalEntry* row = FindTraversal(slot, source, destination);
  if (!row) {
    if (table->traversalCount >= kMaxTraversals) return;
    row = &table->traversals[table->traversalCount++];
    row->source = source;
    row->destination = destination;
    row->traversals = 0;
  }
  ++row->traversals;
}

TraversalEntry* GetTraversal(int slot, int index) {
  QueryTable* table = TableOf(slot);
  if (!table || index < 0 || index >= table->traversalCount) return nullptr;
  return &table->traversals[index];
}

PageCountEntry* FindEntryPage(int slot, uint32_t id) {
  QueryTable* table = TableOf(slot);
  return table ? FindPageRow(table->entries, table->entryCount, id) : nullptr;
}

void AddEntryPage(int slot, uint32_t id) {
  if (QueryTable* table = TableOf(slot)) AddPageRow(table->entries, &table->entryCount, id);
}

PageCountEntry* GetEntryPage(int slot, int index) {
  QueryTable* table = TableOf(slot);
  if (!table || index < 0 || index >= table->entryCount) return nullptr;
  return &table->entries[index];
}

PageCountEntry* FindExitPage(int slot, uint32_t id) {
  QueryTable* table = TableOf(slot);
  return table ? FindPageRow(table->exits, table->exitCount, id) : nullptr;
}

void AddExitPage(int slot, uint32_t id) {
  if (QueryTable* table = TableOf(slot)) AddPageRow(table->exits, &table->exitCount, id);
}

PageCountEntry* GetExitPage(int slot, int index) {
  QueryTable* table = TableOf(slot);
  if (!table || index < 0 || index >= table->exitCount) return nullptr;
  return &table->exits[index];
}

// Looks in the pages list first, so an id found in both lists takes its name from there.
const char* GetPageNameById(DomainStats* domain, uint32_t id) {
  if (!domain) return nullptr;
  for (StatList* list : {domain->pages, domain->down}) {
    if (!list) continue;
    int32_t index = FindStatIndexByHash(list, id);
    if (index >= 0) return GetStatNameByIndex(list, index);
  }
  return nullptr;
}

// Adds to whatever the slot already holds, so a second run without ClearQueryTables accumulates.
// The slot doubles as the index into DomainTable for the progress text.
void BuildQueryTables(int slot, StatList* clients, const ProcessParams* run) {
  if (!TableOf(slot) || !clients) return;
  ProgressFunc progress = run ? run->progress : nullptr;
  char text[300];
  const DomainStats* domain = (slot >= 0 && slot < DomainTable.size()) ? DomainTable[slot] : nullptr;
  std::snprintf(text, sizeof text, "Processing domain %s", domain ? domain->name : "");
  double start = ClockSeconds();
  int32_t total = GetStatCount(clients);
  int last_percent = -1;
  int percent = 0;
  int steps = 0;
  for (int32_t j = 0; j < total; ++j) {
    // Widened to 64 bits because j * 100 would overflow 32 bits beyond about 21 million clients.
    // The callback takes permille: client 5 of 250 gives 2 percent and is reported as 20.
    percent = static_cast<int>(static_cast<int64_t>(j) * 100 / total);
    if (percent != last_percent) {
      last_percent = percent;
      if (progress) progress(percent * 10, 1, text, start);
    }
    StatEntry* client = GetStatEntry(clients, j);
    if (!client || !client->session) continue;
    const SessionRec* rec = client->session;
    int32_t events = SessionRecCount(rec);
    int32_t prev = 1;
    for (int32_t i = 0; i < events; ++i) {
      int32_t c = SessionRecCode(rec, i);
      // A session's codes mix page ids with markers. After a marker, the events A, B, marker give
      // entry A, traversal A to B and exit B. Consecutive markers count nothing, and an exit is
      // counted only when a marker follows the page.
      if (IsSessionMarker(c)) {
        if (!IsSessionMarker(prev)) AddExitPage(slot, static_cast<uint32_t>(prev));
      } else if (IsSessionMarker(prev)) {
        AddEntryPage(slot, static_cast<uint32_t>(c));
      } else {
        if (!(gSettings.ignoreself && prev == c))
          AddTraversal(slot, static_cast<uint32_t>(prev), static_cast<uint32_t>(c));
        // Keeps progress calls coming during long sessions, where the percentage may not change
        // for a long time. Skipped self-transitions count as steps too.
        if (++steps > 100000) {
          if (progress) progress(percent * 10, 1, text, start);
          steps = 0;
        }
      }
      prev = c;
    }
  }
}

// ---- Aggregated session paths ----

int CopySessionPath(SessionPathStep* item, const SessionPathStep* path) {
  // Page 0 ends a path. A path that fills all kSessionPathSteps has no terminator, so readers must
  // also stop at that limit.
  int n = 0;
  while (n < kSessionPathSteps && path[n].page != 0) {
    item[n] = path[n];
    ++n;
  }
  if (n < kSessionPathSteps) item[n] = SessionPathStep{0, 0};
  return n;
}

// Compares pages only; times may differ, which is what lets repeated paths be merged.
bool SessionPathsEqual(const SessionPathStep* path, const SessionPathStep* item) {
  for (int i = 0; i < kSessionPathSteps; ++i) {
    if (path[i].page != item[i].page) return false;
    if (path[i].page == 0) return true;
  }
  return true;
}

// Expects both paths to have equal pages, as only the end of the added path is checked.
void AddSessionPathTimes(SessionPathStep* item, const SessionPathStep* path) {
  for (int i = 0; i < kSessionPathSteps && path[i].page != 0; ++i) item[i].seconds += path[i].seconds;
}

// Merges a known path into its item by raising the session count and summing the times step by
// step; otherwise appends it. Growing may move the array, so pointers from GetSessionPathItem must
// not be kept across this call.
void AddSessionPath(const SessionPathStep* path) {
  if (!path) return;
  if (!gPaths) {
    gPaths = static_cast<SessionPathItem*>(std::calloc(kSessionPathGrowth, sizeof(SessionPathItem)));
    if (!gPaths) return;
    gPathCapacity = kSessionPathGrowth;
    gPathCount = 0;
  }
  int i = 0;
  for (; i < gPathCapacity && gPaths[i].length != 0; ++i) {
    if (SessionPathsEqual(path, gPaths[i].steps)) {
      ++gPaths[i].sessions;
      AddSessionPathTimes(gPaths[i].steps, path);
      return;
    }
  }
  if (i >= gPathCapacity) {
    int capacity = gPathCapacity + kSessionPathGrowth;
    // The result goes into a separate pointer because a failed realloc leaves the old block valid,
    // and the stored paths survive.
    auto* grown = static_cast<SessionPathItem*>(std::realloc(gPaths, capacity * sizeof(SessionPathItem)));
    if (!grown) return;  // the path is dropped
    // realloc leaves the added part uninitialised; zero lengths mark it as free.
    std::memset(grown + gPathCapacity, 0, kSessionPathGrowth * sizeof(SessionPathItem));
    gPaths = grown;
    gPathCapacity = capacity;
  }
  SessionPathItem& item = gPaths[i];
  item.length = CopySessionPath(item.steps, path);
  item.sessions = 1;
  // An empty path keeps length 0 and so does not count as an item in use.
  gPathCount = 0;
  while (gPathCount < gPathCapacity && gPaths[gPathCount].length != 0) ++gPathCount;
}

// Puts the path with more sessions first.
int CompareSessionPaths(const SessionPathItem* a, const SessionPathItem* b) {
  if (a->sessions > b->sessions) return -1;
  if (a->sessions < b->sessions) return 1;
  return 0;
}

// Stable, so ties keep their previous order: counts 2, 5, 2 become 5, then the two 2s as they
// stood. Later additions still work because the search does not depend on order.
void SortSessionPaths() {
  if (!gPaths || gPathCount < 2) return;
  std::stable_sort(gPaths, gPaths + gPathCount, [](const SessionPathItem& a, const SessionPathItem& b) {
    return CompareSessionPaths(&a, &b) < 0;
  });
}

void ClearSessionPaths() {
  std::free(gPaths);
  gPaths = nullptr;
  gPathCapacity = 0;
  gPathCount = 0;
}

// Sums the seconds spent on a page over the first count paths in current order, so sort first to
// cover the most frequent ones. A count of 0, below 0 or above the number stored means all paths.
// A page visited twice in one path contributes both times.
int64_t SumSessionPathTime(int count, uint32_t id) {
  int64_t sum = 0;
  int limit = (count <= 0 || count > gPathCount) ? gPathCount : count;
  for (int i = 0; i < limit && gPaths[i].length != 0; ++i)
    for (int s = 0; s < kSessionPathSteps && gPaths[i].steps[s].page != 0; ++s)
      if (gPaths[i].steps[s].page == id) sum += gPaths[i].steps[s].seconds;
  return sum;
}


SessionPathItem* GetSessionPathItem(int index) {
  if (!gPaths || index < 0 || index >= gPathCount) return nullptr;
  return &gPaths[index];
}
