/*
 * These tests fill the global list of input logs through AddInputLogPattern and AddInputLog, then
 * check the count that comes back and the names held. The list belongs to the whole process, so
 * the fixture sets its count to zero around each test. The wildcard test works on real files in a
 * temp folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "settings/input_logs.h"
#include "common/run_failures.h"
#include "support/test_support.h"

namespace {
struct InputLogs : ::testing::Test {
  void SetUp() override { gInputLogs.count = 0; }
  void TearDown() override { gInputLogs.count = 0; }
};
}  // namespace

TEST_F(InputLogs, IndexZeroStartsANewList) {
  AddInputLogPattern("a.log");
  AddInputLogPattern("b.log");
  AddInputLogPattern("c.log");
  EXPECT_EQ(gInputLogs.count, 3);
  // Writing at index 0 drops the three names held before, so the count falls from 3 to 1.
  EXPECT_EQ(AddInputLog("new.log", 0), 1);
  EXPECT_STREQ(gInputLogs.names[0], "new.log");
}

TEST_F(InputLogs, ShortNamesAndRemoteWildcardsAddNothing) {
  EXPECT_EQ(AddInputLogPattern("x"), 0);
  EXPECT_EQ(AddInputLogPattern("ftp://host/logs/*.log"), 0);
  EXPECT_EQ(AddInputLogPattern("ftp://host/logs/a.log"), 1);
  // A null pattern adds nothing and gives back the present count, still 1 from the line above.
  EXPECT_EQ(AddInputLogPattern(nullptr), 1);
}

TEST_F(InputLogs, ListAndIndexesAreBounded) {
  for (int i = 0; i < kMaxInputLogs + 1; ++i) AddInputLogPattern(("log" + std::to_string(i)).c_str());
  EXPECT_EQ(gInputLogs.count, kMaxInputLogs);
  EXPECT_STREQ(gInputLogs.names[kMaxInputLogs - 1], "log3999");
  gInputLogs.count = 2;
  // Index 5 would leave slots 2 to 4 unset, so the call is refused and the count stays 2.
  EXPECT_EQ(AddInputLog("gap.log", 5), 2);
}

TEST_F(InputLogs, LocalWildcardsAddMatchingFilesButNotSettingsFiles) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("b_access.log"), "x\n");
  testsupport::WriteFile(dir.file("A_access.log"), "x\n");
  testsupport::WriteFile(dir.file("error.txt"), "x\n");
  testsupport::WriteFile(dir.file("profile_access.log"), "#Veltrax settings\n");
  ::mkdir(dir.file("sub_access.log").c_str(), 0700);
  AddInputLogPattern("first.log");
  // first.log and two matches make 3. Matching ignores case, while the folder and the file
  // starting with "#Veltrax" are passed over.
  EXPECT_EQ(AddInputLogPattern((dir.path() + "/*ACCESS.log").c_str()), 3);
  EXPECT_STREQ(gInputLogs.names[1], dir.file("A_access.log").c_str());
  EXPECT_STREQ(gInputLogs.names[2], dir.file("b_access.log").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(AddInputLogPattern((dir.path() + "/missing/*.log").c_str()), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "xvltx: cannot open the log folder: " + dir.path() + "/missing/: No such file or directory\n");
  ClearRunFailures();
}

TEST_F(InputLogs, PoolIsBounded) {
  // Names of 1,000 bytes with their terminators fill the 1,040,000-byte pool.
  std::string name(999, 'n');
  int count = 0;
  for (int i = 0; i < 1100; ++i) count = AddInputLogPattern(name.c_str());
  EXPECT_EQ(count, 1040);
  EXPECT_EQ(AddInputLog("short.log", 0), 1);  // index 0 starts the pool anew
  EXPECT_STREQ(gInputLogs.names[0], "short.log");
}
