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
// Hits per batch for the client thread, and batches queued for it.
constexpr size_t kClientBatchHits = 4096;
constexpr size_t kQueuedClientBatches = 8;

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

// A batch of client sides of hits, their texts copied behind them.
constexpr uint32_t kNoText = UINT32_MAX;
struct QueuedHit {
  HitClientSide hit;
  uint32_t agentName, clientKey, destination, protocol, referName, referSite;  // offsets in the text
};

struct ClientBatch {
  std::vector<QueuedHit> hits;
  std::vector<char> text;
};

// A page count for an entry of a reading-thread list.
struct LaterCount {
  StatList* list;
  int32_t position;
};

struct ClientStage {
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::unique_ptr<ClientBatch>> full;
  std::vector<std::unique_ptr<ClientBatch>> empty;
  std::unique_ptr<ClientBatch> filling;  // the reading thread's batch
  bool stop = false;
  std::vector<LaterCount> later;  // made on the client thread only
};

struct Pipeline {
  std::vector<std::unique_ptr<Counter>> counters;
  std::unique_ptr<ClientStage> client;
};

Pipeline Run;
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

std::unique_ptr<ClientBatch> NewClientBatch() {
  auto batch = std::make_unique<ClientBatch>();
  batch->hits.reserve(kClientBatchHits);
  batch->text.reserve(kClientBatchHits * 64);
  return batch;
}

const char* TextAt(const ClientBatch& b, uint32_t offset) {
  return offset == kNoText ? nullptr : b.text.data() + offset;
}

void CountClientBatch(const ClientBatch& b) {
  for (const QueuedHit& q : b.hits) {
    HitClientSide hit = q.hit;
    hit.agentName = TextAt(b, q.agentName);
    hit.clientKey = TextAt(b, q.clientKey);
    hit.destination = TextAt(b, q.destination);
    hit.protocol = TextAt(b, q.protocol);
    hit.referName = TextAt(b, q.referName);
    hit.referSite = TextAt(b, q.referSite);
    CountHitClientSide(hit);
  }
}

void ClientThread(ClientStage* c) {
  OnClientThread = true;
  ProducerIndex = 1;
  ThreadTimeRecPool = &ClientTimeRecPool;
  ThreadSessionRecPool = &ClientSessionRecPool;
  std::unique_lock<std::mutex> hold(c->lock);
  for (;;) {
    c->changed.wait(hold, [c] { return c->stop || !c->full.empty(); });
    if (c->full.empty()) break;  // stopped with nothing left
    std::unique_ptr<ClientBatch> batch = std::move(c->full.front());
    c->full.pop_front();
    hold.unlock();
    CountClientBatch(*batch);
    batch->hits.clear();
    batch->text.clear();
    hold.lock();
    c->empty.push_back(std::move(batch));
    c->changed.notify_all();
  }
  hold.unlock();
  FlushProducer();
}

void HandOverClientBatch(ClientStage* c) {
  std::unique_lock<std::mutex> hold(c->lock);
  c->changed.wait(hold, [c] { return c->full.size() < kQueuedClientBatches; });
  c->full.push_back(std::move(c->filling));
  if (!c->empty.empty()) {
    c->filling = std::move(c->empty.back());
    c->empty.pop_back();
  }
  c->changed.notify_all();
  hold.unlock();
  if (!c->filling) c->filling = NewClientBatch();
}

void StopClientThread() {
  ClientStage* c = Run.client.get();
  if (!c) return;
  if (!c->filling->hits.empty()) HandOverClientBatch(c);
  {
    std::lock_guard<std::mutex> hold(c->lock);
    c->stop = true;
    c->changed.notify_all();
  }
  c->thread.join();
  // The counts the client thread left for the reading thread's lists.
  for (const LaterCount& l : c->later) AddStatPages(l.list, &l.list->entries[l.position], 1);
  Run.client.reset();
  ClientApart = false;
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
  if (spare >= 1 && ClientSideMayRunApart()) {
    auto c = std::make_unique<ClientStage>();
    c->filling = NewClientBatch();
    try {
      c->thread = std::thread(ClientThread, c.get());
      Run.client = std::move(c);
      ClientApart = true;
      --spare;
    } catch (const std::system_error&) {
      // no thread to be had: the reading thread counts the clients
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
  // The client thread first: it hands updates to the counting threads.
  StopClientThread();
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

namespace {

uint32_t CopyText(ClientBatch& b, const char* text) {
  if (!text) return kNoText;
  const auto offset = static_cast<uint32_t>(b.text.size());
  b.text.insert(b.text.end(), text, text + strlen(text) + 1);
  return offset;
}

}  // namespace

void HandClientSide(const HitClientSide& hit) {
  ClientStage* c = Run.client.get();
  ClientBatch& b = *c->filling;
  QueuedHit q{hit, CopyText(b, hit.agentName), CopyText(b, hit.clientKey), CopyText(b, hit.destination),
              CopyText(b, hit.protocol), CopyText(b, hit.referName), CopyText(b, hit.referSite)};
  b.hits.push_back(q);
  if (b.hits.size() >= kClientBatchHits) HandOverClientBatch(c);
}

void AddPageLater(StatList* list, int32_t position) {
  if (!list || position < 0) return;
  if (OnClientThread)
    Run.client->later.push_back(LaterCount{list, position});
  else
    AddStatPages(list, &list->entries[position], 1);
}
