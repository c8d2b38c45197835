// Counting a run's hits on more than one thread. The thread that reads the
// logs works out what each hit counts as; where the settings allow it, the
// URL lists (URLs, pages, downloads, errors) and the referrer lists are
// counted in batches on a URL thread, and the client side of each hit
// (clients and their sessions, agents) on a client thread after it.
// The lists nothing else reads while logs are read (time lists, folders,
// file types, search phrases, robots and the like) are handed in batches to
// counting threads. Each list is counted by one thread only, in log order,
// so every list ends exactly as if one thread had counted it.
#pragma once

#include <cstdint>
#include <system_error>

#include "engine/core/run_threads.h"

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

// Starts the client and counting threads for a pass over the logs (nothing
// with one thread). Every list update handed over before FinishDeferredCounting is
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
