#include "engine/hit_pipeline.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/addhit.h"
#include "engine/domains.h"
#include "engine/engine_state.h"
#include "engine/statlist.h"
#include "engine/timerec.h"

bool DeferredCountingActive = false;

namespace {

constexpr int kMaxThreads = 64;
// Updates per batch: enough that handing over costs little per update.
constexpr size_t kBatchUpdates = 8192;
// Batches queued per counting thread before the reading thread waits.
constexpr size_t kQueuedBatches = 8;
// Hits per batch for a stage thread, and batches queued for it.
constexpr size_t kStageBatchHits = 2048;
constexpr size_t kQueuedStageBatches = 8;

// The threads that hand updates to counting threads: the reading thread (0)
// and the client thread (1). Each fills batches of its own, so a counting
// thread takes every list's updates from the one thread that makes them.
constexpr int kProducers = 2;
thread_local int ProducerIndex = 0;

struct DeferredUpdate {
  StatList* list;
  int64_t bytes;
  int64_t bytesIn;
  uint32_t hash;
  int32_t time;
  int32_t mask;
  int32_t key;
  int32_t extra;
  const char* borrowed;  // the name itself where the list keeps the pointer
  uint32_t nameOffset;   // else the name's copy in the batch's text
  DeferredCount how;
};

struct Batch {
  std::vector<DeferredUpdate> updates;
  std::vector<char> text;
};

// One counting thread: its queue of full batches and the batches it has
// emptied, for the reading thread to fill again.
struct Counter {
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Batch>> full;
  std::vector<std::unique_ptr<Batch>> empty;
  std::unique_ptr<Batch> filling[kProducers];  // each producer's batch
  bool stop = false;
};

// A stage of the hit pipeline: a thread that takes hits, in batches and in
// log order, from the one thread before it, through a bounded queue.
template <typename Item>
struct Stage {
  struct Batch {
    std::vector<Item> items;
    std::vector<char> text;  // the items' texts, copied behind each other
  };
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Batch>> full;
  std::vector<std::unique_ptr<Batch>> empty;
  std::unique_ptr<Batch> filling = NewBatch();  // the thread before's batch
  bool stop = false;

  static std::unique_ptr<Batch> NewBatch() {
    auto batch = std::make_unique<Batch>();
    batch->items.reserve(kStageBatchHits);
    batch->text.reserve(kStageBatchHits * 96);
    return batch;
  }

  // Queues the filled batch and takes an empty one, waiting while the
  // stage is too far behind.
  void HandOver() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return full.size() < kQueuedStageBatches; });
    full.push_back(std::move(filling));
    if (!empty.empty()) {
      filling = std::move(empty.back());
      empty.pop_back();
    }
    changed.notify_all();
    hold.unlock();
    if (!filling) filling = NewBatch();
  }

  // The stage thread's loop: counts every batch until stopped and empty.
  // `ahead(item, step)` starts loading what counting the item will touch,
  // a step at a time (index slot, entry, records) over the next hits, so
  // that the cache misses of several hits overlap.
  template <typename Count, typename Ahead>
  void Serve(Count count, Ahead ahead) {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [this] { return stop || !full.empty(); });
      if (full.empty()) return;
      std::unique_ptr<Batch> batch = std::move(full.front());
      full.pop_front();
      hold.unlock();
      const std::vector<Item>& items = batch->items;
      const size_t n = items.size();
      for (size_t i = 0; i < n; ++i) {
        if (i + 6 < n) ahead(items[i + 6], 0);
        if (i + 4 < n) ahead(items[i + 4], 1);
        if (i + 2 < n) ahead(items[i + 2], 2);
        count(items[i], batch->text.data());
      }
      batch->items.clear();
      batch->text.clear();
      hold.lock();
      empty.push_back(std::move(batch));
      changed.notify_all();
    }
  }

  // Hands over what is left and waits for the thread to count it.
  void Finish() {
    if (!filling->items.empty()) HandOver();
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
      changed.notify_all();
    }
    thread.join();
  }
};

// The texts of a hit side are copied into the batch; an item keeps their
// offsets.
constexpr uint32_t kNoText = UINT32_MAX;
constexpr const char* HitClientSide::*kClientTexts[] = {
    &HitClientSide::agentName, &HitClientSide::clientKey, &HitClientSide::destination,
    &HitClientSide::protocol,  &HitClientSide::referName, &HitClientSide::referSite};
constexpr size_t kClientTextCount = sizeof kClientTexts / sizeof kClientTexts[0];

struct ClientItem {
  HitClientSide hit;
  uint32_t texts[kClientTextCount];
};

struct UrlItem {
  HitUrlSide hit;
  uint32_t texts[kClientTextCount];
  uint32_t url;
};

uint32_t CopyText(std::vector<char>& text, const char* from) {
  if (!from) return kNoText;
  const auto offset = static_cast<uint32_t>(text.size());
  text.insert(text.end(), from, from + strlen(from) + 1);
  return offset;
}

const char* TextAt(const char* text, uint32_t offset) { return offset == kNoText ? nullptr : text + offset; }

void CopyClientTexts(std::vector<char>& text, const HitClientSide& hit, uint32_t (&offsets)[kClientTextCount]) {
  for (size_t i = 0; i < kClientTextCount; ++i) offsets[i] = CopyText(text, hit.*kClientTexts[i]);
}

void PointClientTexts(const char* text, const uint32_t (&offsets)[kClientTextCount], HitClientSide& hit) {
  for (size_t i = 0; i < kClientTextCount; ++i) hit.*kClientTexts[i] = TextAt(text, offsets[i]);
}

// A page count for an entry of a URL list.
struct LaterCount {
  StatList* list;
  int32_t position;
};

struct Pipeline {
  std::vector<std::unique_ptr<Counter>> counters;
  std::unique_ptr<Stage<UrlItem>> urls;
  std::unique_ptr<Stage<ClientItem>> clients;
  std::vector<LaterCount> later;  // made on the client thread only
};

Pipeline Run;
bool UrlApart = false;
bool ClientApart = false;
thread_local bool OnClientThread = false;

void ApplyOne(const DeferredUpdate& u, const char* name) {
  switch (u.how) {
    case kDeferAdd:
      AddStat(u.list, u.bytes, u.bytesIn, name, u.time, u.mask);
      break;
    case kDeferAddHit:
      AddStatHit(u.list, u.bytes, u.bytesIn, name, u.time, u.mask, u.key);
      break;
    case kDeferAddWithHash:
      AddStatWithHash(u.list, u.bytes, u.bytesIn, name, u.hash, u.time, u.mask);
      break;
    case kDeferAddHitWithHash:
      AddStatHitWithHash(u.list, u.bytes, u.bytesIn, name, u.hash, u.time, u.mask, u.key);
      break;
    case kDeferAdCampaign:
      if (StatEntry* c = AddStatHit(u.list, u.bytes, u.bytesIn, name, u.time, u.mask, u.key)) c->pages = u.extra;
      break;
    case kDeferBilling:
      if (StatEntry* b = AddStatHit(u.list, u.bytes, u.bytesIn, name, u.time, u.mask, u.key);
          b && b->history && b->history->second && u.time != 0 && u.extra != 0)
        TimeRecAddNode(b->history->second, u.time, u.time + u.extra);
      break;
  }
}

void Apply(const Batch& batch) {
  for (const DeferredUpdate& u : batch.updates) ApplyOne(u, u.borrowed ? u.borrowed : batch.text.data() + u.nameOffset);
}

void CountingThread(Counter* c, int number) {
  // Records this thread makes come from pools of its own.
  ThreadTimeRecPool = &CountingTimeRecPools[number];
  ThreadSessionRecPool = &CountingSessionRecPools[number];
  std::unique_lock<std::mutex> hold(c->lock);
  for (;;) {
    c->changed.wait(hold, [c] { return c->stop || !c->full.empty(); });
    if (c->full.empty()) return;  // stopped with nothing left
    std::unique_ptr<Batch> batch = std::move(c->full.front());
    c->full.pop_front();
    hold.unlock();
    Apply(*batch);
    batch->updates.clear();
    batch->text.clear();
    hold.lock();
    c->empty.push_back(std::move(batch));
    c->changed.notify_all();
  }
}

void HandOver(Counter* c);

std::unique_ptr<Batch> NewBatch() {
  auto batch = std::make_unique<Batch>();
  batch->updates.reserve(kBatchUpdates);
  batch->text.reserve(kBatchUpdates * 48);
  return batch;
}

// Queues the reading thread's batch of a counting thread and takes an empty
// one, waiting while the thread is too far behind.
void HandOver(Counter* c) {
  std::unique_ptr<Batch>& filling = c->filling[ProducerIndex];
  std::unique_lock<std::mutex> hold(c->lock);
  c->changed.wait(hold, [c] { return c->full.size() < kQueuedBatches; });
  c->full.push_back(std::move(filling));
  if (!c->empty.empty()) {
    filling = std::move(c->empty.back());
    c->empty.pop_back();
  }
  c->changed.notify_all();
  hold.unlock();
  if (!filling) filling = NewBatch();
}

// Hands over this producer's unfinished batches.
void FlushProducer() {
  for (auto& c : Run.counters)
    if (!c->filling[ProducerIndex]->updates.empty()) HandOver(c.get());
}

void Prefetch(const StatList* list, uint32_t hash, int step) {
  if (!list) return;
  if (step == 0) PrefetchStatSlot(list, hash);
  else if (step == 1) PrefetchStatEntry(list, hash);
  else PrefetchStatRecords(list, hash);
}

void ClientThread(Stage<ClientItem>* stage) {
  OnClientThread = true;
  ProducerIndex = 1;
  ThreadTimeRecPool = &ClientTimeRecPool;
  ThreadSessionRecPool = &ClientSessionRecPool;
  stage->Serve([](const ClientItem& item, const char* text) {
    HitClientSide hit = item.hit;
    PointClientTexts(text, item.texts, hit);
    CountHitClientSide(hit);
  }, [](const ClientItem& item, int step) {
    const HitClientSide& hit = item.hit;
    StatList* const clients = hit.clientKey ? hit.domain->client : nullptr;  // the pointer is only tested
    StatList* const refer = hit.referKind == kReferNamed ? hit.domain->refer : nullptr;
    Prefetch(clients, hit.clientHash, step);
    Prefetch(refer, hit.referHash, step);
  });
  FlushProducer();
}

void UrlThread(Stage<UrlItem>* stage) {
  ThreadTimeRecPool = &UrlTimeRecPool;
  ThreadSessionRecPool = &UrlSessionRecPool;
  stage->Serve([](const UrlItem& item, const char* text) {
    HitUrlSide hit = item.hit;
    PointClientTexts(text, item.texts, hit.client);
    hit.url = TextAt(text, item.url);
    CountHitUrlSide(hit);
  }, [](const UrlItem& item, int step) {
    const HitUrlSide& hit = item.hit;
    if (item.url == kNoText) return;
    Prefetch(hit.client.domain->url, hit.urlHash, step);
    Prefetch(hit.pageList, hit.urlHash, step);
  });
}

// Starts a stage's thread; false when no thread can be had (the thread
// before then counts what the stage would).
template <typename Item, typename Body>
bool StartStage(std::unique_ptr<Stage<Item>>& stage, Body body) {
  auto made = std::make_unique<Stage<Item>>();
  try {
    made->thread = std::thread(body, made.get());
  } catch (const std::system_error&) {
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
  for (const LaterCount& l : Run.later) AddStatPages(l.list, &l.list->entries[l.position], 1);
  Run.later.clear();
}

// The counting thread of a list: a list's updates always go to the same one.
Counter* CounterOf(const StatList* list) {
  const auto n = Run.counters.size();
  const uintptr_t p = reinterpret_cast<uintptr_t>(list) / alignof(StatList);
  return Run.counters[(p ^ (p >> 7) ^ (p >> 17)) % n].get();
}

}  // namespace

int RunThreadCount() {
  if (const char* text = getenv("XVLTX_THREADS")) {
    char* end = nullptr;
    const long n = strtol(text, &end, 10);
    if (end != text && *end == 0 && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : (cores > kMaxThreads ? kMaxThreads : static_cast<int>(cores));
}

void StartDeferredCounting(int threads) {
  FinishDeferredCounting();
  int spare = threads - 1;
  // The client side first, then the URL lists, each on a thread of its own.
  if (spare >= 1 && ClientSideMayRunApart() && StartStage(Run.clients, ClientThread)) {
    ClientApart = true;
    --spare;
    if (spare >= 1 && StartStage(Run.urls, UrlThread)) {
      UrlApart = true;
      --spare;
    }
  }
  // The deferred lists are light: more than a few counting threads would
  // wait on the reading thread.
  int counters = spare;
  if (counters > kMaxCountingThreads) counters = kMaxCountingThreads;
  for (int i = 0; i < counters; ++i) {
    auto c = std::make_unique<Counter>();
    for (auto& f : c->filling) f = NewBatch();
    try {
      c->thread = std::thread(CountingThread, c.get(), i);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started do the counting
    }
    Run.counters.push_back(std::move(c));
  }
  DeferredCountingActive = !Run.counters.empty();
}

void FinishDeferredCounting() {
  // The stages first: the client thread hands updates to the counting threads.
  StopStages();
  if (Run.counters.empty()) return;
  FlushProducer();
  for (auto& c : Run.counters) {
    std::lock_guard<std::mutex> hold(c->lock);
    c->stop = true;
    c->changed.notify_all();
  }
  for (auto& c : Run.counters) c->thread.join();
  Run.counters.clear();
  DeferredCountingActive = false;
}

void CountListUpdate(DeferredCount how, StatList* list, int64_t bytes, int64_t bytesIn, const char* name,
                     uint32_t hash, int32_t time, int32_t mask, int32_t key, int32_t extra) {
  if (!list || !name) return;
  if (!DeferredCountingActive) {
    ApplyOne(DeferredUpdate{list, bytes, bytesIn, hash, time, mask, key, extra, name, 0, how}, name);
    return;
  }
  Counter* c = CounterOf(list);
  Batch& b = *c->filling[ProducerIndex];
  // A list that borrows its names keeps the very pointer it is given (fixed
  // texts, or names another list owns); every other name is copied.
  if (list->nameMode == kNameBorrowFixed || list->nameMode == kNameBorrowList) {
    b.updates.push_back(DeferredUpdate{list, bytes, bytesIn, hash, time, mask, key, extra, name, 0, how});
  } else {
    const size_t length = strlen(name);
    const auto offset = static_cast<uint32_t>(b.text.size());
    b.text.insert(b.text.end(), name, name + length + 1);
    b.updates.push_back(DeferredUpdate{list, bytes, bytesIn, hash, time, mask, key, extra, nullptr, offset, how});
  }
  if (b.updates.size() >= kBatchUpdates) HandOver(c);
}

bool ClientSideCountedApart() { return ClientApart; }
bool UrlSideCountedApart() { return UrlApart; }

void HandClientSide(const HitClientSide& hit) {
  Stage<ClientItem>& stage = *Run.clients;
  auto& batch = *stage.filling;
  ClientItem item{hit, {}};
  CopyClientTexts(batch.text, hit, item.texts);
  batch.items.push_back(item);
  if (batch.items.size() >= kStageBatchHits) stage.HandOver();
}

void HandUrlSide(const HitUrlSide& hit) {
  Stage<UrlItem>& stage = *Run.urls;
  auto& batch = *stage.filling;
  UrlItem item{hit, {}, CopyText(batch.text, hit.url)};
  CopyClientTexts(batch.text, hit.client, item.texts);
  batch.items.push_back(item);
  if (batch.items.size() >= kStageBatchHits) stage.HandOver();
}

void AddPageLater(StatList* list, int32_t position) {
  if (!list || position < 0) return;
  if (OnClientThread)
    Run.later.push_back(LaterCount{list, position});
  else
    AddStatPages(list, &list->entries[position], 1);
}
