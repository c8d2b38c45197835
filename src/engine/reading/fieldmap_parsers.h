// Line parsers of the formats whose columns a header line names and the
// LogFieldMap holds: WebSTAR tab-separated logs, Netscape/iPlanet "format="
// logs, Purveyer "#!PARAMETER" logs, NetCache and Oracle WRB logs. Each cuts
// the line in place into the fields' tokens (every token cleared first) and reads each
// field from the column the map names; a column of 0 (or out of range) is an
// absent field.
//
// The line must sit in a line buffer of kLogLineBufferSize bytes (the line
// reader's): texts built from two fields are written behind the line's end,
// never past the buffer.
#pragma once

struct LineFields;
struct LogEntry;

// Code 4. 1 a hit, 0 no hit (a tab count that does not fit the header is
// written to the debug log), -2 a line holding "!!".
int ParseWebstarLine(LineFields& fields, char* line, LogEntry* entry);
// Code 6. 1 a hit, 0 no hit (the field count must fit the "format=" line).
int ParseNetscapeLine(LineFields& fields, char* line, LogEntry* entry);
// Code 5. 1 a hit, 0 no hit.
int ParsePurveyerLine(LineFields& fields, char* line, LogEntry* entry);
// Code 21. 1 a hit, 0 no hit.
int ParseNetCacheLine(LineFields& fields, char* line, LogEntry* entry);
// Code 18. 1 a hit, 0 no hit (the field count may miss the header by one).
int ParseOracleWrbLine(LineFields& fields, char* line, LogEntry* entry);

// Writes first, the separator and second behind `end` (the terminator of the
// uncut line that starts at `line`), within the kLogLineBufferSize bytes of
// its buffer. The joined text is cut where the buffer ends; nullptr when not
// even first and the separator fit.
char* JoinBehindLine(char* line, char* end, const char* first, char separator,
                     const char* second);
