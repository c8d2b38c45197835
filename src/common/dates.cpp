/*
 * Converts between 32-bit wall-clock seconds since 1970, calendar fields and text. Local time
 * enters through GetLocalNow; after that the values are handled as if they were UTC, so no further
 * zone shift is applied. Formatters write through the bounded Out and take digits from tables
 * built once on first use, while parsers reduce a text to fields and let TmToSeconds do the
 * arithmetic. Day and month names sit in a separate cache, which ResetDayMonthNames marks stale. A
 * tm may hold its year in full or counted from 1900, so each caller has to know which form it has.
 */
#include "common/dates.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/catalogue.h"
#include "common/dateformats.h"
#include "common/settings_access.h"
#include "common/state.h"

namespace {

// Days before each month in a common year, indexed from 0. TmToSeconds64 adds the leap day itself
// from March on.
const int kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The three spellings feed the month-key tables, since MonthKey tells upper from lower case.
const char kMonthsLower[12][4] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
const char kMonthsTitle[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char kMonthsUpper[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Sunday comes first to match tm_wday.
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// Seconds of 9999 days: below this FormatClock reads a value as a duration.
constexpr int64_t kDurationLimit = 9999LL * 86400;

// Saturates instead of wrapping, so a date too far ahead stays at the latest time rather than
// turning into one before 1970.
TimeValue ClampToTimeValue(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<TimeValue>(v);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // C++ division rounds toward zero. For month -1, -1 / 12 is 0, but the year must go back by one,
  // so the quotient is lowered to -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Reads three bytes without looking for a terminator, so the caller must make sure they exist. For
// "jan", 97 * 110 = 10670 has the low byte 174, and 106 ^ 174 = 196.
uint8_t MonthKey(const char* s) {
  unsigned c0 = static_cast<unsigned char>(s[0]);
  unsigned c1 = static_cast<unsigned char>(s[1]);
  unsigned c2 = static_cast<unsigned char>(s[2]);
  return static_cast<uint8_t>((c0 ^ (c1 * c2)) & 0xFF);
}

void EnsureTables() {
  // The acquire load pairs with the release store at the end of MakeDateTables: a thread that sees
  // the flag also sees the finished tables.
  if (!DateTables.built.load(std::memory_order_acquire)) InitDateTables();
}

// Bounded writer over a caller's buffer: output past the end is dropped and
// the text stays terminated.
struct Out {
  char* buf;
  size_t size;
  size_t len = 0;

  // A null buffer counts as size 0, so every later write is dropped without its own null check.
  Out(char* b, size_t s) : buf(b), size(b ? s : 0) {
    if (size) buf[0] = '\0';
  }
  // The strict comparison keeps one byte for the terminator: a buffer of 6 takes 5 characters.
  bool Fits(size_t n) const { return size != 0 && len + n < size; }
  void Put(char c) {
    if (Fits(1)) {
      buf[len++] = c;
      buf[len] = '\0';
    }
  }
  void Puts(const char* s) {
    if (!s) return;
    while (*s) Put(*s++);
  }
  void Int(int64_t v) {
    char tmp[24];
    snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(v));
    Puts(tmp);
  }
  // Two digits when above 9 or padded, else one; plain decimal outside 0-99.
  void Small(int v, int pad) {
    // The range test also guards the index into the two-digit table.
    if (v >= 0 && v <= 99) {
      if (pad || v > 9) {
        Puts(DateTables.twoDigit[v]);
      } else {
        Put(static_cast<char>('0' + v));
      }
    } else {
      Int(v);
    }
  }
  void Year(int fullYear, int fourDigits) {
    if (!fourDigits && fullYear >= 0) {
      // The short form keeps the last two digits, so 2024 gives 24.
      Puts(DateTables.twoDigit[fullYear % 100]);
    } else if (fullYear >= 0 && fullYear <= 9999) {
      Puts(DateTables.fourDigit[fullYear]);
    } else {
      Int(fullYear);
    }
  }
  // Position just past the terminator.
  char* PastEnd() const { return size ? buf + len + 1 : buf; }
};

// The calendar date of a time, as gmtime_r gives it, without the library's
// lock and time-zone work: day counts over 400-year eras.
struct CivilDate {
  int tm_year;  // full year
  int tm_mon;   // 0-11
  int tm_mday;
};

CivilDate CivilFromSeconds(TimeValue t) {
  int64_t days = t / 86400;
  // Division rounds toward zero, so a time before 1970 with a part day left over belongs to the
  // day before: -1 gives day -1, not 0.
  if (t % 86400 < 0) --days;
  // Years are counted from 1 March, which puts the leap day last and lets one formula serve the
  // month lengths. Time 0 gives day 719468, which is era 4, day 135080 of it, year 369, day 306,
  // March-month 10, and so 1 January 1970.
  days += 719468;  // from 1970-01-01 to 0000-03-01
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Taking out the leap days passed so far leaves 365 days to each year. The last term keeps the
  // final day of the era in year 399.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // The five months from March to July have 153 days, and the same pattern of lengths repeats from
  // August.
  const int64_t marchMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * marchMonth + 2) / 5 + 1);
  const int month = static_cast<int>(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
  // January and February close a year that began in March, so their calendar year is one higher.
  const int year = static_cast<int>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
  return {year, month - 1, day};
}

// Month names are the English ones whatever language is loaded; FormatDateNamed gives translated
// names. The named order puts blanks between the parts and ignores sep.
void WriteDate(Out& out, TimeValue t, int order, char sep, int pad, int four) {
  EnsureTables();
  const CivilDate tm = CivilFromSeconds(t);
  switch (order) {
    case kDateOrderNamed:
      out.Puts(kMonthsTitle[tm.tm_mon]);
      out.Put(' ');
      out.Small(tm.tm_mday, pad);
      out.Put(' ');
      out.Year(tm.tm_year, four);
      break;
    case kDateOrderDMY:
      out.Small(tm.tm_mday, pad);
      out.Put(sep);
      out.Small(tm.tm_mon + 1, pad);
      out.Put(sep);
      out.Year(tm.tm_year, four);
      break;
    case kDateOrderYMD:
      out.Year(tm.tm_year, four);
      out.Put(sep);
      out.Small(tm.tm_mon + 1, pad);
      out.Put(sep);
      out.Small(tm.tm_mday, pad);
      break;
    // Month first, and also the fallback for an order value not listed above.
    default:
      out.Small(tm.tm_mon + 1, pad);
      out.Put(sep);
      out.Small(tm.tm_mday, pad);
      out.Put(sep);
      out.Year(tm.tm_year, four);
      break;
  }
}

void WriteTimeOfDay(Out& out, TimeValue t, int pad, int twelveHour, int withSeconds) {
  EnsureTables();
  // Widened to 64 bits so that negating the lowest 32-bit value cannot overflow.
  int64_t v = t;
  if (v < 0) {
    out.Put('-');
    v = -v;
  }
  int hourOfDay = static_cast<int>((v / 3600) % 24);
  int hour = hourOfDay;
  if (twelveHour) {
    hour %= 12;
    // Hours 0 and 12 both leave 0 and are shown as 12; the suffix is taken from hourOfDay, which
    // still tells them apart.
    if (hour == 0) hour = 12;
  }
  out.Small(hour, pad);
  out.Put(':');
  out.Small(static_cast<int>((v / 60) % 60), pad);
  if (withSeconds) {
    out.Put(':');
    out.Small(static_cast<int>(v % 60), pad);
  }
  if (twelveHour) out.Puts(hourOfDay >= 12 ? " PM" : " AM");
}

// Below the limit the hours run on past a day: 262800 seconds give 73:00:00. Zero hours are left
// out, so 65 gives 01:05. From the limit on, the value is taken as a date and only its time of day
// is written.
void WriteClock(Out& out, int64_t v) {
  EnsureTables();
  if (v < 0) {
    out.Put('-');
    v = -v;
  }
  if (v < kDurationLimit) {
    int64_t hours = v / 3600;
    if (hours != 0) {
      if (hours <= 99) {
        // The table ends at 99, so larger hour counts are written as plain numbers.
        out.Puts(DateTables.twoDigit[hours]);
      } else {
        out.Int(hours);
      }
      out.Put(':');
    }
  } else {
    out.Puts(DateTables.twoDigit[(v / 3600) % 24]);
    out.Put(':');
  }
  out.Puts(DateTables.twoDigit[(v / 60) % 60]);
  out.Put(':');
  out.Puts(DateTables.twoDigit[v % 60]);
}

void WriteYMD(Out& out, int fullYear, int month1, int day) {
  out.Year(fullYear, 1);
  out.Put('/');
  out.Small(month1, 1);
  out.Put('/');
  out.Small(day, 1);
}

bool LanguageLoaded() {
  const CommonLayerHooks& hooks = RegisteredCommonLayerHooks();
  // No registered hook means no language, which sends callers to the English names.
  return hooks.language_loaded && hooks.language_loaded();
}

// Fills the name cache; a thread that finds it stale takes the lock, and
// the first one in fills it for all.
std::mutex NamesLock;

// The flag is tested once without the lock, for the usual case, and again under it, because
// another thread may have filled the cache while this one waited.
void EnsureNames() {
  if (DateTables.namesLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(NamesLock);
  if (DateTables.namesLoaded.load(std::memory_order_relaxed)) return;
  memset(DateTables.dayNames, 0, sizeof DateTables.dayNames);
  memset(DateTables.monthCopy, 0, sizeof DateTables.monthCopy);
  memset(DateTables.monthNames, 0, sizeof DateTables.monthNames);
  const CommonLayerHooks& hooks = RegisteredCommonLayerHooks();
  // The hook is called with NamesLock held, so it must not ask for names that lead back here while
  // the cache is stale.
  if (hooks.load_day_month_names && LanguageLoaded()) {
    hooks.load_day_month_names(DateTables.dayNames, DateTables.monthCopy, DateTables.monthNames);
  } else {
    // English names all fit a slot ("Wednesday" is the longest).
    for (int i = 0; i < 7; ++i) {
      // Each name has a slot of 16 bytes, found by index * 16; the copy includes the terminator.
      memcpy(&DateTables.dayNames[i * 16], kDayNames[i], strlen(kDayNames[i]) + 1);
    }
    for (int i = 0; i < 12; ++i) {
      memcpy(&DateTables.monthNames[i * 16], kMonthsTitle[i], sizeof kMonthsTitle[i]);
      memcpy(&DateTables.monthCopy[i * 16], kMonthsTitle[i], sizeof kMonthsTitle[i]);
    }
  }
  // Whatever the loader did, every slot stays a terminated text.
  for (int i = 0; i < 7; ++i) DateTables.dayNames[i * 16 + 15] = '\0';
  DateTables.dayNames[7 * 16] = '\0';
  for (int i = 0; i < 12; ++i) {
    DateTables.monthNames[i * 16 + 15] = '\0';
    DateTables.monthCopy[i * 16 + 15] = '\0';
  }
  // Stored last, with release order, so a reader that sees the flag finds complete names.
  DateTables.namesLoaded.store(1, std::memory_order_release);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Cap on accumulated field numbers: far above any date part, far below
// overflow.
constexpr int kFieldCap = 100000000;

int AccumulateDigit(int n, char c) {
  // Further digits are dropped once the cap is reached. The largest possible result is 99999999 *
  // 10 + 9 = 999999999, which fits an int.
  if (n >= kFieldCap) return n;
  return n * 10 + (c - '0');
}

// A decimal number at an offset of a text (blanks and a sign allowed), 0
// when the text is shorter than the offset.
int NumberAt(const char* text, size_t offset) {
  // strnlen looks no further than the offset, so a short text such as "00/01" read at offset 6
  // gives 0 and nothing past its end is touched.
  if (text == nullptr || strnlen(text, offset + 1) <= offset) return 0;
  const char* p = text + offset;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = (*p++ == '-');
  int n = 0;
  while (IsDigit(*p)) n = AccumulateDigit(n, *p++);
  return neg ? -n : n;
}

}  // namespace

// ---- Tables -------------------------------------------------------------

namespace {

// The digit and month-key tables; run once.
void MakeDateTables() {
  for (int i = 0; i < 100; ++i) {
    DateTables.twoDigit[i][0] = static_cast<char>('0' + i / 10);
    DateTables.twoDigit[i][1] = static_cast<char>('0' + i % 10);
    DateTables.twoDigit[i][2] = '\0';
  }
  for (int i = 0; i < 10000; ++i) {
    DateTables.fourDigit[i][0] = static_cast<char>('0' + i / 1000);
    DateTables.fourDigit[i][1] = static_cast<char>('0' + i / 100 % 10);
    DateTables.fourDigit[i][2] = static_cast<char>('0' + i / 10 % 10);
    DateTables.fourDigit[i][3] = static_cast<char>('0' + i % 10);
    DateTables.fourDigit[i][4] = '\0';
  }
  memset(DateTables.monthHashUpper, 0, sizeof DateTables.monthHashUpper);
  memset(DateTables.monthHashLower, 0, sizeof DateTables.monthHashLower);
  for (int m = 0; m < 12; ++m) {
    // Title and upper case share a table because both start with a capital, which is what
    // MonthFromName chooses by. The stored number is month + 1, so 0 can mean no month.
    DateTables.monthHashUpper[MonthKey(kMonthsTitle[m])] = static_cast<uint8_t>(m + 1);
    DateTables.monthHashUpper[MonthKey(kMonthsUpper[m])] = static_cast<uint8_t>(m + 1);
    DateTables.monthHashLower[MonthKey(kMonthsLower[m])] = static_cast<uint8_t>(m + 1);
  }
  // Must stay the last step, since readers skip initialization as soon as they see the flag.
  DateTables.built.store(1, std::memory_order_release);
}

}  // namespace

void InitDateTables() {
  if (DateTables.built.load(std::memory_order_acquire)) return;
  static std::once_flag once;
  // When several threads arrive together, one builds the tables and the others wait here until it
  // has finished.
  std::call_once(once, MakeDateTables);
}

// The pointer leads into the shared table, so callers must neither change nor free it.
// FourDigitText works the same way.
const char* TwoDigitText(int n) {
  if (n < 0 || n > 99) return nullptr;
  EnsureTables();
  return DateTables.twoDigit[n];
}

const char* FourDigitText(int n) {
  if (n < 0 || n > 9999) return nullptr;
  EnsureTables();
  return DateTables.fourDigit[n];
}

int GetDateOrder() { return kDateOrderMDY; }

// ---- Time values and calendar fields -----------------------------------

TimeValue NowSeconds() {
  std::tm tm{};
  GetLocalNow(&tm);
  return TmToSeconds(&tm);
}

std::tm* GetLocalNow(std::tm* out) {
  if (out == nullptr) return nullptr;
  time_t now = time(nullptr);
  // The year stays counted from 1900 here, as the C library leaves it; TmToSeconds64 recognizes
  // that form.
  if (localtime_r(&now, out) == nullptr) memset(out, 0, sizeof *out);
  return out;
}

TimeValue TmToSecondsRaw(std::tm* t) { return ClampToTimeValue(TmToSeconds64(t)); }

// Month, day and clock fields may lie outside their usual ranges and carry over: 32 January counts
// as 1 February. Of the caller's struct only tm_wday and tm_yday are changed. The pointer must not
// be null.
int64_t TmToSeconds64(std::tm* t) {
  int64_t year = t->tm_year;
  // Both year forms are accepted: 124 and 2024 mean the same year, and anything up to 1899 is read
  // as an offset from 1900.
  if (year <= 1899) year += 1900;
  // A month outside 0-11 carries into the year.
  int64_t mon = t->tm_mon;
  year += FloorDiv(mon, 12);
  mon -= FloorDiv(mon, 12) * 12;
  // Every fourth year is exact for the span a 32-bit time can hold, December 1901 to January 2038,
  // because 2000 was a leap year.
  bool leap = (year % 4) == 0;
  // Leap years (every fourth) from 1970 up to the year before.
  int64_t leapDays = FloorDiv(year - 1, 4) - FloorDiv(1969, 4);
  // For 1 March 1972 this is 59 + 730 + 0 + 1 - 1 + 1 = 790 days; the last 1 is that year's own 29
  // February, which leapDays leaves out.
  int64_t n = kDaysBefore[mon] + 365 * (year - 1970) + leapDays + t->tm_mday - 1 +
              ((leap && mon >= 2) ? 1 : 0);
  // Day 0 was a Thursday, weekday 4. The second remainder brings days before 1970 back into 0 to
  // 6.
  t->tm_wday = static_cast<int>(((n + 4) % 7 + 7) % 7);
  t->tm_yday = static_cast<int>(t->tm_mday + kDaysBefore[mon]);
  return 86400 * n + 3600LL * t->tm_hour + 60LL * t->tm_min + t->tm_sec;
}

TimeValue TmToSeconds(std::tm* t, TimeValue* out) {
  // A null struct gives 0 and leaves the out value unwritten.
  if (t == nullptr) return 0;
  TimeValue v = TmToSecondsRaw(t);
  if (out) *out = v;
  return v;
}

std::tm* SecondsToTm(TimeValue t, std::tm* out, int keep1900) {
  if (out == nullptr) return nullptr;
  // Times before 1970 are dates too (back to December 1901).
  time_t tt = t;
  // gmtime_r rather than localtime_r, because the value already holds local wall-clock time and
  // would otherwise be shifted twice.
  if (gmtime_r(&tt, out) == nullptr) memset(out, 0, sizeof *out);
  if (!keep1900) out->tm_year += 1900;
  return out;
}

TimeValue JulianDayToSeconds(double julianDay) {
  double v = (julianDay - 2440587.501) * 86400.0;
  // NaN fails both range tests below, and converting it or an out-of-range double to an integer is
  // undefined, so all three are settled before the cast.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<TimeValue>(v);
}

// The texts are read at fixed places, days, months and years at 0, 3 and 6, hours and minutes at 0
// and 3, so each field needs its two characters: "00/01/00" adds one month.
TimeValue AddDateOffset(TimeValue t, const char* dayMonthYear, const char* hourMinute) {
  int days = NumberAt(dayMonthYear, 0);
  int months = NumberAt(dayMonthYear, 3);
  int years = NumberAt(dayMonthYear, 6);
  int hours = NumberAt(hourMinute, 0);
  int minutes = NumberAt(hourMinute, 3);
  std::tm tm{};
  SecondsToTm(t, &tm, 0);
  int64_t mon = static_cast<int64_t>(tm.tm_mon) + months;
  // December is month 11; one more gives 12, which carries a year and leaves month 0.
  int64_t year = static_cast<int64_t>(tm.tm_year) + years + FloorDiv(mon, 12);
  mon -= FloorDiv(mon, 12) * 12;
  // Years below 1900 must not go further, since TmToSeconds64 would read them as offsets from
  // 1900.
  if (year < 1900 || year > 100000) return ClampToTimeValue(year < 1900 ? INT32_MIN : INT32_MAX);
  tm.tm_mon = static_cast<int>(mon);
  tm.tm_year = static_cast<int>(year);
  // The day of the month is kept and may run over: 31 January plus one month is taken as 31
  // February, which in 2023 comes out as 3 March.
  int64_t v = TmToSeconds(&tm);
  v += 86400LL * days + 3600LL * hours + 60LL * minutes;
  return ClampToTimeValue(v);
}

// The month counts from 1, as in DateParts, and one past the end carries over: month 13 of 2024 is
// January 2025.
TimeValue MakeTimeValue(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return TmToSecondsRaw(&tm);
}

DateParts SplitTimeValue(TimeValue t) {
  std::tm tm{};
  SecondsToTm(t, &tm, 0);
  return DateParts{tm.tm_year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,  tm.tm_sec,     tm.tm_wday};
}

// Needs the full year, since an offset from 1900 would upset the century rule: 100 stands for 2000
// but is not itself a leap year.
int IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero days for an invalid month means that no day number can pass a check against it.
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

// ---- Formatting ---------------------------------------------------------

char* FormatDate(TimeValue t, char* buf, size_t size, int order, char separator, int pad,
                 int fourDigitYear) {
  Out out(buf, size);
  WriteDate(out, t, order, separator, pad, fourDigitYear);
  // Returns the position after the terminator, not the start of the buffer as FormatDateTime does.
  return out.PastEnd();
}

char* FormatDateNamed(TimeValue t, char* buf, size_t size, int order, char separator, int pad,
                      int fourDigitYear) {
  if (order != kDateOrderNamed) {
    return FormatDate(t, buf, size, order, separator, pad, fourDigitYear);
  }
  EnsureTables();
  Out out(buf, size);
  std::tm tm{};
  SecondsToTm(t, &tm, 0);
  // Each part goes in whole or not at all; a short buffer ends the date
  // early rather than cutting a word.
  const char* name = GetMonthName(tm.tm_mon);
  // Day and year are first built in a small local buffer, so their full length is known before
  // anything is copied. The same buffer can serve twice because its text has already been copied
  // into out.
  if (out.Fits(strlen(name))) {
    out.Puts(name);
    char part[16];
    Out p(part, sizeof part);
    p.Put(' ');
    p.Small(tm.tm_mday, pad);
    if (out.Fits(p.len)) {
      out.Puts(part);
      Out y(part, sizeof part);
      y.Put(' ');
      y.Year(tm.tm_year, fourDigitYear);
      if (out.Fits(y.len)) out.Puts(part);
    }
  }
  return out.PastEnd();
}

namespace {

// The clock of a time stamp, also before 1970 (a duration keeps its sign).
TimeValue StampTimeOfDay(TimeValue t) { return static_cast<TimeValue>((t % 86400 + 86400) % 86400); }

}  // namespace

char* FormatDateTime(TimeValue t, char* buf, size_t size) {
  Out out(buf, size);
  // Zero stands for "no time", so the first second of 1970 cannot be shown as a date.
  if (t == 0) {
    out.Puts("(N/A)");
    return buf;
  }
  WriteDate(out, t, kDateOrderNamed, '/', 1, 1);
  out.Put(' ');
  WriteTimeOfDay(out, StampTimeOfDay(t), 1, 0, 1);
  return buf;
}

char* FormatDateTimeNamed(TimeValue t, char* buf, size_t size) {
  Out out(buf, size);
  if (t == 0) {
    out.Puts("(N/A)");
    return buf;
  }
  // Holds 15 characters. A date that needs more loses its year as a whole: a nine-letter month
  // would need 9 + 3 + 5 = 17.
  char date[16];
  FormatDateNamed(t, date, sizeof date, kDateOrderNamed, '/', 1, 1);
  out.Puts(date);
  out.Put(' ');
  WriteTimeOfDay(out, StampTimeOfDay(t), 1, 0, 1);
  return buf;
}

char* FormatDateClock(TimeValue t, char* buf, size_t size) {
  Out out(buf, size);
  // Zero again means no time, but here the text stays empty instead of "(N/A)".
  if (t == 0) return buf;
  WriteDate(out, t, GetDateOrder(), '/', 1, 1);
  out.Put(' ');
  WriteClock(out, t);
  return buf;
}

char* FormatClock(int32_t seconds, char* buf, size_t size) {
  Out out(buf, size);
  WriteClock(out, seconds);
  return buf;
}

char* FormatDateMDY(const std::tm* t, char* buf, size_t size, int yearFrom1900) {
  EnsureTables();
  Out out(buf, size);
  if (t == nullptr) return buf;
  out.Small(t->tm_mon + 1, 1);
  out.Put('/');
  out.Small(t->tm_mday, 1);
  out.Put('/');
  // The flag tells which year form the struct has: nonzero for years counted from 1900, zero for
  // full years.
  out.Year(t->tm_year + (yearFrom1900 ? 1900 : 0), 1);
  return buf;
}

char* FormatDateYMD(const std::tm* t, char* buf, size_t size) {
  EnsureTables();
  Out out(buf, size);
  if (t == nullptr) return buf;
  // Expects the year counted from 1900, the form ParseDateText leaves behind.
  WriteYMD(out, t->tm_year + 1900, t->tm_mon + 1, t->tm_mday);
  return buf;
}

// Writes the form ParseStoredDateTime reads back, such as 2024/03/05,14:07:09, with the date alone
// when withTime is zero.
char* FormatStoredDateTime(TimeValue t, char* buf, size_t size, int withTime) {
  EnsureTables();
  Out out(buf, size);
  std::tm tm{};
  SecondsToTm(t, &tm, 1);
  WriteYMD(out, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  if (withTime) {
    // The time of day, also for times before 1997, which WriteClock would
    // write as a duration since 1970 (that reads back days later).
    out.Put(',');
    out.Puts(DateTables.twoDigit[tm.tm_hour]);
    out.Put(':');
    out.Puts(DateTables.twoDigit[tm.tm_min]);
    out.Put(':');
    out.Puts(DateTables.twoDigit[tm.tm_sec]);
  }
  return buf;
}

// A text that does not fit the pattern leaves the buffer as it was, so the caller can put a
// default there beforehand.
char* FormatMonthNameDate(const char* text, char* buf, size_t size, int catalogueNames) {
  if (text == nullptr || buf == nullptr || size == 0) return buf;
  // "MM/DD/YYYY" or "MM/YYYY": two or three numbers of at most four digits.
  int nums[3] = {0, 0, 0};
  int count = 0;
  const char* p = text;
  while (count < 3) {
    int digits = 0;
    int n = 0;
    // Reads up to five digits so that a number that is too long is noticed and refused below
    // instead of being split.
    while (IsDigit(*p) && digits < 5) {
      n = n * 10 + (*p++ - '0');
      ++digits;
    }
    if (digits == 0 || digits > 4) return buf;
    nums[count++] = n;
    if (*p == '\0') break;
    if (*p != '/') return buf;
    ++p;
  }
  if (*p != '\0' || count < 2) return buf;
  int month = nums[0];
  if (month < 1 || month > 12) return buf;
  int year = count == 3 ? nums[2] : nums[1];
  // 24 becomes 2024, 99 becomes 1999, and 124, a count from 1900, becomes 2024. Four-digit years
  // from 1000 on stay as they are.
  if (year < 70) {
    year += 2000;
  } else if (year <= 999) {
    year += 1900;
  }
  const char* name =
      catalogueNames ? GetCatalogString(CatalogMonthIds[month - 1]) : kMonthsTitle[month - 1];
  // A catalogue without this text falls back to the English month.
  if (name == nullptr) name = kMonthsTitle[month - 1];
  if (count == 3) {
    snprintf(buf, size, "%s %02d %04d", name, nums[1], year);
  } else {
    snprintf(buf, size, "%s %04d", name, year);
  }
  return buf;
}

// ---- Reading dates and clock texts -------------------------------------

int ParseDateText(const char* text, std::tm* out, int order) {
  // Cleared before any check, so a failed parse leaves zeros rather than old fields, and a good
  // one has its clock at 00:00.
  if (out) memset(out, 0, sizeof *out);
  if (text == nullptr || out == nullptr) return 0;
  int fields[3] = {0, 0, 0};
  int count = 0;
  const char* p = text;
  // Bytes at or below '/' (NUL, blank, '-', '.', ',', '/', and 0x80 and up
  // as signed chars) end a field; a run of them counts as one break.
  auto isBreak = [](char c) { return static_cast<signed char>(c) <= '/'; };
  // Stops after three fields and ignores the rest, which lets ParseStoredDateTime pass a text that
  // still has its clock attached.
  while (count < 3) {
    while (*p && isBreak(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    int n = 0;
    bool digits = false;
    while (!isBreak(*p)) {
      if (IsDigit(*p)) {
        n = AccumulateDigit(n, *p);
        digits = true;
      }
      ++p;
    }
    // Only a field without a digit is tried as a month name; in "5th" the letters are skipped and
    // 5 remains.
    if (!digits) {
      char name[4] = {0, 0, 0, 0};
      for (int i = 0; i < 3 && start + i < p; ++i) name[i] = start[i];
      n = MonthFromName(name);
    }
    fields[count++] = n;
  }
  if (count < 2) return 0;
  int day, month, year;
  // Two fields are month and year whatever the order, and give the first of that month.
  if (count == 2) {
    month = fields[0];
    year = fields[1];
    day = 1;
  } else if (order == kDateOrderDMY) {
    day = fields[0];
    month = fields[1];
    year = fields[2];
  } else if (order == kDateOrderYMD) {
    year = fields[0];
    month = fields[1];
    day = fields[2];
  } else {
    month = fields[0];
    day = fields[1];
    year = fields[2];
  }
  // The result counts from 1900: 24 becomes 124, 99 stays 99 and 2024 becomes 124.
  if (year <= 69) {
    year += 100;
  } else if (year > 1000) {
    year -= 1900;
  }
  // The month is tested before the day limit is looked up, and 30 February fails here. Nothing is
  // stored in out until this has passed.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year + 1900)) return 0;
  out->tm_year = year;
  out->tm_mon = month - 1;
  out->tm_mday = day;
  return 1;
}

namespace {

// "hh:mm:ss" at text, the usual clock: its three numbers, else false. Each
// byte is looked at only when the ones before it matched.
bool TakeFullClock(const char* p, int* h, int* m, int* s) {
  if (!(IsDigit(p[0]) && IsDigit(p[1]) && p[2] == ':' && IsDigit(p[3]) && IsDigit(p[4]) && p[5] == ':' &&
        IsDigit(p[6]) && IsDigit(p[7])))
    return false;
  *h = (p[0] - '0') * 10 + (p[1] - '0');
  *m = (p[3] - '0') * 10 + (p[4] - '0');
  *s = (p[6] - '0') * 10 + (p[7] - '0');
  return true;
}

}  // namespace

int ParseClockText(const char* text, std::tm* out) {
  if (text == nullptr) return 0;
  // The common form takes this short path; the code below handles signs, single digits and missing
  // parts.
  if (int h, m, s; TakeFullClock(text, &h, &m, &s)) {
    if (out) {
      out->tm_hour = h;
      out->tm_min = m;
      out->tm_sec = s;
    }
    return 3600 * h + 60 * m + s;
  }
  const char* p = text;
  bool neg = false;
  if (!IsDigit(*p)) {
    // One leading character that is not a digit is skipped, and only '-' makes the result
    // negative: "-1:30" gives -5400.
    neg = (*p == '-');
    if (*p) ++p;
  }
  // An unreadable text gives 0 just as midnight does, and leaves out untouched.
  if (!IsDigit(*p)) return 0;
  int h = *p++ - '0';
  if (IsDigit(*p)) h = h * 10 + (*p++ - '0');
  int m = 0, s = 0;
  if (*p == ':') {
    ++p;
    for (int i = 0; i < 2 && IsDigit(*p); ++i) m = m * 10 + (*p++ - '0');
    if (*p == ':') {
      ++p;
      for (int i = 0; i < 2 && IsDigit(*p); ++i) s = s * 10 + (*p++ - '0');
    }
  }
  if (out) {
    // The fields carry no sign, which shows only in the returned seconds.
    out->tm_hour = h;
    out->tm_min = m;
    out->tm_sec = s;
  }
  int v = 3600 * h + 60 * m + s;
  return neg ? -v : v;
}

int ParseStoredDateTime(const char* text, TimeValue* out) {
  std::tm tm{};
  if (!ParseDateText(text, &tm, kDateOrderYMD)) return 0;
  int64_t v = TmToSeconds(&tm);
  // A null text has already been refused by ParseDateText, so the search has a string to work on.
  // Without a comma the result is 00:00 of the day.
  const char* comma = strchr(text, ',');
  if (comma) v += ParseClockText(comma + 1);
  if (out) *out = ClampToTimeValue(v);
  return 1;
}

int ParseLooseDate(const char* text, TimeValue* out) {
  if (text == nullptr) return 0;
  char canonical[kLogDateSize];
  // The text is first normalized and then read month first. Writing it out and reading it back as
  // a stored date leaves the conversion to ParseStoredDateTime; the time of day is not carried
  // over.
  if (NormalizeLogDateByOrder(text, canonical, sizeof canonical, kLogDateAuto) == nullptr) return 0;
  std::tm tm{};
  if (!ParseDateText(canonical, &tm, kDateOrderMDY)) return 0;
  char stored[32];
  FormatDateYMD(&tm, stored, sizeof stored);
  return ParseStoredDateTime(stored, out);
}

int MonthFromName(const char* text) {
  if (text == nullptr || strnlen(text, 3) < 3) return 0;
  EnsureTables();
  uint8_t key = MonthKey(text);
  // The case of the first letter chooses the table. Only three letters are used, so "March" and
  // "Mar" give the same month, and 0 means none.
  return text[0] < 'a' ? DateTables.monthHashUpper[key] : DateTables.monthHashLower[key];
}

// Decides by the few letters that tell capitalized names apart: the third separates Jun from Jul
// and Mar from May. It has no failure value, and a null or unknown text counts as December.
int MonthFromAbbrev(const char* text) {
  if (text == nullptr) return 12;
  char c0 = text[0];
  // Each letter is read only if the one before it was not the terminator, so shorter texts are not
  // overrun.
  char c1 = c0 ? text[1] : '\0';
  char c2 = c1 ? text[2] : '\0';
  switch (c0) {
    case 'A':
      return c1 == 'p' ? 4 : 8;
    case 'F':
      return 2;
    case 'J':
      if (c1 == 'a') return 1;
      return c2 == 'n' ? 6 : 7;
    case 'M':
      return c2 == 'r' ? 3 : 5;
    case 'O':
      return 10;
    case 'S':
      return 9;
    case 'N':
      return 11;
    default:
      return 12;
  }
}

// ---- Names --------------------------------------------------------------

const char* GetMonthName(int month) {
  // An out-of-range month gives a text, not null, so FormatDateNamed can measure the result
  // without a check.
  if (month < 0 || month > 11) return "Invalid Month";
  if (LanguageLoaded()) {
    EnsureNames();
    return &DateTables.monthNames[month * 16];
  }
  return kMonthsTitle[month];
}

const char* GetDayName(int day) {
  if (day < 0 || day > 6) return "Invalid Day";
  // Goes through the cache even without a language, since EnsureNames then fills it with the
  // English names.
  EnsureNames();
  return &DateTables.dayNames[day * 16];
}

const char* GetMonthNameOfTime(TimeValue t) {
  std::tm tm{};
  SecondsToTm(t, &tm, 1);
  return GetMonthName(tm.tm_mon);
}

const char* GetDayNameOfTime(TimeValue t) {
  std::tm tm{};
  SecondsToTm(t, &tm, 1);
  return GetDayName(tm.tm_wday);
}

// Needed after a language change: names cached earlier, the English ones included, otherwise stay
// in use. Pointers already handed out lead into the cache and will show the new text after the
// next fill.
void ResetDayMonthNames() { DateTables.namesLoaded.store(0, std::memory_order_release); }

// Stays English in every language, so NamedValue can match "jan" to "dec" independently of the
// name cache.
const char* EnglishMonthAbbrev(int month) {
  if (month < 0 || month > 11) return nullptr;
  return kMonthsTitle[month];
}
