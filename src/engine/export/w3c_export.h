// Export of parsed hits as a W3C extended log: a header when the run
// starts, one line per hit, the file closed at the end of the run.
#pragma once

#include <cstddef>

struct LogEntry;

// (path, nullptr), path not empty: creates or empties the file at the path
// (through OpenOutputFile, so tokens are expanded and the write recorded),
// keeps it open and writes the header; 1 done, 0 when it cannot be opened.
// (empty or null path, nullptr): closes the file; 1 done, 0 when data could
// not be written. (any, entry): appends the entry as one line and clears the
// entry; 1 written, 0 when no export is open or the write failed.
int WriteW3CLog(const char* path, LogEntry* entry);

// Replaces the entry's status by the numeric code and writes it; a failed
// write stops the run (status kStatusCantWriteExport). 1 when written.
int ExportW3CHit(LogEntry* entry, int status);

// 1 while an export file is open.
int IsW3CExportOpen();

// The export path of a run: the name given with the option when `out` is
// still that name, else `out` with everything from its last '.' replaced by
// ".log" (unchanged without a '.'). Returns out.
char* W3CExportPath(const char* outPath, char* out, size_t size);
// The name the export option was given (nullptr or "" for none).
void SetW3CExportName(const char* name);

// "MM/DD/YYYY" as "YYYY-MM-DD"; "-" for an absent or malformed date.
// Returns out.
char* W3CFormatDate(const char* date, char* out, size_t size);

// The URL escaped for the stem and query columns: blanks, control bytes and
// '"' as "%xx" (a run of the same blank or control byte as one escape),
// every byte from 0x80 on escaped; at most 9999 characters, never half an
// escape. Returns out (size must be at least 1).
char* W3CEscapeUrl(const char* url, char* out, size_t size);
