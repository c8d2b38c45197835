// Counting one accepted hit into a domain: the run totals, the domain's
// counters and every statistics list the domain keeps, and the URL helpers
// that decide what a hit counts as (page, download, error, referral).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "engine/engine_state.h"
#include "engine/filters.h"

struct DomainStats;
struct LogEntry;

// At most this many default-document names are cut from "indexfile".
constexpr int kMaxIndexFileNames = 32;

// Counts the hit. `when` is its local broken-down time (hour, weekday), the
// entry's hit_time its time value; `indexNames` a NULL-terminated list of
// default-document names (used when indexFlag is not 0); `ownHost` the
// lower-cased site URL from behind its "//".
void AddHit(DomainStats* domain, LogEntry* entry, const std::tm* when, int status, int indexFlag,
            const char* const* indexNames, const char* ownHost);

// Clears the extension lookups and points them at the settings' lists.
void ResetLookupTables();
// 0 when the extension is in the table's list, 1 when not (or none).
int MatchExtensionList(const char* extension, ExtensionLookupTable* table);
// The hash MatchExtensionList looks up for an extension (with "usecgi" only
// the part before '?'), and the lookup with that hash already at hand.
uint32_t ExtensionListHash(const char* extension);
int MatchExtensionListHash(const char* extension, uint32_t hash, ExtensionLookupTable* table);
// Keeps only the "retain_varlist" parameters of a query (the text behind
// '?'), in place. Returns how many were kept.
int RetainQueryVariables(char* query, int urlLength);
// The name of the first "address,path,name" definition whose address
// pattern matches the address or whose path pattern matches the log file
// name, copied into out; NULL when none does.
const char* MatchClusterDefinition(const char* address, const char* logFile, PatternItems definitions,
                                   int count, char* out, size_t outSize);
