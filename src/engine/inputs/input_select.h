// Input log selection: before a run reads any line, its copy of the input
// list is probed, cleared of databases it cannot take and put in time order,
// so that the hits of several logs reach the statistics oldest first.
#pragma once

#include <zlib.h>

#include "engine/database/database.h"

struct DomainStats;

// Probes every name (format and first date), drops compact databases and all
// statistics databases but the first acceptable one (with a notice naming
// the reason), and sorts the rest by first date with a stable sort: an
// accepted database first, then logs without dates (network logs, logs that
// cannot be opened), then the others from the oldest on. The names are
// rewritten in that order; returns how many are left.
int FilterInputLogs(const char** names, int count, const char* database_path, int* named_twice = nullptr);

// Loads a statistics database stream whole into the run's domains (from
// HighestDomainIndex on), closes it, takes the domains' totals and date
// range into the run and returns the domain of slot 0 (none without one).
// A damaged database loads nothing: a notice names it and the result is
// none.
DomainStats* LoadDatabaseDomains(gzFile stream);

// Stops the run because the statistics database cannot be loaded: tells so
// (the file is never saved over; the user moves it away to start afresh).
// A null path names the database given to NoteDatabaseName.
void RefuseDatabase(const char* path, const char* reason);
void NoteDatabaseName(const char* path);
