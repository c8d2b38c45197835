// Where a run's time goes, for those who tune it: with XVLTX_PHASES set in
// the environment, a run samples its CPU time every few milliseconds and
// charges each sample to the phase the interrupted thread is in, then
// prints per phase the CPU seconds and, for the phases that follow the
// reading one after the other, the wall seconds.
//
// A thread marks its phase with one byte store where the phase changes
// (per line on the reading path, which costs no more than the store); a
// thread that marks none is charged to the run's phase (post-calculation,
// the pages and graphs, the database).
#pragma once

#include <cstdint>

enum RunPhase : uint8_t {
  kPhaseNone,      // the thread marks none: the run's phase
  kPhaseRead,      // reading, decompressing, cutting and parsing lines
  kPhasePrepare,   // date, status, URL rules, visitor, domain, filters
  kPhaseClassify,  // what the hit counts as (page, type, agent, referrer)
  kPhaseCount,     // counting into the lists, and handing hits on to do it
  kPhasePostCalc,  // sessions, visitors and derived lists after reading
  kPhaseReports,   // the report pages, graphs and other report files
  kPhaseDatabase,  // saving the statistics database
  kPhaseOther,     // start-up, the end of the run
  kRunPhases
};

// The calling thread's phase; read by the sampling signal handler only.
inline thread_local uint8_t RunPhaseOfThread = kPhaseNone;

inline void SetThreadPhase(RunPhase phase) { RunPhaseOfThread = phase; }

// The threads of the reading, whose CPU seconds the breakdown shows one by
// one: the busiest of them bounds how fast a threaded run reads.
enum ReadingThread : uint8_t {
  kThreadRun,         // the run's own: cuts lines into blocks, hands them on
  kThreadReadAhead,   // reads and decompresses ahead of it
  kThreadBlock,       // block workers: parse, prepare, classify
  kThreadUrl,         // counts the URL and referrer lists
  kThreadClient,      // counts the clients, their sessions and the agents
  kThreadCounting,    // count the other lists
  kReadingThreads
};
// Notes the calling thread's CPU time so far as that of one thread of the
// role (at the end of its work; the run's thread at the end of the reading,
// less what it had spent before).
void NoteThreadCpu(ReadingThread role);

// Starts sampling when XVLTX_PHASES is set (read once per process) and
// sets the run's phase to `phase`. Nothing is sampled otherwise.
void BeginRunPhases();
// The run's phase from now on; the wall time of each is kept.
void SetRunPhase(RunPhase phase);
// Stops sampling and prints the breakdown to standard error.
void EndRunPhases();
// Whether the run measures its phases (XVLTX_PHASES).
bool RunPhasesOn();
