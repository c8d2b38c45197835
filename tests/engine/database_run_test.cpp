// Runs that merge their logs into the statistics database of the settings,
// and compact databases among the inputs.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "engine/database/compact_db.h"
#include "engine/database/database.h"
#include "engine/database/database_layout.h"
#include "engine/inputs/input_select.h"
#include "hit_fixture.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Writes n hits for one day, one minute apart from 10:00, so n must stay at 60 or below to keep
// the minute valid. With n = 5 the clients end in 1, 2, 3, 1, 2 and the pages run p0, p1, p2, p3,
// p0.
std::string CommonLines(const char* day, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char line[200];
    snprintf(line, sizeof line, "10.0.0.%d - - [%s/Mar/2002:10:%02d:00 +0000] \"GET /p%d.html HTTP/1.0\" 200 %d\n",
             1 + i % 3, day, i, i % 4, 100 + i);
    text += line;
  }
  return text;
}

class DatabaseRun : public HitTest {
 protected:
  // The date settings leave the range open up to the largest 32-bit time, so they exclude none of
  // the log lines. The database name is set without an extension, while the tests look for the
  // file as "stats.vdb".
  void SetUp() override {
    HitTest::SetUp();
    gSettings.date = 0;
    gSettings.start_date = 0;
    gSettings.end_date = 0x7FFFFFFF;
    gSettings.database_active = 1;
    snprintf(gSettings.database_file, sizeof gSettings.database_file, "%s", dir_.file("stats").c_str());
    gSettings.database_no_report = 1;
  }
  int Run(const std::string& log) {
    const char* names[] = {log.c_str()};
    ProcessParams params;
    params.log_names = names;
    params.log_count = 1;
    return RunProcess(&params);
  }
  // Reads the magic and the first domain block through zlib, then takes the big-endian hit count
  // at byte 364 of that block. A missing or short file gives -1, so it cannot pass for a database
  // that holds 0 hits.
  int StoredHits() {
    gzFile stream = OpenDatabaseFile(dir_.file("stats.vdb").c_str());
    if (!stream) return -1;
    uint8_t head[kDatabaseMagicSize + kDatabaseDomainBlockSize];
    const int got = gzread(stream, head, sizeof head);
    gzclose(stream);
    return got == static_cast<int>(sizeof head) ? GetBE32(head + kDatabaseMagicSize + 364) : -1;
  }
  TempDir dir_;
};

TEST_F(DatabaseRun, NewerLogsAddToTheDatabaseAndItsDaysAreNotCountedTwice) {
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), CommonLines("10", 5)));
  ASSERT_TRUE(WriteFile(dir_.file("b.log"), CommonLines("12", 7)));
  EXPECT_EQ(Run(dir_.file("a.log")), 0);
  EXPECT_EQ(StoredHits(), 5);
  EXPECT_EQ(Run(dir_.file("b.log")), 0);
  // The second run reads back the 5 stored hits before it adds its own 7, hence 5 + 7 = 12
  // afterwards.
  EXPECT_EQ(gRunCounters.db_loaded_hits, 5);
  EXPECT_EQ(StoredHits(), 12);
  // The same log again lies inside the database's days: nothing is added.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(dir_.file("b.log")), 0);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gRunCounters.db_range_skips, 7);
  EXPECT_NE(out.find("No hits were added to the database"), std::string::npos);
  EXPECT_EQ(StoredHits(), 12);
}

// A database of several domains cannot be laid out for webcasts; the run goes
// on without it and must not save its new logs over it.
TEST_F(DatabaseRun, DatabaseDroppedForWebcastsIsNotSavedOver) {
  ASSERT_TRUE(WriteFile(dir_.file("a.log"), CommonLines("10", 5)));
  ASSERT_TRUE(WriteFile(dir_.file("b.log"), CommonLines("11", 4)));
  ASSERT_TRUE(WriteFile(dir_.file("c.log"), CommonLines("12", 7)));
  gSettings.multidomains = 2;
  const std::string a = dir_.file("a.log"), b = dir_.file("b.log");
  const char* names[] = {a.c_str(), b.c_str()};
  ProcessParams params;
  params.log_names = names;
  params.log_count = 2;
  ASSERT_EQ(RunProcess(&params), 0);
  // The whole content is kept, not just the hit count, so a rewrite that happens to store equal
  // totals would still show.
  const std::string before = testsupport::ReadFile(dir_.file("stats.vdb"));
  ASSERT_FALSE(before.empty());
  gSettings.multidomains = 0;
  gSettings.multiwebcasts = 1;
  EXPECT_EQ(Run(dir_.file("c.log")), 0);
  EXPECT_EQ(gRunCounters.db_dropped, 1);
  // Just the 7 lines of c.log count: the 5 + 4 hits of the dropped database must not reach the
  // totals.
  EXPECT_EQ(gRunTotals.hits, 7);
  EXPECT_EQ(testsupport::ReadFile(dir_.file("stats.vdb")), before);
}

TEST(CompactDatabase, RecognisedByItsHeaderAndDroppedFromTheInputs) {
  TempDir dir;
  uint8_t header[kCompactDbHeaderSize] = {};
  // The lengths 6 and 4 include the closing NUL of each string. The numbers after them are
  // big-endian: the first time at byte 16, the 64-bit total at byte 20, then the extended flag at
  // byte 28.
  memcpy(header, "VXXDB", 6);
  memcpy(header + 6, "5.0", 4);
  PutBE32(header + 16, 1015000000);
  PutBE64(header + 20, 12345);
  header[28] = 1;
  const std::string good = dir.file("hits.vkdb");
  ASSERT_TRUE(WriteFile(good, std::string(reinterpret_cast<char*>(header), sizeof header)));
  int32_t first = 0;
  int64_t total = 0;
  int extended = 0;
  EXPECT_EQ(ProbeCompactDatabase(good.c_str(), &first, &total, &extended), 1);
  EXPECT_EQ(first, 1015000000);
  EXPECT_EQ(total, 12345);
  EXPECT_EQ(extended, 1);
  // Another version is refused.
  memcpy(header + 6, "4.5", 4);
  const std::string old = dir.file("old.vkdb");
  ASSERT_TRUE(WriteFile(old, std::string(reinterpret_cast<char*>(header), sizeof header)));
  EXPECT_EQ(ProbeCompactDatabase(old.c_str(), nullptr, nullptr, nullptr), 0);

  const std::string log = dir.file("a.log");
  ASSERT_TRUE(WriteFile(log, CommonLines("10", 2)));
  std::vector<const char*> names = {good.c_str(), log.c_str()};
  // The array is closed up in place: the database goes, the log moves from index 1 to index 0, and
  // the return value is the new count.
  EXPECT_EQ(FilterInputLogs(names.data(), 2, nullptr), 1);
  EXPECT_STREQ(names[0], log.c_str());

  char name[1024];
  // Outer blanks and line ends are trimmed, an extension already there is kept whatever its case,
  // and a blank name or a URL gives an empty result.
  const struct {
    const char* in;
    int compact;
    const char* out;
  } cases[] = {{"  x \r\n", 1, "x.vkdb"}, {"X.VKDB", 1, "X.VKDB"}, {"y", 0, "y.vdb"}, {" \t", 1, ""},
               {"http://h/x", 1, ""}};
  for (const auto& c : cases) {
    EXPECT_STREQ(MakeCompactDatabaseName(c.in, c.compact, name, sizeof name), c.out) << c.in;
  }
}

}  // namespace
