#include "engine/hits/block_front.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/debuglog.h"
#include "engine/hits/block_tally.h"
#include "engine/core/diagnostics.h"
#include "engine/hits/hit_pipeline.h"
#include "engine/hits/hitprep.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "engine/core/run_state.h"
#include "engine/hits/run_context.h"
#include "engine/core/run_phases.h"
#include "settings/settings_record.h"

size_t BlockBytes = 0;
int64_t BlockLines = 0;

namespace {

// Big enough that a block's handover costs nothing per line, small enough
// that the blocks in flight stay a few MiB: a block's updates for the other
// threads take several times its text.
constexpr size_t kDefaultBlockBytes = 128 * 1024;

// A field count no line set.
constexpr int16_t kUnsetCount = INT16_MIN;

struct Block {
  std::unique_ptr<char[]> text;  // the lines, each ended by its NUL
  size_t capacity = 0;
  size_t used = 0;
  std::vector<uint32_t> starts;  // where each line begins
  int32_t firstLine = 0;         // the run's line number of the first line
  char* file = nullptr;
  DomainStats* domain = nullptr;
  // The field counts the block's lines left (kUnsetCount: none set them).
  int16_t expected = kUnsetCount;
  int16_t last = kUnsetCount;
  int16_t saved = kUnsetCount;
  HitTally tally;
  BlockCounts* counts = nullptr;
  bool done = false;  // guarded by Front::lock
};

struct Front {
  std::vector<std::thread> workers;
  std::mutex lock;
  std::condition_variable work;  // a block was cut, or stop
  std::condition_variable done;  // a block was prepared
  std::deque<Block*> waiting;    // cut, for the next free worker
  bool stop = false;
  // The run's thread only:
  std::deque<Block*> inFlight;  // cut, not yet counted, in log order
  RunContext* runContext = nullptr;  // the context the blocks in flight end in
  std::vector<std::unique_ptr<Block>> blocks;
  std::vector<Block*> spare;
  bool refused = false;  // no worker could be started this pass
};

Front F;

void PrepareBlock(RunContext& ctx, Block* b, LogEntry* e) {
  ClearLogEntry(e);
  e->file = b->file;
  LineFields& fields = ctx.fields;
  fields.expected = fields.last = fields.saved = kUnsetCount;
  b->tally.Clear();
  HitTally& tally = b->tally;
  ctx.tally = &tally;
  ctx.TakeLogFormat();
  CollectBlockCounts(b->counts);
  const size_t lines = b->starts.size();
  for (size_t i = 0; i < lines; ++i) {
    e->line_number = b->firstLine + static_cast<int32_t>(i);
    SetThreadPhase(kPhaseRead);
    const int result = ParseLogLine(fields, b->text.get() + b->starts[i], e);
    if (result > 0) {
      SetThreadPhase(kPhasePrepare);
      PrepareHit(ctx, b->domain, e, 0);
    } else if (result == 0) {
      ++tally.unrecognised;
      if (b->domain) ++tally.badLines;
    } else if (result == -3) {
      ++tally.unrecognised;
    }
  }
  b->expected = fields.expected;
  b->last = fields.last;
  b->saved = fields.saved;
  ctx.tally = nullptr;
  CollectBlockCounts(nullptr);
}

void Work() {
  pthread_setname_np(pthread_self(), "xvltx-block");
  SetThreadRole(kThreadBlock);
  LogEntry entry;
  auto context = std::make_unique<RunContext>();
  std::unique_lock<std::mutex> hold(F.lock);
  for (;;) {
    F.work.wait(hold, [] { return F.stop || !F.waiting.empty(); });
    if (F.waiting.empty()) {
      NoteThreadCpu(kThreadBlock);
      return;
    }
    Block* b = F.waiting.front();
    F.waiting.pop_front();
    hold.unlock();
    PrepareBlock(*context, b, &entry);
    hold.lock();
    b->done = true;
    F.done.notify_all();
  }
}

// Starts the workers of the pass; false when not one could be had (the
// pass then reads on the plain path).
bool StartWorkers() {
  if (!F.workers.empty()) return true;
  const int wanted = BlockWorkerCount(RunThreadCount());
  F.stop = false;
  for (int i = 0; i < wanted; ++i) {
    try {
      F.workers.emplace_back(Work);
    } catch (const std::system_error& e) {
      WarnThreadRefused(e);
      break;
    }
  }
  F.refused = F.workers.empty();
  return !F.refused;
}

Block* TakeSpareBlock() {
  Block* b;
  if (!F.spare.empty()) {
    b = F.spare.back();
    F.spare.pop_back();
  } else {
    F.blocks.push_back(std::make_unique<Block>());
    b = F.blocks.back().get();
    b->counts = MakeBlockCounts();
  }
  const size_t least = 2 * static_cast<size_t>(kLogLineBufferSize);
  const size_t bytes = BlockBytes == 0 ? kDefaultBlockBytes : std::max(BlockBytes, least);
  if (b->capacity != bytes) {
    b->text.reset(new char[bytes]);
    b->capacity = bytes;
  }
  b->used = 0;
  b->starts.clear();
  b->done = false;
  return b;
}

// Counts a prepared block: its tallies, its field counts and what it hands
// on, behind every block before it.
void CountBlock(RunContext& ctx, Block* b) {
  AddHitTally(b->tally, b->domain, ctx.hitTime);
  LineFields& fields = ctx.fields;
  if (b->expected != kUnsetCount) fields.expected = b->expected;
  if (b->last != kUnsetCount) fields.last = b->last;
  if (b->saved != kUnsetCount) fields.saved = b->saved;
  SetThreadPhase(kPhaseCount);
  HandBlockCounts(b->counts);
  F.spare.push_back(b);
}

// Counts the blocks at the front that are prepared. Waits for the first
// while more than `keep` blocks are in flight.
void CountPreparedBlocks(size_t keep) {
  while (!F.inFlight.empty()) {
    Block* b = F.inFlight.front();
    {
      std::unique_lock<std::mutex> hold(F.lock);
      if (!b->done) {
        if (F.inFlight.size() <= keep) return;
        F.done.wait(hold, [b] { return b->done; });
      }
    }
    F.inFlight.pop_front();
    CountBlock(*F.runContext, b);
  }
}

void Submit(Block* b) {
  F.inFlight.push_back(b);
  {
    std::lock_guard<std::mutex> hold(F.lock);
    F.waiting.push_back(b);
  }
  F.work.notify_one();
}

// The hit of a header line, read on the run's thread as the plain path does.
void CountHeaderLine(RunContext& ctx, DomainStats* domain, char* line, LogEntry* entry) {
  const int result = ParseLogLine(ctx.fields, line, entry);
  if (result > 0) {
    ctx.TakeLogFormat();
    PrepareHit(ctx, domain, entry, 0);
  } else if (result == 0) {
    ++gRunCounters.unrecognised_lines;
    CountDomainBadLine(domain);
  } else if (result == -3) {
    ++gRunCounters.unrecognised_lines;
  }
}

}  // namespace

int BlockWorkerCount(int threads) {
  // The reading thread, the URL and client threads and two counting
  // threads keep theirs; the rest prepare blocks.
  return threads >= 4 ? (threads - 4 > 1 ? threads - 4 : 1) : 0;
}

bool LogFitsBlockReading(const DomainStats* domain, const LogSource* source, const ProcessParams* params) {
  const SettingsRecord& s = gSettings;
  if (!domain || !source || source->kind == LogSourceKind::kNetwork) return false;
  if (LogFormatCode != kFormatCommon && LogFormatCode != kFormatCombined) return false;
  if (params && params->w3c_export != 0) return false;
  if (s.realtimeinterval > 0 || s.clustering_enabled) return false;
  if (MultiReportModeOf(s.multireport_mode) != kMultiReportNone || s.multi_period != kMultiPeriodNone || s.multiwebcasts) return false;
  if (GetDebugLevel() != 0 || F.refused) return false;
  return BlockCountingReady() && BlockWorkerCount(RunThreadCount()) > 0;
}

int ReadLogBlock(RunContext& ctx, DomainStats* domain, LogSource* source, const char* name, LogEntry* entry) {
  if (!StartWorkers()) return -1;
  LogReader& r = MainLogReader;
  F.runContext = &ctx;
  Block* b = TakeSpareBlock();
  b->domain = domain;
  b->file = entry->file;
  b->firstLine = entry->line_number + 1;
  bool ended = false;
  bool header = false;
  while (b->capacity - b->used >= static_cast<size_t>(kLogLineBufferSize)) {
    char* line = b->text.get() + b->used;
    size_t length = 0;
    if (!ReadLogLine(r, line, source, name, &length)) {
      ended = true;
      break;
    }
    ++gRunCounters.lines_read;
    ++entry->line_number;
    if (IsLogHeaderLine(line)) {
      // It may change how the lines after it are read.
      memcpy(r.line, line, length + 1);
      header = true;
      break;
    }
    b->starts.push_back(static_cast<uint32_t>(b->used));
    b->used += length + 1;
  }
  BlockLines += static_cast<int64_t>(b->starts.size());
  if (b->starts.empty()) F.spare.push_back(b);
  else Submit(b);
  const bool stopped = GetProcessStatus() != kStatusOk;
  if (ended || header || stopped) {
    CountPreparedBlocks(0);
  } else {
    CountPreparedBlocks(F.workers.size() + 2);
  }
  if (header) {
    CountHeaderLine(ctx, domain, r.line, entry);
    return 2;
  }
  if (ended) return 0;
  return stopped ? 2 : 1;
}

void FinishBlockReading() {
  CountPreparedBlocks(0);
  {
    std::lock_guard<std::mutex> hold(F.lock);
    F.stop = true;
  }
  F.work.notify_all();
  for (std::thread& t : F.workers) t.join();
  F.workers.clear();
  F.stop = false;
  F.refused = false;
  F.runContext = nullptr;
  for (auto& b : F.blocks) FreeBlockCounts(b->counts);
  F.blocks.clear();
  F.spare.clear();
}

