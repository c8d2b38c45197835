#include "engine/hits/hit_pipeline.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/run_failures.h"
#include "engine/hits/addhit.h"
#include "engine/hits/block_front.h"
#include "engine/lists/domains.h"
#include "engine/lists/memory_census.h"
#include "engine/hits/name_ids.h"
#include "engine/core/run_phases.h"
#include "engine/core/engine_state.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"

namespace {

// Batches queued per thread before the thread handing them over waits: few
// and small, so the threads add a few MiB at most (a handover costs about
// a microsecond, a thousand items a batch).
constexpr size_t kQueuedBatches = 4;

// The threads that hand updates to counting threads: the reading thread (0),
// the client thread (1) and the URL thread (2). Each fills batches of its
// own, so a counting thread takes every list's updates from the one thread
// that makes them.
constexpr int kProducers = 3;
thread_local int ProducerIndex = 0;

// No names interned in a stage's batches.
struct NoNameIds {
  uint32_t Count() const { return 0; }
  void Clear() {}
};

// A thread of the hit pipeline: it takes items, in batches and in log
// order, through a bounded queue from the threads before it (each filling
// batches of its own), with the items' texts copied behind each other.
template <typename Item, size_t BatchItems, size_t TextPerItem, int Producers = 1, typename NameIds = NoNameIds>
struct Stage {
  struct Batch {
    std::vector<Item> items;
    std::vector<char> text;
    NameIds names;
    static constexpr int64_t kBytes = static_cast<int64_t>(BatchItems * (sizeof(Item) + TextPerItem));
    Batch() { NotePipelineBatchBytes(kBytes); }
    ~Batch() { NotePipelineBatchBytes(-kBytes); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  };
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Batch>> full;
  std::vector<std::unique_ptr<Batch>> empty;
  std::unique_ptr<Batch> filling[Producers];
  bool stop = false;

  Stage() {
    for (auto& f : filling) f = NewBatch();
  }

  static std::unique_ptr<Batch> NewBatch() {
    auto batch = std::make_unique<Batch>();
    batch->items.reserve(BatchItems);
    batch->text.reserve(BatchItems * TextPerItem);
    return batch;
  }

  // Queues an item the producer put into its batch (and its texts), handing
  // the batch over once it is full.
  void Added(int producer = 0) {
    if (filling[producer]->items.size() >= BatchItems) HandOver(producer);
  }

  // Queues the producer's filled batch and takes an empty one, waiting
  // while the thread is too far behind.
  void HandOver(int producer = 0) {
    std::unique_ptr<Batch>& batch = filling[producer];
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return full.size() < kQueuedBatches; });
    full.push_back(std::move(batch));
    if (!empty.empty()) {
      batch = std::move(empty.back());
      empty.pop_back();
    }
    changed.notify_all();
    hold.unlock();
    if (!batch) batch = NewBatch();
  }

  // The thread's loop: counts every batch until stopped and empty.
  // `ahead(item, step)` starts loading what counting the item will touch,
  // a step at a time (index slot, entry, records, items) over the next items, so
  // that the cache misses of several items overlap. `begin(batch)` comes
  // before a batch's items; `done(batch)` after them may take the batch on
  // (leaving an empty one in its place).
  template <typename Count, typename Ahead, typename Begin = void (*)(const Batch&),
            typename Done = void (*)(std::unique_ptr<Batch>&)>
  void Serve(Count count, Ahead ahead, Begin begin = [](const Batch&) {},
             Done done = [](std::unique_ptr<Batch>&) {}) {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [this] { return stop || !full.empty(); });
      if (full.empty()) return;
      std::unique_ptr<Batch> batch = std::move(full.front());
      full.pop_front();
      hold.unlock();
      begin(*batch);
      std::vector<Item>& items = batch->items;
      const size_t n = items.size();
      for (size_t i = 0; i < n; ++i) {
        if (i + 6 < n) ahead(items[i + 6], 0);
        if (i + 4 < n) ahead(items[i + 4], 1);
        if (i + 2 < n) ahead(items[i + 2], 2);
        if (i + 1 < n) ahead(items[i + 1], 3);
        count(items[i], batch->text.data());
      }
      done(batch);
      batch->items.clear();
      batch->text.clear();
      batch->names.Clear();
      hold.lock();
      empty.push_back(std::move(batch));
      changed.notify_all();
    }
  }

  // Queues a whole batch made apart (by a block worker, or the stage
  // before) behind what producer 0 queued before, and gives back an empty
  // batch for reuse.
  std::unique_ptr<Batch> Queue(std::unique_ptr<Batch> batch) {
    if (!filling[0]->items.empty()) HandOver(0);
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return full.size() < kQueuedBatches; });
    full.push_back(std::move(batch));
    std::unique_ptr<Batch> back;
    if (!empty.empty()) {
      back = std::move(empty.back());
      empty.pop_back();
    }
    changed.notify_all();
    hold.unlock();
    return back ? std::move(back) : NewBatch();
  }

  // Hands over what is left (every producer has ended or is the caller)
  // and waits for the thread to count it.
  void Finish() {
    for (int p = 0; p < Producers; ++p)
      if (!filling[p]->items.empty()) HandOver(p);
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
      changed.notify_all();
    }
    thread.join();
  }
};

// The ids of a batch's names, with the last name of a few lists whose
// names mostly repeat (a day, a month, a missing referrer) in front: such
// a name is known after one comparison. Gives the very ids BatchNameIds
// gives.
class RepeatedNameIds {
 public:
  int32_t Intern(std::vector<char>& text, const StatList* list, const char* name, bool hashGiven, uint32_t* hash,
                 uint32_t* offset) {
    return ids_.Intern(text, list, name, hashGiven, hash, offset);
  }
  int32_t InternRepeated(std::vector<char>& text, const StatList* list, const char* name, bool hashGiven,
                         uint32_t* hash, uint32_t* offset) {
    Last& last = last_[(reinterpret_cast<uintptr_t>(list) * 0x9E3779B97F4A7C15ull) >> (64 - kLastBits)];
    if (last.list == list && last.hashGiven == hashGiven && (!hashGiven || last.hash == *hash) &&
        strcmp(text.data() + last.offset, name) == 0) {
      *hash = last.hash;
      *offset = last.offset;
      return last.id;
    }
    const int32_t id = ids_.Intern(text, list, name, hashGiven, hash, offset);
    last = Last{list, *hash, *offset, id, hashGiven};
    return id;
  }
  uint32_t Count() const { return ids_.Count(); }
  void Clear() {
    ids_.Clear();
    for (Last& last : last_) last.list = nullptr;
  }

 private:
  struct Last {
    const StatList* list = nullptr;
    uint32_t hash = 0;
    uint32_t offset = 0;
    int32_t id = -1;
    bool hashGiven = false;
  };
  static constexpr int kLastBits = 3;
  BatchNameIds ids_;
  Last last_[1 << kLastBits];
};

// A list update handed to a counting thread. The two byte counts are kept
// apart: copied together from the caller's two separate stores, they were
// one wide load that waited for both.
struct DeferredUpdate {
  StatList* list;
  int64_t bytes;
  uint32_t hash;
  int32_t time;
  int64_t bytesIn;
  int32_t mask;
  int32_t key;
  int32_t extra;
  int32_t id;            // the name's id in the batch (hash set), -1 none
  const char* borrowed;  // the name itself where the list keeps the pointer
  uint32_t nameOffset;   // else the name's copy in the batch's text
  DeferredCount how;
};

// One counting thread.
using Counter = Stage<DeferredUpdate, 1024, 48, kProducers, RepeatedNameIds>;

// The texts of a hit that go to a stage thread, copied into the batch. The
// names of the large lists (URLs, referrers, their sites, clients) get an id
// each: one copy per distinct name of the batch, and the stage thread keeps
// the entry position of each id once found. The few agents, destinations and
// protocols are copied as they come: their lists are small, so a look-up
// costs less there than an id here.
enum HitText : uint8_t {
  kTextUrl,
  kTextRefer,
  kTextRsite,
  kTextClient,
  kHitNames,  // the texts above have ids
  kTextAgent = kHitNames,
  kTextDestination,
  kTextProtocol,
  kHitTexts
};

constexpr uint32_t kNoText = UINT32_MAX;

// Hits per batch for a stage thread.
constexpr size_t kStageBatchHits = 1024;

// A hit in a batch of the URL and client threads. Its texts point into the
// batch's text once the stage thread takes it (TakeTexts); the URL thread
// fills in the client side in place and hands the whole batch on.
struct HitItem {
  HitUrlSide hit;
  int32_t ids[kHitNames];     // -1: not counted through the batch
  uint32_t texts[kHitTexts];  // kNoText: none (a fixed name stays the hit's own)
};

const char* TextAt(const char* text, uint32_t offset) { return offset == kNoText ? nullptr : text + offset; }

// Points the hit's texts at their copies in the batch.
void TakeTexts(HitItem& item, const char* text) {
  HitUrlSide& u = item.hit;
  HitClientSide& c = u.client;
  u.url = TextAt(text, item.texts[kTextUrl]);
  c.referName = TextAt(text, item.texts[kTextRefer]);
  c.referSite = TextAt(text, item.texts[kTextRsite]);
  c.clientKey = TextAt(text, item.texts[kTextClient]);
  c.agentName = TextAt(text, item.texts[kTextAgent]);
  c.destination = TextAt(text, item.texts[kTextDestination]);
  c.protocol = TextAt(text, item.texts[kTextProtocol]);
}

// The page counts for entries of a URL list, or the session counts for
// entries of a referrer list, that the client thread learns: a count per
// position, added when the reading ends.
struct LaterCounts {
  StatList* list;
  bool session;
  std::vector<int32_t> counts;
};

// The URL and client threads; their batches keep room for 96 bytes of text
// a hit. The URL thread hands its batches on to the client thread whole.
using HitStage = Stage<HitItem, kStageBatchHits, 96, 1, RepeatedNameIds>;
using HitBatch = HitStage::Batch;

struct Pipeline {
  std::vector<std::unique_ptr<Counter>> counters;
  std::unique_ptr<HitStage> urls;
  std::unique_ptr<HitStage> clients;
  std::vector<LaterCounts> later;  // made on the client thread only
  std::atomic<bool> memory_fitted{false};   // the threads' reservations were fitted to the limits
};

Pipeline Run;
// The pass's mode (written by the run before any hit is handed over, and
// after the threads ended), and what the hit path asks of its row.
CountingMode Mode = kCountOnOneThread;
bool UrlApart = false;
bool ClientApart = false;
bool BlocksApart = false;
thread_local bool OnClientThread = false;
#ifndef NDEBUG
thread_local ReadingThread ThreadRole = kThreadRun;
#endif

}  // namespace

// What a block worker hands on for its block: a batch for each counting
// thread and one for the URL thread, texts copied in.
struct BlockCounts {
  std::vector<std::unique_ptr<Counter::Batch>> counters;
  std::unique_ptr<HitBatch> urls;
};

namespace {

// The block the calling thread collects into (a block worker), or none.
thread_local BlockCounts* Collecting = nullptr;

// Counts a hit's amounts into its entry, found or added, as `how` says.
[[gnu::always_inline]] inline void CountAmounts(DeferredCount how, StatList* list, int64_t bytes, int64_t bytesIn,
                                                int32_t time, int32_t mask, int32_t key, int32_t extra,
                                                StatEntry* e) {
  AssertListOwner(kHandedLists);
  switch (how) {
    case kDeferAdd:
    case kDeferAddWithHash:
      CountStatHit(list, bytes, bytesIn, e, time, mask);
      break;
    case kDeferAddHit:
    case kDeferAddHitWithHash:
      CountStatHitAndHistory(list, bytes, bytesIn, e, time, mask, key);
      break;
    case kDeferAdCampaign:
      CountStatHitAndHistory(list, bytes, bytesIn, e, time, mask, key);
      e->pages = extra;
      break;
    case kDeferBilling:
      CountStatHitAndHistory(list, bytes, bytesIn, e, time, mask, key);
      if (e->history && e->history->second && time != 0 && extra != 0)
        TimeRecAddNode(e->history->second, time, time + extra);
      break;
  }
}

void CountInto(const DeferredUpdate& u, StatEntry* e) {
  CountAmounts(u.how, u.list, u.bytes, u.bytesIn, u.time, u.mask, u.key, u.extra, e);
}

void ApplyOne(const DeferredUpdate& u, const char* name) {
  const bool hashGiven = u.how == kDeferAddWithHash || u.how == kDeferAddHitWithHash;
  StatEntry* e = hashGiven ? FindOrAddStatWithHash(u.list, name, u.hash) : FindOrAddStat(u.list, name);
  if (e) CountInto(u, e);
}

void CountingThread(Counter* c, int number) {
  pthread_setname_np(pthread_self(), "xvltx-count");
  SetThreadRole(kThreadCounting);
  SetThreadPhase(kPhaseCount);
  // Records this thread makes come from pools of its own.
  ThreadTimeRecPool = &CountingTimeRecPools[number];
  ThreadSessionRecPool = &CountingSessionRecPools[number];
  // The entry position of each name id of the batch being counted, -1 not
  // yet found. Lists keep their positions while they are read.
  std::vector<int32_t> positions;
  c->Serve(
      [&positions](const DeferredUpdate& u, const char* text) {
        const char* name = u.borrowed ? u.borrowed : text + u.nameOffset;
        if (u.id < 0) {
          ApplyOne(u, name);
          return;
        }
        if (StatEntry* e = FindOrAddStatAt(u.list, name, u.hash, &positions[static_cast<size_t>(u.id)]))
          CountInto(u, e);
      },
      [](const DeferredUpdate&, int) {},
      [&positions](const Counter::Batch& b) { positions.assign(b.names.Count(), -1); });
  NoteThreadCpu(kThreadCounting);
}

void Prefetch(const StatList* list, uint32_t hash, int step) {
  if (!list) return;
  if (step == 0) PrefetchStatSlot(list, hash);
  else if (step == 1) PrefetchStatEntry(list, hash);
  else if (step == 2) PrefetchStatRecords(list, hash);
  else PrefetchStatItems(list, hash);
}

// The entry position of each name id of the batch a stage thread counts,
// -1 not yet found; the URL thread keeps the page entry of each URL name
// and its page list too. Lists keep their positions while they are read.
struct BatchPositions {
  std::vector<int32_t> names;
  std::vector<int32_t> pages;
  std::vector<StatList*> pageLists;

  void Begin(const HitBatch& b, bool withPages) {
    names.assign(b.names.Count(), -1);
    if (!withPages) return;
    pages.assign(b.names.Count(), -1);
    pageLists.assign(b.names.Count(), nullptr);
  }
  int32_t* At(const HitItem& item, HitText name) {
    const int32_t id = item.ids[name];
    return id < 0 ? nullptr : &names[static_cast<size_t>(id)];
  }
  int32_t Known(const HitItem& item, HitText name) const {
    const int32_t id = item.ids[name];
    return id < 0 ? -1 : names[static_cast<size_t>(id)];
  }
};

// Starts loading one step of the entry of a name: by its position once the
// batch has found it, else through the list's index.
void PrefetchName(const StatList* list, int32_t position, uint32_t hash, int step) {
  if (position >= 0) PrefetchStatAt(list, position, step);
  else Prefetch(list, hash, step);
}

void ClientThread(HitStage* stage) {
  pthread_setname_np(pthread_self(), "xvltx-client");
  SetThreadRole(kThreadClient);
  SetThreadPhase(kPhaseCount);
  OnClientThread = true;
  ProducerIndex = 1;
  ThreadTimeRecPool = &ClientTimeRecPool;
  ThreadSessionRecPool = &ClientSessionRecPool;
  BatchPositions at;
  stage->Serve(
      [&at](HitItem& item, const char* text) {
        TakeTexts(item, text);
        HitBatchNames names;
        names.client = at.At(item, kTextClient);
        CountHitClientSide(item.hit.client, &names);
      },
      [&at](const HitItem& item, int step) {
        const HitClientSide& hit = item.hit.client;
        if (item.ids[kTextClient] >= 0)
          PrefetchName(hit.domain->client, at.Known(item, kTextClient), hit.clientHash, step);
      },
      [&at](const HitBatch& b) { at.Begin(b, false); });
  NoteThreadCpu(kThreadClient);
}

void UrlThread(HitStage* stage) {
  pthread_setname_np(pthread_self(), "xvltx-url");
  SetThreadRole(kThreadUrl);
  SetThreadPhase(kPhaseCount);
  ProducerIndex = 2;
  ThreadTimeRecPool = &UrlTimeRecPool;
  ThreadSessionRecPool = &UrlSessionRecPool;
  BatchPositions at;
  stage->Serve(
      [&at](HitItem& item, const char* text) {
        TakeTexts(item, text);
        HitBatchNames names;
        names.url = at.At(item, kTextUrl);
        names.refer = at.At(item, kTextRefer);
        names.rsite = at.At(item, kTextRsite);
        if (names.url) {
          const auto id = static_cast<size_t>(item.ids[kTextUrl]);
          names.page = &at.pages[id];
          names.pageList = &at.pageLists[id];
        }
        CountHitUrlLists(item.hit, &names);
      },
      [&at](const HitItem& item, int step) {
        const HitUrlSide& hit = item.hit;
        const DomainStats* d = hit.client.domain;
        if (item.ids[kTextRefer] >= 0 && hit.client.referKind == kReferNamed)
          PrefetchName(d->refer, at.Known(item, kTextRefer), hit.client.referHash, step);
        if (item.ids[kTextUrl] < 0) return;
        PrefetchName(d->url, at.Known(item, kTextUrl), hit.urlHash, step);
        const auto id = static_cast<size_t>(item.ids[kTextUrl]);
        if (at.pageLists[id] == hit.pageList) PrefetchName(hit.pageList, at.pages[id], hit.urlHash, step);
        else Prefetch(hit.pageList, hit.urlHash, step);
      },
      [&at](const HitBatch& b) { at.Begin(b, true); },
      // The client sides go on with the batch, texts and names and all.
      [](std::unique_ptr<HitBatch>& b) { b = Run.clients->Queue(std::move(b)); });
  NoteThreadCpu(kThreadUrl);
}

// Starts a stage's thread; false when no thread can be had (the thread
// before then counts what the stage would).
template <typename StageType, typename Body>
bool StartStage(std::unique_ptr<StageType>& stage, Body body) {
  auto made = std::make_unique<StageType>();
  try {
    made->thread = std::thread(body, made.get());
  } catch (const std::system_error& e) {
    WarnThreadRefused(e);
    return false;
  }
  stage = std::move(made);
  return true;
}

// Ends the URL and client threads, in pipeline order, and adds the page
// counts the client thread left for the URL lists.
void StopStages() {
  if (Run.urls) Run.urls->Finish();
  Run.urls.reset();
  UrlApart = false;
  if (Run.clients) Run.clients->Finish();
  Run.clients.reset();
  ClientApart = false;
  for (const LaterCounts& l : Run.later) {
    for (size_t position = 0; position < l.counts.size(); ++position) {
      const int32_t n = l.counts[position];
      if (n == 0) continue;
      StatEntry* e = &l.list->entries[position];
      if (l.session) {
        e->sessions += n;
        l.list->sessions += n;
      } else {
        AddStatPages(l.list, e, n);
      }
    }
  }
  Run.later.clear();
}

// The counting thread of a list: a list's updates always go to the same one.
// Picked by a multiply rather than a remainder: a division per update was
// about a quarter of what a block worker spends handing updates on.
size_t CounterIndexOf(const StatList* list) {
  const uint64_t n = Run.counters.size();
  const uint64_t spread = (reinterpret_cast<uintptr_t>(list) / alignof(StatList)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(((spread >> 32) * n) >> 32);
}

// The update with its name: borrowed where the list keeps the pointer it is
// given (fixed texts, or names another list owns), else copied into the batch.
DeferredUpdate MakeUpdate(Counter::Batch& b, const ListUpdate& u, const HitAmounts& a) {
  StatList* const list = u.list;
  if (list->nameMode == kNameBorrowFixed || list->nameMode == kNameBorrowList)
    return DeferredUpdate{list, a.bytes, u.hash, a.time, a.bytesIn, a.mask, u.key, u.extra, -1, u.name, 0, u.how};
  const bool hashGiven = u.how == kDeferAddWithHash || u.how == kDeferAddHitWithHash;
  uint32_t hash = u.hash;
  uint32_t offset = 0;
  const int32_t id = u.repeats ? b.names.InternRepeated(b.text, list, u.name, hashGiven, &hash, &offset)
                               : b.names.Intern(b.text, list, u.name, hashGiven, &hash, &offset);
  return DeferredUpdate{list, a.bytes, hash, a.time, a.bytesIn, a.mask, u.key, u.extra, id, nullptr, offset, u.how};
}

// Copies the hit's texts into the batch, each name of a large list once per
// batch with its id. The URL side's names only while that side is still to
// count.
void CopyHitTexts(HitBatch& b, HitItem& item, bool urlSide) {
  HitUrlSide& u = item.hit;
  HitClientSide& c = u.client;
  DomainStats* const d = c.domain;
  auto intern = [&b, &item](HitText n, StatList* list, const char* name, uint32_t hash, bool copied) {
    item.ids[n] = -1;
    item.texts[n] = kNoText;
    if (!list || !name) return;
    uint32_t offset = 0;
    // A fixed name ("[NO REFERRAL]" and the like) mostly repeats the list's last.
    item.ids[n] = copied ? b.names.Intern(b.text, list, name, true, &hash, &offset)
                         : b.names.InternRepeated(b.text, list, name, true, &hash, &offset);
    if (copied) item.texts[n] = offset;
  };
  auto copy = [&b, &item](HitText n, const char* name) {
    item.texts[n] = kNoText;
    if (!name) return;
    item.texts[n] = static_cast<uint32_t>(b.text.size());
    b.text.insert(b.text.end(), name, name + strlen(name) + 1);
  };
  const char* referName = nullptr;
  const char* rsiteName = nullptr;
  if (c.referKind == kReferNamed) {
    referName = c.referName;
    rsiteName = c.referSite;
  } else if (c.referKind == kReferBookmark) {
    referName = rsiteName = "[BOOKMARKED]";
  } else if (c.referKind == kReferMissing) {
    referName = "[NO REFERRAL]";
  }
  // The fixed names stay the hit's own texts.
  const bool named = c.referKind == kReferNamed;
  intern(kTextUrl, urlSide ? d->url : nullptr, u.url, u.urlHash, true);
  intern(kTextRefer, urlSide ? d->refer : nullptr, referName, c.referHash, named);
  intern(kTextRsite, urlSide ? d->rsite : nullptr, rsiteName, named ? c.referSiteHash : c.referHash, named);
  intern(kTextClient, d->client, c.clientKey, c.clientHash, true);
  copy(kTextAgent, c.agentName);
  copy(kTextDestination, c.destination);
  copy(kTextProtocol, c.protocol);
}

// A thread's stack where the address space is limited; nothing a thread of
// the program runs needs more.
constexpr size_t kLimitedStackBytes = 2u << 20;

// Under an address-space or data limit (ulimit -v, ulimit -d) what a thread
// reserves counts whole: the allocator gives each thread an arena of its own,
// 64 MiB reserved apiece, and each stack reserves the stack limit (8 MiB).
// There the threads share one arena and get smaller stacks, so that a
// threaded run needs hardly more than one thread would.
void FitThreadsToAddressSpace() {
  if (Run.memory_fitted.exchange(true)) return;
  rlimit space{}, data{};
  const bool limited = (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) ||
                       (getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY);
  if (!limited) return;
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  size_t stack = 0;
  if (pthread_attr_getstacksize(&attr, &stack) == 0 && stack > kLimitedStackBytes &&
      pthread_attr_setstacksize(&attr, kLimitedStackBytes) == 0)
    pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
}

}  // namespace

namespace {

// Starts the counting threads a pass with this many threads gets besides
// the others of the row; false when not one could be had.
bool StartCounters(int threads, const CountingRow& row) {
  // The handed-over lists are light: more than a few counting threads would
  // wait on the reading thread.
  int counters = threads - (row.ThreadsNeeded() - 1);
  if (counters > kMaxCountingThreads) counters = kMaxCountingThreads;
  // Block workers take the threads beyond two counting threads.
  if (BlockWorkerCount(threads) > 0 && counters > 2) counters = 2;
  for (int i = 0; i < counters; ++i) {
    auto c = std::make_unique<Counter>();
    try {
      c->thread = std::thread(CountingThread, c.get(), i);
    } catch (const std::system_error& e) {
      WarnThreadRefused(e);
      break;  // no more threads to be had: the ones started do the counting
    }
    Run.counters.push_back(std::move(c));
  }
  return !Run.counters.empty();
}

}  // namespace

CountingMode PickCountingMode(int threads, bool clientMayRunApart, unsigned refused) {
  for (const CountingRow& row : kCountingTable) {
    if (row.ThreadsNeeded() > threads) continue;
    if (row.Uses(kOwnerClient) && !clientMayRunApart) continue;
    bool usesRefused = false;
    for (const ListOwner owner : row.owner) usesRefused |= (refused >> owner & 1u) != 0;
    if (!usesRefused) return row.mode;
  }
  return kCountOnOneThread;
}

void StartDeferredCounting(int threads) {
  FitThreadsToAddressSpace();
  BoundLargeBlocks();
  FinishDeferredCounting();
  const bool clientMayRunApart = ClientSideMayRunApart();
  unsigned refused = 0;
  CountingMode mode = PickCountingMode(threads, clientMayRunApart);
  // The threads the row names, the client thread first (the URL thread hands
  // its batches on to it); a thread refused moves the pass on to the next
  // row without that kind of thread. The rows are in an order in which
  // every thread started before stays in use.
  for (;;) {
    const CountingRow& row = kCountingTable[mode];
    ListOwner missing = kOwnerReading;
    if (row.Uses(kOwnerClient) && !Run.clients && !StartStage(Run.clients, ClientThread)) missing = kOwnerClient;
    else if (row.Uses(kOwnerUrl) && !Run.urls && !StartStage(Run.urls, UrlThread)) missing = kOwnerUrl;
    else if (row.Uses(kOwnerCounting) && Run.counters.empty() && !StartCounters(threads, row))
      missing = kOwnerCounting;
    if (missing == kOwnerReading) break;
    refused |= 1u << missing;
    mode = PickCountingMode(threads, clientMayRunApart, refused);
  }
  const CountingRow& row = kCountingTable[mode];
  assert(row.Uses(kOwnerClient) == (Run.clients != nullptr) && row.Uses(kOwnerUrl) == (Run.urls != nullptr) &&
         row.Uses(kOwnerCounting) == !Run.counters.empty());
  Mode = mode;
  ClientApart = row.owner[kClientLists] == kOwnerClient;
  UrlApart = row.owner[kUrlLists] == kOwnerUrl;
  BlocksApart = row.blocks;
}

void FinishDeferredCounting() {
  // Blocks being prepared hand their counts over first; then the stages:
  // the client thread hands updates to the counting threads; once it has
  // ended, its unfinished batches are handed over here.
  const bool threaded = !Run.counters.empty() || Run.urls || Run.clients;
  FinishBlockReading();
  StopStages();
  for (auto& c : Run.counters) c->Finish();
  Run.counters.clear();
  Mode = kCountOnOneThread;
  BlocksApart = false;
  if (threaded) TrimFreedMemory();
}

namespace {

// An update queued for the list's counting thread.
[[gnu::noinline]] void QueueUpdate(const ListUpdate& update, const HitAmounts& amounts) {
  Counter* c = Run.counters[CounterIndexOf(update.list)].get();
  Counter::Batch& b = *c->filling[ProducerIndex];
  b.items.push_back(MakeUpdate(b, update, amounts));
  c->Added(ProducerIndex);
}

// An update counted by the calling thread, as nothing is counted apart.
[[gnu::always_inline]] inline void CountUpdateNow(const ListUpdate& update, const HitAmounts& amounts) {
  const uint8_t phase = RunPhaseOfThread;
  RunPhaseOfThread = kPhaseCount;
  const bool hashGiven = update.how == kDeferAddWithHash || update.how == kDeferAddHitWithHash;
  if (StatEntry* e = hashGiven ? FindOrAddStatWithHash(update.list, update.name, update.hash)
                               : FindOrAddStat(update.list, update.name))
    CountAmounts(update.how, update.list, amounts.bytes, amounts.bytesIn, amounts.time, amounts.mask, update.key,
                 update.extra, e);
  RunPhaseOfThread = phase;
}

}  // namespace

// A block worker's updates (nearly all of them) take the short way; with
// nothing counted apart, the update is counted right here.
void CountListUpdate(const ListUpdate& update, const HitAmounts& amounts) {
  if (!update.list || !update.name) return;
  if (BlockCounts* block = Collecting) {
    Counter::Batch& b = *block->counters[CounterIndexOf(update.list)];
    b.items.push_back(MakeUpdate(b, update, amounts));
    return;
  }
  if (!Run.counters.empty()) {
    QueueUpdate(update, amounts);
    return;
  }
  CountUpdateNow(update, amounts);
}

bool ClientSideCountedApart() { return ClientApart; }
bool UrlSideCountedApart() {
  // Asked once a hit is classified, just before its URL side is counted or
  // handed on: the phase sampling charges what follows to the counting.
  SetThreadPhase(kPhaseCount);
  return UrlApart;
}

void HandClientSide(const HitClientSide& hit) {
  HitBatch& batch = *Run.clients->filling[0];
  HitItem& item = batch.items.emplace_back();
  item.hit.client = hit;
  CopyHitTexts(batch, item, false);
  Run.clients->Added();
}

void HandUrlSide(const HitUrlSide& hit) {
  BlockCounts* const block = Collecting;
  HitBatch& batch = block ? *block->urls : *Run.urls->filling[0];
  HitItem& item = batch.items.emplace_back();
  item.hit = hit;
  CopyHitTexts(batch, item, true);
  if (!block) Run.urls->Added();
}

namespace {

// One more later count for the entry (client thread).
void CountLater(StatList* list, int32_t position, bool session) {
  LaterCounts* l = nullptr;
  for (LaterCounts& c : Run.later) {
    if (c.list == list && c.session == session) {
      l = &c;
      break;
    }
  }
  if (!l) l = &Run.later.emplace_back(LaterCounts{list, session, {}});
  if (static_cast<size_t>(position) >= l->counts.size()) l->counts.resize(static_cast<size_t>(position) * 2 + 16);
  ++l->counts[static_cast<size_t>(position)];
}

}  // namespace

void AddPageLater(StatList* list, int32_t position) {
  if (!list || position < 0) return;
  if (OnClientThread)
    CountLater(list, position, false);
  else
    AddStatPages(list, &list->entries[position], 1);
}

void AddSessionLater(StatList* list, int32_t position) {
  if (!list || position < 0) return;
  if (OnClientThread) {
    CountLater(list, position, true);
  } else {
    ++list->entries[position].sessions;
    ++list->sessions;
  }
}

bool BlockCountingReady() { return BlocksApart; }

#ifndef NDEBUG
void MarkThreadRole(ReadingThread role) { ThreadRole = role; }

void CheckListOwner(CountedLists lists) {
  const CountingRow& row = kCountingTable[Mode];
  auto runs = [](ListOwner owner) {
    switch (owner) {
      case kOwnerReading: return ThreadRole == kThreadRun;
      case kOwnerUrl: return ThreadRole == kThreadUrl;
      case kOwnerClient: return ThreadRole == kThreadClient;
      case kOwnerCounting: return ThreadRole == kThreadCounting;
      case kOwnerHanding: break;
    }
    return false;
  };
  const ListOwner owner = row.owner[lists];
  // Counted where handed over: by the thread of a side that hands it.
  if (owner == kOwnerHanding)
    assert(runs(kOwnerReading) || runs(row.owner[kUrlLists]) || runs(row.owner[kClientLists]));
  else
    assert(runs(owner));
}
#endif

BlockCounts* MakeBlockCounts() {
  auto* block = new BlockCounts;
  for (size_t i = 0; i < Run.counters.size(); ++i) block->counters.push_back(Counter::NewBatch());
  block->urls = HitStage::NewBatch();
  return block;
}

void FreeBlockCounts(BlockCounts* block) { delete block; }

void CollectBlockCounts(BlockCounts* block) { Collecting = block; }

void HandBlockCounts(BlockCounts* block) {
  for (size_t i = 0; i < block->counters.size() && i < Run.counters.size(); ++i)
    if (!block->counters[i]->items.empty())
      block->counters[i] = Run.counters[i]->Queue(std::move(block->counters[i]));
  if (!block->urls->items.empty()) block->urls = Run.urls->Queue(std::move(block->urls));
}
