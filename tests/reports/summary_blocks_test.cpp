/*
 * Checks the label and value rows of the summary blocks by letting a CellRecorder stand where a
 * real output format would be. Counts and dates are set straight on a TableDomain, a block is
 * written, and the recorded strings are compared. A row reads "lv:", label, "=", value and
 * background colour, and the colours of the checked rows alternate, so a row added or lost in the
 * middle also changes the colours after it. Settings are global, so each test opens a
 * TableSettingsScope before changing them.
 */
#include <gtest/gtest.h>

#include "common/dates.h"
#include "reports/summary_blocks.h"
#include "report_tables_recorder.h"

namespace {

TEST(SummaryBlocks, PeriodBlockOfAOneSecondPeriod) {
  TableSettingsScope scope;
  TableDomain d;
  d->hits = 10;
  d->cachedHits = 2;
  d->days = 1;
  // Equal first and last times must count as one second, not zero: 10 hits in one second give the
  // 36,000 hits an hour expected below.
  d->firstDay = d->lastDay = MakeTimeValue(2003, 6, 26, 12, 0, 0);
  StatList* clients = d.AddList(kListClient, 3);
  // The three entries supply the unique visitors, while the session count is forced to zero to
  // reach the divisions by no sessions.
  clients->sessions = 0;
  CellRecorder w;
  w.WritePeriodBlock(d.get(), nullptr, 0, 0, 2);
  const auto rows = w.With("lv:");
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[1], "lv:=(1 Day)#E0E0E0");
  EXPECT_EQ(rows[4], "lv:Total Hits=10#F0F0F0");
  EXPECT_EQ(rows[8], "lv:Average Daily Hits=10#F0F0F0");  // over calendar days
  EXPECT_EQ(rows[9], "lv:Average Hits/Hour=36,000#E0E0E0");
  EXPECT_EQ(rows[10], "lv:Total Sessions=0#F0F0F0");
  EXPECT_EQ(rows[11], "lv:Total Unique Visitors=3#E0E0E0");
  // No sessions: none per day, and the per-session averages divide by 1.
  EXPECT_EQ(rows[14], "lv:Average Daily Sessions=0#F0F0F0");
  EXPECT_EQ(rows[17], "lv:Average Hits/Session=10.00#E0E0E0");
}

// Hits per day are over calendar days (3 days: 2,500 of 7,500 hits), not
// over elapsed hours / 24; a duration past an hour says hours.
TEST(SummaryBlocks, PerDayOverCalendarDaysAndHoursLabelled) {
  TableSettingsScope scope;
  TableDomain d;
  d->hits = 7500;
  d->days = 3;
  d->firstDay = MakeTimeValue(2009, 8, 1, 0, 0, 0);
  // Dividing by the elapsed 59 hours instead would give about 3,050 hits a day, so the two ways
  // cannot be confused.
  d->lastDay = MakeTimeValue(2009, 8, 3, 11, 0, 59);  // 59:00:59
  CellRecorder w;
  w.WritePeriodBlock(d.get(), nullptr, 0, 0, 2);
  EXPECT_TRUE(w.Has("lv:Average Daily Hits=2,500#F0F0F0"));
  const auto rows = w.With("lv:");
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows[0].find("59:00:59 hours"), std::string::npos) << rows[0];
}

// Bytes per day over the calendar days as the hits per day; the line speed
// over the time elapsed (28 hours, 3 calendar days).
TEST(SummaryBlocks, BytesPerDayOverCalendarDays) {
  TableSettingsScope scope;
  // Switches on the traffic rows; with 0, as in SessionsBlockWithoutDays, the block holds only the
  // page rows.
  gSettings.bandwidth = 1;
  TableDomain d;
  d->days = 3;
  d->bytes = 3600000;
  d->firstDay = MakeTimeValue(2016, 5, 2, 21, 0, 0);
  d->lastDay = MakeTimeValue(2016, 5, 4, 1, 0, 0);
  CellRecorder w;
  w.WriteSessionsBlock(d.get(), nullptr, 0, 0, 2);
  // 3,600,000 / 3 = 1,200,000 bytes a day, and divided by 1,048,576 that is 1.14.
  EXPECT_TRUE(w.Has("lv:Average Daily Megabytes=1.14#E0E0E0"));
  // 28,800,000 bits over 28 hours, or 100,800 seconds, is 285.71.
  EXPECT_TRUE(w.Has("lv:Average bits/sec=285.71#F0F0F0"));
}

TEST(SummaryBlocks, DayCountWords) {
  TableSettingsScope scope;
  // Zero takes the singular; the plural starts at two.
  for (auto [days, text] : {std::pair{0, "(0 Day)"}, {1, "(1 Day)"}, {2, "(2 Days)"}}) {
    TableDomain d;
    d->days = days;
    CellRecorder w;
    w.WritePeriodBlock(d.get(), nullptr, 0, 0, 2);
    EXPECT_TRUE(w.Has(std::string("lv:=") + text + "#E0E0E0")) << days;
  }
}

TEST(SummaryBlocks, BandwidthRowsAndLineClasses) {
  TableSettingsScope scope;
  gSettings.dollar = 0;
  // With no line speed configured, the percent row picks a line class from the measured speed.
  gSettings.server_bandwidth = 0;
  {
    CellRecorder w;
    w.WriteBandwidthBlock(nullptr, "Out", 5242880, 2, 1.0);
    EXPECT_EQ(w.With("lv:").front(), "lv:Total Kilobytes=5,120.00#F0F0F0");
  }
  {
    CellRecorder w;
    w.WriteBandwidthBlock(nullptr, "Out", 20971520, 2, 1.0);
    EXPECT_EQ(w.With("lv:").front(), "lv:Total Megabytes=20.00#F0F0F0");
  }
  {
    // 64,000 bits per second over one day falls into the next class.
    CellRecorder w;
    // 10,800 is 86,400 seconds / 8 bits, so the first factor is the speed in bits per second over
    // one day.
    w.WriteBandwidthBlock(nullptr, "Out", int64_t{64000} * 10800, 2, 1.0);
    EXPECT_EQ(w.With("lv:").back(), "lv:Percent of 128 kbps=50.00%#E0E0E0");
  }
  {
    gSettings.server_bandwidth = 100;
    CellRecorder w;
    // A configured speed replaces the class, and the share may pass 100%. The product,
    // 2,160,000,000, is too large for 32 bits, hence the int64_t.
    w.WriteBandwidthBlock(nullptr, "Out", int64_t{200000} * 10800, 2, 1.0);
    EXPECT_EQ(w.With("lv:").back(), "lv:Percent of 100 kbps=200.00%#E0E0E0");
  }
  {
    // No days: averages read 0.
    gSettings.server_bandwidth = 0;
    CellRecorder w;
    // An unguarded floating-point division by 0.0 would show up in a cell as "inf" or "nan".
    w.WriteBandwidthBlock(nullptr, "Out", 1000, 2, 0.0);
    for (const auto& s : w.out) EXPECT_EQ(s.find("nan"), std::string::npos) << s;
    for (const auto& s : w.out) EXPECT_EQ(s.find("inf"), std::string::npos) << s;
  }
}

TEST(SummaryBlocks, SessionsBlockWithoutDays) {
  TableSettingsScope scope;
  gSettings.bandwidth = 0;
  TableDomain d;
  d->days = 0;
  d.AddList(kListPage, 4);  // 10 hits
  CellRecorder w;
  w.WriteSessionsBlock(d.get(), nullptr, 0, 0, 2);
  // Compares the complete list, so an extra row fails too. The average is 0 and not the 10 hits
  // themselves.
  EXPECT_EQ(w.With("lv:"), (std::vector<std::string>{"lv:Total Pages=10#F0F0F0",
                                                     "lv:Average Pages/Day=0#E0E0E0"}));
}

TEST(SummaryBlocks, EndBoxClosesAHalfRow) {
  TableSettingsScope scope;
  for (int entries : {3, 4}) {
    CellRecorder w;
    w.BeginBox(nullptr, 100, "Box", 0);
    // The count is set by hand and the output cleared, so only what EndBox writes is measured. An
    // odd count leaves a row half filled, which costs one piece more.
    w.boxEntryCount = entries;
    w.out.clear();
    w.EndBox(nullptr);
    EXPECT_EQ(w.out.size(), entries == 3 ? 4u : 3u);
  }
}

}  // namespace
