// Process-wide state of the common library, kept in one place.
//
// Nothing here is locked: the main thread and the HTTP connection threads
// read and write these values freely, as the rest of the program expects.
// Each entry says who writes it.
#pragma once

#include <cstdint>

// Console output level: 0 prints nothing but errors (on standard error), 1
// adds the closing summary line, 2 and above show progress too. 2 at start;
// written by the option dispatcher (the quiet options).
extern int OutputLevel;

// Whether standard output counts as a terminal: -1 asks the system at each
// status line, 0 and 1 force the answer (tests). Written by tests only.
extern int StatusTerminalMode;

// Debug level: 0 off, 1 write the debug log, 2 also print each debug text.
// Written by the option dispatcher (debug, debugarg: 1; debugprint: 2).
extern int DebugLevel;

// When set, the option dispatcher logs every option it is given.
// Written by the option dispatcher (debugarg).
extern int ArgEchoFlag;

// Set by the batch chain for the length of a run that the remote console
// started; while set (and a sender is registered: CommonLayerHooks) every
// status line is also handed to the console client.
extern int ConsoleEchoFlag;

// Tables and caches of the dates unit. Built by InitDateTables at start-up
// (and harmlessly again later); the name cache is filled on first use and
// marked stale by ResetDayMonthNames; the day-first flag is written by the
// automatic log-date order and cleared by its NULL call.
struct DateTablesState {
  int built = 0;
  char twoDigit[100][3] = {};
  char fourDigit[10000][5] = {};
  uint8_t monthHashUpper[256] = {};  // keys of "Jan".."Dec" and "JAN".."DEC"
  uint8_t monthHashLower[256] = {};  // keys of "jan".."dec"
  int namesLoaded = 0;
  char dayNames[7 * 16 + 1] = {};
  char monthCopy[12 * 16] = {};
  char monthNames[12 * 16] = {};
  int dayFirstFlag = 0;
};
extern DateTablesState DateTables;

// Status line: the length of the last status line shown (0 at start),
// written by ShowStatus only.
extern int LastStatusLength;

// The build number, computed on first use by GetBuildNumber (0 = not yet).
extern int CachedBuildNumber;
