// The known-log list: logs the system has probed, each with its size,
// format, first date and header column layout, in the order they were
// added. Process-wide and unlocked, like the rest of the engine's state.
#pragma once

#include <cstdint>

#include "engine/reading/field_maps.h"

inline constexpr int kKnownLogLimit = 1000;

struct KnownLogEntry {
  char* name;  // owned copy (malloc)
  int64_t size;
  int16_t format;  // LogFormatCode of the probe; kFormatNotProbed unknown
  int32_t first_date;
  int32_t reserved;
  int16_t reserved_short;
  int16_t field_count;  // the saved field count when added
  LogFieldMap field_map;  // SavedFieldMap when added
};

struct KnownLogList {
  KnownLogEntry entries[kKnownLogLimit];
  int count;
};
extern KnownLogList gKnownLogs;

// Probes the log and adds it when there is room, the name is new and not
// empty, and the probe could read it. Returns the count afterwards.
int AddLogFile(const char* name);
// Name of the entry, none when index is outside the list.
const char* GetLogListName(int index);
// Index of the entry with exactly this name (case counts), -1 when none.
int FindLogListName(const char* name);
// Frees every name; the list is empty afterwards.
void ClearLogList();
