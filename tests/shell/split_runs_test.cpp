// Runs split into one report per period: every period keeps its hits, the
// domain table adds up and the periods come in date order; paths named by
// the log's first and last day.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::FilesIn;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::RunXvltx;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A W3C log from 1 Oct 2015 to 31 Oct 2016 (13 months): month k of the log
// (1 to 13) has k hits, the first on its 1st and the last on its 28th.
std::string ThirteenMonths(int* total) {
  std::string log = "#Software: test\n#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n";
  *total = 0;
  for (int k = 1; k <= 13; ++k) {
    const int month = (9 + k - 1) % 12 + 1;
    const int year = k <= 3 ? 2015 : 2016;
    for (int i = 0; i < k; ++i) {
      char line[160];
      const int day = k == 13 && i == k - 1 ? 31 : 1 + i * 2;
      snprintf(line, sizeof line, "%04d-%02d-%02d 10:%02d:00 10.0.%d.%d GET /p%d.html 200 %d\n", year, month,
               day, i, k, i + 1, i % 3, 100 + i);
      log += line;
      ++*total;
    }
  }
  return log;
}

// The folders the front page links, in the order it lists them.
std::vector<std::string> ListedFolders(const std::string& index) {
  std::vector<std::string> folders;
  for (size_t at = index.find("href=\""); at != std::string::npos; at = index.find("href=\"", at + 1)) {
    const size_t start = at + 6;
    const size_t slash = index.find("/index.html\"", start);
    const size_t quote = index.find('"', start);
    if (slash != std::string::npos && slash < quote) folders.push_back(index.substr(start, slash - start));
  }
  return folders;
}

// The time a month ("10-2015") or week ("Week 04 Oct 2015") folder starts.
time_t FolderStart(const std::string& name) {
  std::tm t{};
  if (name.rfind("Week ", 0) == 0) {
    if (!strptime(name.c_str() + 5, "%d %b %Y", &t)) return -1;
  } else {
    if (!strptime(name.c_str(), "%m-%Y", &t)) return -1;
    t.tm_mday = 1;
  }
  return timegm(&t);
}

// The hit counts of the rows of the domain table, the totals row last.
std::vector<long> DomainTableHits(const std::string& page) {
  std::vector<long> hits;
  const std::string cell = "<TABLE width=100% cellspacing=0 cellpadding=0><TR><TD align=right width=50%>";
  for (size_t at = page.find("<tr bgcolor"); at != std::string::npos; at = page.find("<tr bgcolor", at + 1)) {
    const size_t end = page.find("</tr>", at);
    const size_t c = page.find(cell, at);
    if (c == std::string::npos || c > end) continue;
    const size_t number = page.find('\n', c) + 1;
    std::string digits;
    for (size_t i = number; i < page.size() && page[i] != '<'; ++i)
      if (page[i] != ',') digits += page[i];
    hits.push_back(std::stol(digits));
  }
  return hits;
}

}  // namespace

TEST(SplitRuns, EveryPeriodKeepsItsHitsInDateOrder) {
  TempDir dir;
  int total = 0;
  ASSERT_TRUE(WriteFile(dir.file("year.log"), ThirteenMonths(&total)));
  struct Case {
    const char* option;
    size_t periods;
  } cases[] = {{"-multimonths", 13}, {"-multiweeks", 0}};
  for (const Case& c : cases) {
    const std::string out = std::string("r") + c.option;
    RunResult r = RunXvltx({c.option, "-o", out + "/index.html", "year.log"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << c.option << r.out;
    EXPECT_EQ(r.out.find("xvltx: "), std::string::npos) << r.out;

    const std::vector<std::string> listed = ListedFolders(ReadFile(dir.file(out + "/frm_index.html")));
    if (c.periods) {
      EXPECT_EQ(listed.size(), c.periods) << c.option;
    }
    EXPECT_GT(listed.size(), 13u - 1) << c.option;
    time_t previous = 0;
    for (const std::string& folder : listed) {
      EXPECT_TRUE(FileExists(dir.file(out + "/" + folder + "/index.html"))) << folder;
      const time_t start = FolderStart(folder);
      ASSERT_GT(start, previous) << c.option << ": " << folder << " listed out of date order";
      previous = start;
    }

    // One row per period, and the totals row is their sum and the log's.
    const std::vector<long> hits = DomainTableHits(ReadFile(dir.file(out + "/VirtualHost.html")));
    ASSERT_EQ(hits.size(), listed.size() + 2) << c.option;  // rows, average, totals
    long sum = 0;
    for (size_t i = 0; i < listed.size(); ++i) sum += hits[i];
    EXPECT_EQ(sum, total) << c.option;
    EXPECT_EQ(hits.back(), total) << c.option;
    for (size_t i = 0; c.periods == 13 && i < 13; ++i) EXPECT_EQ(hits[i], static_cast<long>(i + 1)) << listed[i];
  }
}

TEST(SplitRuns, FirstAndLastDayTokensTakeTheLogsDates) {
  TempDir dir;
  int total = 0;
  ASSERT_TRUE(WriteFile(dir.file("year.log"), ThirteenMonths(&total)));
  RunResult r = RunXvltx(
      {"-o", "rep/{YYYY_BEG}-{MM_BEG}-{DD_BEG}_{YYYY_END}{MM_END}{DD_END}/index.html", "year.log"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(FileExists(dir.file("rep/2015-10-01_20161031/index.html")));
  // No folder of today's date is made before the logs are read.
  EXPECT_EQ(FilesIn(dir.file("rep")), std::vector<std::string>{"2015-10-01_20161031"});

  // The split run's folders and its graph of the domains over the log's days.
  r = RunXvltx({"-multimonths", "-o", "split/{YYYY_END}/index.html", "year.log"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(FileExists(dir.file("split/2016/10-2015/index.html")));
  EXPECT_TRUE(FileExists(dir.file("split/2016/VirtualHost.gif")));
}
