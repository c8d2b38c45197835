// The parser of the common log format (client, identity, user, bracketed
// date, quoted request, status, bytes) and of the combined format that adds
// the quoted referrer and agent. It works from the fixed order of the fields
// and repairs the usual deviations of real logs: a leading virtual-host
// column, user names with blanks, quotes inside the request, an extra number
// before the referrer, a trailing cookie or virtual-host column, and
// absolute proxy URLs.
#pragma once

struct LineFields;
struct LogEntry;

// Cuts the line in place into the fields' tokens and fills the entry's client, user,
// date ("MM/DD/YYYY" in its own buffer), time (with the zone offset), method,
// URL, protocol, status, bytes, referrer, agent, cookie and virtual host.
// Sets the expected and last field counts to the field count plus one.
// 1 for a hit, 0 for a line that is not a valid common or combined line.
int ParseCommonLogLine(LineFields& fields, char* line, LogEntry* entry);
