#include "engine/records/session_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/run_failures.h"
#include "common/status.h"
#include "engine/core/diagnostics.h"
#include "engine/core/run_state.h"

namespace {

// A chunk in the file: its events, then this trailer. A record names the end
// of its last chunk; each trailer names the end of the chunk before it.
struct ChunkTrailer {
  int64_t previousEnd;  // 0: the first chunk
  int32_t count;        // events in this chunk
  int32_t mark;         // kChunkMark
};
constexpr int32_t kChunkMark = 0x4b4e4843;
static_assert(sizeof(ChunkTrailer) == 16 && sizeof(SessionEvent) == 8);

constexpr size_t kWriteBuffer = 1 << 20;
// Events a record keeps room for after a spill.
constexpr int32_t kSpillKeptEvents = 4;

// Written by the client-counting thread while the logs are read; read (under
// `lock`) only after that thread has ended.
struct SpillState {
  bool wanted = false;
  std::atomic<bool> failed{false};
  std::atomic<bool> flushed{true};  // the buffer is in the file
  int fd = -1;
  std::string path;
  int64_t end = 0;        // logical end: written bytes plus the buffer
  std::string buffer;     // not yet written
  std::mutex lock;        // the first reader's flush
  // Moves on with every new file, so that no thread keeps the events of an
  // earlier file for a record of this one.
  std::atomic<uint64_t> generation{1};
};
SpillState Spill;

// The spilled events a thread read last, where it asked for them to be kept:
// a client's walk and its click paths read the same chain one after the
// other, and what lies in the file before a given end never changes while the
// file lives.
struct LastChain {
  bool wanted = false;
  uint64_t generation = 0;
  int64_t end = 0;
  std::vector<SessionEvent> events;
};
thread_local LastChain LastRead;
// A chain longer than this is not kept once read (its room is given back).
constexpr size_t kLastChainKeptEvents = 1 << 16;

std::atomic_ref<int64_t> SpilledOf(const SessionRec* rec) {
  return std::atomic_ref<int64_t>(const_cast<SessionRec*>(rec)->spilled);
}

void Fail(const char* what, int error) {
  if (Spill.failed.exchange(true)) return;
  ReportFailure(kExitStopped, what, Spill.path.c_str(), strerror(error));
  SetProcessStatus(kStatusPostCalc);
}

bool OpenFile() {
  const char* dir = getenv("TMPDIR");
  std::string name = std::string(dir && dir[0] ? dir : "/tmp") + "/xvltx-sessions-XXXXXX";
  std::vector<char> text(name.begin(), name.end());
  text.push_back('\0');
  const int fd = mkstemp(text.data());
  if (fd < 0) return false;
  // Gone from the folder at once: nothing is left behind, however the run ends.
  unlink(text.data());
  Spill.fd = fd;
  Spill.path = text.data();
  Spill.buffer.reserve(kWriteBuffer + 4096);
  return true;
}

// Moves `size` bytes through `io` (a write, or a read at `at`), going on
// after interrupted and partial calls; false (told) when it fails.
template <typename Io>
bool MoveAll(Io io, char* p, size_t size, int64_t at, const char* what) {
  while (size > 0) {
    const ssize_t n = io(p, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(what, n < 0 ? errno : EIO);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

bool WriteBuffer() {
  auto put = [](char* p, size_t n, int64_t) { return write(Spill.fd, p, n); };
  if (!MoveAll(put, Spill.buffer.data(), Spill.buffer.size(), 0,
               "cannot write the temporary file of visitor sessions"))
    return false;
  Spill.buffer.clear();
  return true;
}

bool ReadAt(void* out, size_t size, int64_t at) {
  auto get = [](char* p, size_t n, int64_t from) { return pread(Spill.fd, p, n, from); };
  return MoveAll(get, static_cast<char*>(out), size, at, "cannot read the temporary file of visitor sessions");
}

bool ValidTrailer(const ChunkTrailer& t, int64_t end) {
  if (t.count > 0 && t.mark == kChunkMark && t.previousEnd >= 0 && t.previousEnd < end &&
      static_cast<int64_t>(t.count) * 8 + static_cast<int64_t>(sizeof t) <= end - t.previousEnd)
    return true;
  Fail("damaged temporary file of visitor sessions", EIO);
  return false;
}

// Readers come after the writing has ended; the first writes out the rest.
bool FlushForReading() {
  if (!Spill.flushed.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(Spill.lock);
    if (!Spill.flushed.load(std::memory_order_relaxed)) {
      if (!Spill.buffer.empty() && !Spill.failed && !WriteBuffer()) return false;
      Spill.flushed.store(true, std::memory_order_release);
    }
  }
  return !Spill.failed;
}

// The spilled events of a chain ending at `end`. One read a chunk as a rule:
// its trailer and events end where the next starts. The chunks come last
// first: each one's events go behind those of the chunks read before it, and
// the whole is put in order at the end.
bool ReadChain(int64_t end, std::vector<SessionEvent>* out) {
  char window[2048];
  std::vector<int32_t> counts;  // of the chunks read, last first
  out->clear();
  while (end > 0) {
    const int64_t size = end < static_cast<int64_t>(sizeof window) ? end : static_cast<int64_t>(sizeof window);
    if (size < static_cast<int64_t>(sizeof(ChunkTrailer)) || !ReadAt(window, static_cast<size_t>(size), end - size))
      return false;
    ChunkTrailer t;
    memcpy(&t, window + size - sizeof t, sizeof t);
    if (!ValidTrailer(t, end)) return false;
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(t.count));
    const int64_t bytes = static_cast<int64_t>(t.count) * 8;
    if (bytes + static_cast<int64_t>(sizeof t) <= size) {
      memcpy(out->data() + at, window + size - static_cast<int64_t>(sizeof t) - bytes, static_cast<size_t>(bytes));
    } else if (!ReadAt(out->data() + at, static_cast<size_t>(bytes), end - static_cast<int64_t>(sizeof t) - bytes)) {
      return false;
    }
    counts.push_back(t.count);
    end = t.previousEnd;
  }
  // Reversed whole, the first chunk leads, each chunk's events backwards.
  std::reverse(out->begin(), out->end());
  auto from = out->begin();
  for (auto c = counts.rbegin(); c != counts.rend(); ++c) {
    std::reverse(from, from + *c);
    from += *c;
  }
  return true;
}

// The spilled events of a chain ending at `end`, then the record's own.
bool ReadEvents(const SessionRec* rec, int64_t end, std::vector<SessionEvent>* out) {
  if (!FlushForReading()) return false;
  LastChain& last = LastRead;
  if (!last.wanted) {
    if (!ReadChain(end, out)) return false;
    out->insert(out->end(), rec->events, rec->events + rec->eventCount);
    return true;
  }
  const uint64_t generation = Spill.generation.load(std::memory_order_relaxed);
  if (last.generation != generation || last.end != end) {
    last.generation = 0;
    if (!ReadChain(end, &last.events)) return false;
    last.generation = generation;
    last.end = end;
  }
  out->reserve(last.events.size() + static_cast<size_t>(rec->eventCount));
  out->assign(last.events.begin(), last.events.end());
  out->insert(out->end(), rec->events, rec->events + rec->eventCount);
  if (last.events.size() > kLastChainKeptEvents) {
    last.generation = 0;
    std::vector<SessionEvent>().swap(last.events);
  }
  return true;
}

}  // namespace

void BeginSessionSpill(bool wanted) {
  EndSessionSpill();
  Spill.wanted = wanted;
}

void EndSessionSpill() {
  std::lock_guard<std::mutex> hold(Spill.lock);
  if (Spill.fd >= 0) close(Spill.fd);
  Spill.fd = -1;
  Spill.wanted = false;
  Spill.failed = false;
  Spill.flushed = true;
  Spill.end = 0;
  Spill.buffer.clear();
  Spill.buffer.shrink_to_fit();
  Spill.generation.fetch_add(1, std::memory_order_relaxed);
}

bool SessionSpillActive() { return Spill.wanted && !Spill.failed; }

void KeepLastSpilledChain(bool keep) {
  LastChain& last = LastRead;
  last.wanted = keep;
  if (keep) return;
  last.generation = 0;
  std::vector<SessionEvent>().swap(last.events);
}

void SpillClosedSessions(SessionRec* rec, int32_t minimum) {
  if (!rec || !Spill.wanted || Spill.failed) return;
  // The open session starts at the last start event; what comes before it is
  // closed and never changes again while the logs are read.
  int32_t open = rec->eventCount - 1;
  while (open > 0 && rec->events[open].code != kEventSessionStart) --open;
  if (open < minimum || open <= 0) return;
  if (Spill.fd < 0 && !OpenFile()) {
    Spill.wanted = false;  // no file: the events stay in memory
    return;
  }
  // The trailer needs nothing of the chunks before it: a spill costs no read.
  const ChunkTrailer t{SpilledOf(rec).load(std::memory_order_relaxed), open, kChunkMark};
  const size_t bytes = static_cast<size_t>(open) * sizeof(SessionEvent);
  Spill.buffer.append(reinterpret_cast<const char*>(rec->events), bytes);
  Spill.buffer.append(reinterpret_cast<const char*>(&t), sizeof t);
  Spill.end += static_cast<int64_t>(bytes + sizeof t);
  Spill.flushed.store(false, std::memory_order_relaxed);
  if (Spill.buffer.size() >= kWriteBuffer && !WriteBuffer()) return;
  memmove(rec->events, rec->events + open, static_cast<size_t>(rec->eventCount - open) * sizeof(SessionEvent));
  rec->eventCount -= open;
  // The array shrinks to the open session.
  const int32_t keep = rec->eventCount < kSpillKeptEvents ? kSpillKeptEvents : rec->eventCount;
  if (rec->eventAllocated > keep) {
    if (void* smaller = EngineRealloc(rec->events, static_cast<size_t>(keep) * sizeof(SessionEvent))) {
      rec->events = static_cast<SessionEvent*>(smaller);
      rec->eventAllocated = keep;
    }
  }
  SpilledOf(rec).store(Spill.end, std::memory_order_release);
}

bool HasSpilledEvents(const SessionRec* rec) {
  return rec && SpilledOf(rec).load(std::memory_order_acquire) > 0;
}

const SessionRec* ViewSessionEvents(const SessionRec* rec, SessionRec* view, std::vector<SessionEvent>* buffer) {
  if (!HasSpilledEvents(rec)) return rec;
  if (!ReadEvents(rec, SpilledOf(rec).load(std::memory_order_acquire), buffer)) return nullptr;
  // Only the events: a path builder may be writing the record's path state.
  *view = SessionRec{};
  view->events = buffer->data();
  view->eventCount = static_cast<int32_t>(buffer->size());
  view->eventSlots = view->eventCount;
  view->eventAllocated = view->eventCount;
  return view;
}

void LoadSpilledEvents(const SessionRec* constRec) {
  static std::mutex loading;
  std::lock_guard<std::mutex> hold(loading);
  if (!HasSpilledEvents(constRec)) return;
  auto* rec = const_cast<SessionRec*>(constRec);
  std::vector<SessionEvent> events;
  if (!ReadEvents(rec, SpilledOf(rec).load(std::memory_order_relaxed), &events)) return;
  const size_t bytes = events.size() * sizeof(SessionEvent);
  void* array = EngineRealloc(rec->events, bytes > 0 ? bytes : sizeof(SessionEvent));
  if (!array) {
    Fail("cannot read the temporary file of visitor sessions", ENOMEM);
    return;
  }
  memcpy(array, events.data(), bytes);
  rec->events = static_cast<SessionEvent*>(array);
  rec->eventCount = static_cast<int32_t>(events.size());
  if (rec->eventSlots < rec->eventCount) rec->eventSlots = rec->eventCount;
  rec->eventAllocated = rec->eventCount;
  SpilledOf(rec).store(0, std::memory_order_release);
}
