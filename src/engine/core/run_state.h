// The state of the run in progress that every room reads or counts into:
// the run's parameters, the process status values, the run's totals and
// counters, its progress text and date range, and the progress clock.
// Written by the run's thread (process and log walk); the readers, the hit
// preparation and the counting add to the counters as they go.
#pragma once

#include <cstdint>

#include "engine/core/diagnostics.h"

struct SettingsRecord;

// Progress callback: per-mille of the current log (0..1000, -10 resets the
// display), hit count, text, start time in seconds of the time of day.
using ProgressFunc = int (*)(int permille, int count, const char* text, double start_time);

struct ProcessParams {
  const char* const* log_names = nullptr;
  int log_count = 0;
  uint8_t query_run = 0;
  int dns_timeout = 0;
  int dns_retries = 0;
  const char* dns_server = "";
  int answer_socket = 0;
  SettingsRecord* settings = nullptr;
  int w3c_export = 0;
  ProgressFunc progress = nullptr;
};

// The status word itself (SetProcessStatus, GetProcessStatus) and its
// values live with the engine's diagnostics.

struct RunTotals {
  int hits = 0;
  int errors = 0;
  int not_modified = 0;
  int temporary_redirects = 0;
  int not_found = 0;
  int64_t bytes = 0;
  int64_t bytes_in = 0;
  int first_day = 0;
  int last_day = 0;
};

struct RunCounters {
  int db_loaded_hits = 0;
  int unrecognised_lines = 0;
  int db_range_skips = 0;
  int date_range_skips = 0;
  // Of date_range_skips: hits more than 90 days after the run's start.
  int future_skips = 0;
  // Of unrecognised_lines: times before 1970 or past 2038-01-19 03:14:07,
  // which the statistics and the database cannot hold.
  int times_out_of_range = 0;
  int zero_byte_skips = 0;
  int filter_skips = 0;
  int logs_opened = 0;
  // Names of the run that were a log named before: not logs of their own.
  int logs_named_twice = 0;
  // The first and last hit times of the logs; first > last until a hit is dated.
  int log_first_time = INT32_MAX;
  int log_last_time = INT32_MIN;
  int db_first_day = 0;
  int db_last_day = 0;
  // The run merges into a database path: hits of its date range are dropped.
  int db_range_active = 0;
  // The loaded database had to be dropped again (several domains in a
  // webcast layout): saving now would overwrite it with the new logs alone.
  int32_t db_dropped = 0;
  // Logs that could not be opened; a run in which no log opened stops with 5.
  int logs_failed = 0;
  // Lines delivered by the reader, whatever became of them.
  int64_t lines_read = 0;
  // "#Fields:" headers that named no URL column.
  int field_lists_without_url = 0;
  // Logs that ended in damage: what was read of them may be garbage, so the
  // database is not saved.
  int logs_damaged = 0;
};

// Run state shared by the reader, the run and the report side.
extern RunTotals gRunTotals;
extern RunCounters gRunCounters;
inline constexpr int kProgressTextSize = 512;
extern char ProgressText[kProgressTextSize];
extern int LogIndex;
extern int ReadingDone;
// 0 in a run's first pass, then the number of the real-time pass.
extern int RealTimePass;
extern int64_t CurrentLogSize;
extern int RangeStart;
extern int RangeEnd;

// Seconds of the time of day, as a double (the progress clock).
double TimeOfDaySeconds();
