#include "common/run_failures.h"

#include <atomic>
#include <cstdio>

#include "common/debuglog.h"

namespace {

// Written by whichever thread meets a failure; read when the process ends.
std::atomic<int> FirstFailure{kExitOk};

}  // namespace

void NoteFailure(int status) {
  if (status == kExitOk) return;
  int expected = kExitOk;
  FirstFailure.compare_exchange_strong(expected, status);
}

namespace {

void TellOnStderr(const char* lead, const char* what, const char* file, const char* reason) {
  char line[4200];
  int n = std::snprintf(line, sizeof line, "xvltx: %s%s", lead, what && *what ? what : "failed");
  if (file && *file && n > 0 && static_cast<size_t>(n) < sizeof line)
    n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ": %s", file);
  if (reason && *reason && n > 0 && static_cast<size_t>(n) < sizeof line)
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ": %s", reason);
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  DebugLog(line);
}

}  // namespace

void ReportFailure(int status, const char* what, const char* file, const char* reason) {
  NoteFailure(status);
  TellOnStderr("", what, file, reason);
}

void ReportWarning(const char* what, const char* file, const char* reason) {
  TellOnStderr("warning: ", what, file, reason);
}

int RunExitStatus() { return FirstFailure.load(); }

void ClearRunFailures() { FirstFailure.store(kExitOk); }
