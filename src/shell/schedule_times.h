// When a schedule runs next: repeat units and counts over calendar time.
#pragma once

#include <cstdint>

#include "shell/schedule_files.h"

// The next run after `now` (stored in the entry as well).
TimeValue ComputeNextRunAt(ScheduleEntry* entry, TimeValue now);
TimeValue ComputeNextRun(ScheduleEntry* entry);
// A number of minutes as a count and unit (days, hrs or mins).
void RepeatFromMinutes(int64_t minutes, int* count, int* unit);
// The repeat count, 1 when it is not positive.
int EffectiveCount(const ScheduleEntry* e);
