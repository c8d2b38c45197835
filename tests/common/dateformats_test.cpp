/*
 * Checks the readers that turn the date and clock spellings found in log lines into MM/DD/YYYY and
 * 24-hour text. The tests pass a text and a buffer and compare either the text written or the null
 * pointer that marks a refusal. NormalizeLogDateByOrder shares state between calls: in automatic
 * order it sets and reads DateTables.dayFirstFlag, so the sequence of calls within a test matters.
 * The fixture clears that flag around every test by passing a null text.
 */
#include "common/dateformats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/dates.h"
#include "common/state.h"

namespace {

class LogDatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDateTables();
    // A null text is the reset call: it sets dayFirstFlag back to 0 and gives null.
    NormalizeLogDateByOrder(nullptr, nullptr, 0, 0);
  }
  // The flag is global and would outlast the test, so ambiguous dates in a later test could be
  // read day first.
  void TearDown() override { NormalizeLogDateByOrder(nullptr, nullptr, 0, 0); }

  // The result is copied into a string because it may point into buf, which ends with this call. A
  // null result becomes "NULL", so refusals can stand in the tables as text.
  std::string ByOrder(const char* text, int order) {
    char buf[kLogDateSize];
    const char* r = NormalizeLogDateByOrder(text, buf, sizeof buf, order);
    return r ? std::string(r) : std::string("NULL");
  }
  std::string Common(const char* text) {
    char buf[kLogDateSize];
    const char* r = NormalizeLogDate(text, buf, sizeof buf);
    return r ? std::string(r) : std::string("NULL");
  }
};

// The calls here build on each other and must keep their order.
TEST_F(LogDatesTest, AutomaticOrderLearnsDayFirst) {
  // Both 05 and 06 could be the month; with the flag at 0 the first one is taken.
  EXPECT_EQ(ByOrder("05/06/2003", 0), "05/06/2003");
  EXPECT_EQ(DateTables.dayFirstFlag, 0);
  // 26 cannot be a month, so the fields are exchanged and the flag goes to 1.
  EXPECT_EQ(ByOrder("26/06/2003", 0), "06/26/2003");
  EXPECT_EQ(DateTables.dayFirstFlag, 1);
  // The flag now steers ambiguous dates of later lines.
  EXPECT_EQ(ByOrder("05/06/2003", 0), "06/05/2003");
  // A day that cannot be a month is never exchanged.
  EXPECT_EQ(ByOrder("05/26/2003", 0), "05/26/2003");
  // This null text also clears what was learnt, which the next two checks prove.
  EXPECT_EQ(ByOrder(nullptr, 0), "NULL");
  EXPECT_EQ(DateTables.dayFirstFlag, 0);
  EXPECT_EQ(ByOrder("05/06/2003", 0), "05/06/2003");
}

// A first field of four digits is the year and leaves the flag at 0. Two-digit years fall in
// either century, 26 giving 2026 and 99 giving 1999, while a three-digit year counts from 1900:
// 150 gives 2050.
TEST_F(LogDatesTest, AutomaticOrderCases) {
  struct Case {
    const char* text;
    const char* expected;
    // The flag expected after this one call, starting from 0.
    int dayFirstAfter;
  } cases[] = {
      {"2003/06/26", "06/26/2003", 0},
      {"03/06/26", "03/06/2026", 0},
      {"6/05/2003", "05/06/2003", 1},          // leading zero only on the second
      {"06/26/03", "06/26/2003", 0},
      {"12/31/99", "12/31/1999", 0},
      {"06/Aug/2000:14:59:29 -0400", "08/06/2000", 1},
      {"Aug 06 2000", "08/06/2000", 0},        // month name in front: month first
      {"26-06-2003", "06/26/2003", 1},
      {"06.26.2003", "06/26/2003", 0},
      {"6/26/150", "06/26/2050", 0},
  };
  for (const Case& c : cases) {
    // Each row must start with the flag at 0, or one row's day-first date could decide how the
    // next is read.
    NormalizeLogDateByOrder(nullptr, nullptr, 0, 0);
    EXPECT_EQ(ByOrder(c.text, 0), c.expected) << c.text;
    EXPECT_EQ(DateTables.dayFirstFlag, c.dayFirstAfter) << c.text;
  }
}

// The same day is given in three orders, each read by its own constant.
TEST_F(LogDatesTest, FixedOrders) {
  EXPECT_EQ(ByOrder("26/06/03", kLogDateDMY), "06/26/2003");
  EXPECT_EQ(ByOrder("06/26/03", kLogDateMDY), "06/26/2003");
  EXPECT_EQ(ByOrder("03/06/26", kLogDateYMD), "06/26/2003");
  EXPECT_EQ(ByOrder("26/Jun/2003", kLogDateDMY), "06/26/2003");
  // Fixed orders ignore the learnt flag.
  EXPECT_EQ(ByOrder("26/06/2003", 0), "06/26/2003");
  // The line before has set the flag to 1, under which automatic order would give 06/05/2003.
  EXPECT_EQ(ByOrder("05/06/2003", kLogDateMDY), "05/06/2003");
}

TEST_F(LogDatesTest, UnusableDatesGiveNull) {
  EXPECT_EQ(ByOrder("", 0), "NULL");
  // Separators alone hold no field to read.
  EXPECT_EQ(ByOrder("  / -", 0), "NULL");
  EXPECT_EQ(ByOrder("123/06/2003", kLogDateMDY), "NULL");  // no two-digit month
  EXPECT_EQ(ByOrder("06/26/99999", 0), "NULL");
  // The result has 10 characters and needs an eleventh byte for the terminator; a buffer too small
  // gives null, not a cut date.
  char small[10];
  EXPECT_EQ(NormalizeLogDateByOrder("06/26/2003", small, sizeof small, 0), nullptr);
  // High bytes end a field like any separator.
  EXPECT_EQ(ByOrder("06\xC2\xA0" "26\xFF" "2003", 0), "06/26/2003");
}

// NormalizeLogDate takes no order: it tells the forms apart by the text, skips a weekday in front
// and refuses a zero month and day.
TEST_F(LogDatesTest, CommonOrders) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"2003-06-26", "06/26/2003"},    {"26 Jun 2003", "06/26/2003"},
      {"06/26/2003", "06/26/2003"},    {"Thu. 26 Jun 2003", "06/26/2003"},
      {"07 Mar 97", "03/07/1997"},     {"0/0/2003", "NULL"},
      {"Thu.", "NULL"},                {"", "NULL"},
  };
  for (const Case& c : cases) EXPECT_EQ(Common(c.text), c.expected) << c.text;
  EXPECT_EQ(Common(nullptr), "NULL");
  // This reader keeps no flag between calls.
  Common("26 Jun 2003");
  // The text was day first, which automatic order would have noted in the flag.
  EXPECT_EQ(DateTables.dayFirstFlag, 0);
  // A repeated text answers as the first time, whatever came between.
  for (const Case& c : cases) {
    // The first call follows a different text, the second repeats the same one at once, so both a
    // fresh and a remembered answer are compared.
    EXPECT_EQ(Common(c.text), c.expected) << c.text;
    EXPECT_EQ(Common(c.text), c.expected) << c.text;
  }
  const std::string longText = "26 Jun 2003 and a tail past the length a memo keeps";
  EXPECT_EQ(Common(longText.c_str()), "06/26/2003");
  // A text too long to be remembered whole must still give the same answer when repeated.
  EXPECT_EQ(Common(longText.c_str()), "06/26/2003");
  char small[10];
  EXPECT_EQ(NormalizeLogDate("2003-06-26", small, sizeof small), nullptr);
}

// ConvertCtimeDate reads fixed positions and overwrites the caller's text, so the arrays must be
// writable.
TEST_F(LogDatesTest, CtimeDatesInPlace) {
  char text[] = "Thu Aug  1 10:32:18 1996";
  // Compares pointers: the result is the buffer passed in.
  EXPECT_EQ(ConvertCtimeDate(text), text);
  EXPECT_STREQ(text, "08/01/1996");
  // Anything after the year, which ends at character 24, is ignored.
  char other[] = "Fri Dec 24 23:59:59 2004 extra";
  EXPECT_STREQ(ConvertCtimeDate(other), "12/24/2004");
  // With 22 characters the year is incomplete; the text must then stay as it was.
  char shortText[] = "Thu Aug  1 10:32:18 19";
  EXPECT_EQ(ConvertCtimeDate(shortText), nullptr);
  EXPECT_STREQ(shortText, "Thu Aug  1 10:32:18 19");
  EXPECT_EQ(ConvertCtimeDate(nullptr), nullptr);
}

TEST_F(LogDatesTest, FixedOffsetForms) {
  char buf[kLogDateSize];
  EXPECT_STREQ(ConvertIsoDate("2003-06-26", buf, sizeof buf), "06/26/2003");
  EXPECT_STREQ(ConvertIsoDate("2003-06-26 17:29:50", buf, sizeof buf), "06/26/2003");
  // An ISO date needs all 10 characters; this has 9.
  EXPECT_EQ(ConvertIsoDate("2003-06-2", buf, sizeof buf), nullptr);
  EXPECT_STREQ(ConvertYymmddDate("991231", buf, sizeof buf), "12/31/1999");
  EXPECT_STREQ(ConvertYymmddDate("030626", buf, sizeof buf), "06/26/2003");
  EXPECT_EQ(ConvertYymmddDate("0306", buf, sizeof buf), nullptr);
  // Ten bytes leave no room for the terminator.
  EXPECT_EQ(ConvertYymmddDate("030626", buf, 10), nullptr);
  char clock[kClockTextSize];
  EXPECT_STREQ(FormatCompactClock("172950", clock, sizeof clock), "17:29:50");
  EXPECT_EQ(FormatCompactClock("1729", clock, sizeof clock), nullptr);
  EXPECT_EQ(FormatCompactClock(nullptr, clock, sizeof clock), nullptr);
  // One byte below kClockTextSize is already refused.
  EXPECT_EQ(FormatCompactClock("172950", clock, sizeof clock - 1), nullptr);
}

TEST_F(LogDatesTest, MonthNameDates) {
  char buf[32];
  EXPECT_STREQ(ConvertMonthNameDate("Jun 26 2003", buf, sizeof buf), "06/26/2003");
  EXPECT_STREQ(ConvertMonthNameDate("Jun  6 2003", buf, sizeof buf), "06/06/2003");
  // The year is only padded to two digits, not given a century.
  EXPECT_STREQ(ConvertMonthNameDate("Sep 1 3", buf, sizeof buf), "09/01/03");
  // Text that is no such date is copied to the buffer unchanged.
  EXPECT_STREQ(ConvertMonthNameDate("hello world", buf, sizeof buf), "hello world");
  EXPECT_STREQ(ConvertMonthNameDate("Jun 26", buf, sizeof buf), "Jun 26");
  // Unlike the log date readers, this one cuts to the buffer: 6 bytes hold 5 characters and the
  // terminator.
  char tiny[6];
  EXPECT_STREQ(ConvertMonthNameDate("not a date", tiny, sizeof tiny), "not a");
  EXPECT_STREQ(ConvertMonthNameDate("Jun 26 2003", tiny, sizeof tiny), "06/26");
  // Source and target may be the same buffer.
  char same[32] = "plain text";
  EXPECT_STREQ(ConvertMonthNameDate(same, same, sizeof same), "plain text");
}

// PM adds 12 to the hour, so 9:05 becomes 21:05, but 12 PM stays 12 and 12:30 AM becomes 00:30.
// Texts that need no change come back as they are.
TEST_F(LogDatesTest, TwelveHourClocks) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"1:40:05 PM", "13:40:05"},   {"9:05 PM", "21:05"},         {"12:30 AM", "00:30"},
      {"08:15:00 PM", "20:15:00"},  {"09:00:00 PM", "21:00:00"},  {"10:30 AM", "10:30 AM"},
      {"12:00:00 PM", "12:00:00 PM"}, {"08:15:00 Pm", "08:15:00 Pm"}, {"11:59:59 pM", "23:59:59"},
      {"17:29:50", "17:29:50"},     {"", ""},
  };
  char clock[kAmPmClockSize];
  for (const Case& c : cases) EXPECT_STREQ(ConvertAmPmClock(c.text, clock, sizeof clock), c.expected) << c.text;
  EXPECT_EQ(ConvertAmPmClock(nullptr, clock, sizeof clock), nullptr);
  // An unchanged text is handed back as it was given.
  const char* morning = "10:30 AM";
  // Compares pointers, not characters: the buffer is not used for an unchanged text.
  EXPECT_EQ(ConvertAmPmClock(morning, clock, sizeof clock), morning);
  std::string longText(200, '1');
  longText += " PM";
  EXPECT_EQ(ConvertAmPmClock(longText.c_str(), clock, sizeof clock), longText.c_str());
  // Two results held at once stay apart.
  char other[kAmPmClockSize];
  // Each result lives in its caller's buffer, so the second call must not disturb the first.
  const char* a = ConvertAmPmClock("1:40:05 PM", clock, sizeof clock);
  const char* b = ConvertAmPmClock("9:05 PM", other, sizeof other);
  EXPECT_STREQ(a, "13:40:05");
  EXPECT_STREQ(b, "21:05");
}

}  // namespace
