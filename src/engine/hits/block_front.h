// Reading a log in blocks, prepared on several threads at once. The run's
// thread cuts the log into blocks of whole lines; block workers parse,
// prepare and classify the lines of a block (date, filters, URL rules,
// folders, type, search phrase, agent, referrer) and collect what they hand
// over, and the run's thread hands the blocks on strictly in log order, so
// that every list and counter ends exactly as if one thread had read the log.
//
// Each worker owns a RunContext of its own for the lines it prepares; who
// owns the rest while a log is read in blocks is told in
// engine/hits/run_context.h.
// A header line ('#', '!' or "format=") is a barrier: every block before it
// is counted, then the run's thread reads it as the plain path does.
#pragma once

#include <cstddef>
#include <cstdint>

struct DomainStats;
struct LogEntry;
struct LogSource;
struct ProcessParams;
struct RunContext;

// True when the current log may be read in blocks: its format parses each
// line alone (combined and common logs), the hits all count in the one
// domain, nothing of a hit is counted by the thread that prepares it, and
// no export, real-time pass, debug log or clustered reading is on.
bool LogFitsBlockReading(const DomainStats* domain, const LogSource* source, const ProcessParams* params);

// Cuts the next block of the log, hands it to a worker and counts every
// block that is done, in order. Returns 1 while the log goes on; 0 once it
// ended and 2 after a header line or a stop, each with every block counted
// (a header line is counted too); -1, having read nothing, when no worker
// can be started (the rest of the pass reads on the plain path). `entry` is the run's entry and `ctx` its
// context: the entry's line number follows the lines cut, a header line is
// parsed into it, and the blocks' field counts and hit time end in `ctx`.
int ReadLogBlock(RunContext& ctx, DomainStats* domain, LogSource* source, const char* name, LogEntry* entry);

// Workers a run with this many threads uses for blocks (0: none).
int BlockWorkerCount(int threads);

// Counts every block in flight and stops the workers (the end of a pass).
void FinishBlockReading();

// The block size in bytes, raised to two line buffers at least; 0 (as in
// every run) picks the default. Tests make blocks small to cut many edges.
extern size_t BlockBytes;
// Lines cut into blocks since the process started; the run's thread only.
extern int64_t BlockLines;
