// Parsing and formatting of numbers: decimal and hexadecimal texts,
// big-endian four-byte codes, grouped thousands, fixed decimals, byte sizes,
// and the date carried in a log file name.
#pragma once

#include <cstddef>
#include <cstdint>

// Decimal digits to an int: blanks (' ' only) are skipped anywhere, no sign
// is accepted, the first other byte ends the number; wraps on overflow.
// `count` (optional) receives the number of digits read. 0 for NULL.
int ParseDecimalCount(const char* text, int* count);
int ParseDecimal(const char* text);

// A byte count of a log line, in 64 bits: blanks skipped, digits up to the
// first other character. 0 for "-", an empty field or NULL; a count that is
// no number or does not fit gives 0 and sets *bad.
int64_t ParseByteCount(const char* text, bool* bad);

// total + n in 64 bits, held to the int32 range: stored durations (seconds
// of sessions and time online) never wrap when log times jump.
inline int32_t AddClamped32(int32_t total, int64_t n) {
  const int64_t sum = static_cast<int64_t>(total) + n;
  return sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum));
}

// total + n held to the int64 range: byte totals stop at the largest count
// rather than wrap into negative or small numbers.
inline int64_t AddSaturated64(int64_t total, int64_t n) {
  int64_t sum;
  if (!__builtin_add_overflow(total, n, &sum)) return sum;
  return n > 0 ? INT64_MAX : INT64_MIN;
}

// At most eight hexadecimal digits of either case; 0 for NULL.
uint32_t ParseHex(const char* text);

// Decimal text zero-padded on the left to `width` digits ('-' in front of
// negative values, not counted), in one shared static buffer that the next
// call of either overwrites.
const char* IntToDecimal(int value, int width);
const char* Int64ToDecimal(int64_t value, int width);

// Number texts with ',' between groups of three digits. `dest` holds at
// least kNumberTextSize bytes. Return the length.
constexpr size_t kNumberTextSize = 64;
int FormatIntGrouped(int value, char* dest);
int FormatInt64Grouped(int64_t value, char* dest);
int FormatRealGrouped(double value, char* dest);  // "%.2f" then grouped

// Inserts ',' in place before every digit that has a digit before it and
// stands a multiple of three places left of the decimal point (the last
// '.', or the end). The buffer must have room. Returns the new length.
int InsertThousandsSeparators(char* text);

// "%.2lf %s" of count in the largest unit below it: "b ", "kb", "mb", "gb",
// "tb" for powers of `step` (callers pass 1000). Counts of step^5 or more
// stay in "tb". Bounded by destSize. Returns the length written.
int FormatByteSize(int64_t count, char* dest, size_t destSize, int64_t step);

// The date in a log file name: the first six digits of the text read as
// YYMMDD ("ex030626" is 26 June 2003; years below 70 are 20YY, others
// 19YY). Returns the time value of 00:00 of that day, or 0 when the text
// holds fewer than six digits or the month or day is out of range.
int32_t ParseSixDigitDate(const char* text);
