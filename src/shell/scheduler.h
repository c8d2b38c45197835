// Saved schedules: unattended runs of a settings file over a list of logs,
// started by the crontab line every two minutes. The entries and their
// files are in schedule_files.h, the times in schedule_times.h, the
// transcript in transcript.h. The busy and scheduled-run flags and the
// backup settings record belong to the batch chain (shell/batch.h,
// settings/settings_record.h).
#pragma once

#include "shell/schedule_files.h"
#include "shell/schedule_times.h"
#include "shell/transcript.h"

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

// Debug-log lines about an entry when the debugarg option is set.
void DebugScheduleEntry(const ScheduleEntry* entry, int number);

// The option dispatcher's calls (see ShellRegistration): read the schedules and run the first due one; re-read
// them and run one by number.
void CheckSchedulesOption();
int RunScheduleOption(int number);
