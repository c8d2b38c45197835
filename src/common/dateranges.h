// Named dates ("today", "prevmonth", "month3", ...) and the 34 named date
// ranges kept by index in the settings, resolved against the current local
// time. Every value is a time value of the date library (local wall-clock
// seconds since 1970).
#pragma once

#include <cstdint>

constexpr int kDateRangeCount = 34;

// The range names by index 0..33 (0 is the empty name, a specified date),
// followed by a NULL entry.
extern const char* const DateRangeNames[kDateRangeCount + 1];

// A date text (month first) gives 00:00 of that day; otherwise the names
// today[-N], endoftoday, last24hrs, yesterday, thisweek, prevweek, thismonth,
// prevmonth, lastNdays, prevNdays, thisquart, prevquart, this6m, prev6m,
// thisyear, prevyear, begin, end, monthN and "jan".."dec"; anything else is
// the current time. Always stores a value; returns it.
int32_t ResolveDateName(const char* text, int32_t* out);

// The first and the last day (both 00:00) of the range at the index; index 0
// and unknown indexes give today for both.
void ResolveDateRangeIndex(int index, int32_t* start, int32_t* end);

// The range by name, its end one second before the next period.
void ResolveDateRange(const char* name, int32_t* start, int32_t* end);

// The name at the index (the empty name outside 0..33); with both outs given
// also ResolveDateRange of that name.
const char* GetDateRangeName(int index, int32_t* start, int32_t* end);

// The index of the first range name that text abbreviates (any case; the
// empty text finds 0); -1 when none.
int FindDateRangeIndex(const char* text);

// The same against a given current time (tests and callers that fix "now").
int32_t ResolveDateNameAt(const char* text, int32_t now, int32_t* out);
void ResolveDateRangeIndexAt(int index, int32_t now, int32_t* start, int32_t* end);
void ResolveDateRangeAt(const char* name, int32_t now, int32_t* start, int32_t* end);
