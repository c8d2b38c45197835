/*
 * Checks the conversions between 32-bit time values, calendar fields and text. A time value is
 * local wall-clock time counted as if it were UTC, which lets timegm and gmtime_r serve as the
 * reference over long ranges; tables of examples cover formatting, parsing and the edges. Two
 * pieces of state outlive a call: the day-first flag and the loaded day and month names. The
 * fixture resets the flag before each test and the names after it.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/dateformats.h"
#include "common/settings_access.h"
#include "common/state.h"
#include "support/test_support.h"

namespace {

// 26 June 2003 17:29:50, the moment most examples use.
const TimeValue kJune26 = MakeTimeValue(2003, 6, 26, 17, 29, 50);

class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDateTables();
    NormalizeLogDateByOrder(nullptr, nullptr, 0, 0);  // clear the day-first flag
  }
  // One test loads other names through a hook; left in place they would change the texts later
  // tests expect.
  void TearDown() override { ResetDayMonthNames(); }
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;
};

// Takes the month from 1 but stores the year just as given, so a caller can pass 2003 or 103. The
// C library functions need the second form.
std::tm Tm(int year, int month1, int day, int h = 0, int m = 0, int s = 0) {
  std::tm tm{};
  tm.tm_year = year;
  tm.tm_mon = month1 - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  return tm;
}

// The last row can be checked by hand: 12229 days of 86400 seconds plus 62990 for 17:29:50 make
// 1056648590. 19 January 2038, 03:14:07, is the last second that 32 bits hold.
TEST_F(DatesTest, KnownTimeValues) {
  struct Case {
    int year, month, day, h, m, s;
    int64_t expected;
  } cases[] = {
      {1970, 1, 1, 0, 0, 0, 0},
      {2000, 2, 29, 12, 0, 0, 951825600},
      {2038, 1, 1, 0, 0, 0, 2145916800},
      {2038, 1, 19, 3, 14, 7, INT32_MAX},
      {2003, 6, 26, 17, 29, 50, 1056648590},
  };
  for (const Case& c : cases) {
    std::tm tm = Tm(c.year, c.month, c.day, c.h, c.m, c.s);
    EXPECT_EQ(TmToSeconds(&tm), c.expected) << c.year << "-" << c.month << "-" << c.day;
  }
  // Years from 1900 and full years must name the same day.
  std::tm from1900 = Tm(103, 6, 26);
  std::tm full = Tm(2003, 6, 26);
  EXPECT_EQ(TmToSeconds(&from1900), TmToSeconds(&full));
  // The conversion also writes the weekday and day of the year back into the structure it is
  // given.
  EXPECT_EQ(full.tm_wday, 4);   // a Thursday
  // The C library counts this field from 0 and would give 176.
  EXPECT_EQ(full.tm_yday, 177); // 26 + 151, counted from 1
  EXPECT_EQ(TmToSeconds(nullptr), 0);
  TimeValue stored = 0;
  std::tm t = Tm(2003, 6, 26);
  // The optional second argument receives the value that is also returned.
  EXPECT_EQ(TmToSeconds(&t, &stored), stored);
}

// Every day from 1970 to 2037 against the C library's UTC conversion, which
// catches any slip in the leap-day count or month table.
TEST_F(DatesTest, EveryDayAgreesWithTimegm) {
  // These are the whole years that fit in 32 bits; 2038 ends in January.
  for (int year = 1970; year <= 2037; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // Dividing by 4 is enough here, since 2000, the one century year in the range, is a leap
      // year.
      ASSERT_EQ(DaysInMonth(month, year), (month == 2 && year % 4 == 0) ? 29
                                          : month == 2                  ? 28
                                          : (month == 4 || month == 6 || month == 9 || month == 11)
                                              ? 30
                                              : 31);
      for (int day = 1; day <= DaysInMonth(month, year); ++day) {
        std::tm tm = Tm(year, month, day, 13, 7, 9);
        // timegm needs the year from 1900, and it fills in the weekday compared below.
        std::tm ref = Tm(year - 1900, month, day, 13, 7, 9);
        int64_t expected = timegm(&ref);
        // An assertion stops at the first wrong day; one slip in the day count would otherwise
        // report every day after it.
        ASSERT_EQ(TmToSecondsRaw(&tm), expected) << year << "-" << month << "-" << day;
        ASSERT_EQ(tm.tm_wday, ref.tm_wday);
        // The way back must give the same fields, so a mistake made alike in both directions is
        // still caught by the timegm value above.
        DateParts back = SplitTimeValue(static_cast<TimeValue>(expected));
        ASSERT_EQ(back.year, year);
        ASSERT_EQ(back.month, month);
        ASSERT_EQ(back.day, day);
        ASSERT_EQ(back.weekday, ref.tm_wday);
      }
    }
  }
}

TEST_F(DatesTest, EndOf32BitRangeHoldsInsteadOfWrapping) {
  // One second past the last value that fits.
  EXPECT_EQ(MakeTimeValue(2038, 1, 19, 3, 14, 8), INT32_MAX);
  EXPECT_EQ(MakeTimeValue(2040, 6, 1), INT32_MAX);
  // Later values stay later: comparisons against a range keep working.
  EXPECT_GT(MakeTimeValue(2038, 1, 19), MakeTimeValue(2037, 12, 31));
  DateParts top = SplitTimeValue(INT32_MAX);
  EXPECT_EQ(top.year, 2038);
  EXPECT_EQ(top.month, 1);
  EXPECT_EQ(top.day, 19);
  EXPECT_EQ(top.hour, 3);
  char buf[32];
  FormatDateTime(INT32_MAX, buf, sizeof buf);
  EXPECT_STREQ(buf, "Jan 19 2038 03:14:07");
  // One month and one year on from December 2037 is January 2039, beyond the range, so the sum is
  // held as well.
  EXPECT_EQ(AddDateOffset(MakeTimeValue(2037, 12, 1), "00/01/01", nullptr), INT32_MAX);
}

// The dates written agree with gmtime_r over the whole range of times:
// leap days, century years, both ends and the days around 1970.
TEST_F(DatesTest, WrittenDatesAgreeWithTheLibraryCalendar) {
  // Picks both ends, the seconds around midnight on either side of 1970, and the midnights that
  // open 29 February and 1 March 2000.
  std::vector<int64_t> times = {INT32_MIN, INT32_MIN + 1, -86401, -86400, -86399, -1, 1,
                                86399, 86400, 951782400, 951868800,
                                INT32_MAX - 1, INT32_MAX};
  // Each step is a week plus 3601 seconds, so the hour, minute and second move along with the
  // date. The bound keeps every value within 32 bits.
  for (int64_t t = INT32_MIN; t < INT32_MAX - 86400 * 7LL; t += 86400 * 7LL + 3601) times.push_back(t);
  // FormatDateTime writes English month names whatever the language, so the reference has its own.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int64_t t : times) {
    // The value 0 stands for no time and is written as "(N/A)", not as a date.
    if (t == 0) continue;
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
    char want[64];
    std::snprintf(want, sizeof want, "%s %02d %04d %02d:%02d:%02d", kMonths[tm.tm_mon], tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    char got[64];
    FormatDateTime(static_cast<TimeValue>(t), got, sizeof got);
    ASSERT_STREQ(got, want) << t;
    std::snprintf(want, sizeof want, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    FormatDate(static_cast<TimeValue>(t), got, sizeof got, 2, '/', 1, 1);
    ASSERT_STREQ(got, want) << t;
  }
}

TEST_F(DatesTest, BreakdownOfValues) {
  std::tm tm{};
  // With a last argument of 0 the year comes back in full, 1969; with 1, as further down, it
  // counts from 1900 and 2003 is 103.
  SecondsToTm(-5, &tm, 0);  // before 1970 is a date too
  EXPECT_EQ(tm.tm_year, 1969);
  EXPECT_EQ(tm.tm_mday, 31);
  EXPECT_EQ(tm.tm_sec, 55);
  char buf[64];
  FormatDateTime(-5, buf, sizeof buf);
  EXPECT_STREQ(buf, "Dec 31 1969 23:59:55");
  FormatDateTime(INT32_MIN, buf, sizeof buf);
  // The earliest value, 2147483648 seconds before 1970.
  EXPECT_STREQ(buf, "Dec 13 1901 20:45:52");
  SecondsToTm(kJune26, &tm, 1);
  EXPECT_EQ(tm.tm_year, 103);
  EXPECT_EQ(tm.tm_mon, 5);
  EXPECT_EQ(tm.tm_hour, 17);
  // Without a structure to fill, both functions give null.
  EXPECT_EQ(SecondsToTm(0, nullptr, 0), nullptr);
  EXPECT_EQ(GetLocalNow(nullptr), nullptr);
  // Now is local wall-clock read as UTC: it matches the local fields.
  std::tm local{};
  GetLocalNow(&local);
  DateParts now = SplitTimeValue(NowSeconds());
  EXPECT_EQ(now.year, local.tm_year + 1900);
}

TEST_F(DatesTest, LeapYears) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2004));
  // A century year is a leap year only when 400 divides it, so 1900 is not and 2000 is.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2003));
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  EXPECT_EQ(DaysInMonth(2, 2038), 28);
  // A month outside 1 to 12 has no days.
  EXPECT_EQ(DaysInMonth(13, 2000), 0);
  // 29 February lies between the two dates, so they are two days apart.
  EXPECT_EQ(MakeTimeValue(2004, 3, 1) - MakeTimeValue(2004, 2, 28), 2 * 86400);
  EXPECT_EQ(MakeTimeValue(2003, 3, 1) - MakeTimeValue(2003, 2, 28), 86400);
}

// The first text is days/months/years, the second hours:minutes; a missing or empty part adds
// nothing. The fields are stepped first and the surplus carried after: 31 January plus a month is
// 31 February, which in 2003 becomes 3 March. Fourteen months from June 2003 reach month 20,
// August 2004.
TEST_F(DatesTest, AddDateOffsetStepsCalendarFields) {
  struct Case {
    TimeValue from;
    const char* dmy;
    const char* hm;
    TimeValue expected;
  } cases[] = {
      {MakeTimeValue(2003, 6, 26), "00/01/00", "00:00", MakeTimeValue(2003, 7, 26)},
      {MakeTimeValue(2003, 12, 15), "00/01/00", nullptr, MakeTimeValue(2004, 1, 15)},
      {MakeTimeValue(2003, 1, 31), "00/01/00", nullptr, MakeTimeValue(2003, 3, 3)},
      {MakeTimeValue(2004, 2, 29), "00/00/01", nullptr, MakeTimeValue(2005, 3, 1)},
      {MakeTimeValue(2003, 6, 26), "01/00/00", "01:30", MakeTimeValue(2003, 6, 27, 1, 30)},
      {MakeTimeValue(2003, 6, 26), "07", "", MakeTimeValue(2003, 7, 3)},
      {MakeTimeValue(2003, 6, 26), "00/14/00", nullptr, MakeTimeValue(2004, 8, 26)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddDateOffset(c.from, c.dmy, c.hm), c.expected) << c.dmy;
  }
}

TEST_F(DatesTest, JulianDay) {
  // Julian day 2440587.5 is the start of 1970. The extra 0.001 day, about 86 seconds, is dropped,
  // so the result falls on midnight.
  EXPECT_EQ(JulianDayToSeconds(2440587.501), 0);
  EXPECT_EQ(JulianDayToSeconds(2440588.501), 86400);
  // A day far beyond the range is held at the largest value.
  EXPECT_EQ(JulianDayToSeconds(1e12), INT32_MAX);
}

TEST_F(DatesTest, FormatDateOrders) {
  struct Case {
    // 0 puts the month first, 1 the day, 2 the year, and -1 writes the month by name.
    int order;
    int pad;
    int four;
    const char* expected;
  } cases[] = {
      {0, 1, 1, "06/26/2003"}, {1, 1, 1, "26/06/2003"}, {2, 1, 1, "2003/06/26"},
      {-1, 1, 1, "Jun 26 2003"}, {0, 0, 1, "6/26/2003"}, {0, 1, 0, "06/26/03"},
  };
  for (const Case& c : cases) {
    char buf[32];
    char* end = FormatDate(kJune26, buf, sizeof buf, c.order, '/', c.pad, c.four);
    EXPECT_STREQ(buf, c.expected);
    // The end returned is one past the terminator, not the terminator itself.
    EXPECT_EQ(end, buf + strlen(c.expected) + 1);
  }
  char buf[32];
  // Without padding, day and month lose their zero, but a two-digit year keeps it: 05.
  FormatDate(MakeTimeValue(2005, 1, 5), buf, sizeof buf, 1, '.', 0, 0);
  EXPECT_STREQ(buf, "5.1.05");
}

TEST_F(DatesTest, FormattersCutToTheBuffer) {
  char buf[8];
  // Filled with a visible character, so a missing terminator would show in the comparison.
  memset(buf, 'x', sizeof buf);
  FormatDateTime(kJune26, buf, sizeof buf);
  // Eight bytes hold seven characters, here ending in the space before the year.
  EXPECT_STREQ(buf, "Jun 26 ");
  // The size given counts, not that of the array: four characters and the terminator.
  char* end = FormatDate(kJune26, buf, 5, 0, '/', 1, 1);
  EXPECT_STREQ(buf, "06/2");
  // When the text is cut, the end returned stays at the limit.
  EXPECT_EQ(end, buf + 5);
  FormatClock(3725, buf, 3);
  EXPECT_STREQ(buf, "01");
  // A named date is shortened by whole parts.
  FormatDateNamed(kJune26, buf, sizeof buf, -1, '/', 1, 1);
  // The full date needs 12 bytes, so the year goes as a whole, where FormatDateTime above cut in
  // mid-text.
  EXPECT_STREQ(buf, "Jun 26");
  FormatDateNamed(kJune26, buf, 4, -1, '/', 1, 1);
  EXPECT_STREQ(buf, "Jun");
  FormatDateNamed(kJune26, buf, 3, -1, '/', 1, 1);
  // "Jun" needs four bytes; with three nothing is written but the terminator.
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(FormatDate(kJune26, nullptr, 0, 0, '/', 1, 1), nullptr);
}

// Below 9999 days a value is a duration whose hours run past 24, and hours appear from 3600
// seconds on. From 9999 days it is a time value, of which only the time of day is shown: 9999 days
// and 3661 seconds give 01:01:01. The limit counts for negative values too: INT32_MIN is 24855
// days and 11648 seconds, written -03:14:08.
TEST_F(DatesTest, ClockDurationsAndTimes) {
  struct Case {
    int32_t seconds;
    const char* expected;
  } cases[] = {
      {0, "00:00"},
      {65, "01:05"},
      {3725, "01:02:05"},
      {90000, "25:00:00"},
      {86400, "24:00:00"},
      {-65, "-01:05"},
      {360000, "100:00:00"},
      {MakeTimeValue(2003, 6, 26, 9, 5, 0), "09:05:00"},
      {9999 * 86400 - 1, "239975:59:59"},
      {9999 * 86400 + 3661, "01:01:01"},
      {INT32_MIN, "-03:14:08"},
  };
  for (const Case& c : cases) {
    char buf[32];
    FormatClock(c.seconds, buf, sizeof buf);
    EXPECT_STREQ(buf, c.expected) << c.seconds;
  }
}

TEST_F(DatesTest, DateTimeForms) {
  char buf[64];
  EXPECT_STREQ(FormatDateTime(0, buf, sizeof buf), "(N/A)");
  EXPECT_STREQ(FormatDateTime(kJune26, buf, sizeof buf), "Jun 26 2003 17:29:50");
  EXPECT_STREQ(FormatDateTimeNamed(0, buf, sizeof buf), "(N/A)");
  EXPECT_STREQ(FormatDateTimeNamed(kJune26, buf, sizeof buf), "Jun 26 2003 17:29:50");
  // Old text is put in first to prove that a time of 0 empties the buffer.
  snprintf(buf, sizeof buf, "old");
  EXPECT_STREQ(FormatDateClock(0, buf, sizeof buf), "");
  EXPECT_STREQ(FormatDateClock(kJune26, buf, sizeof buf), "06/26/2003 17:29:50");
  // The year counts from 1900 here and is given in full below; the written date must be the same.
  std::tm tm = Tm(103, 6, 26);
  EXPECT_STREQ(FormatDateMDY(&tm, buf, sizeof buf, 1), "06/26/2003");
  EXPECT_STREQ(FormatDateYMD(&tm, buf, sizeof buf), "2003/06/26");
  std::tm full = Tm(2003, 6, 26);
  EXPECT_STREQ(FormatDateMDY(&full, buf, sizeof buf, 0), "06/26/2003");
}

TEST_F(DatesTest, StoredDatesRoundTrip) {
  char buf[64];
  // FormatClock would take a value below 9999 days for a duration. That day is 18 May 1997, so the
  // 1996 examples below prove that stored times avoid this.
  EXPECT_STREQ(FormatStoredDateTime(kJune26, buf, sizeof buf, 1), "2003/06/26,17:29:50");
  EXPECT_STREQ(FormatStoredDateTime(kJune26, buf, sizeof buf, 0), "2003/06/26");
  // Before 18 May 1997 too the clock part is the time of day.
  EXPECT_STREQ(FormatStoredDateTime(MakeTimeValue(1996, 1, 1), buf, sizeof buf, 1),
               "1996/01/01,00:00:00");
  for (TimeValue t : {kJune26, MakeTimeValue(1996, 1, 1, 7, 8, 9), MakeTimeValue(2000, 2, 29, 23, 59, 59),
                      MakeTimeValue(2037, 12, 31, 1, 2, 3)}) {
    FormatStoredDateTime(t, buf, sizeof buf, 1);
    TimeValue back = 0;
    ASSERT_EQ(ParseStoredDateTime(buf, &back), 1) << buf;
    // Reading back must be exact to the second.
    EXPECT_EQ(back, t) << buf;
  }
  // A value no parser would give by chance, to prove that a failed parse leaves the output alone.
  TimeValue untouched = 42;
  EXPECT_EQ(ParseStoredDateTime("garbage", &untouched), 0);
  EXPECT_EQ(ParseStoredDateTime(nullptr, &untouched), 0);
  EXPECT_EQ(untouched, 42);
  TimeValue midnight = 0;
  EXPECT_EQ(ParseStoredDateTime("2003/06/26", &midnight), 1);
  // Without a clock part the time is midnight.
  EXPECT_EQ(midnight, MakeTimeValue(2003, 6, 26));
}

TEST_F(DatesTest, MonthNameDate) {
  struct Case {
    const char* text;
    int catalogue;
    const char* expected;
  } cases[] = {
      {"06/26/2003", 1, "Jun 26 2003"}, {"06/26/2003", 0, "Jun 26 2003"},
      {"06/2003", 1, "Jun 2003"},       {"12/31/99", 0, "Dec 31 1999"},
      {"01/05/03", 1, "Jan 05 2003"},   {"13/01/2003", 0, "unchanged"},
      {"June 2003", 0, "unchanged"},    {"06/26/2003x", 0, "unchanged"},
      {"", 0, "unchanged"},
  };
  for (const Case& c : cases) {
    // The buffer starts with a marker: for a text that is not a numeric date, such as month 13 or
    // one with trailing letters, it must stay as it was.
    char buf[32] = "unchanged";
    FormatMonthNameDate(c.text, buf, sizeof buf, c.catalogue);
    EXPECT_STREQ(buf, c.expected) << c.text;
  }
}

TEST_F(DatesTest, ParseDateTextCases) {
  struct Case {
    // The order is 0 for month first, 1 for day first, 2 for year first. Two fields with a full
    // year are month and year, even in year-first order, and the day becomes 1.
    const char* text;
    int order;
    int ok;
    int year, month, day;  // year from 1900, month 1-12
  } cases[] = {
      {"6/2003", 0, 1, 103, 6, 1},
      {"6/2003", 2, 1, 103, 6, 1},
      {"Jun 26 2003", 0, 1, 103, 6, 26},
      {"Jun 26, 2003", 0, 1, 103, 6, 26},
      {"12/31/99 23:59", 0, 1, 99, 12, 31},
      {"26/06/2003", 1, 1, 103, 6, 26},
      {"2003/06/26", 2, 1, 103, 6, 26},
      {"2003-06-26", 2, 1, 103, 6, 26},
      {"06/26/05", 0, 1, 105, 6, 26},
      {"26 jun 2003", 1, 1, 103, 6, 26},
      {"26", 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0},
      {"13/01/2003", 0, 0, 0, 0, 0},
      {"00/01/2003", 0, 0, 0, 0, 0},
      {"02/32/2003", 0, 0, 0, 0, 0},
      {"02/00/2003", 0, 0, 0, 0, 0},
      {"Xyz 26 2003", 0, 0, 0, 0, 0},
      {"99999999999999/1/2003", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::tm tm{};
    // Set beforehand so the check below proves that parsing clears the time of day, even when the
    // text has one.
    tm.tm_hour = 5;
    EXPECT_EQ(ParseDateText(c.text, &tm, c.order), c.ok) << c.text;
    // After a refusal the fields are not compared.
    if (c.ok) {
      EXPECT_EQ(tm.tm_year, c.year) << c.text;
      EXPECT_EQ(tm.tm_mon + 1, c.month) << c.text;
      EXPECT_EQ(tm.tm_mday, c.day) << c.text;
      EXPECT_EQ(tm.tm_hour, 0);
    }
  }
  std::tm tm = Tm(2003, 6, 26, 5);
  EXPECT_EQ(ParseDateText(nullptr, &tm, 0), 0);
  // A null text fails, yet still clears the fields set above.
  EXPECT_EQ(tm.tm_year, 0);
  EXPECT_EQ(tm.tm_hour, 0);
  EXPECT_EQ(testsupport::ParseDateToSeconds("06/26/2003"), MakeTimeValue(2003, 6, 26));
  EXPECT_EQ(testsupport::ParseDateToSeconds("02/29/2000"), MakeTimeValue(2000, 2, 29));
  // This helper turns a failed parse into 0.
  EXPECT_EQ(testsupport::ParseDateToSeconds("nonsense"), 0);
}

// 17:29:50 is 17*3600 + 29*60 + 50 = 62990. A sign covers the whole clock, so -01:05:00 is -(3600
// + 300), and a single number is hours: 7 gives 25200.
TEST_F(DatesTest, ClockText) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"17:29:50", 62990}, {"9:05:00", 32700}, {"-01:05:00", -3900}, {"+01:00:00", 3600},
      {"9:05", 32700},     {"7", 25200},       {"x", 0},             {"-", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseClockText(c.text), c.expected) << c.text;
  EXPECT_EQ(ParseClockText(nullptr), 0);
  std::tm tm{};
  // With a structure given, the parts are stored there too.
  ParseClockText("17:29:50", &tm);
  EXPECT_EQ(tm.tm_hour, 17);
  EXPECT_EQ(tm.tm_min, 29);
  EXPECT_EQ(tm.tm_sec, 50);
}

TEST_F(DatesTest, LooseDates) {
  TimeValue t = 0;
  EXPECT_EQ(ParseLooseDate("2003-06-26", &t), 1);
  EXPECT_EQ(t, MakeTimeValue(2003, 6, 26));
  EXPECT_EQ(ParseLooseDate("26/Jun/2003:10:00:00", &t), 1);
  // The clock after the date is dropped, so the value is midnight.
  EXPECT_EQ(t, MakeTimeValue(2003, 6, 26));
  EXPECT_EQ(ParseLooseDate("", &t), 0);
  EXPECT_EQ(ParseLooseDate(nullptr, &t), 0);
}

// MonthFromName ignores case and needs at least three letters, so "december" works and "Ja" gives
// 0.
TEST_F(DatesTest, MonthNames) {
  struct Case {
    const char* text;
    int month;
  } byName[] = {{"Jan", 1}, {"JAN", 1}, {"jan", 1},   {"Jun", 6}, {"jul", 7}, {"SEP", 9},
                {"Dec", 12}, {"december", 12}, {"Fri", 1}, {"xyz", 0}, {"Ja", 0}, {"", 0}};
  for (const Case& c : byName) EXPECT_EQ(MonthFromName(c.text), c.month) << c.text;
  EXPECT_EQ(MonthFromName(nullptr), 0);
  const char* abbrevs[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    EXPECT_EQ(MonthFromAbbrev(abbrevs[m]), m + 1) << abbrevs[m];
    EXPECT_EQ(MonthFromName(abbrevs[m]), m + 1) << abbrevs[m];
  }
  EXPECT_EQ(MonthFromAbbrev("J"), 7);
  // MonthFromAbbrev has no value for failure: unknown and null texts answer 12, the same as
  // December. A caller that must notice a bad name needs MonthFromName, which gives 0.
  EXPECT_EQ(MonthFromAbbrev("??"), 12);
  EXPECT_EQ(MonthFromAbbrev(nullptr), 12);
}

TEST_F(DatesTest, DayAndMonthNamesFollowTheLanguage) {
  // Indexes start at 0, unlike the months 1 to 12 of the parsers.
  EXPECT_STREQ(GetMonthName(0), "Jan");
  EXPECT_STREQ(GetMonthName(12), "Invalid Month");
  EXPECT_STREQ(GetMonthName(-1), "Invalid Month");
  EXPECT_STREQ(GetDayName(0), "Sunday");
  EXPECT_STREQ(GetDayName(7), "Invalid Day");
  EXPECT_STREQ(GetDayNameOfTime(kJune26), "Thursday");
  EXPECT_STREQ(GetMonthNameOfTime(kJune26), "Jun");

  // Static, so that the hook below can count in it without capturing anything.
  static int loads = 0;
  // Set again on each run, as a static keeps its value when the test is repeated in one process.
  loads = 0;
  // Starts from the saved hooks, so only the two set below differ.
  CommonLayerHooks hooks = hooks_.saved();
  hooks.language_loaded = [] { return 1; };
  // The hook fills flat tables of 16-byte slots, 7 for days and 12 for months, so name i starts at
  // i * 16.
  hooks.load_day_month_names = [](char* days, char*, char* months) {
    ++loads;
    for (int i = 0; i < 7; ++i) snprintf(days + i * 16, 16, "Tag%d", i);
    // An over-long name is cut to its slot.
    for (int i = 0; i < 12; ++i) memset(months + i * 16, 'M', 16);
    // Index 5 is June. This must follow the loop above, which fills every slot without a
    // terminator.
    snprintf(months + 5 * 16, 16, "Juni");
  };
  hooks_.Register(hooks);
  // Names already loaded are kept until a reset, so without this the new hook would not be asked.
  ResetDayMonthNames();
  EXPECT_STREQ(GetMonthName(5), "Juni");
  // The sixteenth byte of the slot goes to the terminator.
  EXPECT_EQ(strlen(GetMonthName(0)), 15u);
  EXPECT_STREQ(GetDayName(4), "Tag4");
  char buf[64];
  EXPECT_STREQ(FormatDateTimeNamed(kJune26, buf, sizeof buf), "Juni 26 2003 17:29:50");
  // The plain form keeps the English name while the named form above follows the language.
  EXPECT_STREQ(FormatDateTime(kJune26, buf, sizeof buf), "Jun 26 2003 17:29:50");
  // One load served all the lookups above.
  EXPECT_EQ(loads, 1);
  ResetDayMonthNames();
  // The reset alone loads nothing; this lookup does, bringing the count to 2.
  GetDayName(0);
  EXPECT_EQ(loads, 2);
}

TEST_F(DatesTest, DigitTables) {
  EXPECT_STREQ(TwoDigitText(0), "00");
  EXPECT_STREQ(TwoDigitText(99), "99");
  // Numbers outside a table give null, so a caller has to check the range before using the text.
  EXPECT_EQ(TwoDigitText(100), nullptr);
  EXPECT_STREQ(FourDigitText(7), "0007");
  EXPECT_STREQ(FourDigitText(2038), "2038");
  EXPECT_EQ(FourDigitText(-1), nullptr);
  EXPECT_EQ(GetDateOrder(), 0);
}

}  // namespace
