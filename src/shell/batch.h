// Batch runs: one order to analyse the configured logs, with the checks
// around it, and the progress display every run reports to.
#pragma once

#include <atomic>
#include <string>

#include "common/state.h"
#include "engine/run/process.h"
#include "engine/run/run_progress.h"

// Set while a scheduled run is on its way (the scheduler) and cleared as it
// finishes; read wherever a run may start.
extern std::atomic<int> ScheduledRunFlag;
extern int W3CExportFlag;

// Refuses (bell on a terminal, status 1) while a run is busy or scheduled;
// otherwise StartReportRun. Returns its result, 0 when refused.
int RunBatchReport(int console_echo);
// 1 when a run was made (whatever its outcome), 0 when none could start.
// Makes the report's and the database's folders; a run that writes no
// report removes the ones it made (those still empty).
int StartReportRun(int console_echo);
void RunAnalysis();
// The closing summary line of a batch run: logs and lines read, hits
// counted, lines rejected, seconds since start_time (TimeOfDaySeconds) and
// the report written or why none was.
void ShowRunSummary(double start_time);
void FinishRun(int status, ProcessParams* params);
// The database file of the settings with its path tokens expanded; empty
// when the run keeps no database.
std::string RunDatabaseFile(const SettingsRecord* settings);

