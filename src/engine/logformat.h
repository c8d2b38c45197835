// Log format recognition: the one entry every log line goes through. The
// format parsers fill it in; until then it recognises only the line kinds
// that need no format (empty and header lines).
#pragma once

#include <cstdint>

struct LogEntry;

// Format code of the log being read (0 not yet known) and the server class
// derived from it (1 web, 50 proxy, 60 streaming, 70 firewall).
// Process-wide; written by ParseLogLine and DetectLogFormat.
extern int16_t LogFormatCode;
extern int16_t ServerKind;

// Parses one NUL-terminated line (cut in place) into the entry (may be
// null when only the format is wanted). 1 a hit, 0 a data line without a
// hit, -1 an empty line, -2 a header line, -3 a line of unknown format.
int ParseLogLine(char* line, LogEntry* entry);
