// The saved schedules: the entry list, its two file formats and the paths
// under $HOME they live at.
// Process-wide state of this unit: ScheduleList (the entries in file order)
// and the change stamp remembered at the last read or save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/dates.h"

inline constexpr int kScheduleLogsSize = 8000;
inline constexpr int kScheduleTextSize = 260;
inline constexpr int kScheduleMaxRepeat = 10000;

enum RepeatUnit : int {
  kRepeatMins = 0,
  kRepeatHrs = 1,
  kRepeatDays = 2,
  kRepeatMonths = 3,
  kRepeatYears = 4,
};

struct ScheduleEntry {
  int active = 0;
  int run_once = 0;
  TimeValue start = 0;
  double repeat_days = 0;  // only read from old-format files
  TimeValue next_run = 0;  // 0: not yet computed
  int repeat_count = 1;
  int repeat_unit = kRepeatDays;
  char logs[kScheduleLogsSize] = {};  // comma-separated names
  char name[kScheduleTextSize] = {};
  char settings_file[kScheduleTextSize] = {};
  char send_to[kScheduleTextSize] = {};  // used when longer than 2 characters
  int number = 0;
  ScheduleEntry* next = nullptr;
};

extern ScheduleEntry* ScheduleList;

// Cut to the field, as the fixed fields of the schedule file are.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  const size_t length = text ? strnlen(text, N - 1) : 0;
  if (length) memcpy(field, text, length);
  field[length] = 0;
}

// The logs of an entry's list, split at the commas between them: a comma in
// the user information of an address ("ftp://u:pa,ss@host/x.log") is part
// of it. Empty names between commas are kept; nothing after a last comma.
std::vector<std::string> SplitScheduleLogs(const char* logs);

// "mins", "hrs", "days", "months", "years"; "mins" for any other unit.
const char* RepeatUnitName(int unit);

// Paths under $HOME ("." when HOME is unset), into `out`.
void SchedulePrefsPath(char* out, int size);      // Library/Preferences/Veltrax/Schedule
void ScheduleKeywordPath(char* out, int size);    // .schedule.txt
void ScheduleOldPath(char* out, int size);        // .def_sched.txt

// Reads the schedules; kScheduleReadIfChanged re-reads quietly and only when
// the files changed since the last read or save. Returns the number of entries read (-1 when
// no file could be opened, 0 when a re-read found nothing new).
enum ScheduleRead : int { kScheduleReadAlways = 0, kScheduleReadIfChanged = 2 };
int ReadSchedules(ScheduleRead kind);
// Replace the whole list by the file's entries; the count, -1 when the file
// cannot be opened.
int ReadScheduleFile(const char* path, int quiet);
int ReadOldScheduleFile(const char* path, int quiet);
// Writes both files (owner-only) and remembers the change stamp; 1 when both
// were written.
int SaveSchedules();
// Write the entries from `first` (nullptr: all), 1 done, 0 failed.
int WriteScheduleFile(ScheduleEntry* first, const char* path);
int WriteOldScheduleFile(ScheduleEntry* first, const char* path);
// The newest modification time of the schedule files, 0 when none exists.
int64_t GetScheduleChangeStamp();

ScheduleEntry* NewScheduleEntry();
ScheduleEntry* GetScheduleEntry(int number);  // 1-based position; nullptr past the end
// 0 frees every entry, else the entry at that position.
void FreeSchedules(int position);
