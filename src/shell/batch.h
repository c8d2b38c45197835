// Batch runs: one order to analyse the configured logs, with the checks
// around it, and the progress display every run reports to.
#pragma once

#include "common/state.h"
#include "engine/process.h"

extern int BusyFlag;
extern int ScheduledRunFlag;
extern int W3CExportFlag;
extern int LastProgressPercent;
extern ProgressFunc ProgressCallback;

// Refuses (bell, status 1) while a run is busy or scheduled; otherwise
// StartReportRun. Returns its result, 0 when refused.
int RunBatchReport(int console_echo);
// 1 when a run was made (whatever its outcome), 0 when none could start.
int StartReportRun(int console_echo);
void RunAnalysis();
void FinishRun(int status, ProcessParams* params);

int ShowProgress(int permille, int lines, const char* text, double start_time);
int ShowProgressTaken(int permille, int unused, const char* text, double start_time);
int GetProgressPercent();
int PollUserAbort();

// Builds the progress line that ShowProgress shows, for `now` (seconds of
// the time of day). Returns the percentage; nothing is built for a reset.
int FormatProgressLine(int permille, int lines, const char* text, double start_time, double now,
                       char* out, int out_size);
// The same for ShowProgressTaken; returns the percentage, out empty when
// there is no text.
int FormatProgressTakenLine(int permille, const char* text, double start_time, double now,
                            char* out, int out_size);
