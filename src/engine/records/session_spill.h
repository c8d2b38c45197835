// Closed sessions out of memory while the logs are read: a client's events up
// to its open session go to a temporary file once enough have gathered, and
// come back whole when post-calculation or a report reads them (only the few
// visitors a report lists are brought back into their records). Only runs
// that need nothing else of the events spill: no database read or written,
// one pass, no query run, no streaming clips (they rewrite the last events).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/records/timerec.h"

// At the start of a reading pass; `wanted` false keeps every event in memory.
// The file is made on first use; when it cannot be, nothing spills.
void BeginSessionSpill(bool wanted);
// Closes and removes the file (end of the run). Records that still name
// spilled events must not be read afterwards.
void EndSessionSpill();
bool SessionSpillActive();

// After a hit closed one of the record's sessions: its events before the open
// session leave memory when at least `minimum` are there. Called by the one
// thread that counts clients, while the logs are read.
void SpillClosedSessions(SessionRec* rec, int32_t minimum);
inline constexpr int32_t kSpillMinimumEvents = 16;

// The record's whole event list: `rec` itself when nothing of it is spilled,
// else `view` (a copy of the record) over `buffer`. Null when the file cannot
// be read (told once, and the run stops). A thread that asked for it keeps
// the spilled events it read last: the same record viewed again costs no read.
const SessionRec* ViewSessionEvents(const SessionRec* rec, SessionRec* view, std::vector<SessionEvent>* buffer);
// For the calling thread: whether it keeps the spilled events it read last
// (off frees them). Off in every thread until asked.
void KeepLastSpilledChain(bool keep);
// Brings the spilled events back into the record itself; any thread.
void LoadSpilledEvents(const SessionRec* rec);
// Whether part of the record's events is in the file.
bool HasSpilledEvents(const SessionRec* rec);
