// The parser of W3C extended log lines (also the Welcome plug-in's logs and
// the ISA proxy's tab-separated ones): each field comes from the column the
// last "#Fields:" header named (gLogFieldMap).
#pragma once

struct LineFields;
struct LogEntry;

// Cuts the line in place into the fields' tokens and fills the entry from the mapped
// columns. Sets the last field count to the field count plus one. 1 a hit, 0 a line
// that does not fit the header, -1 a line that begins with a blank, -2 every
// line of a log whose header names an "s-event" column.
int ParseW3CLine(LineFields& fields, char* line, LogEntry* entry);
