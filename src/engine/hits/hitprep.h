// Between the line reader and AddHit: the hit's time, status and cleaned
// URL, who the visitor is, which domain counts the hit, and the skip rules.
// Also the run's domain steps: the log's domain, the end of a log, bad
// lines, post-calculation and freeing.
#pragma once

#include <cstdint>
#include <ctime>

struct DomainStats;
struct LogEntry;
struct HitScratchBuffers;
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
// Frees the run's domains.
void FreeRunDomains();

// Resets the run's default-document names, site URL, date
// range, extension lookups and domain table (freeing what a previous run
// left). The processing run calls it at its start.
void StartHitPreparation();

// The steps of one parsed line, in the reading thread's context (which has
// taken the log's format: RunContext::TakeLogFormat). Returns the
// domain the hit was counted in, none when the line was dropped or skipped.
DomainStats* PrepareHit(RunContext& ctx, DomainStats* domain, LogEntry* entry, int w3cExport);

// The numeric status of a status text: 200 for none, "OK.." or "-..", 404
// for "ER..", else its number.
int HitStatusCode(const char* status);
// Cleans the URL in place as the settings ask (site prefix, proxy form,
// "/%7E", query and ':' parts, search and replace). Returns the URL, which
// may now point elsewhere in the same text or into the scratch buffers, or
// none.
char* CleanHitUrl(HitScratchBuffers& scratch, char* url);
// The folder unit of a URL for the folder modes (2, 3, 4); "root-level"
// when it has none. The URL may be shortened in place. Returns out.
char* FolderUnitOfUrl(char** url, int mode, char* out, size_t outSize);

// Hits that found no free domain slot in this run (counted in the overflow
// domain); the run's warning about them is shown once, by
// PostCalculateDomains.
