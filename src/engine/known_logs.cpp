/*
 * Keeps the process-wide list of probed logs, packed at the front of a fixed array. Each entry
 * owns its name, so removing or clearing frees it, and pointers from GetLogListName do not outlast
 * that. Removal and sorting move entries, which makes earlier indexes stale.
 */
#include "engine/known_logs.h"

#include <cstdlib>
#include <cstring>

#include "common/sort.h"
#include "engine/logformat.h"
#include "engine/logprobe.h"

KnownLogList gKnownLogs = {};

namespace {

// Orders entries by first date: 5 against 3 gives 1, equal dates give 0.
void* CompareFirstDates(const void* a, const void* b, int* result) {
  const int32_t x = static_cast<const KnownLogEntry*>(a)->first_date;
  const int32_t y = static_cast<const KnownLogEntry*>(b)->first_date;
  // A plain difference of two dates could overflow.
  *result = (x > y) - (x < y);
  return nullptr;
}

}  // namespace

int AddLogFile(const char* name) {
  KnownLogList& list = gKnownLogs;
  if (list.count >= kKnownLogLimit || !name || !*name || FindLogListName(name) >= 0)
    return list.count;
  int format = -1;
  int firstDate = 0;
  int fieldCount = 0;
  const int64_t size = ProbeLogFile(name, &format, &firstDate, &fieldCount, nullptr);
  if (size < 0 || format == -1) return list.count;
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

void RemoveLogListEntry(int index) {
  KnownLogList& list = gKnownLogs;
  if (index < 0 || index >= list.count) return;
  std::free(list.entries[index].name);
  // Closes the gap: with 5 entries and index 2, entries 3 and 4 move down by one.
  std::memmove(&list.entries[index], &list.entries[index + 1],
               sizeof(KnownLogEntry) * static_cast<size_t>(list.count - index - 1));
  --list.count;
  // The vacated slot still holds the last entry's name pointer; clearing it leaves one owner.
  list.entries[list.count] = KnownLogEntry{};
}

void ClearLogList() {
  for (int i = 0; i < gKnownLogs.count; ++i) {
    std::free(gKnownLogs.entries[i].name);
    gKnownLogs.entries[i] = KnownLogEntry{};
  }
  gKnownLogs.count = 0;
}

void ForgetLogListFormats() {
  for (int i = 0; i < gKnownLogs.count; ++i) gKnownLogs.entries[i].format = -1;
}

// Sorts only the tail: with 10 entries and n of 3, entries 7 to 9. A larger n than the count sorts
// the whole list.
void SortLastLogListEntries(int n) {
  if (n <= 1) return;
  if (n > gKnownLogs.count) n = gKnownLogs.count;
  QuickSort(&gKnownLogs.entries[gKnownLogs.count - n], static_cast<size_t>(n),
            sizeof(KnownLogEntry), CompareFirstDates, 1);
}
