/*
 * Adds up how many bytes the statistics lists, record pools, click paths and pipeline batches
 * hold, and prints them as a table. TakeMemoryCensus walks the domain table, and CountDomain
 * appends one ListBytes per list to the global Taken, which is then merged by list name and sorted
 * by size. Two results are kept, one for the reading and one for post-calculation, until
 * PrintMemoryCensus writes them and marks both as used. The batch figures come in separately
 * through NotePipelineBatchBytes, which may run on several threads. The last two functions steer
 * the allocator so that freed memory goes back to the system.
 */
#include "engine/lists/memory_census.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"

namespace {

struct ListBytes {
  std::string name;
  int32_t entries = 0;
  int64_t entryBytes = 0;    // the entry array as allocated
  int64_t indexBytes = 0;
  int64_t nameBytes = 0;     // owned name copies
  int64_t historyBytes = 0;  // time records and their items
  int64_t sessionBytes = 0;  // session records
  int64_t eventBytes = 0;    // their events (in memory)
  int64_t clipBytes = 0;
  // The entry count is not part of the sum, as it is not a byte figure.
  int64_t Total() const {
    return entryBytes + indexBytes + nameBytes + historyBytes + sessionBytes + eventBytes + clipBytes;
  }
  // Leaves the name alone, so a sum keeps the name of the row it was started with.
  void Add(const ListBytes& b) {
    entries += b.entries;
    entryBytes += b.entryBytes;
    indexBytes += b.indexBytes;
    nameBytes += b.nameBytes;
    historyBytes += b.historyBytes;
    sessionBytes += b.sessionBytes;
    eventBytes += b.eventBytes;
    clipBytes += b.clipBytes;
  }
};

struct Census {
  bool taken = false;
  std::vector<ListBytes> lists;
  // Kept apart from the lists because pooled records are already counted there as history and
  // sessions; adding both would count them twice.
  int64_t poolBytes = 0;      // slabs of the record pools
  int64_t pathBytes = 0;      // click-path records and their index
  int64_t paths = 0;
  int64_t batchPeak = 0;      // the pipeline's batches at most
};

// Plain globals without a lock: taking a census and printing one must not overlap. CountDomain
// writes to Taken whichever of the two censuses is under way.
Census Taken;
Census AfterPostCalc;
// Bytes held now and the highest value since the last census; atomic because batches are noted
// while other threads do the same.
std::atomic<int64_t> BatchBytes{0};
std::atomic<int64_t> BatchPeak{0};
std::atomic<bool> LargeBlocksBounded{false};

int64_t TimeRecBytes(const TimeRec* rec) {
  if (!rec) return 0;
  // A record with inline slots is one fixed-size block holding the record and its first items, so
  // the whole block counts even when few slots are filled.
  int64_t bytes = rec->inlineSlots > 0 ? static_cast<int64_t>(kTimeRecBlockBytes) : static_cast<int64_t>(sizeof(TimeRec));
  // Items in their own allocation (not the record's block).
  const bool inlineItems =
      rec->inlineSlots > 0 && reinterpret_cast<const char*>(rec->items) > reinterpret_cast<const char*>(rec) &&
      reinterpret_cast<const char*>(rec->items) < reinterpret_cast<const char*>(rec) + kTimeRecBlockBytes;
  // Items inside the block were counted with it. Only an array that lies elsewhere adds its
  // allocated slots, filled or not.
  if (rec->items && !inlineItems) bytes += static_cast<int64_t>(rec->allocated) * static_cast<int64_t>(sizeof(TimeRecItem));
  // The index has two 32-bit slots per allocated item: 100 items give 800 bytes.
  if (rec->index) bytes += static_cast<int64_t>(rec->allocated) * 2 * static_cast<int64_t>(sizeof(int32_t));
  // Follows the chain of second records; the null check at the top ends it.
  return bytes + TimeRecBytes(rec->second);
}

// The list must not be null. With sharedRecords set, only the entry array, index and names count,
// since the records hanging on the entries belong to another list's figures.
ListBytes CountList(const char* name, const StatList* list, bool sharedRecords) {
  ListBytes b;
  b.name = name;
  b.entries = list->used;
  b.entryBytes = static_cast<int64_t>(list->capacity) * static_cast<int64_t>(sizeof(StatEntry));
  b.indexBytes = list->index ? static_cast<int64_t>(list->indexSize) * static_cast<int64_t>(sizeof(StatIndexSlot)) : 0;
  for (int32_t i = 0; i < list->used; ++i) {
    const StatEntry& e = list->entries[i];
    // One byte more than the length for the terminator; an entry without a positive length adds
    // nothing.
    if (e.nameLength > 0) b.nameBytes += e.nameLength + 1;
    if (sharedRecords) continue;
    b.historyBytes += TimeRecBytes(e.history);
    if (e.session) {
      b.sessionBytes += 64;
      // The allocated size wins once it is set; until then eventSlots gives the size of the event
      // array.
      const int32_t held = e.session->eventAllocated > 0 ? e.session->eventAllocated : e.session->eventSlots;
      if (e.session->events) b.eventBytes += static_cast<int64_t>(held) * static_cast<int64_t>(sizeof(SessionEvent));
    }
    if (e.clip) {
      b.clipBytes += static_cast<int64_t>(sizeof(ClipRecord));
      b.clipBytes += static_cast<int64_t>(e.clip->timeSlots) * static_cast<int64_t>(sizeof(int32_t));
    }
  }
  return b;
}

// The first word of a slab points to the next one. A slab counts as 1 MiB, so three slabs give 3
// << 20 = 3145728 bytes.
int64_t SlabBytes(const BlockPool& pool) {
  int64_t n = 0;
  for (void* slab = pool.slabs; slab; slab = *static_cast<void**>(slab)) ++n;
  return n << 20;
}

void CountDomain(DomainStats* d) {
  const struct {
    const char* name;
    StatList* list;
  } lists[] = {
      {"hours", d->hour},         {"weekdays", d->wkday},       {"months", d->month},
      {"days", d->date},          {"users", d->users},          {"clients", d->client},
      {"destinations", d->src},   {"second domains", d->secondDomains}, {"countries", d->countries},
      {"organisations", d->orgs}, {"regions", d->regions},      {"URLs", d->url},
      {"browsers", d->browser},   {"systems", d->oper},         {"referrers", d->refer},
      {"referring sites", d->rsite}, {"folders", d->dir},       {"groups", d->groups},
      {"top folders", d->topdir}, {"file types", d->type},      {"errors", d->errtoprefs},
      {"failed URLs", d->errurl}, {"pages", d->pages},          {"uploads", d->upload},
      {"search phrases", d->searchstr}, {"search sites", d->searchsite}, {"downloads", d->down},
      {"adverts", d->advert},     {"campaigns", d->adcamp},     {"robots", d->robot},
      {"media players", d->mplayers}, {"audio", d->audio},      {"video", d->video},
      {"media types", d->mtypes}, {"protocols", d->prot},       {"broken links", d->broklnk},
      {"internal broken links", d->intbroklnk}, {"unrecognised agents", d->unrecagent},
      {"clusters", d->clusters},  {"billing", d->billing},      {"time slots", d->timeSlots},
  };
  // The users list alone is passed as sharing its records, so its histories, sessions and clips
  // are left out here.
  for (const auto& l : lists)
    if (l.list) Taken.lists.push_back(CountList(l.name, l.list, l.list == d->users));
  ListBytes rest;
  rest.name = "other lists";
  StatList* others[] = {d->http, d->https, d->mail, d->ftp, d->telnet, d->realAudio, d->dns, d->pop3, d->others,
                        d->vcodec, d->acodec, d->cpu, d->lang, d->clipProtocols, d->loyalty[0], d->loyalty[1],
                        d->loyalty[2]};
  std::vector<StatList*> more(std::begin(others), std::end(others));
  for (StatList* w : d->wdays) more.push_back(w);
  // These lists and the seven weekday lists are folded into a single row, which is dropped when it
  // comes to no bytes.
  for (StatList* l : more) {
    if (!l) continue;
    rest.Add(CountList("", l, false));
  }
  if (rest.Total() > 0) Taken.lists.push_back(rest);
  const PathRecordTable& p = d->clickPaths;
  Taken.paths += p.count;
  Taken.pathBytes += static_cast<int64_t>(p.allocated) * static_cast<int64_t>(sizeof(PathRecord));
  // The mask is one less than the number of index slots, hence the + 1, done in 64 bits.
  if (p.index) Taken.pathBytes += (static_cast<int64_t>(p.indexMask) + 1) * static_cast<int64_t>(sizeof(uint32_t));
}

double Mib(int64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

}  // namespace

void NotePipelineBatchBytes(int64_t change) {
  // fetch_add returns the value before the change, so the change is added again to get the current
  // total. A negative change reports freed bytes.
  const int64_t now = BatchBytes.fetch_add(change) + change;
  int64_t peak = BatchPeak.load();
  // A failed exchange reloads peak, so the loop ends either when this total is stored or when
  // another thread has stored one at least as high.
  while (now > peak && !BatchPeak.compare_exchange_weak(peak, now)) {
  }
}

void TakeMemoryCensus(bool postCalculated) {
  if (postCalculated) {
    // The census fills Taken, so the reading's result is parked in AfterPostCalc meanwhile. The
    // second swap puts both in their places.
    std::swap(Taken, AfterPostCalc);
    TakeMemoryCensus(false);
    std::swap(Taken, AfterPostCalc);
    return;
  }
  Taken = Census{};
  Taken.taken = true;
  // Stays within the table: with 5 slots and a highest index of 9, last is 4. An empty table gives
  // at most -1 and the loop does not run.
  const int last = HighestDomainIndex < DomainTable.size() ? HighestDomainIndex : DomainTable.size() - 1;
  for (int i = 0; i <= last; ++i)
    if (DomainTable[i]) CountDomain(DomainTable[i]);
  // The same list of several domains adds up under its name.
  std::vector<ListBytes> merged;
  for (const ListBytes& b : Taken.lists) {
    auto same = std::find_if(merged.begin(), merged.end(), [&b](const ListBytes& m) { return m.name == b.name; });
    if (same == merged.end()) {
      merged.push_back(b);
      continue;
    }
    same->Add(b);
  }
  std::sort(merged.begin(), merged.end(), [](const ListBytes& a, const ListBytes& b) { return a.Total() > b.Total(); });
  Taken.lists = std::move(merged);
  const BlockPool* pools[] = {&TimeRecPool, &SessionRecPool, &ClientTimeRecPool, &ClientSessionRecPool,
                              &UrlTimeRecPool, &UrlSessionRecPool};
  for (const BlockPool* pool : pools) Taken.poolBytes += SlabBytes(*pool);
  for (int i = 0; i < kMaxCountingThreads; ++i)
    Taken.poolBytes += SlabBytes(CountingTimeRecPools[i]) + SlabBytes(CountingSessionRecPools[i]);
  Taken.batchPeak = BatchPeak.load();
  // The peak restarts from what is held now, so the next census reports the peak since this one,
  // not since the start.
  BatchPeak.store(BatchBytes.load());
}

namespace {

void PrintCensus(FILE* out, const Census& Taken, const char* when) {
  if (!Taken.taken) return;
  fprintf(out, "where the bytes were at the end of %s (MiB):\n", when);
  fprintf(out, "  %-22s %9s %8s %8s %8s %8s %8s %8s %8s\n", "list", "entries", "records", "index", "names",
          "history", "sessions", "events", "total");
  ListBytes sum;
  for (const ListBytes& b : Taken.lists) {
    sum.Add(b);
    // Rows under 131072 bytes (0.125 MiB) are skipped after being added to the sum, so the printed
    // rows can come to less than the last line.
    if (b.Total() < (1 << 17)) continue;  // the small lists go into the sum only
    fprintf(out, "  %-22s %9d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", b.name.c_str(), b.entries,
            Mib(b.entryBytes), Mib(b.indexBytes), Mib(b.nameBytes), Mib(b.historyBytes), Mib(b.sessionBytes),
            Mib(b.eventBytes + b.clipBytes), Mib(b.Total()));
  }
  fprintf(out, "  %-22s %9d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", "every list", sum.entries,
          Mib(sum.entryBytes), Mib(sum.indexBytes), Mib(sum.nameBytes), Mib(sum.historyBytes),
          Mib(sum.sessionBytes), Mib(sum.eventBytes + sum.clipBytes), Mib(sum.Total()));
  fprintf(out, "  record pools (slabs, history and session records above among them) %.2f\n", Mib(Taken.poolBytes));
  fprintf(out, "  click paths %.2f (%lld); the hit pipeline's batches at most %.2f\n", Mib(Taken.pathBytes),
          static_cast<long long>(Taken.paths), Mib(Taken.batchPeak));
}

}  // namespace

void PrintMemoryCensus(FILE* out) {
  PrintCensus(out, Taken, "the reading");
  PrintCensus(out, AfterPostCalc, "post-calculation");
  // Only the flags are cleared, so a second call prints nothing until a new census is taken.
  Taken.taken = AfterPostCalc.taken = false;
}

// Left to itself the allocator raises its bound for blocks from the system
// to the largest block freed so far, and from then on such blocks stay in
// the threads' arenas, resident, after they are freed.
void BoundLargeBlocks() {
  // exchange returns the old flag, so only the first caller goes on to set the bound, even when
  // threads race here.
  if (LargeBlocksBounded.exchange(true)) return;
  // Setting the threshold also switches off glibc's own raising of it. Blocks of 1 MiB and more
  // then normally get their own mapping, which is returned to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

// The batches and blocks freed leave holes in the threads' arenas that stay
// resident; what follows (post-calculation, the pages) allocates mostly
// elsewhere.
void TrimFreedMemory() { malloc_trim(0); }
