// Saved schedules: unattended runs of a settings file over a list of logs,
// started by the crontab line every two minutes, and their transcript.
// Process-wide state of this unit: ScheduleList (the entries in file order)
// and the change stamp remembered at the last read or save. The busy and
// scheduled-run flags and the backup settings record belong to the batch
// chain (shell/batch.h, settings/settings_record.h).
#pragma once

#include <string>

#include <cstdint>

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

// "mins", "hrs", "days", "months", "years"; "mins" for any other unit.
const char* RepeatUnitName(int unit);

// Paths under $HOME ("." when HOME is unset), into `out`.
void SchedulePrefsPath(char* out, int size);      // Library/Preferences/Veltrax/Schedule
void ScheduleKeywordPath(char* out, int size);    // .schedule.txt
void ScheduleOldPath(char* out, int size);        // .def_sched.txt
void TranscriptPath(char* out, int size);         // Library/Preferences/Veltrax/Transcript

// Appends the text as one dated line to the transcript (its folder is made
// when missing).
void AppendTranscript(const char* text);
// Masks the password of every "scheme://user:password@" in the text.
void MaskTranscriptPasswords(std::string& text);

// kind 0 reads, kind 2 re-reads quietly and only when the files changed
// since the last read or save. Returns the number of entries read (-1 when
// no file could be opened, 0 when a re-read found nothing new).
int ReadSchedules(int kind);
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

// The next run after `now` (stored in the entry as well).
TimeValue ComputeNextRunAt(ScheduleEntry* entry, TimeValue now);
TimeValue ComputeNextRun(ScheduleEntry* entry);

// Runs at most one due entry from `first` (nullptr: all); returns 0.
int CheckSchedules(ScheduleEntry* first, int spawn);
int CheckSchedulesInProcess();
// 1 when entry `number` ran (no run busy, none scheduled yet), else 0.
int RunScheduleByNumber(int number);
// One scheduled run; the number of input logs, 0 when its settings file
// could not be loaded.
int RunScheduleEntry(ScheduleEntry* entry, int direct);
// Runs this program with "-nogui -runschedule <number>" (no shell) and
// waits for it; 1 when it ended well.
int SpawnSchedule(int number);

// A number of minutes as a count and unit (days, hrs or mins).
void RepeatFromMinutes(int64_t minutes, int* count, int* unit);

// Debug-log lines about an entry when the debugarg option is set.
void DebugScheduleEntry(const ScheduleEntry* entry, int number);

// The option hooks: read the schedules and run the first due one; re-read
// them and run one by number.
void CheckSchedulesOption();
int RunScheduleOption(int number);
// Installs both into the option dispatcher.
void InstallScheduleHooks();
