// The debug log: English diagnostics, one dated line each, appended to
// "debug_log.txt" in the current folder while DebugLevel (common/state.h) is
// not 0. At level 2 each text is also printed on standard output.
//
// Outside text (log lines, file names, requests) never goes in as a format:
// pass it to DebugLog, or through "%s".
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

// Name of the debug log file in the current folder.
extern const char* const kDebugLogFileName;

// Writes the text as one debug-log line when the level is not 0 (and prints
// it with a line feed at level 2), the values of Authorization headers
// masked. The debug log is made (and kept) 0600; a link, a FIFO or a file
// of another user at its name is not written. Returns DebugLevel.
int DebugLog(const char* text);

// Formats (at most 3,999 characters) and passes the text to DebugLog;
// formats nothing at level 0. Returns DebugLevel.
int DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text with the value of every "Authorization:" header (any case,
// Proxy-Authorization too) after its scheme word replaced by "****".
std::string MaskAuthorizationValues(const char* text);

// DebugLevel, for callers that write extra detail only when debugging.
int GetDebugLevel();

// Appends the text as one dated line to the file (the debug log when path is
// nullptr), opening and closing it for this line. A file that cannot be
// opened is reported on standard error ("cannot open logger <path>") and
// nothing else happens. Returns 0.
int WriteLogLine(const char* path, const char* text);

// The dated front of a line for the given local time: "09:04:07 5/3/2024 :    "
// (hour, minute, second; day, month, year without leading zeros; a colon and
// four blanks). Returns the length written (cut to size - 1).
int FormatLogLinePrefix(const std::tm* when, char* buf, size_t size);
