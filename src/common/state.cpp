#include "common/state.h"

int OutputLevel = 2;
int StatusTerminalMode = -1;
int DebugLevel = 0;
int ArgEchoFlag = 0;
int ConsoleEchoFlag = 0;
int (*ConsoleStatusSender)(const char* text) = nullptr;
int (*IsLanguageLoadedHook)() = nullptr;
void (*LoadDayMonthNamesHook)(char* dayNames, char* monthCopy, char* monthNames) = nullptr;
DateTablesState DateTables;
int LastStatusLength = 0;
int CachedBuildNumber = 0;
