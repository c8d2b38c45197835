// The producer of the hit path: AddHit counts what the reading thread counts
// of an accepted hit (the run totals, the domain's counters), works out
// what the hit counts as (page, download, error, referral, agent) and hands
// its URL and client sides to their consumers (engine/hits/hit_sides.h) and its
// other lists to CountListUpdate (engine/hits/hit_pipeline.h). Also the URL
// helpers that decide what a hit counts as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "engine/core/engine_state.h"
#include "engine/classify/filters.h"
#include "engine/hits/hit_sides.h"

struct DomainStats;
struct LogEntry;
struct StatList;
struct RunContext;
struct SettingsRecord;

// At most this many default-document names are cut from "indexfile".
constexpr int kMaxIndexFileNames = 32;

// Counts the hit, with the reading thread's context (the client key set by
// the preparation; the run's settings and the log's format and server kind). `when` is its local broken-down time (hour, weekday), the
// entry's hit_time its time value; `indexNames` a NULL-terminated list of
// default-document names (used when indexFlag is not 0); `ownHost` the
// lower-cased site URL from behind its "//".
void AddHit(RunContext& ctx, DomainStats* domain, LogEntry* entry, const std::tm* when, int status, int indexFlag,
            const char* const* indexNames, const char* ownHost);

// Clears the extension lookups and points them at the settings' lists.
void ResetLookupTables();
// The hash an extension is looked up by (with "usecgi" only the part before
// '?'), and the lookup with that hash: 0 when the extension is in the
// table's list, 1 when not (or none).
uint32_t ExtensionListHash(const SettingsRecord& settings, const char* extension);
int MatchExtensionListHash(const char* extension, uint32_t hash, ExtensionLookupTable* table);
// Keeps only the "retain_varlist" parameters of a query (the text behind
// '?'), in place. Returns how many were kept.
int RetainQueryVariables(const SettingsRecord& settings, char* query, int urlLength);
// The name of the first "address,path,name" definition whose address
// pattern matches the address or whose path pattern matches the log file
// name, copied into out; NULL when none does.
const char* MatchClusterDefinition(const char* address, const char* logFile, PatternItems definitions,
                                   int count, char* out, size_t outSize);
