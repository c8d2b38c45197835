// The compact database: a file of the parsed hits themselves (".vkdb"), one
// gzip chunk per day behind a day index. A run recognises such a file among
// its inputs and passes over it; it never reads or writes one.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCompactDbHeaderSize = 32;

// The database name of a text: trimmed of blanks, tabs, CR and LF; empty
// stays empty; ".vkdb" (compact) or ".vdb" appended unless it ends with it
// (any case); path tokens expanded; empty for a URL. Returns out.
char* MakeCompactDatabaseName(const char* name, int compact, char* out, size_t size);

// 1 when the compact-database name of the log begins with a valid header
// (magic "VXXDB", version "5.0"), giving its first-day time, the total
// payload bytes and the extended flag (each out may be null); else 0.
int ProbeCompactDatabase(const char* name, int32_t* first_day, int64_t* total_bytes, int* extended);
