// The known-log list: probe before add, exact names, the limit, removal and
// the date sort.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/inputs/known_logs.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Combined(const char* day) {
  return std::string("10.0.0.1 - - [") + day +
         "/Nov/2026:10:00:01 +0000] \"GET / HTTP/1.1\" 200 5 \"-\" \"a\"\n";
}

class KnownLogs : public ::testing::Test {
 protected:
  void SetUp() override { ClearLogList(); }
  void TearDown() override { ClearLogList(); }
  TempDir dir;
};

}  // namespace

TEST_F(KnownLogs, AddsProbedLogsOnceByExactName) {
  const std::string a = dir.file("a.log"), upper = dir.file("A.log");
  ASSERT_TRUE(WriteFile(a, Combined("05")));
  ASSERT_TRUE(WriteFile(upper, Combined("03")));
  EXPECT_EQ(AddLogFile(a.c_str()), 1);
  EXPECT_EQ(AddLogFile(a.c_str()), 1);
  EXPECT_EQ(AddLogFile(upper.c_str()), 2);  // case counts
  EXPECT_EQ(AddLogFile(dir.file("gone.log").c_str()), 2);
  EXPECT_EQ(AddLogFile(""), 2);
  EXPECT_EQ(AddLogFile(nullptr), 2);
  EXPECT_EQ(FindLogListName(upper.c_str()), 1);
  EXPECT_EQ(FindLogListName(dir.file("a.LOG").c_str()), -1);
  const KnownLogEntry& e = gKnownLogs.entries[0];
  EXPECT_EQ(e.size, static_cast<int64_t>(Combined("05").size()));
  EXPECT_GT(e.format, 0);
  EXPECT_NE(e.first_date, 0);
}

TEST_F(KnownLogs, FieldCountIsTheProbedLogsOwn) {
  // Each entry keeps the count its own log's recognition left, whichever
  // log was probed before it.
  const std::string w3c = dir.file("ex.log"), combined = dir.file("a.log");
  ASSERT_TRUE(WriteFile(w3c, "#Fields: date time c-ip cs-uri-stem\n2026-11-05 10:00:01 10.0.0.1 /a\n"));
  ASSERT_TRUE(WriteFile(combined, Combined("05")));
  EXPECT_EQ(AddLogFile(combined.c_str()), 1);
  EXPECT_EQ(AddLogFile(w3c.c_str()), 2);
  EXPECT_EQ(AddLogFile(combined.c_str()), 2);
  const std::string again = dir.file("b.log");
  ASSERT_TRUE(WriteFile(again, Combined("06")));
  EXPECT_EQ(AddLogFile(again.c_str()), 3);
  EXPECT_EQ(gKnownLogs.entries[1].field_count, 5);
  EXPECT_EQ(gKnownLogs.entries[2].field_count, gKnownLogs.entries[0].field_count);
  EXPECT_NE(gKnownLogs.entries[0].field_count, 5);
}

TEST_F(KnownLogs, ClearAndLimit) {
  EXPECT_EQ(GetLogListName(0), nullptr);
  for (int i = 0; i < kKnownLogLimit; ++i) {
    std::string name = "log" + std::to_string(i);
    gKnownLogs.entries[i].name = strdup(name.c_str());
  }
  gKnownLogs.count = kKnownLogLimit;
  const std::string one = dir.file("one.log");
  ASSERT_TRUE(WriteFile(one, Combined("05")));
  EXPECT_EQ(AddLogFile(one.c_str()), kKnownLogLimit);  // full
  EXPECT_EQ(FindLogListName(one.c_str()), -1);
  EXPECT_EQ(GetLogListName(kKnownLogLimit), nullptr);
  ClearLogList();
  EXPECT_EQ(FindLogListName("log1"), -1);
  EXPECT_EQ(gKnownLogs.count, 0);
}
