// Cluster reading: logs read side by side and merged in time order, readers
// moving on to the next logs, and the line cutting of a reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/checked_output.h"
#include "common/run_failures.h"
#include "engine/run/cluster_reader.h"
#include "engine/core/diagnostics.h"
#include "engine/reading/logsource.h"
#include "engine/run/process.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Line(int second, const char* page) {
  char text[256];
  snprintf(text, sizeof text,
           "10.0.0.1 - - [02/Nov/2026:10:00:%02d +0000] \"GET %s HTTP/1.1\" 200 5 \"-\" \"a\"\n",
           second, page);
  return text;
}

// The URL column of every exported hit, in file order.
std::vector<std::string> ExportedUrls(const std::string& path) {
  std::vector<std::string> urls;
  std::string text = ReadFile(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t col = 0;
    for (int i = 0; i < 6; ++i) col = line.find('\t', col) + 1;
    urls.push_back(line.substr(col, line.find('\t', col) - col));
  }
  return urls;
}

class ClusterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSettings(&gSettings, 0);
    // What an earlier test's stopped or failed run left must not stop this one.
    SetProcessStatus(0);
    ClearOutputFailure();
    ClearRunFailures();
  }
  void TearDown() override { SetDefaultSettings(&gSettings, 0); }
  // Runs the logs with clustering on and returns the merged stream's URLs.
  std::vector<std::string> Run(const std::vector<std::string>& logs, int clusters) {
    gSettings.clustering_enabled = 1;
    gSettings.clusters = static_cast<int16_t>(clusters);
    gSettings.usecgi = 1;
    snprintf(gSettings.out, sizeof gSettings.out, "%s", dir.file("merged.html").c_str());
    std::vector<std::string> paths;
    for (const auto& l : logs) paths.push_back(dir.file(l));
    std::vector<const char*> names;
    for (const auto& p : paths) names.push_back(p.c_str());
    ProcessParams params;
    params.log_names = names.data();
    params.log_count = static_cast<int>(names.size());
    params.w3c_export = 1;
    EXPECT_EQ(RunProcess(&params), 0);
    return ExportedUrls(dir.file("merged.log"));
  }
  TempDir dir;
};

}  // namespace

TEST_F(ClusterRun, MergesLogsInTimeOrder) {
  ASSERT_TRUE(WriteFile(dir.file("s1.log"), Line(1, "/a1") + Line(4, "/a4") + Line(5, "/a5")));
  ASSERT_TRUE(WriteFile(dir.file("s2.log"), Line(2, "/b2") + Line(4, "/b4") + "junk line\n" +
                                                Line(9, "/b9")));
  ASSERT_TRUE(WriteFile(dir.file("s3.log"), Line(3, "/c3") + Line(6, "/c6")));
  const auto urls = Run({"s1.log", "s2.log", "s3.log"}, 3);
  // Equal times: the lower reader first.
  const std::vector<std::string> expected = {"/a1", "/b2", "/c3", "/a4", "/b4",
                                             "/a5", "/c6", "/b9"};
  EXPECT_EQ(urls, expected);
  EXPECT_EQ(gRunCounters.logs_opened, 3);
  EXPECT_EQ(gRunTotals.hits, 8);
  EXPECT_EQ(ClusterCount, 0);  // readers released at the end of the run
}

TEST_F(ClusterRun, ReadersTakeTheNextLogsInListOrder) {
  ASSERT_TRUE(WriteFile(dir.file("l1.log"), Line(1, "/1a") + Line(2, "/1b")));
  ASSERT_TRUE(WriteFile(dir.file("l2.log"), Line(3, "/2a")));
  ASSERT_TRUE(WriteFile(dir.file("l3.log"), Line(10, "/3a") + Line(12, "/3b")));
  ASSERT_TRUE(WriteFile(dir.file("l4.log"), Line(20, "/4a")));
  ASSERT_TRUE(WriteFile(dir.file("l5.log"), Line(30, "/5a")));
  const auto urls = Run({"l1.log", "l2.log", "l3.log", "l4.log", "l5.log"}, 2);
  const std::vector<std::string> expected = {"/1a", "/1b", "/2a", "/3a", "/3b", "/4a", "/5a"};
  EXPECT_EQ(urls, expected);
  EXPECT_EQ(gRunCounters.logs_opened, 5);

  // A log that cannot be opened is passed over; the ones behind it are read.
  const auto skipped = Run({"l1.log", "gone.log", "l3.log"}, 1);
  EXPECT_EQ(skipped, (std::vector<std::string>{"/1a", "/1b", "/3a", "/3b"}));

  // More readers than logs: only as many as logs are used.
  EXPECT_EQ(Run({"l1.log", "l2.log"}, 40).size(), 3u);
  // No readers: nothing is read.
  EXPECT_TRUE(Run({"l1.log", "l2.log"}, 0).empty());
  EXPECT_EQ(gRunTotals.hits, 0);
}

TEST(ClusterLines, CutsLongLinesAndKeepsTheLastOne) {
  TempDir dir;
  const std::string path = dir.file("lines.log");
  std::string text = std::string(12000, 'x') + "\r\nsecond\n\nthird\r\rlast";
  ASSERT_TRUE(WriteFile(path, text));
  SetDefaultSettings(&gSettings, 0);
  gSettings.clusters = 8;  // small blocks: lines run across refills
  InitClusters();
  ClusterReader* r = ClusterReaderTable[0];
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->block_size, 1048576);
  int64_t size = 0;
  r->source = OpenLogSource(path.c_str(), &size);
  ASSERT_NE(r->source, nullptr);
  r->reading_base = r->block_buffer.get();
  r->block_size = 5000;
  std::vector<std::string> lines;
  while (ReadClusterLine(r, r->source, path.c_str())) lines.push_back(r->line_buffer);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].size(), 10239u);
  EXPECT_EQ(lines[1], std::string(12000 - 10240, 'x'));
  EXPECT_EQ(lines[2], "second");  // "\n\n" is one line end
  EXPECT_EQ(lines[3], "third");
  EXPECT_EQ(lines[4], "");  // a lone CR after CR is a line of its own
  EXPECT_EQ(lines[5], "last");
  EXPECT_EQ(r->delivered, static_cast<int64_t>(text.size()));
  CloseClusters();
  EXPECT_EQ(ClusterReaderTable[0], nullptr);
}
