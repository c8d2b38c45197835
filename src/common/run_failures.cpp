#include "common/run_failures.h"

#include <atomic>
#include <cstdio>

#include "common/debuglog.h"
#include "common/status.h"

namespace {

// Written by whichever thread meets a failure; read when the process ends.
std::atomic<int> FirstFailure{kExitOk};

}  // namespace

void NoteFailure(int status) {
  if (status == kExitOk) return;
  int expected = kExitOk;
  FirstFailure.compare_exchange_strong(expected, status);
}

void ReportFailure(int status, const char* what, const char* file, const char* reason) {
  NoteFailure(status);
  char line[4200];
  int n = std::snprintf(line, sizeof line, "xvltx: %s", what && *what ? what : "failed");
  if (file && *file && n > 0 && static_cast<size_t>(n) < sizeof line)
    n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ": %s", file);
  if (reason && *reason && n > 0 && static_cast<size_t>(n) < sizeof line)
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ": %s", reason);
  // A status line left on the terminal would run into the error line.
  EndStatusLine();
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  DebugLog(line);
}

// kExitOk records nothing.
void ReportWarning(const char* what, const char* file, const char* reason) {
  ReportFailure(kExitOk, what, file, reason);
}

int RunExitStatus() { return FirstFailure.load(); }

const char* ExitStatusMeaning(int status) {
  switch (status) {
    case kExitOk: return "done";
    case kExitSettings: return "bad option value, settings file not read or no home folder";
    case kExitInput: return "a log missing, unreadable, damaged or not recognised, or no log";
    case kExitOutput: return "an output folder or report file not written";
    case kExitDatabase: return "statistics database not loaded, saved or locked";
    case kExitCrontab: return "crontab program failed";
    default: return "run stopped";
  }
}

void ClearRunFailures() { FirstFailure.store(kExitOk); }
