// Run diagnostics: the process status word, the single out-of-memory report
// of a run, the ignored-line debug entry, the append file and the table-size
// presets of new domains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/numbers.h"

// Values of the process status word. Query peers are told the number as
// the run's error code.
enum ProcessStatusCode : int {
  kStatusOk = 0,  // nothing stopped the run
  kStatusRefusedBusy = 1,
  kStatusOutOfMemory = 2,
  kStatusPostCalc = 3,
  kStatusCantInitDomain = 4,
  kStatusCantOpenLog = 5,
  kStatusCantWriteExport = 6,  // the W3C export could not be written
  kStatusCantWriteReport = 7,  // a report file could not be written
  kStatusDatabaseFailed = 8,  // the statistics database could not be loaded
};

int32_t SetProcessStatus(int32_t code);

// Lines whose byte count was no number or too large for 64 bits (they
// count 0 bytes); told at the end of the run.
void NoteBadByteCount();
int64_t BadByteCountLines();
void ResetBadByteCounts();

// A log line's byte count through ParseByteCount, noting a bad one.
inline int64_t LineByteCount(const char* text) {
  bool bad = false;
  const int64_t value = ParseByteCount(text, &bad);
  if (bad) NoteBadByteCount();
  return value;
}
int32_t GetProcessStatus();

// Shows "<message>, needed <size>" (or catalogue text 797 without a message),
// sets the process status to kStatusOutOfMemory and returns it; silent when the status is
// already set, so a run reports only its first shortage.
int32_t ReportOutOfMemory(const char* message, long sizeNeeded);

// Called with the number of the domain being made (1 for the first).
void SetTableSizePresets(int domainNumber);

// Engine allocations: zero-filled, null on failure (no report; callers
// report through ReportOutOfMemory with their own message).
void* EngineCalloc(size_t count, size_t size);
void* EngineRealloc(void* block, size_t bytes);
