// The command-line front end: its own switches, which live outside the
// settings record, and the helpers other units use (folder scans, threads).
#pragma once

#include <pthread.h>

#include "common/system.h"

#include <cstdint>

// Room for a path text the shell builds (folders, log and database names).
inline constexpr int kMaxPathText = 1024;

inline constexpr int kDnsServerNameSize = 256;
extern char DnsServerName[kDnsServerNameSize];
extern int DnsTimeout;
extern int DnsRetries;
// Set by -enablecron: like -h, a request that makes no run without logs.
extern int CronRequested;
extern int HttpServerOn;
extern uint16_t HttpServerPort;

// Applies the command line from left to right; every argument also goes to
// the option dispatcher. The first mistake (unknown option, missing or bad
// value) stops it with exit status 1. Returns the dispatcher's last result.
// The log conversions end the process.
int ParseFrontEndOptions(int argc, char** argv);

// Which of the front end's own switches the argument is (its whole name,
// without case); -1 for none.
int FrontEndSwitchId(const char* arg);

// Adds every file of a folder whose name matches the pattern's wildcard to
// the input log list from `index` on. Returns the new count (the index
// unchanged when the folder cannot be opened).
int AddWildcardDirList(const char* pattern, int index);
// Restarts the written-files list with the files that match the pattern.
void AddWildcardWrittenFiles(const char* pattern);

// ":Disk:logs:a.log" becomes "/logs/a.log"; other paths stay. In place.
void MacPathToUnixPath(char* path);
