/*
 * Checks what a run prints and returns when memory runs out, and how its table sizes follow from
 * the input. The first out-of-memory report prints one line and sets the process status to 2;
 * further reports and the final stop then add no line until the status is set back to 0. Status,
 * table sizes, input size and settings are globals, so a test that changes them in this process
 * resets them at its end.
 */
#include "engine/core/diagnostics.h"
#include "common/run_failures.h"

#include <gtest/gtest.h>

#include "common/state.h"
#include "engine/core/engine_settings.h"
#include "engine/core/engine_state.h"
#include "support/test_support.h"

namespace {

TEST(RunDiagnostics, OutOfMemoryReportedOncePerRun) {
  SetProcessStatus(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReportOutOfMemory("TimeRec Failed to Add", 40), 2);
  EXPECT_EQ(ReportOutOfMemory("SessionRec Failed to Add", 10), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "xvltx: out of memory: no memory was left for the statistics; the run stopped\n");
  SetProcessStatus(0);
  testing::internal::CaptureStderr();
  // A null text and a size of 0 are accepted, and the message stays the same because neither is
  // part of it.
  ReportOutOfMemory(nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "xvltx: out of memory: no memory was left for the statistics; the run stopped\n");
  ClearRunFailures();
  EXPECT_EQ(GetProcessStatus(), 2);
  SetProcessStatus(0);
}

// Out of memory where no caller can step back: one line, with no empty
// line before it, and nothing more when the run told it already.
TEST(RunDiagnosticsDeathTest, OutOfMemoryIsToldOnceInOneLine) {
  // In this style the child runs the test program afresh instead of carrying on from a bare fork,
  // so threads of the parent cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ClearRunFailures();
  EXPECT_EXIT(StopOutOfMemory(), testing::ExitedWithCode(kExitStopped),
              "^xvltx: out of memory: the run stopped, its temporary files removed\n$");
  EXPECT_EXIT(
      {
        SetProcessStatus(0);
        ReportOutOfMemory("TimeRec Failed to Add", 40);
        StopOutOfMemory();
      },
      testing::ExitedWithCode(kExitStopped),
      "^xvltx: out of memory: no memory was left for the statistics; the run stopped\n$");
}

TEST(RunDiagnostics, TableSizePresets) {
  const TableSizePresets saved = TableSizes;
  struct Case {
    int64_t input;
    int32_t multidomains;
    int32_t clients;
  };
  // Several domains or a smaller input shrink the client table: 10,000,000 bytes give 2000
  // clients, but 300 with 10 domains, and 4,000,000 bytes give 300 even without domains.
  for (const Case& c : {Case{10000000, 0, 2000}, Case{10000000, 10, 300}, Case{4000000, 0, 300}}) {
    TableSizes = TableSizePresets{};
    RunInputBytes = c.input;
    gSettings.multidomains = static_cast<int16_t>(c.multidomains);
    SetTableSizePresets(1);
    EXPECT_EQ(TableSizes.clients, c.clients) << c.input << " " << c.multidomains;
  }
  TableSizes = TableSizePresets{};
  SetTableSizePresets(5);
  EXPECT_EQ(TableSizes.urls, 30);
  EXPECT_EQ(TableSizes.clickPathStep, 80);
  EXPECT_EQ(TableSizes.failedUrls, 100);
  SetTableSizePresets(12);
  EXPECT_EQ(TableSizes.urls, 3);
  EXPECT_EQ(TableSizes.failedUrls, 2);
  EXPECT_EQ(TableSizes.clickPathStep, 5);
  EXPECT_EQ(TableSizes.hours, 25);
  TableSizes = saved;
  RunInputBytes = 0;
  gSettings.multidomains = 0;
}

}  // namespace
