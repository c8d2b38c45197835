// Process-wide state of the analysis engine, kept together in one place.
// Nothing here is locked: one thread runs an analysis at a time and other
// threads only set ProcessStatus to stop it. What a line's parsing and
// preparation write (fields, client key, built names, hash memos, scratch
// buffers, the classification memo) is in the RunContext of the thread that
// reads the line; engine/hits/run_context.h lists who owns what here while logs
// are read.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "common/owner_thread.h"
#include "engine/core/block_pool.h"

struct DomainStats;
struct StatList;
struct CompiledGroupPatterns;

// 0 while a run may go on; 1 busy, 2 out of memory, 3 post calculation,
// 4 no domain, 5 cannot open a log. Written by the running analysis and by
// whoever stops it (SetProcessStatus); polled by every long loop.
extern std::atomic<int32_t> ProcessStatus;

// Initial capacities of a new domain's lists and the click-path step.
// Written only by SetTableSizePresets (as domains are made); never reset.
struct TableSizePresets {
  int32_t clients = 300;
  int32_t failedUrls = 100;
  int32_t dates = 100;
  int32_t hours = 25;
  int32_t weekdays = 8;
  int32_t countries = 100;
  int32_t users = 200;
  int32_t organisations = 40;
  int32_t urls = 400;
  int32_t referrers = 100;
  int32_t folders = 100;
  int32_t types = 30;
  int32_t errorCodes = 45;
  int32_t pages = 150;
  int32_t searches = 40;
  int32_t downloads = 100;
  int32_t browsers = 45;
  int32_t operatingSystems = 45;
  int32_t robots = 30;
  int32_t agents = 32;
  int32_t clickPathStep = 1000;
};
extern TableSizePresets TableSizes;

// Bytes of all input logs of the current run; written by the processing run
// before the first domain is made, read by SetTableSizePresets.
extern int64_t RunInputBytes;

// Set by the front end before a run after which the process ends: the run's
// domains are then left to the exit instead of being freed list by list.
// Sanitised builds free them all the same, so that the leak check sees them.
extern bool RunEndsProcess;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Fault injection for tests: while above 0, each engine allocation fails
// and the count goes down by one. Always 0 in a real run.
extern int32_t EngineAllocFailures;

// Dotted text of a packed IPv4 entry name, per thread; valid until the next
// GetName of such an entry on the same thread.
extern thread_local char DottedNameBuffer[16];

// Blocks of the time records and session records of list entries. Used by
// the thread that counts hits (and the database reader before it); blocks
// are reused after their entry is freed, slabs are kept for the next run.
constexpr size_t kTimeRecBlockBytes = 104;  // a record and its first four items
extern BlockPool TimeRecPool;
extern BlockPool SessionRecPool;
// The counting threads' own pools, and the pools of the calling thread
// (those above unless it is a counting thread). A block freed on another
// thread joins that thread's pool: the run frees its lists only after the
// counting threads have ended.
constexpr int kMaxCountingThreads = 4;
extern BlockPool CountingTimeRecPools[kMaxCountingThreads];
extern BlockPool CountingSessionRecPools[kMaxCountingThreads];
// The client thread's and the URL thread's pools.
extern BlockPool ClientTimeRecPool;
extern BlockPool ClientSessionRecPool;
extern BlockPool UrlTimeRecPool;
extern BlockPool UrlSessionRecPool;
extern thread_local BlockPool* ThreadTimeRecPool;
extern thread_local BlockPool* ThreadSessionRecPool;

// ---- Domains and hit preparation ----
// DomainTable and HighestDomainIndex are declared in
// engine/lists/domains.h: the reading loop makes domains into the table, the run
// frees them at its end (or at the start of the next run after a query run).

// The thread of the current run, which alone writes the run's and the
// domains' counters while logs are read (block workers tally theirs, see
// engine/hits/block_tally.h). Set as the run starts; debug builds check it.
extern OwnerThreadId RunThreadId;
inline void AssertRunThread() { AssertOwnerThread(RunThreadId); }

// Lines of the run without a client text (while the domain keeps clients).
// The run's thread only; block workers tally theirs apart.
extern int32_t NoClientLines;

// Extension lookups of the page, download, audio and video lists: pointers
// to the non-empty slots and their Hashit values (a zero hash ends a table;
// the hashes are filled on first use). Refilled at the start of every run.
// The hashes are kept a second time in an open-addressing set (0 empty), so
// that a hit's look-up is a probe or two, not a walk over the whole list.
constexpr int kExtensionTableSlots = 257;
constexpr uint32_t kExtensionSetSlots = 1024;  // a power of two, under a third full
struct ExtensionLookupTable {
  const char* entries[kExtensionTableSlots];
  uint32_t hashes[kExtensionTableSlots];
  uint32_t set[kExtensionSetSlots];
  bool setMade;
};
enum ExtensionListId { kPageExtensions, kDownloadExtensions, kAudioExtensions, kVideoExtensions };
extern ExtensionLookupTable ExtensionLookupTables[4];
// Counts the refills of the lookup tables (ResetLookupTables), so that what
// was looked up in them before can be known to be out of date.
extern uint32_t ExtensionTablesGeneration;

// What the hit preparation keeps for a whole run; reset by
// StartHitPreparation at the start of every run, read-only while lines are
// read (lastCreated excepted: only the run's thread makes domains).
struct HitPreparationState {
  char indexFiles[64];              // copy of "indexfile", cut at commas
  const char* indexNames[33];       // at most 32 default-document names, NULL-ended
  int32_t indexFlag;                // length of "indexfile"
  char lowerSiteUrl[256];           // "siteurl" lower-cased from behind "//"
  int32_t vhostPathCount;
  int64_t runNow;                   // the run's start, seconds since 1970 (past 2038 too)
  DomainStats* lastCreated;         // domain whose next reference the next new one takes
};
extern HitPreparationState HitPrep;

// The organisation patterns compiled for the post calculation: made by
// PrepareDerivedLists at the start of every pass, read for every client.
extern CompiledGroupPatterns OrgPatterns;
