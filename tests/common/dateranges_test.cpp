/*
 * Checks how range names such as "prevweek" and range indexes turn into start and end times. The
 * time taken as now is passed in, so the results do not depend on the day the tests run. Expected
 * values come from At, which counts in the same wall-clock seconds as the code under test. The
 * first day of the week reaches that code through a registered hook that reads g_weekStart, so a
 * test changes the week by setting this variable.
 */
#include "common/dateranges.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/settings_access.h"
#include "support/test_support.h"

namespace {

// A time value: local wall-clock fields counted as UTC seconds.
int32_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // Fields not set below must be zero, as timegm reads the whole structure. It applies no time
  // zone, so a day is exactly 86400 seconds and the tables may subtract days as numbers.
  struct tm t{};
  // The C structure counts years from 1900 and, on the next line, months from 0.
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return static_cast<int32_t>(timegm(&t));
}

// 0 is Sunday, 1 Monday and 6 Saturday. The hook takes no argument, so the value has to be handed
// over in a global.
int g_weekStart = 0;
int WeekStart() { return g_weekStart; }

class DateRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    CommonLayerHooks hooks;
    hooks.settings.weekStartDay = WeekStart;
    hooks_.Register(hooks);
    // WeekStartDay leaves another value behind, which would shift the weeks of later tests.
    g_weekStart = 0;
  }
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;
  // Checks on the way that the return value and the output argument agree; v starts at -1 so that
  // a value never written shows up.
  static int32_t Name(const char* text, int32_t now) {
    int32_t v = -1;
    int32_t r = ResolveDateNameAt(text, now, &v);
    EXPECT_EQ(r, v);
    return v;
  }
};

TEST_F(DateRanges, NamesAgainstAFixedNow) {
  const int32_t now = At(2003, 6, 26, 17, 29, 50);  // a Thursday
  const int32_t T = At(2003, 6, 26);
  // "last" periods include today, so last7days starts 6 days back on 20 June; "prev" periods end
  // before today, so prev28days starts 28 days back. "today" matches as a beginning, as "todayish"
  // shows, and unknown names give now.
  struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"today", T},
      {"TODAY", T},
      {"today-7", At(2003, 6, 19)},
      {"todayish", T},
      {"endoftoday", At(2003, 6, 27)},
      {"last24hrs", now - 86400},
      {"yesterday", At(2003, 6, 25)},
      {"yesterday ", now},  // whole-text names
      {"thisweek", At(2003, 6, 22)},
      {"prevweek", At(2003, 6, 15)},
      {"thismonth", At(2003, 6, 1)},
      {"prevmonth", At(2003, 5, 1)},
      {"last7days", At(2003, 6, 20)},
      {"last60days", T - 59 * 86400},
      {"prev28days", T - 28 * 86400},
      {"thisquart", At(2003, 4, 1)},
      {"prevquart", At(2003, 1, 1)},
      {"this6m", At(2003, 1, 1)},
      {"prev6m", At(2002, 7, 1)},
      {"thisyear", At(2003, 1, 1)},
      {"prevyear", At(2002, 1, 1)},
      {"begin", At(1990, 1, 1)},
      {"end", At(2004, 1, 1)},
      {"month3", At(2003, 3, 1)},
      {"MAR", At(2003, 3, 1)},
      {"month13", now},
      {"06/26/2003", T},
      {"12/31/1999", At(1999, 12, 31)},
      {"6/2003", At(2003, 6, 1)},
      {"13/01/2003", now},  // no month 13: not a date, no name
      {"nonsense", now},
      {"", now},
  };
  for (const auto& c : cases) EXPECT_EQ(Name(c.text, now), c.value) << c.text;
  // A null name is treated like an unknown one.
  EXPECT_EQ(Name(nullptr, now), now);
}

TEST_F(DateRanges, PeriodsAcrossYearEnds) {
  EXPECT_EQ(Name("prevmonth", At(2003, 1, 15)), At(2002, 12, 1));
  EXPECT_EQ(Name("prevquart", At(2003, 2, 10)), At(2002, 10, 1));
  // March lies in the half year from January, so the previous half starts on 1 July 2002.
  EXPECT_EQ(Name("prev6m", At(2003, 3, 10)), At(2002, 7, 1));
  // The days are counted from midnight, so the extra second of now is dropped.
  EXPECT_EQ(Name("today-3", At(2004, 1, 1, 0, 0, 1)), At(2003, 12, 29));
  EXPECT_EQ(Name("thisweek", At(2004, 1, 2)), At(2003, 12, 28));  // Friday back to Sunday
}

TEST_F(DateRanges, WeekStartDay) {
  // Noon on a Sunday, the day whose week changes most with the setting.
  const int32_t sunday = At(2003, 6, 29, 12);
  EXPECT_EQ(Name("thisweek", sunday), At(2003, 6, 29));
  g_weekStart = 1;
  // With Monday first, Sunday is the last day of its week, which began 6 days earlier.
  EXPECT_EQ(Name("thisweek", sunday), At(2003, 6, 23));
  EXPECT_EQ(Name("prevweek", sunday), At(2003, 6, 16));
  g_weekStart = 6;  // Saturday
  // With Saturday first, the week began the day before.
  EXPECT_EQ(Name("thisweek", sunday), At(2003, 6, 28));
}

TEST_F(DateRanges, RangeByIndex) {
  const int32_t now = At(2003, 3, 12, 9);
  const int32_t T = At(2003, 3, 12);
  // Here an end is the midnight that opens the last day: index 11, the previous month, ends at 28
  // February 00:00. Indexes 18 to 29 are January to December of the current year. Indexes outside
  // the table, such as 34 and -1, give today.
  struct {
    int index;
    int32_t start, end;
  } cases[] = {
      {0, T, T},
      {1, At(1990, 1, 1), At(2004, 1, 1)},
      {2, T, T},
      {3, At(2003, 3, 11), At(2003, 3, 11)},
      {4, At(2003, 3, 9), T},
      {5, At(2003, 3, 2), At(2003, 3, 8)},
      {6, At(2003, 3, 6), T},
      {9, T - 27 * 86400, T},
      {10, At(2003, 3, 1), T},
      {11, At(2003, 2, 1), At(2003, 2, 28)},
      {13, At(2002, 10, 1), At(2002, 12, 31)},
      {15, At(2002, 7, 1), At(2002, 12, 31)},
      {17, At(2002, 1, 1), At(2002, 12, 31)},
      {18, At(2003, 1, 1), At(2003, 1, 31)},
      {19, At(2003, 2, 1), At(2003, 2, 28)},
      {29, At(2003, 12, 1), At(2003, 12, 31)},
      {30, At(2003, 3, 5), At(2003, 3, 11)},
      {33, T - 28 * 86400, At(2003, 3, 11)},
      {34, T, T},
      {-1, T, T},
  };
  for (const auto& c : cases) {
    int32_t s = 0, e = 0;
    ResolveDateRangeIndexAt(c.index, now, &s, &e);
    EXPECT_EQ(s, c.start) << c.index;
    EXPECT_EQ(e, c.end) << c.index;
  }
}

TEST_F(DateRanges, RangeByName) {
  const int32_t now = At(2003, 3, 12, 9);
  const int32_t T = At(2003, 3, 12);
  // By name, a finished period ends on its last second, so prevmonth ends one second before 1
  // March. Periods still running end at today's midnight, last24hrs ends at now, and yesterday
  // starts and ends on the same midnight.
  struct {
    const char* name;
    int32_t start, end;
  } cases[] = {
      {"all", At(1990, 1, 1), At(2004, 1, 1)},
      {"thismonth", At(2003, 3, 1), T},
      {"prevmonth", At(2003, 2, 1), At(2003, 3, 1) - 1},
      {"prevyear", At(2002, 1, 1), At(2003, 1, 1) - 1},
      {"prev7days", T - 7 * 86400, T - 1},
      {"last7days", T - 6 * 86400, T},
      {"last24hrs", now - 86400, now},
      {"month2", At(2003, 2, 1), At(2003, 3, 1) - 1},
      {"month12", At(2003, 12, 1), At(2004, 1, 1) - 1},
      {"yesterday", At(2003, 3, 11), At(2003, 3, 11)},
  };
  for (const auto& c : cases) {
    int32_t s = 0, e = 0;
    ResolveDateRangeAt(c.name, now, &s, &e);
    EXPECT_EQ(s, c.start) << c.name;
    EXPECT_EQ(e, c.end) << c.name;
  }
}

TEST_F(DateRanges, TableLookups) {
  // A beginning of a name is enough, and the first row that fits wins: "prev" finds prevweek at 5,
  // and the empty text fits row 0.
  EXPECT_EQ(FindDateRangeIndex("prev"), 5);
  EXPECT_EQ(FindDateRangeIndex("this"), 4);
  // "month10" to "month12" begin this way too, but stand later in the table.
  EXPECT_EQ(FindDateRangeIndex("month1"), 18);
  EXPECT_EQ(FindDateRangeIndex("month12"), 29);
  EXPECT_EQ(FindDateRangeIndex("PREV7"), 30);
  EXPECT_EQ(FindDateRangeIndex(""), 0);
  EXPECT_EQ(FindDateRangeIndex("jan"), -1);
  // The text may be shorter than a table name, not longer.
  EXPECT_EQ(FindDateRangeIndex("thismonthx"), -1);
  EXPECT_EQ(FindDateRangeIndex(nullptr), -1);
  // An index past the table gives an empty text, not null, and both outputs may be null.
  EXPECT_STREQ(GetDateRangeName(40, nullptr, nullptr), "");
  EXPECT_STREQ(GetDateRangeName(33, nullptr, nullptr), "prev28days");
  // A null entry follows the last name, so the table can be walked without its count.
  EXPECT_EQ(DateRangeNames[kDateRangeCount], nullptr);
  int32_t s = 0, e = 0;
  EXPECT_STREQ(GetDateRangeName(1, &s, &e), "all");
  EXPECT_LT(s, e);
}

}  // namespace
