// Reading a log in blocks, prepared on several threads at once. The run's
// thread cuts the log into blocks of whole lines; block workers parse,
// prepare and classify the lines of a block (date, filters, URL rules,
// folders, type, search phrase, agent, referrer) and collect what they hand
// over, and the run's thread hands the blocks on strictly in log order, so
// that every list and counter ends exactly as if one thread had read the log.
//
// Who owns what while a log is read in blocks:
//   - the settings, the extension tables, HitPrep, LogFormatCode, ServerKind
//     and the domain's list pointers are only read;
//   - ClientKey, HitNameBuffer, HitNameMemos, HitScratch, LogTokens, the field
//     counts, HitTime and the classification memo are per thread;
//   - the run's counters (gRunTotals, gRunCounters, NoClientLines) and the
//     domain's counters are written by the run's thread only: a worker
//     tallies its block (engine/block_tally.h);
//   - lists are counted only by the URL, client and counting threads.
// A header line ('#', '!' or "format=") is a barrier: every block before it
// is counted, then the run's thread reads it as the plain path does.
#pragma once

#include <cstddef>
#include <cstdint>

struct DomainStats;
struct LogEntry;
struct LogSource;
struct ProcessParams;

// True when the current log may be read in blocks: its format parses each
// line alone (combined and common logs), the hits all count in the one
// domain, nothing of a hit is counted by the thread that prepares it, and
// no export, real-time pass, debug log or clustered reading is on.
bool LogFitsBlockReading(const DomainStats* domain, const LogSource* source, const ProcessParams* params);

// Cuts the next block of the log, hands it to a worker and counts every
// block that is done, in order. Returns 1 while the log goes on; 0 once it
// ended and 2 after a header line or a stop, each with every block counted
// (a header line is counted too). `entry` is the run's entry: its line
// number follows the lines cut, and a header line is parsed into it.
int ReadLogBlock(DomainStats* domain, LogSource* source, const char* name, LogEntry* entry);

// Workers a run with this many threads uses for blocks (0: none).
int BlockWorkerCount(int threads);

// Counts every block in flight and stops the workers (the end of a pass).
void FinishBlockReading();

// For tests: the block size in bytes (at least two line buffers), 0 for the
// default; and the lines cut into blocks since the process started.
void SetBlockBytesForTest(size_t bytes);
int64_t LinesReadInBlocks();
