#include "engine/postcalc/postcalc.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/run_failures.h"
#include "engine/classify/classify.h"
#include "engine/run/process.h"
#include "engine/records/session_spill.h"
#include "engine/records/timerec.h"
#include "engine/postcalc/postcalc_run.h"
#include "hit_fixture.h"
#include "settings/definitions.h"

namespace {

void TurnOn(int id) {
  if (ReportFlagWord* w = GetReportFlagsPtrOf(GlobalReportSettings(), id))
    *w |= kReportFlagOn | kReportFlagTable;
}

class PostCalcTest : public HitTest {
 protected:
  void SetUp() override {
    HitTest::SetUp();
    gSettings.sessiontime = 10;
    gSettings.sessionhistory = 1;
    for (int id : {kReportUsers, kReportSecondLevelDomains, kReportCountries, kReportRegions, kReportLoyalty,
                   kReportTimeOnline, kReportHourly, kReportWeekdays, kReportMonthly, kReportPagesHistory,
                   kReportMeanPath})
      TurnOn(id);
    BuildCountryIndex();
  }
  static StatEntry* Client(DomainStats* d, const char* key) { return Find(d->client, key); }
  // Runs `body` on a fresh domain with one thread, then with eight.
  template <typename Body>
  void OnOneThreadThenEight(Body body) {
    const char* saved = getenv("XVLTX_THREADS");
    const std::string keep = saved ? saved : "";
    for (const char* threads : {"1", "8"}) {
      setenv("XVLTX_THREADS", threads, 1);
      FreeRunDomains();
      HighestDomainIndex = 0;
      DomainStats* d = Start();
      ASSERT_NE(d, nullptr);
      body(d);
    }
    if (saved) setenv("XVLTX_THREADS", keep.c_str(), 1);
    else unsetenv("XVLTX_THREADS");
  }
};

// Every value post-calculation writes, to compare two passes.
std::map<std::string, int64_t> Snapshot(DomainStats* d) {
  std::map<std::string, int64_t> out;
  auto list = [&out](const char* tag, StatList* l) {
    if (!l) return;
    out[std::string(tag) + ":used"] = l->used;
    out[std::string(tag) + ":hits"] = l->hits;
    out[std::string(tag) + ":visitors"] = l->visitors;
    out[std::string(tag) + ":sessions"] = l->sessions;
    out[std::string(tag) + ":pages"] = l->pages;
    out[std::string(tag) + ":duration"] = l->duration;
    for (int32_t i = 0; i < l->used; ++i) {
      const StatEntry& e = l->entries[i];
      std::string key = std::string(tag) + "/" + GetName(&e);
      out[key + ":hits"] = e.hits;
      out[key + ":visitors"] = e.visitors;
      out[key + ":sessions"] = e.sessions;
      out[key + ":pages"] = e.pages;
      out[key + ":duration"] = e.duration;
      out[key + ":lastHit"] = e.lastHit;
      out[key + ":kind"] = e.kind;
      out[key + ":events"] = e.session ? e.session->eventCount : -1;
      out[key + ":at"] = i;
    }
  };
  list("hour", d->hour);
  list("wkday", d->wkday);
  list("date", d->date);
  list("month", d->month);
  list("pages", d->pages);
  list("client", d->client);
  list("users", d->users);
  list("country", d->countries);
  list("region", d->regions);
  list("second", d->secondDomains);
  list("orgs", d->orgs);
  list("loyalty", d->loyalty[kLoyaltyList]);
  list("timeonline", d->loyalty[kTimeOnlineList]);
  list("frequency", d->loyalty[kFrequencyList]);
  list("down", d->down);
  list("slots", d->timeSlots);
  for (int w = 0; w < 7; ++w) list(("wdays" + std::to_string(w)).c_str(), d->wdays[w]);
  out["repeat"] = d->repeatVisitors;
  out["paths"] = GetPathRecordCount(&d->clickPaths);
  return out;
}

TEST_F(PostCalcTest, SessionsVisitorsAndGroupsOfAFixtureLog) {
  DomainStats* d = Start();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->client, nullptr);
  // One address in two sessions within hour 10; a host in Germany; a
  // commercial host; an authenticated name without a dot.
  Feed({.time = "10:05:00", .client = "10.0.0.1", .url = "/a.html"});
  Feed({.time = "10:06:00", .client = "10.0.0.1", .url = "/b.html"});
  Feed({.time = "10:50:00", .client = "10.0.0.1", .url = "/a.html"});
  Feed({.time = "11:00:00", .client = "www.example.de", .url = "/a.html"});
  Feed({.time = "11:01:00", .client = "host.example.com", .url = "/b.html"});
  Feed({.time = "12:00:00", .client = "proxy", .url = "/a.html"});
  ASSERT_EQ(GetStatCount(d->client), 4);

  PostProcessDomain(d, 1);
  ASSERT_EQ(GetProcessStatus(), 0);

  StatEntry* h10 = Find(d->hour, "10");
  ASSERT_NE(h10, nullptr);
  EXPECT_EQ(h10->visitors, 1);
  EXPECT_EQ(h10->sessions, 2);
  EXPECT_EQ(Find(d->hour, "11")->visitors, 2);
  EXPECT_EQ(GetTotalVisitors(d->date), 4);  // four clients on one day

  StatEntry* a = Client(d, "10.0.0.1");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sessions, 2);
  // Pages: /a.html was seen in four sessions by three visitors.
  StatEntry* pageA = Find(d->pages, "/a.html");
  ASSERT_NE(pageA, nullptr);
  EXPECT_EQ(pageA->sessions, 4);
  EXPECT_EQ(pageA->visitors, 3);
  // The 10:06 page view ran on to the next hit of the session (plus 30 s).
  EXPECT_EQ(pageA->duration, 60 + 30);

  ASSERT_NE(d->users, nullptr);
  StatEntry* user = Find(d->users, "proxy");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->visitors, 1);
  EXPECT_EQ(GetStatCount(d->users), 1);

  ASSERT_NE(d->countries, nullptr);
  EXPECT_EQ(Find(d->countries, "Germany")->visitors, 1);
  EXPECT_EQ(Find(d->countries, "Germany")->kind, 7);
  EXPECT_EQ(Find(d->countries, "US Commercial")->visitors, 1);
  EXPECT_EQ(Find(d->countries, "[UNRESOLVED IP]")->kind, kKindUnset);
  EXPECT_EQ(Find(d->countries, "[AUTH USERS]")->visitors, 1);
  if (d->regions) {
    EXPECT_EQ(Find(d->regions, "Europe")->visitors, 1);
    EXPECT_EQ(Find(d->regions, "North America")->visitors, 1);
  }
  ASSERT_NE(d->secondDomains, nullptr);
  EXPECT_NE(Find(d->secondDomains, "de.example."), nullptr);
  EXPECT_NE(Find(d->secondDomains, "com.example."), nullptr);
  EXPECT_NE(Find(d->secondDomains, "[AUTH USERS]"), nullptr);

  StatList* loyalty = d->loyalty[kLoyaltyList];
  ASSERT_NE(loyalty, nullptr);
  EXPECT_EQ(GetStatCount(loyalty), kBucketCount);  // every bucket, even empty ones
  EXPECT_EQ(GetStatEntry(loyalty, 0)->visitors, 3);
  EXPECT_EQ(GetStatEntry(loyalty, 1)->visitors, 1);
  EXPECT_EQ(d->repeatVisitors, 1);
  ASSERT_NE(d->loyalty[kTimeOnlineList], nullptr);
  EXPECT_EQ(GetTotalVisitors(d->loyalty[kTimeOnlineList]), 4);
}

TEST_F(PostCalcTest, SecondPassChangesNothing) {
  DomainStats* d = Start();
  ASSERT_NE(d, nullptr);
  const char* clients[] = {"10.0.0.1", "10.0.0.2", "a.example.de", "b.example.org", "proxy"};
  const char* times[] = {"09:00:00", "09:02:00", "09:40:00", "13:00:00", "13:01:00"};
  for (const char* c : clients)
    for (const char* t : times) Feed({.time = t, .client = c, .url = t[1] == '9' ? "/a.html" : "/b.html"});
  Feed({.date = "03/11/2002", .time = "08:00:00", .client = "10.0.0.1", .url = "/c.html"});
  PostProcessDomain(d, 1);
  const auto first = Snapshot(d);
  PostProcessDomain(d, 1);
  const auto second = Snapshot(d);
  for (const auto& [key, value] : first) EXPECT_EQ(value, second.at(key)) << key;
  EXPECT_EQ(first.size(), second.size());
}

// Click paths built over runs of clients on several threads and joined
// must be the table one thread builds: the same records in the same order,
// with counts and depths of paths that clients of different runs share.
TEST_F(PostCalcTest, ClickPathsOfSeveralBuildersMatchOneThread) {
  const char* pages[] = {"/a.html", "/b.html", "/c.html", "/d.html", "/e.html"};
  std::vector<std::vector<uint32_t>> tables;
  OnOneThreadThenEight([&](DomainStats* d) {
    for (int c = 0; c < 60; ++c) {
      const std::string client = "10.0.1." + std::to_string(c);
      // Two sessions for some clients; path lengths and starts vary.
      for (int session = 0; session < 1 + c % 2; ++session)
        for (int p = 0; p < 2 + c % 4; ++p) {
          char time[32];
          snprintf(time, sizeof time, "%02d:%02d:00", 9 + 3 * session, p);
          Feed({.time = time, .client = client.c_str(), .url = pages[(c / 7 + p) % 5]});
        }
    }
    PostProcessDomain(d, 1);
    ASSERT_EQ(GetProcessStatus(), 0);
    std::vector<uint32_t> records;
    for (int32_t i = 0; i < d->clickPaths.count; ++i) {
      const PathRecord& r = d->clickPaths.records[i];
      records.insert(records.end(), {r.pathHash, r.clientValue, static_cast<uint32_t>(r.startIndex),
                                     static_cast<uint32_t>(r.depth), static_cast<uint32_t>(r.count)});
    }
    tables.push_back(records);
  });
  ASSERT_EQ(tables.size(), 2u);
  ASSERT_GT(tables[0].size(), 5u * 10);
  bool shared = false;  // a path counted by more than one client
  for (size_t i = 4; i < tables[0].size(); i += 5) shared = shared || tables[0][i] > 1;
  EXPECT_TRUE(shared);
  EXPECT_EQ(tables[0], tables[1]);
}

// The lists counted on several threads (sessions closed on the run's
// thread, users, groups and places on threads of their own) are the lists
// one thread counts: entries, order and every count, in a first pass and in
// a second one that reopens the sessions the first closed.
TEST_F(PostCalcTest, ListsOfSeveralThreadsMatchOneThread) {
  TurnOn(kReportOrganisations);
  SetDefaultOrgMap(&gSettings);
  std::vector<std::map<std::string, int64_t>> passes;
  OnOneThreadThenEight([&](DomainStats* d) {
    const char* clients[] = {"10.0.0.1",        "www.example.com", "proxy.example.org.uk", "a.example.de",
                             "robot.crawl.net", "alice",           "10.0.0.2",             "b.example.com"};
    for (int c = 0; c < 200; ++c) {
      const std::string name = c < 8 ? clients[c] : std::string(clients[c % 8]) + std::to_string(c);
      for (int session = 0; session < 1 + c % 3; ++session) {
        char time[32];
        snprintf(time, sizeof time, "%02d:%02d:00", 8 + 4 * session, c % 50);
        Feed({.time = time, .client = name.c_str(), .url = c % 2 ? "/a.html" : "/b.html"});
      }
    }
    ASSERT_NE(d->orgs, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
      PostProcessDomain(d, 1);
      ASSERT_EQ(GetProcessStatus(), 0);
      passes.push_back(Snapshot(d));
    }
  });
  ASSERT_EQ(passes.size(), 4u);
  EXPECT_GT(passes[0].count("orgs/US Commercial:hits"), 0u);
  EXPECT_GT(passes[0].count("users/alice:hits"), 0u);
  EXPECT_EQ(passes[0], passes[1]);  // a second pass changes nothing
  EXPECT_EQ(passes[0], passes[2]);
  EXPECT_EQ(passes[2], passes[3]);
}

TEST_F(PostCalcTest, MeanGapBetweenSessions) {
  DomainStats* d = Start();
  Feed({.date = "03/10/2002", .client = "10.0.0.9"});
  Feed({.date = "03/11/2002", .client = "10.0.0.9"});
  Feed({.date = "03/13/2002", .client = "10.0.0.9"});
  Feed({.date = "03/10/2002", .client = "10.0.0.8"});
  StatEntry* many = Client(d, "10.0.0.9");
  StatEntry* once = Client(d, "10.0.0.8");
  ASSERT_NE(many, nullptr);
  PrepareDerivedLists(d);
  // Gaps of one and two days: their mean is a day and a half.
  EXPECT_EQ(WalkClientSessions(d, many, 0), 129600);
  EXPECT_EQ(FrequencyBucket(129600), 2);
  EXPECT_EQ(WalkClientSessions(d, once, 1), 0);
  EXPECT_EQ(FrequencyBucket(0), 8);
}

TEST_F(PostCalcTest, TimeSlotsCountEveryClientAfresh) {
  gSettings.timeslot = 15;
  DomainStats* d = Start();
  // Two clients with the same page in the same slot and session number.
  Feed({.time = "10:01:00", .client = "10.0.0.1", .url = "/a.html"});
  Feed({.time = "10:10:00", .client = "10.0.0.2", .url = "/a.html"});
  Feed({.time = "10:16:00", .client = "10.0.0.2", .url = "/a.html"});
  const int mode = gSettings.AnalysisMode;
  gSettings.AnalysisMode = kAnalysisModeAll;  // the time-slot row is seen in this mode only
  TurnOn(kReportTimeSlot);
  PostProcessDomain(d, 1);
  gSettings.AnalysisMode = mode;
  ASSERT_NE(d->timeSlots, nullptr);
  EXPECT_EQ(GetStatCount(d->timeSlots), 96);
  StatEntry* slot = Find(d->timeSlots, "10:00 - 10:15");
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->visitors, 2);
  EXPECT_EQ(slot->sessions, 2);
  EXPECT_EQ(slot->pages, 2);
  StatEntry* next = Find(d->timeSlots, "10:15 - 10:30");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->visitors, 1);
  EXPECT_EQ(next->sessions, 0);  // the same session went on
  EXPECT_EQ(next->pages, 0);     // and stayed on the same page
}

TEST_F(PostCalcTest, BrokenLinkTotalsComeFromTheReferrers) {
  DomainStats* d = Start();
  if (!d->refer) d->refer = ResetStatList(d, nullptr, 10);
  if (!d->broklnk) d->broklnk = ResetStatList(d, nullptr, 10);
  ASSERT_NE(d->broklnk, nullptr);
  Feed({.url = "/gone.html", .status = "404", .referrer = "http://other.example/page"});
  Feed({.client = "10.0.0.2", .url = "/gone.html", .status = "404", .referrer = "http://other.example/page"});
  PostProcessDomain(d, 1);
  StatEntry* e = Find(d->broklnk, "http://other.example/page");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->hits, Find(d->refer, "http://other.example/page")->hits);
  EXPECT_EQ(d->broklnk->hits, e->hits);
}

// Visitors whose closed sessions left memory while the log was read count as
// visitors that kept every event: entry and exit pages, time on pages,
// visitors and sessions per hour, day and page, loyalty, time online, visit
// frequency, click paths and each visitor's listing. Sessions end at the
// gap and at the end of the log, clients interleave, some sessions are one
// hit long; post-calculation runs on one thread and on several.
TEST_F(PostCalcTest, SpilledSessionsCountAsKeptOnes) {
  TurnOn(kReportCirculation);
  // Enough rounds that every steady client spills several times (five events
  // or more a session), so its events come back from several chunks.
  const int kRounds = 3 * kSpillMinimumEvents / 5 + 3;
  const char* saved = getenv("XVLTX_THREADS");
  const std::string keep = saved ? saved : "";
  const char* pages[] = {"/a.html", "/b.html", "/c.html", "/d.html", "/e.html"};
  std::vector<std::map<std::string, int64_t>> results;
  for (const char* threads : {"1", "8"}) {
    for (const bool spill : {false, true}) {
      setenv("XVLTX_THREADS", threads, 1);
      FreeRunDomains();
      HighestDomainIndex = 0;
      BeginSessionSpill(spill);
      SetSessionsClosedBefore(!spill);  // as a run of one pass: nothing to reopen
      DomainStats* d = Start();
      ASSERT_NE(d, nullptr);
      // A round every 40 minutes from 18:00, past midnight: each ends the
      // sessions of the round before.
      auto at = [&](int round, int minute, const char* client, const char* url) {
        const int m = 18 * 60 + round * 40 + minute;
        char date[32], time[32];
        snprintf(date, sizeof date, "03/%02d/2002", 10 + m / (24 * 60));
        snprintf(time, sizeof time, "%02d:%02d:00", (m / 60) % 24, m % 60);
        Feed({.date = date, .time = time, .client = client, .url = url});
      };
      for (int r = 0; r < kRounds; ++r) {
        at(r, 0, "10.0.0.1", pages[r % 5]);
        at(r, 1, "www.example.de", pages[(r + 2) % 5]);
        at(r, 1, "10.0.0.1", pages[(r + 1) % 5]);
        at(r, 2, "10.0.0.1", pages[(r + 3) % 5]);
        at(r, 3, "www.example.de", pages[(r + 1) % 5]);
        if (r % 3 == 1) at(r, 4, "10.0.0.1", pages[(r + 4) % 5]);  // chunks of unequal length
        at(r, 5, "proxy", pages[r % 3]);  // one hit a session
        if (r % 4 == 0) at(r, 7, "10.0.0.2", pages[4]);
      }
      at(kRounds, 0, "10.0.0.3", pages[0]);  // one hit, open at the end
      bool spilled = false;
      for (int32_t i = 0; i < d->client->used; ++i) spilled |= HasSpilledEvents(d->client->entries[i].session);
      EXPECT_EQ(spilled, spill) << threads;

      PostProcessDomain(d, 1);
      ASSERT_EQ(GetProcessStatus(), 0);
      // A listing reads the whole list (and brings it back into the record).
      std::map<std::string, int64_t> out;
      for (int32_t i = 0; i < d->client->used; ++i) {
        const StatEntry& c = d->client->entries[i];
        const int32_t n = SessionRecCount(c.session);
        for (int32_t k = 0; k < n; ++k) {
          const std::string key = std::string(GetName(&c)) + "#" + std::to_string(k);
          out[key + ":code"] = SessionRecCode(c.session, k);
          out[key + ":value"] = SessionRecValue(c.session, k);
        }
        EXPECT_FALSE(HasSpilledEvents(c.session));
      }
      for (const auto& [key, value] : Snapshot(d)) out[key] = value;
      for (int32_t i = 0; i < d->clickPaths.count; ++i) {
        const PathRecord& p = d->clickPaths.records[i];
        const std::string key = "path#" + std::to_string(i);
        out[key + ":hash"] = p.pathHash;
        out[key + ":client"] = p.clientValue;
        out[key + ":start"] = p.startIndex;
        out[key + ":depth"] = p.depth;
        out[key + ":count"] = p.count;
      }
      if (StatList* f = d->loyalty[kFrequencyList])
        for (int32_t i = 0; i < f->used; ++i) out["frequency#" + std::to_string(i)] = f->entries[i].visitors;
      if (StatList* l = d->down)
        for (int32_t i = 0; i < l->used; ++i) out[std::string("down/") + GetName(&l->entries[i])] = l->entries[i].duration;
      results.push_back(out);
      EndSessionSpill();
      SetSessionsClosedBefore(true);
    }
  }
  if (saved) setenv("XVLTX_THREADS", keep.c_str(), 1);
  else unsetenv("XVLTX_THREADS");
  ASSERT_EQ(results.size(), 4u);
  const auto& kept = results[0];
  EXPECT_GE(kept.at("paths"), 10);
  EXPECT_GT(kept.at("pages//a.html:lastHit"), 0);  // sessions ended on it
  EXPECT_EQ(kept.at("client/10.0.0.1:sessions"), kRounds);
  for (size_t i = 1; i < results.size(); ++i) {
    for (const auto& [key, value] : kept) {
      auto other = results[i].find(key);
      ASSERT_NE(other, results[i].end()) << key << " run " << i;
      EXPECT_EQ(value, other->second) << key << " run " << i;
    }
    EXPECT_EQ(kept.size(), results[i].size()) << "run " << i;
  }
}

// What a pass reads again later keeps its events: a database read or saved,
// a real-time pass, a query run, streaming clips.
TEST_F(PostCalcTest, OnlyPassesNothingElseReadsSpill) {
  const char* logs[] = {"access.log"};
  ProcessParams params;
  EXPECT_TRUE(SessionsMaySpill(&params, logs, 1, nullptr));
  EXPECT_TRUE(SessionsMaySpill(&params, logs, 1, ""));
  EXPECT_FALSE(SessionsMaySpill(&params, logs, 1, "stats"));
  params.query_run = 1;
  EXPECT_FALSE(SessionsMaySpill(&params, logs, 1, nullptr));
  params.query_run = 0;
  gSettings.database_active = 1;
  EXPECT_FALSE(SessionsMaySpill(&params, logs, 1, nullptr));
  gSettings.database_active = 0;
  gSettings.realtimeinterval = 5;
  EXPECT_FALSE(SessionsMaySpill(&params, logs, 1, nullptr));
  gSettings.realtimeinterval = 0;
  gSettings.AnalysisMode = kAnalysisModeStreaming;
  EXPECT_FALSE(SessionsMaySpill(&params, logs, 1, nullptr));
}

// Spilled events that cannot be read back stop the run with a message
// naming the file, never a listing with sessions missing.
TEST_F(PostCalcTest, UnreadableSpillIsAFailure) {
  BeginSessionSpill(true);
  DomainStats* d = Start();
  ASSERT_NE(d, nullptr);
  for (int r = 0; r < kSpillMinimumEvents / 7 + 2; ++r) {  // seven events a session
    char time[32];
    snprintf(time, sizeof time, "%02d:00:00", 8 + r);
    Feed({.time = time, .url = "/a.html"});
    Feed({.time = time, .url = "/b.html"});
    Feed({.time = time, .url = "/c.html"});
  }
  StatEntry* c = Client(d, "10.0.0.1");
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(HasSpilledEvents(c->session));
  EndSessionSpill();  // the file is gone
  testing::internal::CaptureStderr();
  SessionRecCount(c->session);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("temporary file of visitor sessions: /"), std::string::npos) << said;
  EXPECT_NE(GetProcessStatus(), 0);
  EXPECT_NE(RunExitStatus(), 0);
  ClearRunFailures();
  SetProcessStatus(0);
  EndSessionSpill();
}

TEST(PostCalcRules, Buckets) {
  EXPECT_EQ(LoyaltyBucket(1), 0);
  EXPECT_EQ(LoyaltyBucket(2), 1);
  EXPECT_EQ(LoyaltyBucket(60), 5);
  EXPECT_EQ(LoyaltyBucket(99), 5);
  EXPECT_EQ(LoyaltyBucket(100), 6);  // the "100+" bucket starts at 100
  EXPECT_EQ(LoyaltyBucket(150), 6);
  EXPECT_EQ(TimeOnlineBucket(59), 0);
  EXPECT_EQ(TimeOnlineBucket(60), 1);
  EXPECT_EQ(TimeOnlineBucket(3539), 5);
  EXPECT_EQ(TimeOnlineBucket(3540), 6);
  EXPECT_EQ(FrequencyBucket(1), 0);
  EXPECT_EQ(FrequencyBucket(2678399), 6);
  EXPECT_EQ(FrequencyBucket(2678400), 7);
}

TEST(PostCalcRules, SecondLevelGroups) {
  struct {
    const char* key;
    const char* group;
  } cases[] = {
      {"com.example.www", "com.example."}, {"uk.co.example.www", "uk.co.example."},
      {"com.example", "[OTHERS]"},         {"ORG.example.www", "ORG.example."},
      {"Com.example.www", "Com.example."}, {"de.example", "de."},
      {"de.a.b.c.d", "de.a.b."},
  };
  for (const auto& c : cases) {
    char out[64];
    SecondLevelGroupName(c.key, out, sizeof out);
    EXPECT_STREQ(c.group, out) << c.key;
  }
}

TEST(PostCalcRules, TimeSlotNames) {
  char out[32];
  FormatTimeSlotName(0, 5, out, sizeof out);
  EXPECT_STREQ("0:00 - 0:05", out);
  FormatTimeSlotName(13 * 3600 + 45 * 60, 15, out, sizeof out);
  EXPECT_STREQ("13:45 - 14:00", out);
  FormatTimeSlotName(23 * 3600, 60, out, sizeof out);
  EXPECT_STREQ("23:00 - 0:00", out);
}

}  // namespace
