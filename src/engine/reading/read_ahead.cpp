#include "engine/reading/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/run_threads.h"
#include "engine/core/run_phases.h"

namespace {

// One block with the reader, two read ahead and one being filled: enough
// to keep the reader fed, and a bound on what a source holds in memory.
constexpr int kAheadBlocks = 4;

}  // namespace

struct ReadAhead {
  ReadAheadFill fill = nullptr;
  void* context = nullptr;
  int block_size = 0;
  std::unique_ptr<char[]> blocks[kAheadBlocks];
  int lengths[kAheadBlocks] = {};
  // Guarded by lock: the filled blocks are [head, head + count), ring-wise;
  // the thread writes only outside them, the reader reads only inside.
  std::mutex lock;
  std::condition_variable filled;
  std::condition_variable freed;
  int head = 0;
  int count = 0;
  bool stop = false;
  bool finished = false;  // the fill ended; result follows the blocks
  int result = 0;
  std::thread thread;
  // Bytes of the head block already handed out (reader only). A block
  // handed out whole goes back to the thread at the next take, as the
  // reader may still be reading it in place.
  int taken = 0;
};

namespace {

// Fills the block behind the ones queued, reading without the lock held,
// and queues it or notes the end.
void FillNextBlock(ReadAhead* a, std::unique_lock<std::mutex>& hold) {
  const int slot = (a->head + a->count) % kAheadBlocks;
  hold.unlock();
  if (!a->blocks[slot]) a->blocks[slot].reset(new char[static_cast<size_t>(a->block_size)]);
  const int got = a->fill(a->context, a->blocks[slot].get(), a->block_size);
  hold.lock();
  if (got > 0) {
    a->lengths[slot] = got;
    ++a->count;
  } else {
    a->finished = true;
    a->result = got;
  }
}

void FillBlocks(ReadAhead* a) {
  std::unique_lock<std::mutex> hold(a->lock);
  for (;;) {
    a->freed.wait(hold, [a] { return a->stop || a->count < kAheadBlocks; });
    if (a->stop) break;
    FillNextBlock(a, hold);
    a->filled.notify_one();
    if (a->finished) break;
  }
  hold.unlock();
  NoteThreadCpu(kThreadReadAhead);
}

}  // namespace

ReadAhead* MakeReadAhead(ReadAheadFill fill, void* context, int block_size) {
  if (!fill || block_size <= 0) return nullptr;
  auto* a = new ReadAhead;
  a->fill = fill;
  a->context = context;
  a->block_size = block_size;
  return a;
}

namespace {

// Returns the head block to the thread once it was handed out whole.
void HandBack(ReadAhead* a) {
  if (a->count > 0 && a->taken == a->lengths[a->head]) {
    a->taken = 0;
    a->head = (a->head + 1) % kAheadBlocks;
    --a->count;
    a->freed.notify_one();
  }
}

// Starts the thread when none runs and nothing is left to take. Where no
// thread can be had, fills the next block here, as a reader without one
// would.
void StartFilling(ReadAhead* a, std::unique_lock<std::mutex>& hold) {
  if (a->count > 0 || a->finished || a->thread.joinable()) return;
  try {
    a->thread = std::thread(FillBlocks, a);
    return;
  } catch (const std::system_error& e) {
    WarnThreadRefused(e);
  }
  FillNextBlock(a, hold);  // the count is 0: the head block
}

// The head block's slot once there are bytes, or -1 at the end.
int WaitForBytes(ReadAhead* a, std::unique_lock<std::mutex>& hold) {
  HandBack(a);
  StartFilling(a, hold);
  a->filled.wait(hold, [a] { return a->count > 0 || a->finished; });
  return a->count > 0 ? a->head : -1;
}

}  // namespace

int TakeReadAhead(ReadAhead* a, char* buffer, int size, bool* end) {
  *end = false;
  if (!a || !buffer || size <= 0) return 0;
  std::unique_lock<std::mutex> hold(a->lock);
  const int slot = WaitForBytes(a, hold);
  if (slot < 0) {
    *end = true;
    return a->result;
  }
  hold.unlock();
  // The head block is the reader's until it is handed back.
  const int n = std::min(size, a->lengths[slot] - a->taken);
  std::memcpy(buffer, a->blocks[slot].get() + a->taken, static_cast<size_t>(n));
  a->taken += n;
  return n;
}

int TakeReadAheadBlock(ReadAhead* a, const char** data, bool* end) {
  *end = false;
  *data = nullptr;
  if (!a) return 0;
  std::unique_lock<std::mutex> hold(a->lock);
  const int slot = WaitForBytes(a, hold);
  if (slot < 0) {
    *end = true;
    return a->result;
  }
  const int n = a->lengths[slot] - a->taken;
  *data = a->blocks[slot].get() + a->taken;
  a->taken = a->lengths[slot];
  return n;
}

void PauseReadAhead(ReadAhead* a) {
  if (!a) return;
  {
    std::lock_guard<std::mutex> hold(a->lock);
    a->stop = true;
  }
  a->freed.notify_one();
  if (a->thread.joinable()) a->thread.join();
  a->stop = false;
  if (a->finished && a->result == 0) a->finished = false;
}

void FreeReadAhead(ReadAhead* a) {
  if (!a) return;
  PauseReadAhead(a);
  delete a;
}
