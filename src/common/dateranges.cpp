/*
 * Turns a named date or period into start and end times measured from a given "now".
 * ResolveDateNameAt tries the text as a calendar date first and as a name through NamedValue
 * second, and both range resolvers build on it. They differ at the end of a past period: by index
 * it is 00:00 of the last day, by name the last second before the next period. Thin wrappers read
 * the clock and pass it on.
 */
#include "common/dateranges.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "common/dates.h"
#include "common/settings_access.h"

// The order is part of the logic: ResolveDateRangeIndexAt relies on each "prev" name at 5, 11, 13,
// 15 and 17 following its "this" name, on the months at 18 to 29 and on the prevNdays names at 30
// to 33.
const char* const DateRangeNames[kDateRangeCount + 1] = {
    "",           "all",        "today",      "yesterday",  "thisweek",   "prevweek",
    "last7days",  "last14days", "last21days", "last28days", "thismonth",  "prevmonth",
    "thisquart",  "prevquart",  "this6m",     "prev6m",     "thisyear",   "prevyear",
    "month1",     "month2",     "month3",     "month4",     "month5",     "month6",
    "month7",     "month8",     "month9",     "month10",    "month11",    "month12",
    "prev7days",  "prev14days", "prev21days", "prev28days", nullptr};

namespace {

constexpr int32_t kDay = 86400;

// True when keyword is a case-insensitive prefix of text; an empty keyword
// matches only an empty text.
bool KeywordPrefix(const char* keyword, const char* text) {
  if (!keyword || !text) return false;
  // Without this case an empty keyword would compare zero characters and match everything.
  if (!*keyword) return !*text;
  size_t n = std::strlen(keyword);
  return strncasecmp(keyword, text, n) == 0;
}

bool Equal(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The calendar of "now": year (full), month index, weekday and today 00:00.
struct Today {
  int32_t now;
  int32_t midnight;
  int year;
  int month;
  int weekday;
};

// Asks SecondsToTm for the full year (2024, not 124), which DayOne passes on and TmToSeconds
// accepts. Midnight comes from clearing the clock fields and converting back: 90000 is 01:00 on 2
// January 1970, so midnight is 86400.
Today Breakdown(int32_t now) {
  struct tm t{};
  SecondsToTm(now, &t, 0);
  Today d;
  d.now = now;
  d.year = t.tm_year;
  d.month = t.tm_mon;
  d.weekday = t.tm_wday;
  t.tm_hour = t.tm_min = t.tm_sec = 0;
  d.midnight = TmToSeconds(&t, nullptr);
  return d;
}

// 00:00 of day 1 of the month index (which may run outside 0..11).
int32_t DayOne(int year, int month) {
  // Callers subtract months freely. The previous quarter seen from February is 0 - 3 = -3, which
  // becomes October of the year before.
  while (month < 0) {
    month += 12;
    --year;
  }
  while (month > 11) {
    month -= 12;
    ++year;
  }
  struct tm t{};
  t.tm_mday = 1;
  t.tm_mon = month;
  t.tm_year = year;
  return TmToSeconds(&t, nullptr);
}

int32_t ThisWeek(const Today& d) {
  // Adding 7 keeps the remainder from going negative: with a week start of 1, Sunday (0) gives (0
  // - 1 + 7) % 7 = 6 days back.
  int back = (d.weekday - SettingWeekStartDay() + 7) % 7;
  return d.midnight - back * kDay;
}

int HalfStart(int month) { return month < 6 ? 0 : 6; }

// Digits after the position, no sign; -1 when there are none or too many.
int SmallNumber(const char* s) {
  int v = 0, n = 0;
  for (; *s >= '0' && *s <= '9'; ++s, ++n) {
    // A seventh digit makes the whole number invalid instead of being dropped.
    if (n >= 6) return -1;
    v = v * 10 + (*s - '0');
  }
  return n ? v : -1;
}

// The named values; false when the text is none of the names.
bool NamedValue(const char* text, const Today& d, int32_t* out) {
  // Only the start of the text has to match, so "today-3" arrives here too and gives midnight
  // three days ago. A missing or zero count leaves plain today.
  if (KeywordPrefix("today", text)) {
    int32_t v = d.midnight;
    if (const char* dash = std::strchr(text, '-')) {
      int n = SmallNumber(dash + 1);
      if (n > 0) v -= n * kDay;
    }
    *out = v;
    return true;
  }
  if (KeywordPrefix("endoftoday", text)) {
    *out = d.midnight + kDay;
    return true;
  }
  // The lastNdays periods include today and so go back N - 1 days, while prevNdays stop before
  // today and go back N. Both cover N days.
  struct {
    const char* name;
    int32_t value;
  } const fixed[] = {
      {"last24hrs", d.now - kDay},
      {"yesterday", d.midnight - kDay},
      {"thisweek", ThisWeek(d)},
      {"prevweek", ThisWeek(d) - 7 * kDay},
      {"thismonth", DayOne(d.year, d.month)},
      {"prevmonth", DayOne(d.year, d.month - 1)},
      {"last7days", d.midnight - 6 * kDay},
      {"last14days", d.midnight - 13 * kDay},
      {"last21days", d.midnight - 20 * kDay},
      {"last28days", d.midnight - 27 * kDay},
      {"last60days", d.midnight - 59 * kDay},
      {"prev7days", d.midnight - 7 * kDay},
      {"prev14days", d.midnight - 14 * kDay},
      {"prev21days", d.midnight - 21 * kDay},
      {"prev28days", d.midnight - 28 * kDay},
      {"thisquart", DayOne(d.year, d.month / 3 * 3)},
      {"prevquart", DayOne(d.year, d.month / 3 * 3 - 3)},
      {"this6m", DayOne(d.year, HalfStart(d.month))},
      {"prev6m", DayOne(d.year, HalfStart(d.month) - 6)},
      {"thisyear", DayOne(d.year, 0)},
      {"prevyear", DayOne(d.year - 1, 0)},
      {"begin", DayOne(1990, 0)},
      {"end", DayOne(d.year + 1, 0)},
  };
  for (const auto& f : fixed) {
    if (Equal(text, f.name)) {
      *out = f.value;
      return true;
    }
  }
  if (strncasecmp(text, "month", 5) == 0) {
    int n = SmallNumber(text + 5);
    // A number outside 1 to 12 falls through and ends as an unknown name.
    if (n >= 1 && n <= 12) {
      *out = DayOne(d.year, n - 1);
      return true;
    }
  }
  for (int i = 0; i < 12; ++i) {
    if (Equal(text, EnglishMonthAbbrev(i))) {
      *out = DayOne(d.year, i);
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t ResolveDateNameAt(const char* text, int32_t now, int32_t* out) {
  int32_t value = now;
  InitDateTables();
  struct tm t{};
  // "today-7" also splits into two date fields, but its first word gives month 0, so the parse
  // fails and NamedValue gets the text.
  if (text && ParseDateText(text, &t, GetDateOrder()) && t.tm_mon >= 0 && t.tm_mon <= 11) {
    value = TmToSeconds(&t, nullptr);
  } else if (text) {
    // The result can be ignored because NamedValue writes only on success, so an unknown name
    // keeps "now".
    NamedValue(text, Breakdown(now), &value);
  }
  if (out) *out = value;
  return value;
}

void ResolveDateRangeIndexAt(int index, int32_t now, int32_t* start, int32_t* end) {
  const Today d = Breakdown(now);
  int32_t s = d.midnight, e = d.midnight;
  if (index == 1) {
    ResolveDateNameAt("begin", now, &s);
    ResolveDateNameAt("end", now, &e);
  } else if (index == 2 || index == 3) {
    ResolveDateNameAt(DateRangeNames[index], now, &s);
    e = s;
  } else if ((index >= 4 && index <= 17 && index != 5 && index % 2 == 0) ||
             (index >= 6 && index <= 9)) {
    ResolveDateNameAt(DateRangeNames[index], now, &s);  // a "this" period or lastNdays
  } else if (index >= 5 && index <= 17) {
    // A "prev" period ends the day before its "this" period starts.
    ResolveDateNameAt(DateRangeNames[index], now, &s);
    e = ResolveDateNameAt(DateRangeNames[index - 1], now, nullptr) - kDay;
  } else if (index >= 18 && index <= 29) {
    s = DayOne(d.year, index - 18);
    // For December, index 29, this asks for month 12, which DayOne carries into January of the
    // next year; one day less is 31 December.
    e = DayOne(d.year, index - 17) - kDay;
  } else if (index >= 30 && index <= 33) {
    ResolveDateNameAt(DateRangeNames[index], now, &s);
    // With prev7days on 15 March the range is 8 to 14 March.
    e = d.midnight - kDay;
  }
  if (start) *start = s;
  if (end) *end = e;
}

void ResolveDateRangeAt(const char* name, int32_t now, int32_t* start, int32_t* end) {
  const Today d = Breakdown(now);
  if (!name) name = "";
  int32_t s = ResolveDateNameAt(name, now, nullptr);
  int32_t e = s;
  if (strncasecmp(name, "all", 3) == 0) {
    ResolveDateNameAt("begin", now, &s);
    ResolveDateNameAt("end", now, &e);
  } else if (strncasecmp(name, "this", 4) == 0) {
    e = d.midnight;
  } else if (strncasecmp(name, "prev", 4) == 0) {
    char counterpart[64];
    // "prevmonth" becomes "thismonth", whose start less one second ends the range. "prev7days"
    // becomes "this7days", which NamedValue refuses.
    std::snprintf(counterpart, sizeof counterpart, "this%s", name + 4);
    int32_t thisStart;
    // The day counts (prev7days...) have no "this" name: they end with yesterday.
    if (NamedValue(counterpart, d, &thisStart))
      e = thisStart - 1;
    else
      e = d.midnight - 1;
  } else if (strncasecmp(name, "last", 4) == 0) {
    // last24hrs is measured from the current second, so it also ends there and not at midnight.
    e = Equal(name, "last24hrs") ? d.now : d.midnight;
  } else if (strncasecmp(name, "month", 5) == 0) {
    // One month on, less a second: month2 in 2023 ends on 28 February at 23:59:59.
    e = AddDateOffset(s, "00/01/00", "00:00:00") - 1;
  }
  if (start) *start = s;
  if (end) *end = e;
}

int32_t ResolveDateName(const char* text, int32_t* out) {
  return ResolveDateNameAt(text, NowSeconds(), out);
}

// The clock is read once per call, so start and end cannot fall on different sides of midnight.
void ResolveDateRangeIndex(int index, int32_t* start, int32_t* end) {
  ResolveDateRangeIndexAt(index, NowSeconds(), start, end);
}

void ResolveDateRange(const char* name, int32_t* start, int32_t* end) {
  ResolveDateRangeAt(name, NowSeconds(), start, end);
}

const char* GetDateRangeName(int index, int32_t* start, int32_t* end) {
  const char* name =
      (index >= 0 && index < kDateRangeCount) ? DateRangeNames[index] : DateRangeNames[0];
  // Index 0 gives the current second for both here, because the empty name resolves to "now";
  // ResolveDateRangeIndex gives 00:00 instead.
  if (start && end) ResolveDateRange(name, start, end);
  return name;
}

int FindDateRangeIndex(const char* text) {
  // The first match in table order wins: "this" finds 4 (thisweek) and "month1" finds 18, not
  // month10 at 27. A null text matches nothing and gives -1.
  for (int i = 0; i < kDateRangeCount; ++i)
    if (KeywordPrefix(text, DateRangeNames[i])) return i;
  return -1;
}
