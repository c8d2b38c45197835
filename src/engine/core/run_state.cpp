/*
 * Holds the storage for the run's shared totals, counters and progress, and reads the system's
 * time of day in fractional seconds.
 */
#include "engine/core/run_state.h"

#include <sys/time.h>

RunTotals gRunTotals;
RunCounters gRunCounters;
char ProgressText[kProgressTextSize] = "";
int LogIndex = 0;
int ReadingDone = 0;
int64_t CurrentLogSize = 0;
int RangeStart = 0;
int RangeEnd = 0;
int RealTimePass = 0;

double TimeOfDaySeconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}
