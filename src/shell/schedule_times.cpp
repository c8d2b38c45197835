#include "shell/schedule_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <new>
#include <string>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

int StepSeconds(int unit) {
  switch (unit) {
    case kRepeatHrs: return 3600;
    case kRepeatDays: return 86400;
    default: return 60;
  }
}

TimeValue ClampTime(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<TimeValue>(v);
}

// The start's calendar date moved by `months`; the day of the month is kept
// and overflows into the next month as the time conversion does.
int64_t AddCalendarMonths(const DateParts& p, int64_t months) {
  int64_t index = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
  int year = static_cast<int>(index / 12);
  int month = static_cast<int>(index % 12) + 1;
  if (year > 2100) return INT64_MAX / 4;
  int64_t first = MakeTimeValue(year, month, 1, p.hour, p.minute, p.second);
  return first + static_cast<int64_t>(p.day - 1) * 86400;
}

}  // namespace

int EffectiveCount(const ScheduleEntry* e) { return e->repeat_count > 0 ? e->repeat_count : 1; }

void RepeatFromMinutes(int64_t minutes, int* count, int* unit) {
  int64_t hours = minutes / 60;
  if (hours > 0 && hours % 24 == 0) {
    *count = static_cast<int>(minutes / 1440);
    *unit = kRepeatDays;
  } else if (minutes % 60 == 0) {
    *count = static_cast<int>(hours);
    *unit = kRepeatHrs;
  } else {
    *count = static_cast<int>(minutes);
    *unit = kRepeatMins;
  }
}

TimeValue ComputeNextRunAt(ScheduleEntry* e, TimeValue now) {
  int n = EffectiveCount(e);
  if (e->start >= now) {
    e->next_run = e->start;
    return e->next_run;
  }
  int64_t next;
  if (e->repeat_unit == kRepeatMonths || e->repeat_unit == kRepeatYears) {
    DateParts p = SplitTimeValue(e->start);
    int64_t step = e->repeat_unit == kRepeatYears ? 12LL * n : n;
    int64_t k = 1;
    next = AddCalendarMonths(p, step);
    while (next < now) next = AddCalendarMonths(p, step * ++k);
  } else {
    int64_t step = static_cast<int64_t>(n) * StepSeconds(e->repeat_unit);
    int64_t elapsed = static_cast<int64_t>(now) - e->start;
    next = e->start + step * (elapsed / step + 1);
  }
  e->next_run = ClampTime(next);
  return e->next_run;
}

TimeValue ComputeNextRun(ScheduleEntry* e) { return ComputeNextRunAt(e, NowSeconds()); }
