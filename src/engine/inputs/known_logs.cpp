/*
 * Keeps the process-wide list of probed logs in a fixed array filled from the front. AddLogFile
 * probes a new name and stores its own copy of it, which ClearLogList frees; a pointer from
 * GetLogListName is valid only until then.
 */
#include "engine/inputs/known_logs.h"

#include <cstdlib>
#include <cstring>

#include "engine/reading/logformat.h"
#include "engine/inputs/logprobe.h"

KnownLogList gKnownLogs = {};

int AddLogFile(const char* name) {
  KnownLogList& list = gKnownLogs;
  if (list.count >= kKnownLogLimit || !name || !*name || FindLogListName(name) >= 0)
    return list.count;
  // Stays at this value if the probe sets no format, and the entry is then refused.
  int format = kFormatNotProbed;
  int firstDate = 0;
  int fieldCount = 0;
  const int64_t size = ProbeLogFile(name, &format, &firstDate, &fieldCount, nullptr);
  if (size < 0 || format == kFormatNotProbed) return list.count;
  char* copy = strdup(name);
  if (!copy) return list.count;
  KnownLogEntry& e = list.entries[list.count];
  e.name = copy;
  e.size = size;
  e.format = static_cast<int16_t>(format);
  e.first_date = firstDate;
  e.reserved = 0;
  e.reserved_short = 0;
  e.field_count = static_cast<int16_t>(fieldCount);
  // Copied straight after the probe, before another log can change it.
  e.field_map = SavedFieldMap;
  return ++list.count;
}

const char* GetLogListName(int index) {
  if (index < 0 || index >= gKnownLogs.count) return nullptr;
  return gKnownLogs.entries[index].name;
}

int FindLogListName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < gKnownLogs.count; ++i)
    if (std::strcmp(gKnownLogs.entries[i].name, name) == 0) return i;
  return -1;
}

void ClearLogList() {
  for (int i = 0; i < gKnownLogs.count; ++i) {
    std::free(gKnownLogs.entries[i].name);
    gKnownLogs.entries[i] = KnownLogEntry{};
  }
  gKnownLogs.count = 0;
}

