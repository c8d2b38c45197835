// The processing run: reads every input log, counts its hits and hands the
// result to the report driver.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/diagnostics.h"
#include "engine/core/run_state.h"

struct SettingsRecord;
struct LogEntry;
struct DomainStats;
struct PathRecordTable;
struct StatEntry;

// The report run that follows reading; it belongs to the layers above.
using ReportWriterFunc = int (*)(int16_t server_kind, int log_count);

// What the engine takes from the layers above it, registered once at
// start-up (tests register theirs around a case and restore the one they
// found). A field left null keeps the engine's own behaviour; registering an
// empty record restores all of it.
struct EngineLayerHooks {
  // Writes the reports once the logs are read; without it a run writes none.
  ReportWriterFunc report_writer = nullptr;
};
void RegisterEngineLayerHooks(const EngineLayerHooks& hooks);
const EngineLayerHooks& RegisteredEngineLayerHooks();

// One run over params.log_names. Returns the final process status (0 done).
int RunProcess(ProcessParams* params);
int Process(ProcessParams* params, const char* database_path, int write_report);
// Whether a pass may move closed sessions' events out of memory (session_spill.h):
// only when nothing but its own post-calculation and reports reads them.
bool SessionsMaySpill(const ProcessParams* params, const char* const* names, int count,
                      const char* database_path);

// Hands the share read of the current log to the progress callback.
void ReportProgress(int64_t bytes_read, int64_t total_size, double start_time,
                    const ProcessParams* params);

// Closes what a run left open, frees its domains and resets the progress
// display. Returns the process status.
int CleanupProcessRun(ProcessParams* params);

// ", <report> is left as it was" when the run's report file (its path
// tokens expanded) exists, else empty: told by a run that writes no report.
std::string EarlierReportNote();

// The text of the end-of-run message for a non-zero status.
const char* ProcessStatusMessage(int status);
