/*
 * Chooses the number of threads for a run from XVLTX_THREADS or the hardware, and words the
 * warnings about both a bad setting and a refused thread. Each warning has an atomic flag, so it
 * appears once even when several threads meet the problem together.
 */
#include "engine/core/run_threads.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/run_failures.h"

namespace {

constexpr int kMaxThreads = 64;
std::atomic<bool> ThreadsWarned{false};  // a bad XVLTX_THREADS was told
std::atomic<bool> RefusedWarned{false};  // a thread that could not start was told

}  // namespace

int RunThreadCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  const int fallback = cores == 0 ? 1 : (cores > kMaxThreads ? kMaxThreads : static_cast<int>(cores));
  const char* text = getenv("XVLTX_THREADS");
  if (!text) return fallback;
  char* end = nullptr;
  errno = 0;
  const long n = strtol(text, &end, 10);
  // Refuses an empty text, trailing characters such as "8x", overflow and anything outside 1 to
  // 64.
  if (end != text && *end == 0 && errno == 0 && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  // Told once per process, with the count used instead.
  if (!ThreadsWarned.exchange(true)) {
    char value[80], reason[120];
    // The 14 characters of the prefix and at most 60 of the value fit the buffer with their NUL.
    snprintf(value, sizeof value, "XVLTX_THREADS=%.60s", text);
    snprintf(reason, sizeof reason, "not a whole number from 1 to %d; using %d thread%s", kMaxThreads,
             fallback, fallback == 1 ? "" : "s");
    ReportWarning("ignored", value, reason);
  }
  return fallback;
}

void WarnThreadRefused(const std::system_error& error) {
  if (RefusedWarned.exchange(true)) return;
  std::string reason = error.code().message() + "; the run goes on with fewer threads";
  ReportWarning("cannot start a thread", nullptr, reason.c_str());
}
