// Per-domain page tables of a query run (entry pages, exit pages and
// page-to-page traversals) and the aggregated session paths of the last
// session statistic. Process-wide state of this unit: the 20 tables (made
// and filled by query runs, freed by the next one) and the aggregated paths
// (replaced by every session statistic). Not safe for concurrent use: the
// query interface serialises its requests.
#pragma once

#include <cstdint>

#include "engine/run/process.h"
#include "engine/records/timerec.h"

struct DomainStats;
struct StatList;

inline constexpr int kQueryTableSlots = 20;
inline constexpr int kMaxTraversals = 10000;
// Room for 1,000 rows; the 1,000th is refused.
inline constexpr int kMaxPageCountRows = 999;
inline constexpr int kSessionPathSteps = 64;
inline constexpr int kSessionPathGrowth = 64;

struct TraversalEntry {
  uint32_t source;
  uint32_t destination;
  int32_t traversals;
};

struct PageCountEntry {
  uint32_t page;
  int32_t count;
};

struct QueryTable {
  int32_t traversalCount;
  TraversalEntry traversals[kMaxTraversals];
  int32_t entryCount;
  PageCountEntry entries[kMaxPageCountRows + 1];
  int32_t exitCount;
  PageCountEntry exits[kMaxPageCountRows + 1];
};

struct SessionPathStep {
  uint32_t page;
  int32_t seconds;
};

struct SessionPathItem {
  int32_t sessions;
  SessionPathStep steps[kSessionPathSteps];
  int32_t length;
};

// The page id of a page name: its HashitName.
uint32_t PageId(const char* name);
// Session event codes up to the abort event are markers; any other code is a
// page id.
inline bool IsSessionMarker(int32_t code) { return code >= kEventSessionStart && code <= kEventAbort; }

void ClearQueryTables();
// 1 when the slot has its table afterwards.
int EnsureQueryTable(int slot);
QueryTable* GetQueryTable(int slot);  // nullptr when the slot has none
void BuildQueryTables(int slot, StatList* clients, const ProcessParams* run);

TraversalEntry* FindTraversal(int slot, uint32_t source, uint32_t destination);
void AddTraversal(int slot, uint32_t source, uint32_t destination);
TraversalEntry* GetTraversal(int slot, int index);
PageCountEntry* FindEntryPage(int slot, uint32_t id);
void AddEntryPage(int slot, uint32_t id);
PageCountEntry* GetEntryPage(int slot, int index);
PageCountEntry* FindExitPage(int slot, uint32_t id);
void AddExitPage(int slot, uint32_t id);
PageCountEntry* GetExitPage(int slot, int index);

// The page name of an id from the domain's page list, else its download
// list; nullptr when neither holds it.
const char* GetPageNameById(DomainStats* domain, uint32_t id);

// Aggregated session paths. A path is up to 64 steps, ended by page id 0
// when shorter.
void AddSessionPath(const SessionPathStep* path);
void SortSessionPaths();
void ClearSessionPaths();
int64_t SumSessionPathTime(int count, uint32_t id);
SessionPathItem* GetSessionPathItem(int index);  // nullptr past the items in use

int CopySessionPath(SessionPathStep* item, const SessionPathStep* path);
bool SessionPathsEqual(const SessionPathStep* path, const SessionPathStep* item);
void AddSessionPathTimes(SessionPathStep* item, const SessionPathStep* path);
// Sessions descending.
int CompareSessionPaths(const SessionPathItem* a, const SessionPathItem* b);
