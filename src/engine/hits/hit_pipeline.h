// Counting a run's hits on more than one thread. The thread that reads the
// logs works out what each hit counts as; where the settings allow it, the
// URL lists (URLs, pages, downloads, errors) and the referrer lists are
// counted in batches on a URL thread, and the client side of each hit
// (clients and their sessions, agents) on a client thread after it.
// The lists nothing else reads while logs are read (time lists, folders,
// file types, search phrases, robots and the like) are handed in batches to
// counting threads. Each list is counted by one thread only, in log order,
// so every list ends exactly as if one thread had counted it; which thread
// that is, kCountingTable below says for every counting mode. The producer
// is AddHit (engine/hits/addhit.h), the consumers are in engine/hits/hit_sides.h.
#pragma once

#include <cstdint>
#include <system_error>

#include "engine/core/run_threads.h"
#include "engine/core/run_phases.h"

struct HitClientSide;
struct HitUrlSide;
struct StatList;

// How a handed-over update is counted.
enum DeferredCount : uint8_t {
  kDeferAdd,              // AddStat
  kDeferAddHit,           // AddStatHit (key)
  kDeferAddWithHash,      // AddStatWithHash (hash)
  kDeferAddHitWithHash,   // AddStatHitWithHash (hash, key)
  kDeferAdCampaign,       // AddStatHit, then the entry's pages set to extra
  kDeferBilling,          // AddStatHit, then the interval [time, time + extra]
};

// ---- Who counts which list ----
//
// A hit's lists fall in three groups. Each group is counted by one thread
// while a pass reads, in log order; which thread depends on the pass's
// counting mode, and the table below is where that is decided:
// StartDeferredCounting starts the threads the mode's row names, the hit
// path asks the row whether a side goes to another thread, and each
// consumer checks (debug builds) that it runs on the thread its row names.
enum CountedLists : uint8_t {
  kUrlLists,     // URLs, pages, downloads, uploads, error statuses, referrers
                 // and referring sites: CountHitUrlLists
  kClientLists,  // clients and their sessions, browsers, operating systems,
                 // players, unrecognised agents: CountHitClientSide
  kHandedLists,  // every other list, handed over as a ListUpdate (time lists,
                 // folders, types, search phrases, robots...): CountListUpdate
  kListGroups
};

// The thread that counts a group.
enum ListOwner : uint8_t {
  kOwnerReading,   // the thread that reads the logs (the run's own)
  kOwnerUrl,       // the URL thread
  kOwnerClient,    // the client thread
  kOwnerCounting,  // the counting threads; a list always goes to the same one
  kOwnerHanding,   // whichever thread hands the update over counts it at
                   // once: each of these lists is handed over by one side only
};

// How a pass counts, in the order they are preferred: a pass takes the
// first mode whose threads it has (CountingRow::ThreadsNeeded) and whose
// settings allow it: a client thread needs ClientSideMayRunApart, which the
// streaming analysis mode, background lookups, clustering and a filter on a
// session's first referral refuse. A thread that cannot be started moves
// the pass on to the next mode without that kind of thread.
enum CountingMode : uint8_t {
  kCountAllApart,             // every group on threads of its own; lines may be
                              // prepared in blocks (engine/hits/block_front.h)
  kCountSidesApart,           // the URL and client threads, no counting thread
  kCountClientAndListsApart,  // the client and counting threads (no URL thread)
  kCountClientApart,          // the client thread alone
  kCountListsApart,           // counting threads alone: the settings keep the
                              // client side with the hit
  kCountOnOneThread,          // one thread, or no other could be had
  kCountingModes
};

struct CountingRow {
  CountingMode mode;
  ListOwner owner[kListGroups];  // by CountedLists
  bool blocks;                   // block workers may prepare the lines

  constexpr bool Uses(ListOwner thread) const {
    return owner[kUrlLists] == thread || owner[kClientLists] == thread || owner[kHandedLists] == thread;
  }
  // The reading thread and one of each other kind the row uses.
  constexpr int ThreadsNeeded() const {
    return 1 + Uses(kOwnerUrl) + Uses(kOwnerClient) + Uses(kOwnerCounting);
  }
};

inline constexpr CountingRow kCountingTable[kCountingModes] = {
    //                          URL lists      client lists   handed lists     blocks
    {kCountAllApart,            {kOwnerUrl,     kOwnerClient,  kOwnerCounting}, true},
    {kCountSidesApart,          {kOwnerUrl,     kOwnerClient,  kOwnerHanding},  false},
    {kCountClientAndListsApart, {kOwnerReading, kOwnerClient,  kOwnerCounting}, false},
    {kCountClientApart,         {kOwnerReading, kOwnerClient,  kOwnerHanding},  false},
    {kCountListsApart,          {kOwnerReading, kOwnerReading, kOwnerCounting}, false},
    {kCountOnOneThread,         {kOwnerReading, kOwnerReading, kOwnerHanding},  false},
};

// What the pipeline relies on, for every row: the rows are in mode order; the
// URL thread hands its batches on to the client thread, so there is no URL
// thread without a client thread; blocks need every group away from the
// reading thread; the last row needs no other thread.
constexpr bool CountingTableHolds() {
  for (int m = 0; m < kCountingModes; ++m) {
    const CountingRow& r = kCountingTable[m];
    if (r.mode != m) return false;
    if (r.owner[kUrlLists] != kOwnerReading && r.owner[kUrlLists] != kOwnerUrl) return false;
    if (r.owner[kClientLists] != kOwnerReading && r.owner[kClientLists] != kOwnerClient) return false;
    if (r.owner[kHandedLists] != kOwnerCounting && r.owner[kHandedLists] != kOwnerHanding) return false;
    if (r.owner[kUrlLists] == kOwnerUrl && r.owner[kClientLists] != kOwnerClient) return false;
    if (r.blocks && (r.owner[kUrlLists] != kOwnerUrl || r.owner[kClientLists] != kOwnerClient ||
                     r.owner[kHandedLists] != kOwnerCounting))
      return false;
  }
  return kCountingTable[kCountingModes - 1].ThreadsNeeded() == 1;
}
static_assert(CountingTableHolds());

// The mode a pass with this many threads counts in: the first row of the
// table that fits, leaving out the rows that use a thread of the kinds in
// `refused` (a bit per ListOwner).
CountingMode PickCountingMode(int threads, bool clientMayRunApart, unsigned refused = 0);

// Debug builds: a thread of the pipeline says once what it is (a thread
// that says nothing is a reading thread, kThreadRun), and a consumer checks
// that the calling thread counts `lists` in the current mode. Nothing in
// release builds.
#ifndef NDEBUG
void MarkThreadRole(ReadingThread role);
void CheckListOwner(CountedLists lists);
#endif
inline void SetThreadRole([[maybe_unused]] ReadingThread role) {
#ifndef NDEBUG
  MarkThreadRole(role);
#endif
}
inline void AssertListOwner([[maybe_unused]] CountedLists lists) {
#ifndef NDEBUG
  CheckListOwner(lists);
#endif
}

// Starts the threads kCountingTable's row names for a pass over the logs
// (nothing with one thread). Every list update handed over before FinishDeferredCounting is
// counted when it returns; it must be called before the lists are read or
// freed, whatever ends the reading.
void StartDeferredCounting(int threads);
void FinishDeferredCounting();

// One update of a list: how it is counted, the list and the name (with its
// hash for the kinds that take one), the key of AddStatHit and the extra
// value of campaigns and billing. `repeats` tells a name that is mostly the
// list's last one (a day, a month): it is then checked against that first.
struct ListUpdate {
  DeferredCount how;
  StatList* list;
  const char* name;
  uint32_t hash = 0;
  int32_t key = -1;
  int32_t extra = 0;
  bool repeats = false;
};

// What the hit adds to the entry.
struct HitAmounts {
  int64_t bytes;
  int64_t bytesIn;
  int32_t time;
  int32_t mask;
};

// Counts the update now, or hands it to the list's counting thread. A null
// list or name counts nothing, as the direct calls do.
void CountListUpdate(const ListUpdate& update, const HitAmounts& amounts);

// True while the client side of hits is counted on the client thread, and
// while the URL side is counted on the URL thread (which then hands the
// client side on).
bool ClientSideCountedApart();
bool UrlSideCountedApart();

// Hands a hit's client or URL side to its thread; the texts are copied.
void HandClientSide(const HitClientSide& hit);
void HandUrlSide(const HitUrlSide& hit);

// Blocks of lines prepared apart (see engine/hits/block_front.h): a block worker
// collects what its lines hand over into a BlockCounts of its own, which
// the reading thread hands on in log order.
struct BlockCounts;
// True while the URL side, the client side and the deferred lists are all
// counted on threads of their own, so that nothing of a hit is counted by
// the thread that prepares it.
bool BlockCountingReady();
BlockCounts* MakeBlockCounts();
void FreeBlockCounts(BlockCounts* block);
// Points the calling thread's CountListUpdate and HandUrlSide at the block
// (none: back to the threads' own batches).
void CollectBlockCounts(BlockCounts* block);
// Queues the block's updates and hits behind everything handed over
// before; the block is empty again after.
void HandBlockCounts(BlockCounts* block);

// One more page for an entry of a list the reading thread counts. Added
// now, or, on the client thread, when the reading ends. The entry is named
// by its position (none when negative): while the reading thread adds to
// the list its entries may move.
void AddPageLater(StatList* list, int32_t position);
// One more session for an entry of a referrer list (and the list), the same
// way.
void AddSessionLater(StatList* list, int32_t position);
