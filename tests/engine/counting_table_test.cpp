// The table of who counts which lists: the mode a pass picks from its
// threads and settings, the threads it starts for the mode's row, and for
// every mode the very lists a one-thread pass counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/hits/hit_pipeline.h"
#include "engine/hits/hit_sides.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "hit_fixture.h"

namespace {

// The first row that fits, and the next one without each kind of thread
// that could not be started.
TEST(CountingTable, PassTakesTheFirstRowItsThreadsAndSettingsAllow) {
  constexpr unsigned kNoClient = 1u << kOwnerClient, kNoUrl = 1u << kOwnerUrl, kNoCounting = 1u << kOwnerCounting;
  struct Case {
    int threads;
    bool clientMayRunApart;
    unsigned refused;
    CountingMode mode;
  };
  const Case cases[] = {
      {1, true, 0, kCountOnOneThread},
      {2, true, 0, kCountClientApart},
      {3, true, 0, kCountSidesApart},
      {4, true, 0, kCountAllApart},
      {64, true, 0, kCountAllApart},
      {2, false, 0, kCountListsApart},
      {8, false, 0, kCountListsApart},
      {8, true, kNoClient, kCountListsApart},
      {8, true, kNoUrl, kCountClientAndListsApart},
      {3, true, kNoUrl, kCountClientAndListsApart},
      {2, true, kNoUrl, kCountClientApart},
      {8, true, kNoCounting, kCountSidesApart},
      {8, true, kNoUrl | kNoCounting, kCountClientApart},
      {8, true, kNoClient | kNoCounting, kCountOnOneThread},
      {2, false, kNoCounting, kCountOnOneThread},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PickCountingMode(c.threads, c.clientMayRunApart, c.refused), c.mode)
        << c.threads << " threads, client apart " << c.clientMayRunApart << ", refused " << c.refused;
}

#ifndef NDEBUG
// A consumer on a thread its mode's row does not name stops the program.
TEST(CountingTable, ConsumerOnAnotherThreadThanItsOwnerStops) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Outside a pass everything is counted where it is read.
  AssertListOwner(kUrlLists);
  AssertListOwner(kClientLists);
  AssertListOwner(kHandedLists);
  EXPECT_DEATH(
      {
        SetThreadRole(kThreadClient);
        AssertListOwner(kClientLists);
      },
      "");
  EXPECT_DEATH(
      {
        SetThreadRole(kThreadBlock);
        AssertListOwner(kHandedLists);
      },
      "");
  GTEST_FLAG_SET(death_test_style, style);
}
#endif

// Every entry of the lists of each group, in list order.
std::vector<std::string> Snapshot(const DomainStats* d) {
  const std::pair<const char*, StatList*> lists[] = {
      {"url", d->url},         {"pages", d->pages},     {"down", d->down},       {"errtoprefs", d->errtoprefs},
      {"refer", d->refer},     {"rsite", d->rsite},     {"broklnk", d->broklnk}, {"client", d->client},
      {"browser", d->browser}, {"oper", d->oper},       {"robot", d->robot},     {"unrecagent", d->unrecagent},
      {"hour", d->hour},       {"date", d->date},       {"dir", d->dir},         {"type", d->type},
      {"errurl", d->errurl},   {"searchstr", d->searchstr}, {"audio", d->audio}, {"mtypes", d->mtypes},
  };
  std::vector<std::string> rows;
  for (const auto& [name, list] : lists) {
    if (!list) continue;
    rows.push_back(std::string(name) + " " + std::to_string(list->used) + " visitors " +
                   std::to_string(list->visitors) + " sessions " + std::to_string(list->sessions));
    for (int32_t i = 0; i < list->used; ++i) {
      const StatEntry& e = list->entries[i];
      char row[160];
      snprintf(row, sizeof row, " %u %lld %d %d %d %d", e.hits, static_cast<long long>(e.bytes), e.sessions,
               e.visitors, e.pages, e.errors);
      rows.push_back(std::string(name) + " " + GetName(&e) + row);
    }
  }
  return rows;
}

class CountingModeRun : public HitTest {
 protected:
  // Feeds a day of mixed hits with the pass counting on that many threads;
  // the lists as they end.
  std::vector<std::string> RunWithThreads(int threads, int analysisMode, CountingMode* mode) {
    gSettings.AnalysisMode = analysisMode;
    Start();
    StartDeferredCounting(threads);
    *mode = PickCountingMode(threads, ClientSideMayRunApart());
    const CountingRow& row = kCountingTable[*mode];
    EXPECT_EQ(ClientSideCountedApart(), row.owner[kClientLists] == kOwnerClient);
    EXPECT_EQ(UrlSideCountedApart(), row.owner[kUrlLists] == kOwnerUrl);
    EXPECT_EQ(BlockCountingReady(), row.blocks);
    const char* const urls[] = {"/", "/a/index.html", "/a/b.gif", "/c/d.zip", "/e.mp3", "/missing.html", "/s?q=1"};
    const char* const agents[] = {"Mozilla/5.0 (Windows NT 10.0) Firefox/120.0", "Googlebot/2.1", "curl/8.0",
                                  nullptr};
    const char* const referrers[] = {nullptr, "http://www.search.example/find?q=blue+shoes",
                                     "http://own.example/a/index.html", "http://other.example/links.html", ""};
    std::vector<std::string> keep;
    keep.reserve(6000);
    for (int i = 0; i < 2000; ++i) {
      FixtureHit h;
      const int second = i * 37;  // about 20 hours: sessions end and start again
      keep.push_back(std::to_string(second / 3600 % 24 + 100).substr(1) + ":" +
                     std::to_string(second / 60 % 60 + 100).substr(1) + ":" +
                     std::to_string(second % 60 + 100).substr(1));
      h.time = keep.back().c_str();
      keep.push_back("10.0." + std::to_string(i % 7) + "." + std::to_string(i * 13 % 41));
      h.client = keep.back().c_str();
      h.url = urls[(i + i / 7) % 7];
      h.status = h.url[1] == 'm' ? "404" : (i % 11 == 0 ? "304" : "200");
      h.bytes = 100 + i % 50;
      h.agent = agents[i / 3 % 4];
      h.referrer = referrers[i / 5 % 5];
      Feed(h);
    }
    FinishDeferredCounting();
    EXPECT_FALSE(ClientSideCountedApart() || UrlSideCountedApart() || BlockCountingReady());
    std::vector<std::string> rows = Snapshot(domain);
    FreeRunDomains();
    HighestDomainIndex = 0;
    return rows;
  }
};

// Per analysis mode, each thread count's pass ends with the lists of the
// one-thread pass, whichever threads its mode's row sends the lists to.
TEST_F(CountingModeRun, EveryModeCountsWhatOneThreadCounts) {
  std::vector<bool> seen(kCountingModes, false);
  for (const int analysisMode : {kAnalysisModeWeb, kAnalysisModeStreaming, kAnalysisModeFirewall}) {
    CountingMode mode;
    const std::vector<std::string> one = RunWithThreads(1, analysisMode, &mode);
    ASSERT_EQ(mode, kCountOnOneThread);
    ASSERT_GT(one.size(), 100u);
    for (const int threads : {2, 3, 4, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, analysis mode " + std::to_string(analysisMode));
      EXPECT_EQ(RunWithThreads(threads, analysisMode, &mode), one);
      seen[mode] = true;
    }
  }
  // Only a refused thread leads to the client and counting threads without
  // the URL thread (ThreadedRun.RefusedThreadsLeaveTheirWorkToTheOthers).
  for (const CountingMode m : {kCountAllApart, kCountSidesApart, kCountClientApart, kCountListsApart})
    EXPECT_TRUE(seen[m]) << "mode " << static_cast<int>(m);
}

}  // namespace
