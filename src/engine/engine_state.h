// Process-wide state of the analysis engine, kept together in one place.
// Nothing here is locked: one thread runs an analysis at a time and other
// threads only set ProcessStatus to stop it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

struct DomainStats;
struct StatList;

// 0 while a run may go on; 1 busy, 2 out of memory, 3 post calculation,
// 4 no domain, 5 cannot open a log. Written by the running analysis and by
// whoever stops it (SetProcessStatus); polled by every long loop.
extern std::atomic<int32_t> ProcessStatus;

// Initial capacities of a new domain's lists and the click-path step.
// Written only by SetTableSizePresets (as domains are made); never reset.
struct TableSizePresets {
  int32_t clients = 300;
  int32_t failedUrls = 100;
  int32_t dates = 100;
  int32_t hours = 25;
  int32_t weekdays = 8;
  int32_t countries = 100;
  int32_t users = 200;
  int32_t organisations = 40;
  int32_t urls = 400;
  int32_t referrers = 100;
  int32_t folders = 100;
  int32_t types = 30;
  int32_t errorCodes = 45;
  int32_t pages = 150;
  int32_t searches = 40;
  int32_t downloads = 100;
  int32_t browsers = 45;
  int32_t operatingSystems = 45;
  int32_t robots = 30;
  int32_t agents = 32;
  int32_t clickPathStep = 1000;
};
extern TableSizePresets TableSizes;

// Bytes of all input logs of the current run; written by the processing run
// before the first domain is made, read by SetTableSizePresets.
extern int64_t RunInputBytes;

// The file AppendToLogFile keeps open between calls; written only there.
extern FILE* AppendFile;

// How a statistics list reaches its domain's `errtoprefs` list (for the
// "err1".."err5" column codes). Installed by the domain code; none until then.
extern StatList* (*DomainErrToPrefsList)(DomainStats* domain);

// Fault injection for tests: while above 0, each engine allocation fails
// and the count goes down by one. Always 0 in a real run.
extern int32_t EngineAllocFailures;

// Dotted text of a packed IPv4 entry name, per thread; valid until the next
// GetName of such an entry on the same thread.
extern thread_local char DottedNameBuffer[16];
