// Line parsers of the streaming-media servers: Windows Media Services and
// QTSS logs, whose columns a "#Fields:" line names (gStreamFieldMap), and
// RealServer logs of fixed positions with statistics fields of their own.
// Besides the web fields they fill the player, codec, network and play-time
// fields of the entry and, for RealServer, its event list. Fields are cut in
// place into StreamTokens (every token cleared first).
//
// The line must sit in a line buffer of kLogLineBufferSize bytes (the line
// reader's): an agent built from two fields is written behind the line.
#pragma once

#include <cstdint>

struct LineFields;
struct LogEntry;

// Code 63. 1 a hit, 0 no hit, -1 a line that begins with a blank.
int ParseWindowsMediaLine(LineFields& fields, char* line, LogEntry* entry);
// Code 62. 1 a hit, 0 no hit.
int ParseQtssLine(LineFields& fields, char* line, LogEntry* entry);
// Code 61. 1 a hit, 0 no hit, -1 a line whose request is "-".
int ParseRealServerLine(LineFields& fields, char* line, LogEntry* entry);

// Reads the entry's date ("MM/DD/YYYY") and time into its hit time value;
// with seconds above 0 moves it back by them and rewrites the date and time
// texts ("HH:MM:SS") in the entry's own buffers. Returns the time value.
int32_t ShiftToStartTime(LogEntry* entry, int32_t seconds);

