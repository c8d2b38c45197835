/*
 * Brings log dates and clocks into fixed text forms. The two Normalize functions for dates split
 * the text into three fields, decide which is month, day and year, and pass them to
 * WriteCanonical, which refuses days outside the calendar. The fixed-layout converters just move
 * characters after a length check and do not check the calendar. Two things outlive a call: the
 * day-first flag in DateTables, used by NormalizeLogDateByOrder, and the per-thread memo of
 * NormalizeLogDate.
 */
#include "common/dateformats.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common/dates.h"
#include "common/state.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits are ignored once a number reaches this cap, so the largest value is 999999999, which fits
// a 32-bit int.
constexpr int kFieldCap = 100000000;
constexpr int kYearZero = -1;  // a field of three or more zeros

struct LogDateField {
  int value;
  bool isName;      // no digits: read as a month name
  char firstChar;
};

// Reads up to three fields. A byte below '0' (0x80 and up included, as
// signed chars) or ':' ends a field, and a run of such bytes counts as one
// break; digits accumulate; other bytes are skipped; a field without digits
// is a month name. Returns the number of fields read.
int ReadLogDateFields(const char* p, LogDateField fields[3]) {
  // Slash, dash, dot, comma and blank all lie below '0', so one test covers them. The NUL counts
  // as a break too, hence the separate *p checks in the loops.
  auto isBreak = [](char c) { return static_cast<signed char>(c) < '0' || c == ':'; };
  int count = 0;
  while (count < 3) {
    while (*p && isBreak(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    int n = 0;
    bool digits = false;
    while (*p && !isBreak(*p)) {
      if (IsDigit(*p)) {
        if (n < kFieldCap) n = n * 10 + (*p - '0');
        digits = true;
      }
      ++p;
    }
    LogDateField& f = fields[count++];
    f.firstChar = *start;
    f.isName = !digits;
    if (digits) {
      // "0000" is a year 0, not the year 2000 that "00" means.
      f.value = (n == 0 && p - start >= 3) ? kYearZero : n;
    } else {
      // A name is judged by its first three characters; a shorter one is padded with NULs. A field
      // such as "6th" has a digit and counts as the number 6.
      char name[4] = {0, 0, 0, 0};
      for (int i = 0; i < 3 && start + i < p; ++i) name[i] = start[i];
      f.value = MonthFromName(name);
    }
  }
  // Fields that were not found are set to zero, so callers may read all three whatever the count.
  for (int i = count; i < 3; ++i) fields[i] = LogDateField{0, false, '\0'};
  return count;
}

// 69 becomes 2069, 70 becomes 1970, and 103, a count from 1900, becomes 2003. A written year zero
// stays 0, which WriteCanonical refuses.
int NormalizeLogYear(int year) {
  if (year == kYearZero) return 0;
  if (year <= 69) return year + 2000;
  if (year <= 999) return year + 1900;
  return year;
}

// Writes "MM/DD/YYYY"; nullptr for a day the calendar does not have (Feb
// 30, day 0 or 32, month 13, year 0): such a line is invalid, never moved
// to another day.
char* WriteCanonical(char* buf, size_t size, int month, int day, int year) {
  if (buf == nullptr || size < kLogDateSize) return nullptr;
  // Month and year are checked before they are passed to DaysInMonth. On any refusal buf is left
  // as it was.
  if (month < 1 || month > 12 || day < 1 || year < 1 || year > 9999) return nullptr;
  if (day > DaysInMonth(month, year)) return nullptr;
  // The three texts are read after all three calls, so these helpers must not hand back one shared
  // buffer.
  const char* mm = TwoDigitText(month);
  const char* dd = TwoDigitText(day);
  const char* yyyy = FourDigitText(year);
  buf[0] = mm[0];
  buf[1] = mm[1];
  buf[2] = '/';
  buf[3] = dd[0];
  buf[4] = dd[1];
  buf[5] = '/';
  memcpy(buf + 6, yyyy, 4);
  buf[10] = '\0';
  return buf;
}

}  // namespace

int ValidClockText(const char* text) {
  if (!text) return 1;
  // "h:mm" or "hh:mm[:ss]" with hours to 23, minutes to 59, seconds to 60.
  const char* p = text;
  // Up to three digits are read so that "123:00" is seen as too long, while h stays small.
  int h = 0, digits = 0;
  while (IsDigit(*p) && digits < 3) h = h * 10 + (*p++ - '0'), ++digits;
  if (digits == 0) return 1;  // no clock here: nothing to check
  if (digits > 2 || h > 23) return 0;
  // The first limit is for minutes, the second for seconds. "10:30" ends at the missing second
  // colon, and what follows the clock, such as " PM", is not checked.
  for (int limit : {59, 60}) {
    if (*p != ':') break;
    ++p;
    if (!IsDigit(p[0]) || !IsDigit(p[1])) return 0;
    if ((p[0] - '0') * 10 + (p[1] - '0') > limit) return 0;
    p += 2;
  }
  return 1;
}

char* NormalizeLogDateByOrder(const char* text, char* buf, size_t size, int logDateOrder) {
  if (text == nullptr) {
    DateTables.dayFirstFlag = 0;
    return nullptr;
  }
  if (buf == nullptr || size < kLogDateSize) return nullptr;
  LogDateField f[3];
  if (ReadLogDateFields(text, f) == 0) return nullptr;
  // This happens before the order is looked at, so a month name in second place also affects later
  // calls in the automatic order.
  if (f[1].isName) DateTables.dayFirstFlag = 1;
  int month, day, year;
  switch (logDateOrder) {
    case kLogDateDMY:
      day = f[0].value;
      month = f[1].value;
      year = f[2].value;
      break;
    case kLogDateMDY:
      month = f[0].value;
      day = f[1].value;
      year = f[2].value;
      break;
    case kLogDateYMD:
      year = f[0].value;
      month = f[1].value;
      day = f[2].value;
      break;
    default:
      month = f[0].value;
      day = f[1].value;
      year = f[2].value;
      // 32 or more can be neither day nor month. This test comes first because a leading year is
      // also above 12 and would otherwise be taken for a day.
      if (f[0].value >= 32) {
        year = f[0].value;
        month = f[1].value;
        day = f[2].value;
      } else if (!f[0].isName &&
                 (DateTables.dayFirstFlag || f[0].value > 12 ||
                  (f[1].firstChar == '0' && f[0].firstChar != '0'))) {
        // A month name in front ("Aug 06 2000") always means month first.
        if (f[1].value <= 12) {
          month = f[1].value;
          day = f[0].value;
          DateTables.dayFirstFlag = 1;
        }
      }
      break;
  }
  return WriteCanonical(buf, size, month, day, NormalizeLogYear(year));
}

namespace {

char* NormalizeLogDateText(const char* text, char* buf, size_t size);

// The last date text read and what it became: logs are in time order, so
// nearly every line repeats the date of the line before it. Per thread.
struct LogDateMemo {
  // Texts of 32 characters or more do not fit and are parsed each time.
  char text[32];
  char canonical[kLogDateSize];
  bool valid;
};
thread_local LogDateMemo LastLogDate;

}  // namespace

char* NormalizeLogDate(const char* text, char* buf, size_t size) {
  if (text == nullptr || buf == nullptr || size < kLogDateSize) return nullptr;
  LogDateMemo& memo = LastLogDate;
  // A hit skips the parsing. This holds because NormalizeLogDateText does not look at the
  // day-first flag; if it did, a remembered result could become stale.
  if (memo.valid && strcmp(memo.text, text) == 0) {
    memcpy(buf, memo.canonical, kLogDateSize);
    return buf;
  }
  char* canonical = NormalizeLogDateText(text, buf, size);
  const size_t length = strnlen(text, sizeof memo.text);
  // A refused date clears the memo, so a hit never has to stand for a failure.
  memo.valid = canonical != nullptr && length < sizeof memo.text;
  if (memo.valid) {
    memcpy(memo.text, text, length + 1);
    memcpy(memo.canonical, canonical, kLogDateSize);
  }
  return canonical;
}

namespace {

char* NormalizeLogDateText(const char* text, char* buf, size_t size) {
  // Skips the three letters, the dot and one separator: "Thu. 08/06/2000" is read from "08".
  if (strnlen(text, 4) == 4 && text[3] == '.') {
    if (strnlen(text, 5) < 5) return nullptr;
    text += 5;
  }
  LogDateField f[3];
  ReadLogDateFields(text, f);
  int a = f[0].value, b = f[1].value, c = f[2].value;
  // An empty text gives zeros in all fields and ends here.
  if (a == 0 && b == 0) return nullptr;
  int month, day, year;
  // Unlike the automatic order, no choice is carried over: "13/08/2000" is taken as month 13 and
  // refused.
  if (a >= 32) {
    year = a;
    month = b;
    day = c;
  } else if (f[1].isName) {
    day = a;
    month = b;
    year = c;
  } else {
    month = a;
    day = b;
    year = c;
  }
  return WriteCanonical(buf, size, month, day, NormalizeLogYear(year));
}

}  // namespace

char* ConvertCtimeDate(char* text) {
  // "Thu Aug  1 10:32:18 1996": month at 4, day at 8-9, year at 20-23.
  if (text == nullptr || strnlen(text, 24) < 24) return nullptr;
  // Month and day are read before the first write, because the result covers bytes 0 to 10 and
  // with them both fields.
  const char* mm = TwoDigitText(MonthFromName(text + 4));
  // A one-digit day is padded with a blank, which becomes '0'.
  char d0 = text[8] == ' ' ? '0' : text[8];
  char d1 = text[9];
  char year[4];
  memcpy(year, text + 20, 4);
  text[0] = mm[0];
  text[1] = mm[1];
  text[2] = '/';
  text[3] = d0;
  text[4] = d1;
  text[5] = '/';
  memcpy(text + 6, year, 4);
  text[10] = '\0';
  return text;
}

char* ConvertIsoDate(const char* text, char* buf, size_t size) {
  if (text == nullptr || buf == nullptr || size < kLogDateSize || strnlen(text, 10) < 10) {
    return nullptr;
  }
  // Built in tmp first, so buf may be the same memory as text.
  char tmp[kLogDateSize] = {text[5], text[6], '/', text[8], text[9], '/',
                            text[0], text[1], text[2], text[3], '\0'};
  memcpy(buf, tmp, sizeof tmp);
  return buf;
}

char* ConvertYymmddDate(const char* text, char* buf, size_t size) {
  if (text == nullptr || buf == nullptr || size < kLogDateSize || strnlen(text, 6) < 6) {
    return nullptr;
  }
  char century0 = text[0] == '9' ? '1' : '2';
  char century1 = text[0] == '9' ? '9' : '0';
  // "030626" becomes "06/26/2003"; tmp again allows buf to be text.
  char tmp[kLogDateSize] = {text[2],  text[3],  '/',     text[4], text[5], '/',
                            century0, century1, text[0], text[1], '\0'};
  memcpy(buf, tmp, sizeof tmp);
  return buf;
}

char* ConvertMonthNameDate(const char* text, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return buf;
  if (text == nullptr) {
    buf[0] = '\0';
    return buf;
  }
  // "%s %d %d": a word, then two integers, blanks between.
  const char* p = text;
  auto skipBlanks = [&p]() {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  };
  auto readInt = [&p](int* out) {
    bool neg = false;
    if (*p == '-' || *p == '+') neg = (*p++ == '-');
    if (!IsDigit(*p)) return false;
    int n = 0;
    while (IsDigit(*p)) {
      if (n < kFieldCap) n = n * 10 + (*p - '0');
      ++p;
    }
    *out = neg ? -n : n;
    return true;
  };
  skipBlanks();
  const char* word = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
  bool ok = p > word;
  int day = 0, year = 0;
  if (ok) {
    skipBlanks();
    // Blanks alone may separate the parts: "Jun 26, 2003" fails at the comma and is copied
    // unchanged.
    ok = readInt(&day);
  }
  if (ok) {
    skipBlanks();
    ok = readInt(&year);
  }
  if (!ok) {
    if (buf != text) {
      // One byte is kept for the NUL, and memmove allows buf to overlap text.
      size_t n = strnlen(text, size - 1);
      memmove(buf, text, n);
      buf[n] = '\0';
    }
    return buf;
  }
  // The year is printed as read, without a century: "Jun 26 03" gives "06/26/03".
  snprintf(buf, size, "%02d/%02d/%02d", MonthFromAbbrev(word), day, year);
  return buf;
}

const char* FormatCompactClock(const char* text, char* out, size_t size) {
  if (text == nullptr || strnlen(text, 6) < 6 || size < kClockTextSize) return nullptr;
  // text and out must be separate buffers, since out[2] is written before text[2] is read.
  out[0] = text[0];
  out[1] = text[1];
  out[2] = ':';
  out[3] = text[2];
  out[4] = text[3];
  out[5] = ':';
  out[6] = text[4];
  out[7] = text[5];
  out[8] = '\0';
  return out;
}

// The answer is the returned pointer, not out: out may hold a partial copy when text is returned.
const char* ConvertAmPmClock(const char* text, char* out, size_t size) {
  if (text == nullptr || text[0] == '\0') return text;
  char h0, h1;
  const char* rest;
  if (IsDigit(text[1])) {
    h0 = text[0];
    h1 = text[1];
    rest = text + 2;
  } else {
    h0 = '0';
    h1 = text[0];
    rest = text + 1;
  }
  if (!IsDigit(h0) || !IsDigit(h1)) return text;
  int hour = (h0 - '0') * 10 + (h1 - '0');
  const size_t cap = size;
  if (cap < 3) return text;
  // The first two bytes of out are left for the hour, which is known once the marker is found.
  size_t len = 2;
  for (const char* p = rest; *p; ++p) {
    char c = *p;
    // 12 PM stays 12 and 12 AM becomes 0. Hours that need no change match neither test, so the
    // loop runs out and text is returned.
    bool pm = (c == 'P' || c == 'p') && hour != 12;
    bool am = (c == 'A' || c == 'a') && hour == 12;
    if (pm || am) {
      if (p[1] != 'M') return text;
      hour = pm ? hour + 12 : 0;
      // The hour must still fit two digits: "90 PM" would make 102.
      if (hour > 99) return text;
      const char* hh = TwoDigitText(hour);
      out[0] = hh[0];
      out[1] = hh[1];
      out[len] = '\0';
      return out;
    }
    // Blanks are dropped, so "1:40:05 PM" collects ":40:05" behind the hour 13.
    if (c == ' ') continue;
    if (len + 1 >= cap) return text;
    out[len++] = c;
  }
  return text;
}
