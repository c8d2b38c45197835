#include "common/system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::TempDir;

namespace {

// Run only as children of RunProgramCommand below.
TEST(SystemChild, DISABLED_Passes) { SUCCEED(); }
TEST(SystemChild, DISABLED_Fails) { FAIL() << "expected by the parent test"; }

TEST(System, RunProgramCommandStartsOwnExecutableWithoutShell) {
  TempDir dir;
  const std::string flags = " --gtest_also_run_disabled_tests ";
  EXPECT_EQ(RunProgramCommand(("--gtest_filter=SystemChild.DISABLED_Passes" + flags).c_str()), 0);
  EXPECT_EQ(RunProgramCommand(("--gtest_filter=SystemChild.DISABLED_Fails" + flags).c_str()), 1);

  // Shell syntax in the argument text stays plain words.
  std::string marker = dir.file("ran");
  std::string args = "--gtest_filter=SystemChild.DISABLED_Passes" + flags + ";touch " + marker +
                     " $(touch " + marker + ") `touch " + marker + "`";
  EXPECT_EQ(RunProgramCommand(args.c_str()), 0);
  EXPECT_FALSE(FileExists(marker));
}

TEST(System, NameTexts) {
  char buf[32];
  int size = sizeof buf;
  EXPECT_EQ(GetOSName(buf, &size), 5);
  EXPECT_STREQ(buf, "Unix");
  EXPECT_EQ(size, 4);
  size = 3;
  EXPECT_EQ(GetOSName(buf, &size), 3);  // cut to the buffer, terminated
  EXPECT_STREQ(buf, "Un");
  EXPECT_EQ(GetOSName(nullptr, &size), 0);
  EXPECT_STREQ(GetPlatformTag(), "[UNIX]");

  size = sizeof buf;
  int n = GetLoginName(buf, &size);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)) + 1);
  EXPECT_EQ(GetLoginName(nullptr, &size), 0);
}

TEST(System, NowFloatSecondsMovesWithSleep) {
  double t0 = NowFloatSeconds();
  EXPECT_GT(t0, 1.0e9);
  SleepTicks(600);  // about 10 ms
  double t1 = NowFloatSeconds();
  EXPECT_GE(t1 - t0, 0.009);
  EXPECT_LT(t1 - t0, 2.0);
}

}  // namespace
