#include "common/state.h"

int OutputLevel = 2;
int StatusTerminalMode = -1;
int DebugLevel = 0;
int ArgEchoFlag = 0;
int ConsoleEchoFlag = 0;
DateTablesState DateTables;
int LastStatusLength = 0;
int CachedBuildNumber = 0;
