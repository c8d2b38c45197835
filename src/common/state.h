// Process-wide state of the common library, kept in one place.
//
// The main thread, the run's threads, the HTTP connection threads and the
// console thread all show status lines and format dates, so each value here
// names what keeps it whole: an atomic (a flag read anywhere, written by its
// one writer), a lock, or the one thread that writes it.
#pragma once

#include <atomic>
#include <cstdint>

// Console output level: 0 prints nothing but errors (on standard error), 1
// adds the closing summary line, 2 and above show progress too. 2 at start;
// written by the option dispatcher (the quiet options). Atomic: every
// thread's status line reads it.
extern std::atomic<int> OutputLevel;

// Whether standard output counts as a terminal: the system is asked at each
// status line, or the answer is forced (tests). Written by tests only;
// atomic like the level.
enum TerminalMode : int { kTerminalAskSystem = -1, kTerminalNo = 0, kTerminalYes = 1 };
extern std::atomic<int> StatusTerminalMode;

// Debug level: 0 off, 1 write the debug log, 2 also print each debug text.
// Written by the option dispatcher (debug, debugarg: 1; debugprint: 2).
// Atomic: read by every thread that writes a debug text.
extern std::atomic<int> DebugLevel;

// When set, the option dispatcher logs every option it is given.
// Written by the option dispatcher (debugarg). Atomic.
extern std::atomic<int> ArgEchoFlag;

// Set by the batch chain for the length of a run that the remote console
// started; while set (and a sender is registered: CommonLayerHooks) every
// status line is also handed to the console client. Atomic: the status
// lines of the HTTP connection threads read it while a run sets it.
extern std::atomic<int> ConsoleEchoFlag;

// Tables and caches of the dates unit.
// - built and the digit and month-key tables: made once by InitDateTables
//   (the first caller makes them, every later one waits until they are
//   made); never written again, so read by any thread.
// - the name cache (namesLoaded, dayNames, monthCopy, monthNames): filled on
//   first use under the dates unit's name lock, marked stale by
//   ResetDayMonthNames. The language, and with it the names, changes only
//   where settings change: before the server starts or under its run lock.
// - dayFirstFlag: written by the automatic log-date order of the run and
//   cleared by its NULL call; atomic, as block workers read dates too.
struct DateTablesState {
  std::atomic<int> built{0};
  char twoDigit[100][3] = {};
  char fourDigit[10000][5] = {};
  uint8_t monthHashUpper[256] = {};  // keys of "Jan".."Dec" and "JAN".."DEC"
  uint8_t monthHashLower[256] = {};  // keys of "jan".."dec"
  std::atomic<int> namesLoaded{0};
  char dayNames[7 * 16 + 1] = {};
  char monthCopy[12 * 16] = {};
  char monthNames[12 * 16] = {};
  std::atomic<int> dayFirstFlag{0};
};
extern DateTablesState DateTables;

// Status line: the length of the last status line shown (0 at start).
// Written and read under the status line's lock (common/status.cpp), which
// keeps the lines of different threads from running into each other.
extern int LastStatusLength;

// The build number, computed on first use by GetBuildNumber (0 = not yet).
// Atomic: every thread computes the same value.
extern std::atomic<int> CachedBuildNumber;
