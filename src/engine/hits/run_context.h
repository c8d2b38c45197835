// What one reading thread writes while it parses, prepares, classifies and
// counts lines: a RunContext. The run owns one for its own thread and each
// block worker owns one; they are handed by reference to the per-line
// functions, so no line state is shared between threads.
//
// The engine's remaining process-wide mutable state, and who owns it while
// logs are read. "Run" is the thread of the current run (RunThreadId); debug
// builds check it with AssertRunThread where that is cheap, and a context's
// owner with RunContext::AssertOwner.
//   - Written by the run before reading and on header lines (a barrier: every
//     block before it is counted first), only read by the block workers:
//     the settings (gSettings) and definitions, ExtensionLookupTables,
//     HitPrep (lastCreated is the run's alone), LogFormatCode, ServerKind,
//     ZeroByteOverride, gLogFieldMap, SavedFieldMap, HeaderDateText.
//   - Run: gRunTotals, gRunCounters, NoClientLines, the domain table,
//     HighestDomainIndex and each domain's counters (a block worker tallies
//     its block in a HitTally the run adds in log order, engine/hits/block_tally.h);
//     LogIndex, ReadingDone, RealTimePass, CurrentLogSize, RangeStart,
//     RangeEnd, ProgressText, the log sources and MainLogReader, the state of
//     log_walk.cpp, cluster_reader.cpp and block_front.cpp, gStreamFieldMap
//     and StreamTokens (streaming logs are never read in blocks), the DNS
//     resolver's state, ReportDomainCount and the database writer's state.
//   - The statistics lists: the URL, client and counting threads of the
//     deferred counting (engine/hits/hit_pipeline.h), each for its own lists, or
//     the run when counting is not deferred; after reading, the run and the
//     post-calculation threads (engine/postcalc/postcalc_threads.h).
//   - The time and session record pools: TimeRecPool and SessionRecPool by
//     the run, the Counting*, Client* and Url* pools by those threads, each
//     picked through the thread's ThreadTimeRecPool/ThreadSessionRecPool.
//   - Per thread: DottedNameBuffer (GetName of an IPv4 entry), the deferred
//     counting's producer index, client-thread flag and collected block
//     counts (hit_pipeline.cpp), OpenRefusal (logsource.cpp) and the log date
//     memo of NormalizeLogDate (common/dateformats.cpp).
//   - ProcessStatus: atomic, written by the run and by whoever stops it.
//   - Run, and never while other threads read: TableSizes, RunInputBytes,
//     RunEndsProcess, AppendFile, EngineAllocFailures, OrgPatterns,
//     SessionsClosedBefore (postcalc.cpp), the
//     agent pattern sets (classify.cpp, behind a lock) and the country index.
#pragma once

#include <cassert>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/classify/classify.h"
#include "engine/reading/logformat.h"
#include "settings/settings_record.h"

struct HitTally;

// Key of a hit's client entry: dotted IPv4 text or a host name with its
// labels reversed.
constexpr int kClientKeySize = 512;

// The buffer in which AddHit builds names ("URL (status)" and the like).
constexpr int kHitNameBufferSize = 10240;

// Hashes of names AddHit counts on nearly every hit (hour, weekday, date,
// month, "[NO REFERRAL]"): each slot keeps the last text hashed for its use
// and the ignore-case setting it was hashed under, and is reused while both
// are the same. Needs no reset, since a slot is reused only for the very
// text and setting it was made from.
constexpr int kHitNameMemoText = 32;
struct HitNameMemo {
  char text[kHitNameMemoText];
  int32_t ignoreCase;
  uint32_t hash;
  bool filled;
  const char* fixed;  // the constant text hashed last (see MemoFixedNameHash)
};
enum HitNameMemoSlot {
  kMemoHour,
  kMemoWeekday,
  kMemoDate,
  kMemoMonth,
  kMemoNoReferral,
  kMemoBookmarked,
  kHitNameMemoSlots
};

// The folder, top folder and file type names of the URLs a context counted
// lately, with their hashes: a site's few thousand URLs come back on line
// after line, and working the names out and hashing them was a fair part of
// a hit. A slot is found by the URL's hash and holds only while its URL,
// extension and ignore-case setting are the very ones it was made from.
constexpr int kUrlGroupMemoText = 64;
constexpr size_t kUrlGroupMemoSlots = 4096;  // over all the run's threads
constexpr size_t kUrlGroupMemoLeast = 512;   // for each thread
struct UrlGroupNames {
  char url[kUrlGroupMemoText];  // empty while the slot holds nothing
  char extension[16];
  char type[16];        // the type's name; "" for no extension
  int32_t ignoreCase;
  int16_t folderLength;  // 0 for no folder; one past the URL when a '/' is added
  int16_t topFrom;       // the top folder within the folder; length 0 for none
  int16_t topLength;
  uint32_t folderHash;
  uint32_t topHash;
  uint32_t typeHash;
};

// The last log day a context turned into a time. Lines come in time order,
// so nearly every line finds its day here and skips the calendar sums.
struct LogDayMemo {
  char text[32];      // the date text; empty when nothing is kept
  bool valid;         // a day of the calendar inside the run's years
  std::tm day;        // year, month, day, weekday and day of the year
  int64_t start;      // the day's first second
};

// The buffers one line's preparation writes into.
struct HitScratchBuffers {
  char unknownHost[16];             // "Unknown Host", for the entry's virtual host
  char rootUrl[2];                  // "/" for an empty URL
  char sessionValue[128];           // a visitor id taken from the URL
  char url[10000];                  // a URL after search and replace
  char name[1024];                  // the domain name being chosen
};

struct RunContext {
  LineFields fields;
  // Set per line by NormalizeClientName; empty for a line without a client.
  char clientKey[kClientKeySize] = "";
  // The current hit's time (the last dated hit's once the line is done).
  int32_t hitTime = 0;
  // The tally of the block being prepared; null on the run's own thread,
  // which writes the run's counters directly.
  HitTally* tally = nullptr;
  HitNameMemo memos[kHitNameMemoSlots] = {};
  std::vector<UrlGroupNames> urlGroups;  // made on the first URL counted
  LogDayMemo day = {};
  ClassificationMemo classify;
  char nameBuffer[kHitNameBufferSize];
  HitScratchBuffers scratch;
  // What the hit path reads of the run: its settings, never written while
  // logs are read, and the format and server kind of the log being read,
  // taken as each line is prepared (TakeLogFormat).
  const SettingsRecord* settings = &gSettings;
  int16_t logFormat = kFormatUnknown;
  int16_t serverKind = kServerUnknown;
#ifndef NDEBUG
  std::thread::id owner = std::this_thread::get_id();
#endif

  // The format the run's reader set for the log the line comes from (on a
  // block worker: the log the block was cut from; a format changes only
  // at a barrier, with no block in flight).
  void TakeLogFormat() {
    logFormat = LogFormatCode;
    serverKind = ServerKind;
  }

  // A context is made on the thread that uses it and never handed on.
  void AssertOwner() const {
#ifndef NDEBUG
    assert(owner == std::this_thread::get_id());
#endif
  }
};
