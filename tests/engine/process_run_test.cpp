// The processing run over real files: skipping logs that won't open, the
// status codes, the run totals and the progress callback.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/settings_access.h"
#include "engine/run/process.h"
#include "engine/core/diagnostics.h"
#include "engine/lists/domains.h"
#include "reports/report_driver.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::vector<int> ProgressCalls;

int RecordProgress(int permille, int /*count*/, const char* /*text*/, double /*start*/) {
  ProgressCalls.push_back(permille);
  return 0;
}

class RunOverFiles : public ::testing::Test {
 protected:
  int Run(const std::vector<std::string>& names) {
    paths_.clear();
    for (const auto& n : names) paths_.push_back(n[0] == '/' ? n : dir_.file(n));
    ptrs_.clear();
    for (const auto& p : paths_) ptrs_.push_back(p.c_str());
    ProcessParams params;
    params.log_names = ptrs_.data();
    params.log_count = static_cast<int>(ptrs_.size());
    params.progress = RecordProgress;
    ProgressCalls.clear();
    return RunProcess(&params);
  }
  TempDir dir_;
  std::vector<std::string> paths_;
  std::vector<const char*> ptrs_;
};

}  // namespace

TEST_F(RunOverFiles, SkipsUnopenableLogsWhereverTheyStand) {
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), "one\ntwo\r\nthree"));
  ASSERT_TRUE(WriteFile(dir_.file("b.log"), "four\n"));
  const std::vector<std::vector<std::string>> lists = {
      {"gone.log", "a.log", "b.log"},
      {"a.log", "gone.log", "b.log"},
      {"a.log", "b.log", "gone.log"},
  };
  for (const auto& list : lists) {
    EXPECT_EQ(Run(list), 0) << list[0] << list[1] << list[2];
    EXPECT_EQ(gRunCounters.lines_read, 4);
    EXPECT_EQ(gRunCounters.logs_opened, 2);
    EXPECT_EQ(gRunCounters.logs_failed, 1);
  }
}

TEST_F(RunOverFiles, StatisticsDatabaseIsNeverReadAsALog) {
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), "one\ntwo\n"));
  ASSERT_TRUE(WriteFile(dir_.file("stats.vdb"), "VXDB 5.0\nline\nline\nline\n"));
  EXPECT_EQ(Run({"a.log", "stats.vdb"}), 0);
  // The database goes first and is passed over whole: only the log's lines are read.
  EXPECT_EQ(gRunCounters.lines_read, 2);
  EXPECT_EQ(gRunCounters.logs_opened, 1);
}

TEST_F(RunOverFiles, NoUsableLogIsAFailure) {
  EXPECT_EQ(Run({"gone1.log", "gone2.log"}), kStatusCantOpenLog);
  EXPECT_EQ(GetProcessStatus(), kStatusCantOpenLog);
  EXPECT_NE(Run({}), 0);
  // The next good run clears the status again.
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), "x\n"));
  EXPECT_EQ(Run({"a.log"}), 0);
  EXPECT_EQ(GetProcessStatus(), 0);
}

TEST_F(RunOverFiles, EveryRunEndsWithTheProgressReset) {
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), "x\ny\n"));
  Run({"a.log"});
  ASSERT_FALSE(ProgressCalls.empty());
  EXPECT_EQ(ProgressCalls.back(), -10);
  Run({"gone.log"});
  ASSERT_FALSE(ProgressCalls.empty());
  EXPECT_EQ(ProgressCalls.back(), -10);
}

namespace {

// What the first progress call does to the log being read: cut it, cut it
// and write it again (a busy writer behind a copytruncate), or put another
// file in its place.
std::string ChangedLog;
std::string Replacement;
std::string Rewrite;

int ChangeLogOnce(int permille, int, const char*, double) {
  if (permille < 0 || ChangedLog.empty()) return 0;
  if (!Replacement.empty()) {
    EXPECT_EQ(rename(Replacement.c_str(), ChangedLog.c_str()), 0);
  } else {
    EXPECT_EQ(truncate(ChangedLog.c_str(), 0), 0);
    if (!Rewrite.empty()) {
      FILE* f = fopen(ChangedLog.c_str(), "r+");
      EXPECT_NE(f, nullptr);
      if (f) {
        EXPECT_EQ(fwrite(Rewrite.data(), 1, Rewrite.size(), f), Rewrite.size());
        fclose(f);
      }
    }
  }
  ChangedLog.clear();
  return 0;
}

// A query run of `log` whose first progress call changes it (above); what
// the run told on standard error.
std::string RunWhileChanged(const std::string& log) {
  ClearRunFailures();
  const char* name = log.c_str();
  ProcessParams params;
  params.log_names = &name;
  params.log_count = 1;
  params.progress = ChangeLogOnce;
  params.query_run = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunProcess(&params), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ChangedLog.empty());
  return err;
}

}  // namespace

// A copytruncate rotation cuts the log under the reader: the lines read stay
// counted, the run fails and names the log and how far it was read. A log
// replaced by a new file was read whole: only a warning.
TEST_F(RunOverFiles, ALogCutOrReplacedWhileReadIsTold) {
  SetDefaultSettings(&gSettings, 0);
  gSettings.date = 1;  // every date
  std::string text;
  const int lines = 20000;
  for (int i = 0; i < lines; ++i)
    text += "10.0.0." + std::to_string(i % 200) +
            " - - [10/Oct/2023:13:55:36 +0000] \"GET /page" + std::to_string(i % 50) + ".html HTTP/1.1\" 200 100\n";
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    const std::string log = dir_.file("access.log");
    ASSERT_TRUE(WriteFile(log, text));
    ASSERT_TRUE(WriteFile(dir_.file("new.log"), "x\n"));
    ChangedLog = log;
    Replacement = replace ? dir_.file("new.log") : "";
    const std::string err = RunWhileChanged(log);
    const std::string counted = std::to_string(gRunCounters.lines_read) + " lines";
    // Every whole line read is a hit; the cut may leave half a line at the end.
    EXPECT_GE(gRunTotals.hits, gRunCounters.lines_read - 1);
    if (replace) {
      EXPECT_EQ(gRunTotals.hits, lines);
      EXPECT_EQ(gRunCounters.lines_read, lines);
      EXPECT_EQ(RunExitStatus(), 0);
      EXPECT_NE(err.find("xvltx: warning: log replaced while it was read: " + log +
                         ": the file opened was read to its end, " + std::to_string(text.size()) + " bytes (" +
                         counted + ")\n"),
                std::string::npos)
          << err;
    } else {
      EXPECT_GT(gRunCounters.lines_read, 0);
      EXPECT_LT(gRunCounters.lines_read, lines);
      EXPECT_EQ(RunExitStatus(), kExitInput);
      EXPECT_NE(err.find("xvltx: log cut short while it was read: " + log + ": read to byte "), std::string::npos)
          << err;
      EXPECT_NE(err.find(" (" + counted + "), now 0 bytes long; the lines read are counted\n"), std::string::npos)
          << err;
    }
    FreeAllDomains();
  }
  ClearRunFailures();
  SetDefaultSettings(&gSettings, 0);
}

// Cut and at once written again past where the reading was: no read finds
// the file shorter, but its first bytes are another content's. Told as a
// failure with how far it was read, with one thread or several.
TEST_F(RunOverFiles, ALogCutAndWrittenAgainWhileReadIsTold) {
  SetDefaultSettings(&gSettings, 0);
  gSettings.date = 1;  // every date
  std::string text, again;
  for (int i = 0; i < 20000; ++i) {
    text += "10.0.0." + std::to_string(i % 200) + " - - [10/Oct/2023:13:55:36 +0000] \"GET /page" +
            std::to_string(i % 50) + ".html HTTP/1.1\" 200 100\n";
    again += "10.0.9." + std::to_string(i % 200) + " - - [11/Oct/2023:13:55:36 +0000] \"GET /new" +
             std::to_string(i % 50) + ".html HTTP/1.1\" 200 100\n";
  }
  const char* saved = getenv("XVLTX_THREADS");
  const std::string threadsBefore = saved ? saved : "";
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(threads);
    setenv("XVLTX_THREADS", threads, 1);
    const std::string log = dir_.file("access.log");
    ASSERT_TRUE(WriteFile(log, text));
    ChangedLog = log;
    Replacement.clear();
    Rewrite = again + again;
    const std::string err = RunWhileChanged(log);
    EXPECT_EQ(RunExitStatus(), kExitInput);
    EXPECT_NE(err.find(": " + log + ": "), std::string::npos) << err;
    EXPECT_TRUE(err.find("xvltx: log rewritten while it was read: ") != std::string::npos ||
                err.find("xvltx: log cut short while it was read: ") != std::string::npos)
        << err;
    EXPECT_NE(err.find("read to byte "), std::string::npos) << err;
    FreeAllDomains();
  }
  Rewrite.clear();
  if (saved) setenv("XVLTX_THREADS", threadsBefore.c_str(), 1);
  else unsetenv("XVLTX_THREADS");
  ClearRunFailures();
  SetDefaultSettings(&gSettings, 0);
}

TEST(ReportProgress, PerMilleOfTheCurrentLog) {
  ProgressCalls.clear();
  ProcessParams params;
  params.progress = RecordProgress;
  ReportProgress(int64_t{3} << 32, int64_t{6} << 32, 1.0, &params);  // beyond 32 bits
  ReportProgress(10, 0, 1.0, &params);                              // unknown size
  ReportProgress(5, 1000, 1.0, nullptr);                            // no params: nothing
  ASSERT_EQ(ProgressCalls.size(), 2u);
  EXPECT_EQ(ProgressCalls[0], 500);
  EXPECT_EQ(ProgressCalls[1], 0);
}

TEST(ProcessStatusWord, EndMessages) {
  EXPECT_STREQ(ProcessStatusMessage(kStatusOutOfMemory), "Process cancelled: out of ram");
  EXPECT_STREQ(ProcessStatusMessage(kStatusCantInitDomain), "Process cancelled: cant init domain");
  EXPECT_STREQ(ProcessStatusMessage(kStatusCantOpenLog), "Process cancelled: cant open log");
  EXPECT_STREQ(ProcessStatusMessage(kStatusRefusedBusy), "Cancelled Processing.");
  EXPECT_STREQ(ProcessStatusMessage(kStatusPostCalc), "Cancelled Processing.");
}

namespace {

// Written by the run's thread, read by the test's: always under the lock.
std::mutex HitsLock;
std::vector<int> HitsAtReport;

size_t ReportsSoFar() {
  std::lock_guard<std::mutex> hold(HitsLock);
  return HitsAtReport.size();
}

// Records the run's hit total at every report and writes nothing.
baseFile* CountingFactory(int) {
  std::lock_guard<std::mutex> hold(HitsLock);
  HitsAtReport.push_back(gRunTotals.hits);
  return nullptr;
}

std::string CombinedLines(int first, int n) {
  std::string text;
  for (int i = first; i < first + n; ++i)
    text += "10.0.0." + std::to_string(i) + " - - [02/Nov/2026:10:00:0" + std::to_string(i % 10) +
            " +0000] \"GET /p" + std::to_string(i) + ".html HTTP/1.1\" 200 100 \"-\" \"curl/8\"\n";
  return text;
}

}  // namespace

// A real-time run reports after every pass, the later pass counting on top of
// the earlier one, and a stop while it sleeps ends it within a second.
TEST_F(RunOverFiles, RealTimePassesReadWhatIsAppended) {
  SetDefaultSettings(&gSettings, 0);
  gSettings.realtimeinterval = 16;  // seconds
  ASSERT_TRUE(WriteFile(dir_.file("live.log"), CombinedLines(0, 2)));
  HitsAtReport.clear();
  testsupport::LayerHooksScope<RegisterReportLayerHooks, RegisteredReportLayerHooks> hooks;
  hooks.Register({.make_writer = CountingFactory});
  int status = -1;
  std::thread run([&] { status = Run({"live.log"}); });
  auto waitFor = [](auto done) {
    for (int i = 0; i < 600 && !done(); ++i) usleep(50000);
    return done();
  };
  ASSERT_TRUE(waitFor([] { return ReportsSoFar() == 1; }));
  {
    FILE* f = fopen(dir_.file("live.log").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::string more = CombinedLines(2, 3);
    fwrite(more.data(), 1, more.size(), f);
    fclose(f);
  }
  EXPECT_TRUE(waitFor([] { return ReportsSoFar() == 2; }));
  usleep(200000);
  SetProcessStatus(1);
  double stopped = TimeOfDaySeconds();
  run.join();
  EXPECT_LT(TimeOfDaySeconds() - stopped, 1.5);
  gSettings.realtimeinterval = 0;
  ASSERT_EQ(HitsAtReport.size(), 2u);
  EXPECT_EQ(HitsAtReport[0], 2);
  EXPECT_EQ(HitsAtReport[1], 5);
  EXPECT_EQ(status, 1);
  SetProcessStatus(0);
}

// With one domain per log, each log counts into its own domain; a query run
// keeps them for the writers.
TEST_F(RunOverFiles, OneDomainPerLog) {
  SetDefaultSettings(&gSettings, 0);
  gSettings.multidomains = 2;
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), CombinedLines(0, 2)));
  ASSERT_TRUE(WriteFile(dir_.file("b.log"), CombinedLines(2, 3)));
  paths_ = {dir_.file("a.log"), dir_.file("b.log")};
  ptrs_ = {paths_[0].c_str(), paths_[1].c_str()};
  ProcessParams params;
  params.log_names = ptrs_.data();
  params.log_count = 2;
  params.query_run = 1;
  EXPECT_EQ(RunProcess(&params), 0);
  EXPECT_EQ(HighestDomainIndex, 1);
  ASSERT_NE(DomainTable[0], nullptr);
  ASSERT_NE(DomainTable[1], nullptr);
  EXPECT_EQ(DomainTable[0]->hits, 2);
  EXPECT_EQ(DomainTable[1]->hits, 3);
  EXPECT_EQ(DomainTable[0]->next, DomainTable[1]);
  FreeAllDomains();
  SetDefaultSettings(&gSettings, 0);
}

// The first- and last-day path tokens (and the domain graph's day span) read
// the dates of the run's hits, not today's.
TEST_F(RunOverFiles, RunDaysAreTheFirstAndLastHit) {
  SetDefaultSettings(&gSettings, 0);
  std::string log = CombinedLines(0, 2);
  log += "10.0.0.9 - - [05/Dec/2026:23:00:00 +0000] \"GET /late.html HTTP/1.1\" 200 100 \"-\" \"curl/8\"\n";
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), log));
  paths_ = {dir_.file("a.log")};
  ptrs_ = {paths_[0].c_str()};
  ProcessParams params;
  params.log_names = ptrs_.data();
  params.log_count = 1;
  params.query_run = 1;
  ASSERT_EQ(RunProcess(&params), 0);
  EXPECT_EQ(RunLastDay() / 86400 - RunFirstDay() / 86400, 33);
  char path[] = "r/{YYYY_BEG}-{MM_BEG}-{DD_BEG}_{MMM_END}{DD_END}";
  char expanded[kPathTokenBufferSize];
  ExpandPathTokens(path, expanded, sizeof expanded);
  EXPECT_STREQ(expanded, "r/2026-11-02_Dec05");
  FreeAllDomains();
  SetDefaultSettings(&gSettings, 0);
}
