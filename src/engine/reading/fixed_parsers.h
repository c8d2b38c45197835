// Line parsers of the formats without a header that names their columns:
// each field comes from a fixed position. Every parser cuts the line in place
// into the fields' tokens (every token cleared first) and returns 1 for a hit or 0 for
// a line that gives none.
#pragma once

struct LineFields;
struct LogEntry;

// Microsoft IIS comma-separated logs (code 7).
int ParseIisLine(LineFields& fields, char* line, LogEntry* entry);
// Website tab-separated logs (code 9); -1 for a line holding "!!".
int ParseWebsiteLine(LineFields& fields, char* line, LogEntry* entry);
// Zeus logs of '|'- and tab-separated fields (code 16).
int ParseZeusLine(LineFields& fields, char* line, LogEntry* entry);
// FirstClass tab-separated logs (code 11).
int ParseFirstClassLine(LineFields& fields, char* line, LogEntry* entry);
// Filemaker web companion logs of 4 or 5 blank-separated fields (code 10).
int ParseFilemakerLine(LineFields& fields, char* line, LogEntry* entry);
// NetPresenz logs (code 8) are recognised but give no hits: always 0.
int ParseNetPresenzLine(LineFields& fields, char* line, LogEntry* entry);
