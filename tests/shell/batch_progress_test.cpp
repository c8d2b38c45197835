// The progress display and the busy guard of batch runs.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "shell/batch.h"
#include "support/test_support.h"

TEST(Progress, LineWithLinesTextAndRate) {
  char line[512];
  int percent = FormatProgressLine(500, 1000, " File 1 of 2 (a.log)", 100.0, 110.0, line,
                                   sizeof line);
  EXPECT_EQ(percent, 50);
  EXPECT_STREQ(line, "50%, 1,000 lines ... File 1 of 2 (a.log)    (100/sec)");
}

TEST(Progress, TimeRemainingWithoutLines) {
  char line[512];
  FormatProgressLine(250, 0, nullptr, 100.0, 110.0, line, sizeof line);
  EXPECT_STREQ(line, "25%,       30 sec remaining ");
  FormatProgressLine(100, 0, "x", 1000.0, 1100.0, line, sizeof line);
  EXPECT_STREQ(line, "10%,     15:00 Time remainingx ");
}

TEST(Progress, NoRateInTheFirstSecond) {
  char line[512];
  // Start time equal to now: neither a rate nor a division by zero.
  FormatProgressLine(1, 5000, nullptr, 50.0, 50.0, line, sizeof line);
  EXPECT_STREQ(line, "0%, 5,000 lines ... ");
  FormatProgressLine(10, 5000, nullptr, 50.0, 50.5, line, sizeof line);
  EXPECT_EQ(std::string(line).find("/sec"), std::string::npos) << line;
}

TEST(Progress, Reset) {
  LastProgressPercent = 70;
  ShowProgress(-10, 0, nullptr, 0);
  EXPECT_EQ(LastProgressPercent, 0);
}

TEST(BatchGuard, BusyRunIsRefusedWithStatusOne) {
  SetProcessStatus(0);
  BusyFlag = 1;
  EXPECT_EQ(RunBatchReport(0), 0);
  EXPECT_EQ(GetProcessStatus(), kStatusRefusedBusy);
  EXPECT_EQ(BusyFlag, 1);  // still the running one's
  BusyFlag = 0;
  ScheduledRunFlag = 1;
  SetProcessStatus(0);
  RunBatchReport(0);
  EXPECT_EQ(GetProcessStatus(), kStatusRefusedBusy);
  EXPECT_EQ(BusyFlag, 0);  // a refused run claims nothing
  ScheduledRunFlag = 0;
  SetProcessStatus(0);
}

TEST(BatchRun, MakesTheOutputFolderWithItsTokensExpanded) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(
      dir.file("a.log"), "10.0.0.1 - - [10/Oct/2023:13:00:00 +0000] \"GET / HTTP/1.0\" 200 10\n"));
  // The default reports: a run that writes none leaves no folder behind.
  SetDefaultSettings(&gSettings, 0);
  snprintf(gSettings.out, sizeof gSettings.out, "%s/deep/{YYYY}/index.html", dir.path().c_str());
  gSettings.date = 1;  // every date: the hit must count for the report to be written
  AddInputLog(dir.file("a.log").c_str(), 0);
  SetProcessStatus(0);
  EXPECT_EQ(RunBatchReport(0), 1);
  char year[8];
  time_t now = time(nullptr);
  strftime(year, sizeof year, "%Y", localtime(&now));
  EXPECT_TRUE(testsupport::FileExists(dir.path() + "/deep/" + year));
  EXPECT_EQ(BusyFlag, 0);
  EXPECT_EQ(GetProcessStatus(), 0);
  // An empty input list makes no run.
  gInputLogs.count = 0;
  EXPECT_EQ(StartReportRun(0), 0);
}
