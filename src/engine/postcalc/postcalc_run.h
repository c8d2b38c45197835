// Post-calculation of a run's domains once their logs are read: per domain
// the derived lists, the DNS names of its clients, sessions and visitors,
// click paths and the broken-link totals, with the progress line it shows.
#pragma once

#include <cstdint>

struct DomainStats;
struct PathRecordTable;
struct StatEntry;

// Post-calculation of every domain after reading.
void PostCalculateDomains();
// Post-calculation of one domain after reading (sessions, visitors, derived
// lists, click paths, broken-link totals). Returns 0.
int PostProcessDomain(DomainStats* domain, int serverKind);
// Click-path records from every client's session events.
void BuildPathRecords(DomainStats* domain);
// The click paths of one client's session events (BuildPathRecords does
// this for every client in list order).
void AddClientPaths(StatEntry* client, PathRecordTable* paths);
// Hits, visitors and pages of the broken-link list (internal: intbroklnk)
// from the matching referrer entries.
void SumBrokenLinkTotals(DomainStats* domain, int internal);
// "Time remaining" and "Processing client %d/%d ..." on the progress line.
void ShowClientProgress(int32_t index, int32_t count, double startTime);
