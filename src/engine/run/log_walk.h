// Walks the input logs of a run one line at a time: opens each log in turn,
// recognises its format and gives it its domain.
#pragma once

#include <cstdint>

struct DomainStats;
struct LogEntry;
struct LogSource;
struct ProcessParams;
struct RunContext;

inline constexpr int kMaxLogSources = 4000;
extern LogSource* LogSourceTable[kMaxLogSources];

// Gives the next line of the run as a parsed entry. `result` is 1 for a hit,
// 0 for a line no parser accepted, -1 for nothing to count. Returns the
// current domain (none after a failure that stops the run). The line is cut
// into the fields of the run's context.
DomainStats* ReadNextLogLine(RunContext& ctx, DomainStats* domain, const char* const* names, int count,
                             LogEntry* entry, int* result, const char* database_path);

// Reads the next block of the current log on the block workers when it
// fits (engine/hits/block_front.h) and counts the blocks done. 1 when it did;
// 0 when the next line is the plain path's (ReadNextLogLine then meets the
// end of a log read whole in blocks without reading it again).
int ReadLogInBlocks(RunContext& ctx, DomainStats* domain, const char* const* names, int count, LogEntry* entry,
                    const ProcessParams* params);

// Tells that a log ended in damage after `lines` lines (status 2) and keeps
// the run's database from being saved.
void ReportDamagedLog(const char* name, const char* damage, int64_t lines);

// Tells the logs of this pass in which no line was recognised (status 2 was
// set when each ended), each with `note` added when it is not null.
void ReportUnrecognisedLogs(const char* note);

// Closes every open log source of the run and empties the table.
void CloseAllLogSources(const char* const* names, int count);

// 0 when the folder part of the path exists (an empty folder part counts).
int StatLogPath(const char* path);
