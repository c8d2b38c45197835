// The command-line front end: its own switches, which live outside the
// settings record, and the helpers other units use (folder scans, threads).
#pragma once

#include <pthread.h>

#include "common/system.h"

#include <cstdint>

inline constexpr int kDnsServerNameSize = 256;
extern char DnsServerName[kDnsServerNameSize];
extern int DnsTimeout;
extern int DnsRetries;
// Set by -enablecron: like -h, a request that makes no run without logs.
extern int CronRequested;
extern int HttpServerOn;
extern uint16_t HttpServerPort;

// Applies the command line from left to right; every argument also goes to
// the option dispatcher. Returns the dispatcher's last result. The log
// conversions end the process.
int ParseFrontEndOptions(int argc, char** argv);

// Whether the argument is one of the front end's own switches (matched as
// the command line matches them).
bool IsFrontEndSwitch(const char* arg);

// Adds every file of a folder whose name matches the pattern's wildcard to
// the input log list from `index` on. Returns the new count (the index
// unchanged when the folder cannot be opened).
int AddWildcardDirList(const char* pattern, int index);
// Restarts the written-files list with the files that match the pattern.
void AddWildcardWrittenFiles(const char* pattern);


// ":Disk:logs:a.log" becomes "/logs/a.log"; other paths stay. In place.
void MacPathToUnixPath(char* path);

int ParseBoolWord(const char* default_word, const char* text);
// Cuts a line in place at blanks into at most 255 arguments appended to
// argv; a blank-led double quote runs to the next one. Returns the count.
int SplitCommandLine(char* line, char** argv, int* count);

// Platform hooks kept for other units.
int CancelAsyncLookup(int value);
int EndThreadHook(int value);
int ReadDefaultScheduleFile(const char* path);
