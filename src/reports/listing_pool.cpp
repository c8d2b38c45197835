#include "reports/listing_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Listings waiting at most; each holds a writer with its buffers.
constexpr size_t kQueuedListings = 64;

struct ListingPool {
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void()>> queue;
  int busy = 0;  // tasks taken and not yet done
  bool stop = false;
};

// Used by the report thread and the pool threads; the queue and counts
// under the lock, `threads` by the report thread alone.
ListingPool Pool;

// Takes the first queued task and runs it with the lock released; the
// queue must not be empty.
void RunFirstQueued(std::unique_lock<std::mutex>& hold) {
  std::function<void()> task = std::move(Pool.queue.front());
  Pool.queue.pop_front();
  ++Pool.busy;
  hold.unlock();
  task();
  task = nullptr;
  hold.lock();
  --Pool.busy;
  Pool.changed.notify_all();
}

void PoolThread() {
  std::unique_lock<std::mutex> hold(Pool.lock);
  for (;;) {
    Pool.changed.wait(hold, [] { return Pool.stop || !Pool.queue.empty(); });
    if (Pool.queue.empty()) return;  // stopped with nothing left
    RunFirstQueued(hold);
  }
}

}  // namespace

void StartListingWriters(int threads) {
  if (!Pool.threads.empty()) return;
  Pool.stop = false;
  for (int i = 0; i < threads; ++i) {
    try {
      Pool.threads.emplace_back(PoolThread);
    } catch (const std::system_error&) {
      break;  // fewer threads, or none: the listings are written at once
    }
  }
}

bool ListingWritersRunning() { return !Pool.threads.empty(); }

void QueueListing(std::function<void()> task) {
  if (Pool.threads.empty()) {
    task();
    return;
  }
  std::unique_lock<std::mutex> hold(Pool.lock);
  // A full queue is worked off here rather than waited for.
  while (Pool.queue.size() >= kQueuedListings) RunFirstQueued(hold);
  Pool.queue.push_back(std::move(task));
  hold.unlock();
  Pool.changed.notify_all();
}

void WaitForListings() {
  if (Pool.threads.empty()) return;
  std::unique_lock<std::mutex> hold(Pool.lock);
  // The report thread has nothing else to do meanwhile: it takes listings too.
  while (!Pool.queue.empty()) RunFirstQueued(hold);
  Pool.changed.wait(hold, [] { return Pool.queue.empty() && Pool.busy == 0; });
}

void FinishListingWriters() {
  if (Pool.threads.empty()) return;
  {
    std::lock_guard<std::mutex> hold(Pool.lock);
    Pool.stop = true;
  }
  Pool.changed.notify_all();
  for (std::thread& t : Pool.threads) t.join();
  Pool.threads.clear();
}
