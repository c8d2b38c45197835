// Post-calculation of a domain's clients on several threads: the calling
// thread closes each client's last session in client order and hands the
// clients it has closed to threads that walk the sessions of runs of
// clients, to up to three that build the click paths of consecutive runs of
// clients (joined in client order as each run ends), and to one thread each
// for the users, loyalty and time-online lists, the organisations, and the
// second-level domains, countries and regions. Every list is written by one
// thread only, in client order, so the result is the one of
// PostCalcSessions and BuildPathRecords run one after the other.
#pragma once

struct DomainStats;

// Client progress is shown at most this often (seconds).
inline constexpr double kClientProgressInterval = 0.1;

// For a domain whose derived lists PrepareDerivedLists has made. Stops
// handing out clients when the process status turns non-zero, as the
// one-thread loop does. With buildPaths the click paths replace the domain's
// when the status is still 0 at the end; returns true when they did.
bool PostCalcClientsOnThreads(DomainStats* domain, bool buildPaths, double startTime);
