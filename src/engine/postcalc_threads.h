// Post-calculation of a domain's clients on several threads: the calling
// thread does each client's own steps in client order and hands the clients
// it has finished to a thread that walks their sessions and to up to three
// that build the click paths of consecutive runs of clients, joined in
// client order at the end. Every list is written by one thread only, in
// client order, so the result is the one of PostCalcSessions and
// BuildPathRecords run one after the other.
#pragma once

struct DomainStats;

// Client progress is shown at most this often (seconds).
inline constexpr double kClientProgressInterval = 0.1;

// For a domain whose derived lists PrepareDerivedLists has made. Stops
// handing out clients when the process status turns non-zero, as the
// one-thread loop does. With buildPaths the click paths replace the domain's
// when the status is still 0 at the end; returns true when they did.
bool PostCalcClientsOnThreads(DomainStats* domain, bool buildPaths, double startTime);
