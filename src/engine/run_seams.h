// The places where the later engine stages join the processing run. Each
// function here does the least that keeps a run whole until its stage is
// built: the domains, the line parsers, hit preparation and post-calculation.
#pragma once

#include <cstdint>

struct DomainStats;
struct LogEntry;
struct ProcessParams;
struct RunContext;

// The domain that receives a log's hits.
DomainStats* CreateLogDomain(const char* log_name);
// A log of the domain ended after `position` bytes.
void FinishDomainLog(DomainStats* domain, int64_t position);
// A line of the domain that no parser accepted.
void CountDomainBadLine(DomainStats* domain);
// Normalises, filters and counts one parsed hit.
void PrepareAndAddHit(RunContext& ctx, DomainStats* domain, LogEntry* entry, ProcessParams* params);
// Post-calculation of every domain after reading.
void PostCalculateDomains();
// Frees the run's domains.
void FreeRunDomains();
// Checks and orders the run's copy of the log names; returns how many are left.
int FilterInputLogs(const char** names, int count, const char* database_path);
