// Log dates: the many date and clock forms of server logs brought to the
// canonical "MM/DD/YYYY" (and 24-hour clock texts) that the log parsers hand
// on. These run once per log line: no allocation, fixed offsets only after
// a length check, and an unusable field gives nullptr, never an over-read.
#pragma once

#include <cstddef>

// Three numbers or month names in a log date order (0 automatic, 1 D/M/Y,
// 2 M/D/Y, 3 Y/M/D) to "MM/DD/YYYY" in buf (at least kLogDateSize bytes).
// The automatic order reads month first and switches to day first when the
// first number is above 12, the second field is a month name, or the second
// number has a leading zero that the first lacks; once switched, the process
// keeps reading ambiguous dates day first. A nullptr text clears that flag.
// Returns buf, or nullptr for an empty or unusable date.
char* NormalizeLogDateByOrder(const char* text, char* buf, size_t size, int logDateOrder);

// Three numbers or month names in the common orders (year first when the
// first is 32 or more, day first when the month name is second, else month
// first); a leading weekday such as "Thu. " is skipped. Returns buf, or
// nullptr when the first two numbers are both 0.
char* NormalizeLogDate(const char* text, char* buf, size_t size);

// 0 for a clock a day does not have ("25:00:00", "99:99:99"); 1 for a good
// one or a text that starts with no digit.
int ValidClockText(const char* text);

// "Thu Aug  1 10:32:18 1996" rewritten in place to "08/01/1996". Returns
// text, or nullptr (text untouched) when it is shorter than 24 characters.
char* ConvertCtimeDate(char* text);

// "YYYY-MM-DD" to "MM/DD/YYYY". nullptr when shorter than 10 characters.
char* ConvertIsoDate(const char* text, char* buf, size_t size);

// "YYMMDD" to "MM/DD/YYYY" (a year beginning with '9' is 19YY, else 20YY).
// nullptr when shorter than 6 characters.
char* ConvertYymmddDate(const char* text, char* buf, size_t size);

// "Jun 26 2003" (month name, day, year) to "06/26/2003"; a text that does not
// read as these three is copied unchanged. Returns buf.
char* ConvertMonthNameDate(const char* text, char* buf, size_t size);

// "hhmmss" to "hh:mm:ss" in out (kClockTextSize bytes at least); nullptr
// when shorter than 6 characters or out is too small.
inline constexpr size_t kClockTextSize = 9;
const char* FormatCompactClock(const char* text, char* out, size_t size);

// A twelve-hour clock ("1:40:05 PM") to the 24-hour form ("13:40:05") in
// out; texts that need no change ("10:30 AM", "12:00:00 PM") or do not fit
// come back as given.
inline constexpr size_t kAmPmClockSize = 64;
const char* ConvertAmPmClock(const char* text, char* out, size_t size);
