#include <gtest/gtest.h>

#include <string>

#include "settings/input_logs.h"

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
  EXPECT_EQ(AddInputLog("new.log", 0), 1);
  EXPECT_STREQ(gInputLogs.names[0], "new.log");
}

TEST_F(InputLogs, ShortNamesAndRemoteWildcardsAddNothing) {
  EXPECT_EQ(AddInputLogPattern("x"), 0);
  EXPECT_EQ(AddInputLogPattern("ftp://host/logs/*.log"), 0);
  EXPECT_EQ(AddInputLogPattern("ftp://host/logs/a.log"), 1);
  EXPECT_EQ(AddInputLogPattern(nullptr), 1);
}

TEST_F(InputLogs, ListAndIndexesAreBounded) {
  for (int i = 0; i < kMaxInputLogs + 1; ++i) AddInputLogPattern(("log" + std::to_string(i)).c_str());
  EXPECT_EQ(gInputLogs.count, kMaxInputLogs);
  EXPECT_STREQ(gInputLogs.names[kMaxInputLogs - 1], "log3999");
  gInputLogs.count = 2;
  EXPECT_EQ(AddInputLog("gap.log", 5), 2);
}
