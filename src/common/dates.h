// Time values and their text forms.
//
// A time value is a signed 32-bit count of seconds since 1970-01-01 00:00 of
// local wall-clock time: the current local calendar fields are converted as
// if they were UTC, and every conversion back is plain UTC arithmetic. There
// is no time zone and no daylight flag. 0 means "no date" and is shown as
// "(N/A)". Conversions that land beyond the 32-bit range are held at the
// nearest end of it (2038-01-19 03:14:07 at the top).
//
// Broken-down times are the C library's std::tm (month 0-11, weekday 0-6
// with 0 = Sunday). Its year is counted from 1900 or the full year; each
// function says which, and TmToSecondsRaw accepts both.
//
// Formatters write into a caller's buffer of a given size and cut their
// output to fit (always terminated when size > 0). The shared tables are made
// once (InitDateTables, or the first function that needs them) and the name
// cache is filled under a lock (common/state.h), so any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

using TimeValue = int32_t;

// Date order types. Formatting also takes kDateOrderNamed ("Jun 26 2003").
enum : int {
  kDateOrderNamed = -1,
  kDateOrderMDY = 0,
  kDateOrderDMY = 1,
  kDateOrderYMD = 2,
};

// Log date order setting: 0 automatic, 1 DD/MM/YY, 2 MM/DD/YY, 3 YY/MM/DD.
enum : int {
  kLogDateAuto = 0,
  kLogDateDMY = 1,
  kLogDateMDY = 2,
  kLogDateYMD = 3,
};

// Size of a canonical log date "MM/DD/YYYY" with its terminator.
constexpr size_t kLogDateSize = 11;

// ---- Tables -------------------------------------------------------------

// Builds the "00".."99" and "0000".."9999" texts and the month-name hash
// tables. Run once at start-up; later calls do nothing.
void InitDateTables();
// "00".."99" for 0..99; nullptr outside.
const char* TwoDigitText(int n);
// "0000".."9999" for 0..9999; nullptr outside.
const char* FourDigitText(int n);

// The order of dates shown to and typed by the user: always month first.
int GetDateOrder();

// ---- Time values and calendar fields -----------------------------------

// The current time value (local calendar fields read as UTC).
TimeValue NowSeconds();
// The current local calendar fields (year counted from 1900); nullptr for a
// nullptr argument.
std::tm* GetLocalNow(std::tm* out);
// Seconds since 1970 of the calendar fields; a year of 1899 or less is
// counted from 1900. Also sets tm_wday and tm_yday (day of year from 1, the
// leap day not included). Uses the four-year leap rule (exact 1901-2099).
TimeValue TmToSecondsRaw(std::tm* t);
// TmToSecondsRaw, also stored through out when given; 0 for a nullptr record.
TimeValue TmToSeconds(std::tm* t, TimeValue* out = nullptr);
// TmToSecondsRaw without the 32-bit limit (years to 9999 and before 1970).
int64_t TmToSeconds64(std::tm* t);
// UTC breakdown of a value (a negative value is taken as 0); with keep1900
// 0 the year becomes the full year. Returns out (nullptr for nullptr).
std::tm* SecondsToTm(TimeValue t, std::tm* out, int keep1900);
// (day - 2440587.501) * 86400, truncated.
TimeValue JulianDayToSeconds(double julianDay);
// Adds "DD/MM/YY" days, months and years and "hh:mm" hours and minutes to a
// value (months and years on the calendar fields, the rest as seconds).
// Either text may be nullptr or short; missing numbers count as 0.
TimeValue AddDateOffset(TimeValue t, const char* dayMonthYear, const char* hourMinute);

// Plain calendar helpers (full years, months 1-12).
struct DateParts {
  int year;    // full year
  int month;   // 1-12
  int day;     // 1-31
  int hour;
  int minute;
  int second;
  int weekday; // 0 = Sunday
};
// The time value of a calendar moment.
TimeValue MakeTimeValue(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0);
// The calendar fields of a value (a negative value is taken as 0).
DateParts SplitTimeValue(TimeValue t);
// Gregorian leap year of a full year.
int IsLeapYear(int year);
// Days in a month (1-12) of a full year; 0 for a month outside 1-12.
int DaysInMonth(int month, int year);

// ---- Formatting ---------------------------------------------------------
// FormatDate, FormatDateNamed and FormatTimeOfDay return the position just
// past the terminator they wrote, so a caller may put a blank over the
// terminator and write on. The others return buf.

// order 0 M/D/Y, 1 D/M/Y, 2 Y/M/D, -1 "Jan 26 2003"; month and day get two
// digits when above 9 or with pad; the year four digits with fourDigitYear,
// else its last two.
char* FormatDate(TimeValue t, char* buf, size_t size, int order, char separator, int pad,
                 int fourDigitYear);
// As FormatDate, but order -1 uses the language's month name; each part is
// written only while it fits in size.
char* FormatDateNamed(TimeValue t, char* buf, size_t size, int order, char separator, int pad,
                      int fourDigitYear);
// "Jun 26 2003 17:29:50"; "(N/A)" for 0.
char* FormatDateTime(TimeValue t, char* buf, size_t size);
// As FormatDateTime with the language's month name.
char* FormatDateTimeNamed(TimeValue t, char* buf, size_t size);
// "06/26/2003 17:29:50" (date order, padded, four-digit year, FormatClock);
// empty for 0.
char* FormatDateClock(TimeValue t, char* buf, size_t size);
// A duration ("01:05", "01:02:05", "25:00:00") or, from 9999 days on, the
// clock time of an absolute value ("09:05:00"). Negative with a leading '-'.
char* FormatClock(int32_t seconds, char* buf, size_t size);
// "MM/DD/YYYY"; 1900 is added to the year when yearFrom1900 is set.
char* FormatDateMDY(const std::tm* t, char* buf, size_t size, int yearFrom1900);
// "YYYY/MM/DD" of a record whose year is counted from 1900.
char* FormatDateYMD(const std::tm* t, char* buf, size_t size);
// The stored form "YYYY/MM/DD", with withTime followed by "," and FormatClock.
char* FormatStoredDateTime(TimeValue t, char* buf, size_t size, int withTime);
// "MM/DD/YYYY" or "MM/YYYY" to "Mmm DD YYYY" or "Mmm YYYY" with the month
// abbreviation of the catalogue (catalogueNames 1) or the English table.
// Years below 70 count as 20xx, up to 999 as 19xx. Any other text leaves buf
// untouched. Returns buf.
char* FormatMonthNameDate(const char* text, char* buf, size_t size, int catalogueNames);

// ---- Reading dates and clock texts -------------------------------------

// Reads up to three fields (month/day/year, day/month/year or year/month/day
// for order 0, 1, 2) into out (year counted from 1900, month 0-11, clock
// fields 0). Two fields are month and year, day 1. A field without digits is
// a month name. Returns 1, or 0 for an unusable text (fewer than two
// fields, a month outside 1-12 or a day outside 1-31). nullptr clears out.
int ParseDateText(const char* text, std::tm* out, int order);
// "[-]h:mm:ss" to seconds (negative with a leading '-'); minutes and seconds
// may be missing. Sets the clock fields of out when given. 0 for no digits.
int ParseClockText(const char* text, std::tm* out = nullptr);
// The stored form "YYYY/MM/DD[,hh:mm:ss]". Returns 1 and sets out, or 0 and
// leaves out alone.
int ParseStoredDateTime(const char* text, TimeValue* out);
// Any log-style date (automatic order) to the value of 00:00 of that day.
// Returns 1 and sets out, or 0.
int ParseLooseDate(const char* text, TimeValue* out);
// Month 1-12 of a three-letter name ("Jan", "JAN", "jan", ...), 0 when not a
// month or shorter than three characters. The names are told by a byte hash,
// so some other words read as a month ("Fri" gives 1).
int MonthFromName(const char* text);
// Month 1-12 of an English abbreviation by its letters; unknown gives 12.
int MonthFromAbbrev(const char* text);

// ---- Names --------------------------------------------------------------

// The language's month name for 0-11 once a language is loaded, else the
// English abbreviation; "Invalid Month" outside 0-11.
const char* GetMonthName(int month);
// The language's day name for 0-6 (0 = Sunday); "Invalid Day" outside.
const char* GetDayName(int day);
const char* GetMonthNameOfTime(TimeValue t);
const char* GetDayNameOfTime(TimeValue t);
// Marks the cached names stale; the next lookup reloads them.
void ResetDayMonthNames();
// English month abbreviation "Jan".."Dec" for 0-11; nullptr outside.
const char* EnglishMonthAbbrev(int month);
