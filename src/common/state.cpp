/*
 * Defines the process-wide shared state with its start values; LastStatusLength is a plain int,
 * not atomic.
 */
#include "common/state.h"

std::atomic<int> OutputLevel{2};
std::atomic<int> StatusTerminalMode{kTerminalAskSystem};
std::atomic<int> DebugLevel{0};
std::atomic<int> ArgEchoFlag{0};
std::atomic<int> ConsoleEchoFlag{0};
DateTablesState DateTables;
int LastStatusLength = 0;
std::atomic<int> CachedBuildNumber{0};
