/*
 * Holds the run's status and its count of bad-byte notes, presets table sizes, and wraps calloc
 * and realloc so that failures can be injected. Status and count are relaxed atomics: threads can
 * update them without a lock, but they order no other memory. The allocators only return null on
 * failure; the status changes when ReportOutOfMemory is called.
 */
#include "engine/core/diagnostics.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "engine/core/engine_settings.h"
#include "engine/core/engine_state.h"
#include "common/run_failures.h"
#include "common/pathtokens.h"
#include "common/state.h"
#include "common/debuglog.h"
#include "common/run_failures.h"
#include "common/status.h"

// Overwrites whatever status stood before, and returns the code so that a caller can set and
// return it in one statement.
int32_t SetProcessStatus(int32_t code) {
  ProcessStatus.store(code, std::memory_order_relaxed);
  return code;
}

namespace {
std::atomic<int64_t> BadByteCounts{0};  // any parsing thread adds to it
}  // namespace

void NoteBadByteCount() { BadByteCounts.fetch_add(1, std::memory_order_relaxed); }
int64_t BadByteCountLines() { return BadByteCounts.load(std::memory_order_relaxed); }
void ResetBadByteCounts() { BadByteCounts.store(0, std::memory_order_relaxed); }

int32_t GetProcessStatus() { return ProcessStatus.load(std::memory_order_relaxed); }

int32_t ReportOutOfMemory(const char* message, long sizeNeeded) {
  // The first thread that runs out stops the run and tells it; the others
  // find it stopped.
  int32_t status = kStatusOk;
  // The exchange succeeds only from kStatusOk; otherwise it loads the status already set, which is
  // returned without a second message.
  if (!ProcessStatus.compare_exchange_strong(status, kStatusOutOfMemory, std::memory_order_relaxed)) return status;
  // Where it failed is for the debug log; the user gets one plain sentence.
  if (message) DebugPrintf("%s, needed %ld", message, sizeNeeded);
  TellOutOfMemory("no memory was left for the statistics; the run stopped", true);
  return kStatusOutOfMemory;
}

// Only the fields named in the chosen branch change; other domain numbers, and 1 in multi-domain
// mode, leave the table as it is.
void SetTableSizePresets(int domainNumber) {
  TableSizePresets& p = TableSizes;
  if (domainNumber == 1 && !EngineMultiDomainMode()) {
    if (RunInputBytes > 5000000) {
      // One client per 5000 input bytes: 10,000,000 bytes give 2000. The division is done in 64
      // bits and capped before narrowing.
      const int64_t clients = RunInputBytes / 5000;
      p.clients = clients > std::numeric_limits<int32_t>::max()
                      ? std::numeric_limits<int32_t>::max()
                      : static_cast<int32_t>(clients);
    }
  } else if (domainNumber == 5) {
    p.dates = 1;
    p.countries = 20;
    p.users = 20;
    p.organisations = 2;
    p.urls = 30;
    p.referrers = 30;
    p.folders = 30;
    p.types = 1;
    p.errorCodes = 10;
    p.pages = 40;
    p.searches = 1;
    p.downloads = 1;
    p.browsers = 10;
    p.operatingSystems = 10;
    p.robots = 10;
    p.clickPathStep = 80;
  } else if (domainNumber == 12) {
    p.failedUrls = 2;
    p.dates = 1;
    p.countries = 2;
    p.users = 1;
    p.organisations = 2;
    p.urls = 3;
    p.referrers = 3;
    p.folders = 1;
    p.types = 1;
    p.errorCodes = 1;
    p.pages = 2;
    p.searches = 1;
    p.downloads = 1;
    p.browsers = 1;
    p.operatingSystems = 1;
    p.robots = 1;
    p.clickPathStep = 5;
  }
}

static bool InjectedFailure() {
  // A countdown: set to 3, it makes the next three calls of either allocator fail.
  if (EngineAllocFailures > 0) {
    --EngineAllocFailures;
    return true;
  }
  return false;
}

void* EngineCalloc(size_t count, size_t size) {
  if (InjectedFailure()) return nullptr;
  // calloc may return null for a zero size, which would look like exhausted memory, so one byte is
  // requested.
  if (count == 0 || size == 0) return calloc(1, 1);
  return calloc(count, size);
}

void* EngineRealloc(void* block, size_t bytes) {
  // As with a real realloc failure, the old block stays valid and still belongs to the caller.
  if (InjectedFailure()) return nullptr;
  return realloc(block, bytes ? bytes : 1);
}
