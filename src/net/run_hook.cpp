#include "net/run_hook.h"

namespace {
// Set once at start-up, before any server thread runs.
ReportRunStarter gStarter = nullptr;
}  // namespace

void SetReportRunStarter(ReportRunStarter fn) { gStarter = fn; }

int StartServerReportRun(int console_echo) { return gStarter ? gStarter(console_echo) : 0; }
