/*
 * Drives the statistics list through adding, finding, growing, sorting, merging and resetting, and
 * compares the results with counts worked out by hand or with a plain reference routine. An entry
 * is reached through the hash of its name, so many tests repeat their lookups after the array has
 * grown or been reordered. The fixture hands a test a fresh list and puts back the globals that
 * tests change: process status, simulated allocation failures and two settings. The session tests
 * build on that fixture and feed timed hits of a single client. The sort tests make their own
 * lists and set a fast selection against a simple one.
 */
#include "engine/lists/statlist.h"
#include "common/run_failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/hash.h"
#include "common/settings_access.h"
#include "support/test_support.h"
#include "engine/core/diagnostics.h"
#include "engine/core/engine_settings.h"
#include "engine/core/engine_state.h"
#include "support/stat_support.h"

namespace {

using testsupport::AddMergedStat;
using testsupport::AddStat;
using testsupport::FilterPages;
using testsupport::FilterUploads;
using testsupport::IncStatSessionsByName;
using testsupport::LastSessionPageCode;
using testsupport::MergeStatByName;

class StatListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProcessStatus(0);
    InitStatList(&list, nullptr, 100);
  }
  // Undoes what a test may have changed globally. An EngineAllocFailures left above zero would
  // make an allocation of the next test fail.
  void TearDown() override {
    DestroyStatList(&list);
    SetProcessStatus(0);
    EngineAllocFailures = 0;
    gSettings.sessiontime = 10;
    gSettings.AnalysisMode = 1;
  }
  StatList list;
  // Members are destroyed after TearDown has run, so this object still exists while the list is
  // being destroyed.
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;
};

// Before a sort an entry's index equals its position, so after one this vector shows which
// original entry sits where.
std::vector<int32_t> Indices(const StatList& l) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < l.used; ++i) out.push_back(l.entries[i].index);
  return out;
}

// Small lists grow by 30: 3, 33, 63, which holds the 40 names after two growths. At 5000 an eighth
// is added, rounded down: 5000 + 625 = 5625, then 5625 + 703 = 6328, enough for 5700.
TEST_F(StatListTest, GrowthFollowsStepThenOneEighth) {
  StatList small;
  InitStatList(&small, nullptr, 3);
  std::vector<int32_t> capacities{small.capacity};
  for (int i = 0; i < 40; ++i) {
    ASSERT_NE(FindOrAddStat(&small, ("n" + std::to_string(i)).c_str()), nullptr);
    // A capacity is noted when it differs from the last one, so the vector ends up as the sequence
    // of sizes.
    if (capacities.back() != small.capacity) capacities.push_back(small.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{3, 33, 63}));
  EXPECT_EQ(small.growCount, 2);
  DestroyStatList(&small);

  StatList big;
  InitStatList(&big, nullptr, 5000);
  capacities = {big.capacity};
  for (int i = 0; i < 5700; ++i) {
    ASSERT_NE(FindOrAddStat(&big, ("u" + std::to_string(i)).c_str()), nullptr);
    if (capacities.back() != big.capacity) capacities.push_back(big.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{5000, 5625, 6328}));
  // Every entry is still found after the moves, by name and by position.
  for (int i = 0; i < 5700; i += 97) {
    const std::string name = "u" + std::to_string(i);
    StatEntry* e = FindStat(&big, name.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(GetName(e), name.c_str());
    EXPECT_EQ(GetStatEntry(&big, i)->index, i);
  }
  DestroyStatList(&big);
}

TEST_F(StatListTest, EntriesAreTheirHash) {
  // Equal-length names that differ by the generator polynomial share a hash.
  const std::string a = "AAAAAA";
  const std::string b = "A@E\x80\\\xF6";
  ASSERT_NE(a, b);
  ASSERT_EQ(HashitName(a.c_str(), nullptr), HashitName(b.c_str(), nullptr));
  StatEntry* first = AddStat(&list, 10, 0, a.c_str(), 100, 0);
  StatEntry* second = AddStat(&list, 5, 0, b.c_str(), 200, 0);
  // The second name has the hash of the first, so its hit lands in the same entry: 1 + 1 hits, 10
  // + 5 bytes. The name stays that of the first add.
  EXPECT_EQ(first, second);
  EXPECT_EQ(list.used, 1);
  EXPECT_STREQ(GetName(first), a.c_str());
  EXPECT_EQ(first->hits, 2u);
  EXPECT_EQ(first->bytes, 15);

  // With ignore-case on, case variants count into one entry.
  CommonLayerHooks hooks = hooks_.saved();
  // Works on a copy of the saved hooks, so the other hooks stay as they were when the copy is
  // registered.
  hooks.settings.ignoreCase = [] { return 1; };
  hooks_.Register(hooks);
  StatList folded;
  InitStatList(&folded, nullptr, 4);
  FindOrAddStat(&folded, "Index.HTML");
  FindOrAddStat(&folded, "index.html");
  EXPECT_EQ(folded.used, 1);
  DestroyStatList(&folded);
}

TEST_F(StatListTest, ManyNamesGiveOneEntryPerDistinctHash) {
  // Through every growth of the array and the index, only names whose hash
  // is already there are merged: entries = distinct hashes, each found again.
  std::mt19937_64 random(24);
  std::vector<std::string> names;
  for (int i = 0; i < 150000; ++i) {
    char name[48];
    // Odd numbers give names that differ in a few digits, even ones give 16 random hex digits. The
    // fixed seed makes the names the same in each run.
    if (i % 2) snprintf(name, sizeof name, "/item/%d", i);
    else snprintf(name, sizeof name, "/p/%016llx.html", static_cast<unsigned long long>(random()));
    names.push_back(name);
  }
  std::vector<uint32_t> hashes;
  for (const std::string& n : names) {
    ASSERT_NE(FindOrAddStat(&list, n.c_str()), nullptr);
    hashes.push_back(HashitName(n.c_str(), nullptr));
  }
  std::sort(hashes.begin(), hashes.end());
  // std::unique drops adjacent equals only, which is why the hashes are sorted first.
  const auto distinct = std::unique(hashes.begin(), hashes.end()) - hashes.begin();
  EXPECT_EQ(list.used, distinct);
  // Among 150,000 names about 150000² / 2 / 2³² ≈ 2.6 colliding pairs are to be expected, so a
  // margin of 10 is ample.
  EXPECT_GE(distinct, 149990);  // a handful of 32-bit collisions at most
  for (const std::string& n : names) {
    StatEntry* e = FindStat(&list, n.c_str());
    ASSERT_NE(e, nullptr) << n;
    // Compares the hash and not the name, because a name that collided is found under the name
    // that came first.
    EXPECT_EQ(e->hash, HashitName(n.c_str(), nullptr));
  }
}

// Feeds one list by name and the other with a hash worked out beforehand. Both must agree after
// each step and in their totals, so callers may use either form.
TEST_F(StatListTest, HashTakingAddsCountTheSameEntries) {
  StatList other;
  InitStatList(&other, nullptr, 100);
  list.historyFlags = other.historyFlags = kHistoryFirst | kHistorySecond;
  const char* names[] = {"/a.html", "/b.gif", "/a.html", "x", "/b.gif", "/a.html"};
  // Midnight of day 20000, in seconds: 1,728,000,000, which still fits in 32 bits. The six hits
  // are an hour apart and so stay within that day.
  int32_t time = 86400 * 20000;
  for (const char* name : names) {
    const uint32_t hash = HashitName(name, nullptr);
    StatEntry* byName = AddStatHit(&list, 7, 1, name, time, kCountPage, 200);
    StatEntry* byHash = AddStatHitWithHash(&other, 7, 1, name, hash, time, kCountPage, 200);
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(byHash, nullptr);
    EXPECT_EQ(byHash->hash, byName->hash);
    EXPECT_EQ(byHash->index, byName->index);
    EXPECT_EQ(AddStatWithHash(&other, 3, 0, name, hash, time, 0)->hits,
              AddStat(&list, 3, 0, name, time, 0)->hits);
    EXPECT_EQ(FindOrAddStatWithHash(&other, name, hash), FindStatByHash(&other, hash));
    time += 3600;
  }
  ASSERT_EQ(other.used, list.used);
  EXPECT_EQ(other.hits, list.hits);
  EXPECT_EQ(other.pages, list.pages);
  EXPECT_EQ(other.bytes, list.bytes);
  for (int32_t i = 0; i < list.used; ++i) {
    EXPECT_STREQ(GetName(&other.entries[i]), GetName(&list.entries[i]));
    EXPECT_EQ(other.entries[i].hits, list.entries[i].hits);
    EXPECT_EQ(TimeRecCount(other.entries[i].history), TimeRecCount(list.entries[i].history));
    EXPECT_EQ(TimeRecCount(other.entries[i].history->second), TimeRecCount(list.entries[i].history->second));
  }
  // A null list or a null name yields null instead of an entry.
  EXPECT_EQ(AddStatHitWithHash(nullptr, 1, 0, "x", 1, time, 0, -1), nullptr);
  EXPECT_EQ(AddStatHitWithHash(&other, 1, 0, nullptr, 1, time, 0, -1), nullptr);
  DestroyStatList(&other);
}

TEST_F(StatListTest, NameModes) {
  StatList clients;
  InitStatList(&clients, nullptr, 4);
  clients.nameMode = kNamePackIPv4;
  StatEntry* ip = FindOrAddStat(&clients, "10.0.0.1");
  EXPECT_EQ(ip->nameLength, kNamePackedAddress);
  EXPECT_EQ(ip->address, 0x0A000001u);
  EXPECT_STREQ(GetName(ip), "10.0.0.1");
  // Text that is not a full four-part address keeps its characters and a positive length, even in
  // packing mode.
  for (const char* text : {"10.0.0", "host.example.com"}) {
    StatEntry* e = FindOrAddStat(&clients, text);
    EXPECT_GT(e->nameLength, 0) << text;
    EXPECT_STREQ(GetName(e), text);
  }
  EXPECT_EQ(FindStat(&clients, "10.0.0.1"), GetStatEntry(&clients, 0));
  DestroyStatList(&clients);

  // The borrowing mode keeps the caller's pointer, as the pointer comparison below shows, so the
  // text has to outlive the list. A nameLength of 0 goes with such a name.
  static const char kFixed[] = "Monday";
  StatList days;
  InitStatList(&days, nullptr, 8);
  days.nameMode = kNameBorrowFixed;
  StatEntry* d = FindOrAddStat(&days, kFixed);
  EXPECT_EQ(d->name, kFixed);
  EXPECT_EQ(d->nameLength, 0);
  DestroyStatList(&days);
}

TEST_F(StatListTest, NewEntryDefaultsAndRecords) {
  list.historyFlags = kHistoryFirst | kHistorySecond;
  list.detailMode = kDetailSession;
  StatEntry* e = AddStatHit(&list, 500, 7, "a", 86400 * 3 + 5, kCountPage | kCountError, 404);
  ASSERT_NE(e, nullptr);
  // Kinds start at 255, which keeps a new entry apart from those given a kind such as 1 or 3.
  EXPECT_EQ(e->kind, 255);
  EXPECT_EQ(e->kind2, 255);
  ASSERT_NE(e->history, nullptr);
  ASSERT_NE(e->history->second, nullptr);
  ASSERT_NE(e->session, nullptr);
  AddStatHit(&list, 100, 0, "a", 86400 * 3 + 9, 0, -1);
  // The first history is keyed by day: 86400 * 3 + 5 and 86400 * 3 + 9 both fall on day 3, giving
  // 2 hits and 500 + 100 bytes. The second is keyed by the status, and the hit with status -1
  // leaves no item there.
  EXPECT_EQ(TimeRecFindCount(e->history, 3), 2);
  EXPECT_EQ(TimeRecFindValue(e->history, 3), 600);
  EXPECT_EQ(TimeRecFindCount(e->history->second, 404), 1);
  EXPECT_EQ(TimeRecCount(e->history->second), 1);
  // After two hits this is the time of the first, that is, of the hit before the latest.
  EXPECT_EQ(list.previousHitTime, 86400 * 3 + 5);
  EXPECT_EQ(GetTotalHits(&list), 2u);
  EXPECT_EQ(GetTotalPages(&list), 1);
  EXPECT_EQ(GetTotalErrors(&list), 1);
  EXPECT_EQ(GetTotalBytes(&list), 600);
  EXPECT_EQ(GetStatListTotal(&list, 10), 7);
}

TEST_F(StatListTest, LookupAfterSortAndIteration) {
  for (int i = 0; i < 300; ++i) AddStat(&list, i, 0, ("k" + std::to_string(i)).c_str(), 0, 0);
  // Key 1 is bytes, and direction 1 puts the largest first. Sorting moves entries in the array, so
  // the lookups below work only if the hash index follows them to their new places.
  SortStatList(&list, 1, 10, 1);
  EXPECT_EQ(list.entries[0].bytes, 299);
  for (int i = 0; i < 300; ++i) {
    StatEntry* e = FindStat(&list, ("k" + std::to_string(i)).c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bytes, i);
  }
  // Adding goes on after a sort.
  EXPECT_NE(FindOrAddStat(&list, "later"), nullptr);
  // The 300 sorted entries fill positions 0 to 299, so the new one goes to 300.
  EXPECT_EQ(FindStatIndexByHash(&list, HashitName("later", nullptr)), 300);

  StatList empty;
  InitStatList(&empty, nullptr, 4);
  EXPECT_EQ(FirstStat(&empty), nullptr);
  DestroyStatList(&empty);
  list.filter = [](const StatEntry*, int) { return 0; };
  EXPECT_EQ(FirstStat(&list), nullptr);
  // A walk that finds nothing leaves the cursor at the end of the used entries.
  EXPECT_EQ(list.cursor, list.used);
  list.filter = FilterPages;
  // Positions 5 and 9 count in the current, sorted order. The other entries keep their default
  // kind, so the filter passes just these two.
  list.entries[5].kind = 1;
  list.entries[9].kind = 1;
  StatEntry* a = FirstStat(&list);
  StatEntry* b = NextStat(&list, a);
  EXPECT_EQ(a, &list.entries[5]);
  EXPECT_EQ(b, &list.entries[9]);
  EXPECT_EQ(NextStat(&list, b), nullptr);
  // With no filter given, the list's own filter applies: 2 of the 301 entries are counted.
  EXPECT_EQ(CountStatsFiltered(&list, nullptr), 2);
  EXPECT_EQ(SumStatColumnFiltered(&list, 1), list.entries[5].bytes + list.entries[9].bytes);
  EXPECT_EQ(AnyStatMatches(&list, FilterUploads), 0);
}

TEST_F(StatListTest, SumStatColumnsRequestKeys) {
  list.historyFlags = kHistoryFirst | kHistorySecond;
  const int holding[3] = {2, 0, 5};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "e" + std::to_string(i);
    // Creates the entry without counting a hit, so e1 stays in the list with no hits at all.
    FindOrAddStat(&list, name.c_str());
    for (int k = 0; k < holding[i]; ++k) AddStatHit(&list, 1, 0, name.c_str(), 0, 0, 1);
  }
  // The code list ends with 0, and sums receives one total for each code before it. Both the count
  // for request code 1 and the hits (key 2) come to 2 + 0 + 5 = 7.
  const int32_t codes[] = {FourCC("req1"), 2, 0};
  int64_t sums[2] = {0, 0};
  EXPECT_EQ(SumStatColumns(&list, codes, sums), 3);
  EXPECT_EQ(sums[0], 7);
  EXPECT_EQ(sums[1], 7);
}

TEST_F(StatListTest, OutOfMemoryAddsNothingAndReportsOnce) {
  StatList small;
  // With room for one entry, the second name forces the array to grow, and that is the allocation
  // made to fail.
  InitStatList(&small, nullptr, 1);
  ASSERT_NE(FindOrAddStat(&small, "first"), nullptr);
  testing::internal::CaptureStderr();
  EngineAllocFailures = 1;
  EXPECT_EQ(FindOrAddStat(&small, "second"), nullptr);
  // Set again so that this call fails too. Two failures must still print a single message.
  EngineAllocFailures = 1;
  EXPECT_EQ(AddStat(&small, 1, 0, "third", 0, 0), nullptr);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, "xvltx: out of memory: no memory was left for the statistics; the run stopped\n");
  EXPECT_EQ(GetProcessStatus(), 2);
  EXPECT_EQ(small.used, 1);
  // A failed growth leaves the old array in use, with its size and its entry intact.
  EXPECT_EQ(small.capacity, 1);
  EXPECT_STREQ(GetName(FindStat(&small, "first")), "first");
  DestroyStatList(&small);

  // A failed name copy leaves no half-made entry behind.
  SetProcessStatus(0);
  ASSERT_NE(FindOrAddStat(&list, "present"), nullptr);
  testing::internal::CaptureStderr();
  // This list has room for 100 entries, so no growth is needed here and the failure strikes the
  // copy of the name.
  EngineAllocFailures = 1;
  EXPECT_EQ(FindOrAddStat(&list, "nameless"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "xvltx: out of memory: no memory was left for the statistics; the run stopped\n");
  ClearRunFailures();
  EXPECT_EQ(list.used, 1);
  EXPECT_EQ(FindStat(&list, "nameless"), nullptr);
}

// ---- Sessions ----

class SessionTest : public StatListTest {
 protected:
  // The base SetUp must come first, because it initialises the list whose detail mode is then set.
  void SetUp() override {
    StatListTest::SetUp();
    list.detailMode = kDetailSession;
    gSettings.sessiontime = 10;
  }
  // The name is fixed, so all hits of a test go to one entry and only time, page and status vary.
  // The referrer is not an argument: it is taken from list.cursor.
  StatEntry* Hit(int32_t t, int32_t page = 0, int32_t status = 200) {
    return AddStatHitSessionWithHash(&list, 100, 0, "client", HashitName("client", nullptr), t,
                                     kCountTrackSession | kCountSessionReferrer, -1, page, status);
  }
};

// With a session time of 10 minutes, a gap of 630 s (10 * 60 + 30) continues the session and 631 s
// starts another. The session state reads 1 after a client's first hit, 2 when a known client
// starts a new session and 0 when the session goes on.
TEST_F(SessionTest, GapDecidesNewSession) {
  struct Case {
    int32_t gap;
    int32_t sessions;
  };
  for (const Case& c : {Case{631, 2}, Case{630, 1}}) {
    // Starts each case with an empty list, as the entry of the previous case would otherwise take
    // the hits.
    DestroyStatList(&list);
    InitStatList(&list, nullptr, 10);
    list.detailMode = kDetailSession;
    Hit(1000);
    EXPECT_EQ(list.sessionState, 1);
    StatEntry* e = Hit(1000 + c.gap);
    EXPECT_EQ(e->sessions, c.sessions) << c.gap;
    EXPECT_EQ(GetTotalSessions(&list), c.sessions);
    EXPECT_EQ(list.sessionState, c.sessions == 2 ? 2 : 0);
  }
  // The finished session: 0 s long plus 30 s for each session start.
  StatEntry* e = GetStatEntry(&list, 0);
  // The list is that of the last case, gap 630, with one session still open. Its duration holds
  // the 30 s given at the start, and the 630 s since then are not yet added.
  EXPECT_EQ(e->duration, 30);
}

TEST_F(SessionTest, EventsOfTwoSessions) {
  list.cursor = 777;  // the referrer hash of the hit
  Hit(1000, 0x12345, 200);
  Hit(1010, 0x23456, 404);
  // Comes 990 s after the previous hit, more than the 630 s limit, so it first closes the old
  // session and then opens a new one in the same record.
  StatEntry* e = Hit(2000, 0x12345, 200);
  SessionRec* r = e->session;
  std::vector<std::pair<int32_t, int32_t>> events;
  for (int32_t i = 0; i < SessionRecCount(r); ++i) events.emplace_back(SessionRecCode(r, i), SessionRecValue(r, i));
  // Closing writes code 2 with the session's 200 bytes, code 6 with its last hit time and code 3
  // with the time of closing. A failed status is written as code 5 just ahead of its page.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {1, 1000}, {4, 777}, {0x12345, 1000}, {5, 404}, {0x23456, 1010}, {2, 200}, {6, 1010}, {3, 2000},
      {1, 2000}, {4, 777}, {0x12345, 2000}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(r->longestSessionTime, 10);
  EXPECT_EQ(r->longestSessionPages, 2);
  EXPECT_EQ(e->duration, 30 + 10 + 30);
  EXPECT_EQ(GetTotalDuration(&list), 70);
  EXPECT_EQ(r->bytesInSession, 300u);  // later sessions continue the count
  // The list remembers the page of the hit before the latest, while LastSessionPageCode reads the
  // latest page from the entry's session record.
  EXPECT_EQ(list.lastPageCode, 0x23456);
  EXPECT_EQ(LastSessionPageCode(&list, e), 0x12345);
  CloseStatSession(&list, e, 2100);
  // Closing at 2100 adds the 100 s since the session began at 2000 to the 70 s so far, and appends
  // an end event.
  EXPECT_EQ(e->duration, 170);
  EXPECT_EQ(SessionRecCode(r, SessionRecCount(r) - 1), 3);
}

TEST_F(SessionTest, SingleHitSessionCountsThirtySeconds) {
  StatEntry* e = Hit(5000);
  EXPECT_EQ(e->duration, 30);
  EXPECT_EQ(e->sessionStart, 5000);
}

// ---- Sorting ----

// The selection as written: for each position, the best of the rest is
// swapped in; the last of equal entries wins with direction 1.
void ReferenceSelect(StatList* l, int key, int n, int direction) {
  StatEntry* e = l->entries;
  auto pass = [&](auto cmp) {
    for (int i = 0; i < n; ++i) {
      int best = i;
      for (int j = i + 1; j < l->used; ++j) {
        const int c = cmp(&e[best], &e[j]);
        // Taking equal entries (>=) moves the choice on to the last of them; the strict test for
        // direction 0 keeps the first. The fast sort must copy this exactly, since the whole order
        // is compared.
        if (direction ? c >= 0 : c < 0) best = j;
      }
      std::swap(e[i], e[best]);
    }
  };
  // This pass brings filtered entries forward or back, depending on direction. The key pass after
  // it looks at all entries again, so the filter shows in the order of ties and of the rest, not
  // in which key values come first.
  if (l->filter && n != l->used) {
    StatFilter f = l->filter;
    pass([f](const StatEntry* a, const StatEntry* b) { return (f(b, 0) != 0) - (f(a, 0) != 0); });
  }
  pass([key](const StatEntry* a, const StatEntry* b) { return CompareStatEntries(key, a, b); });
}

void FillRandom(StatList* l, std::mt19937& rng, int n) {
  for (int i = 0; i < n; ++i) {
    StatEntry* e = FindOrAddStat(l, ("r" + std::to_string(i)).c_str());
    // Small ranges give many equal keys, which is where two selection methods would differ.
    e->hits = rng() % 5;
    // Half of the values are shifted past 32 bits, so a comparison that cut bytes to 32 bits would
    // give a wrong order.
    e->bytes = static_cast<int64_t>(rng() % 4) << (rng() % 2 ? 32 : 0);
    e->pages = static_cast<int32_t>(rng() % 3) - 1;
    e->errors = static_cast<int32_t>(rng() % 3);
    e->sessions = static_cast<int32_t>(rng() % 3);
    e->duration = static_cast<int32_t>(rng() % 100);
    e->kind = static_cast<uint8_t>(rng() % 3);
    e->lastHit = static_cast<int32_t>(rng() % 4);
  }
}

TEST(StatListSort, FastSelectionMatchesTheSelection) {
  std::mt19937 rng(7);
  // A few positions of a long list (the picks among the best of the rest),
  // and most positions of a shorter one (the heap over every entry).
  const std::pair<int, int> shapes[] = {{1500, 60}, {1500, 499}, {885, 400}, {600, 400}};
  for (int key : {0, 1, 2, 3, 4, 10, 14, 15, 16}) {
    for (int direction : {1, 0}) {
      for (auto [size, n] : shapes) {
        for (bool filtered : {false, true}) {
          StatList fast, ref;
          InitStatList(&fast, nullptr, size);
          InitStatList(&ref, nullptr, size);
          std::mt19937 fill(rng());
          // Copying the generator before its first use gives both lists the same random values.
          std::mt19937 fill2 = fill;
          FillRandom(&fast, fill, size);
          FillRandom(&ref, fill2, size);
          if (filtered) fast.filter = ref.filter = FilterPages;
          SortStatList(&fast, key, n, direction);
          ReferenceSelect(&ref, key, n, direction);
          // Compares the full arrangement, including the entries behind the first n positions.
          ASSERT_EQ(Indices(fast), Indices(ref))
              << "key " << key << " dir " << direction << " n " << n << " filter " << filtered;
          DestroyStatList(&fast);
          DestroyStatList(&ref);
        }
      }
    }
  }
}

TEST(StatListSort, LargeCountsUseTheFullSort) {
  StatList l;
  InitStatList(&l, nullptr, 1000);
  std::mt19937 rng(3);
  FillRandom(&l, rng, 1000);
  // A count of 0 sorts the whole list; direction 1 gives falling hits and direction 0 rising ones.
  SortStatList(&l, 2, 0, 1);
  for (int i = 1; i < l.used; ++i) ASSERT_GE(l.entries[i - 1].hits, l.entries[i].hits);
  SortStatList(&l, 2, 0, 0);
  for (int i = 1; i < l.used; ++i) ASSERT_LE(l.entries[i - 1].hits, l.entries[i].hits);
  // A bad key or an empty list sorts nothing but still asks for a rebuild.
  const std::vector<int32_t> before = Indices(l);
  // Cleared first, so that the flag seen afterwards must come from the call with the bad key.
  l.rebuild = false;
  SortStatList(&l, 30, 10, 1);
  EXPECT_EQ(Indices(l), before);
  EXPECT_TRUE(l.rebuild);
  DestroyStatList(&l);
}

TEST(StatListSort, LargeListTopTenFast) {
  // 200,000 entries, top 400: the scan would be 80 million comparisons.
  StatList l;
  InitStatList(&l, nullptr, 200000);
  for (int i = 0; i < 200000; ++i) {
    StatEntry* e = FindOrAddStat(&l, ("x" + std::to_string(i)).c_str());
    // The product stays below 2³¹ (199999 * 7919 = 1,583,792,081). As 7919 and 100003 share no
    // factor, the first 100,003 entries take each value from 0 to 100002 once, so the top must be
    // 100002.
    e->hits = static_cast<uint32_t>((i * 7919) % 100003);
  }
  SortStatList(&l, 2, 400, 1);
  for (int i = 1; i < 400; ++i) ASSERT_GE(l.entries[i - 1].hits, l.entries[i].hits);
  EXPECT_EQ(l.entries[0].hits, 100002u);
  DestroyStatList(&l);
}

// ---- Merging and resetting ----

TEST_F(StatListTest, MergeAndReset) {
  StatList other;
  InitStatList(&other, nullptr, 4);
  StatEntry* src = AddStat(&other, 40, 4, "shared", 99, kCountPage | kCountVisitor);
  src->kind = 3;
  // Merging by name creates the missing entry and also adds to the list's totals, here 40 bytes
  // and one visitor.
  StatEntry* t = MergeStatByName(&list, src);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bytes, 40);
  EXPECT_EQ(t->pages, 1);
  EXPECT_EQ(t->kind, 3);
  EXPECT_EQ(t->lastHit, 99);
  EXPECT_EQ(GetTotalBytes(&list), 40);
  // Adds the same source under another name. The visitor total stays at 1 from the merge above; it
  // would be 2 if this call counted as well.
  StatEntry* m = AddMergedStat(&list, "copy", src);
  EXPECT_EQ(m->visitors, 1);
  EXPECT_EQ(GetTotalVisitors(&list), 1);  // totals untouched
  EXPECT_EQ(IncStatSessionsByName(&list, "copy"), 1);
  // An unknown name also returns 1, but no entry is made for it.
  EXPECT_EQ(IncStatSessionsByName(&list, "absent"), 1);
  EXPECT_EQ(FindStat(&list, "absent"), nullptr);
  DestroyStatList(&other);

  list.historyFlags = kHistoryFirst;
  list.nameMode = kNameBorrowList;
  // Resetting an existing list empties it in place and changes its capacity, while history flags
  // and name mode survive. With a null list a new one is allocated, which the caller must delete.
  StatList* same = ResetStatList(nullptr, &list, 10);
  EXPECT_EQ(same, &list);
  EXPECT_EQ(list.used, 0);
  EXPECT_EQ(list.capacity, 10);
  EXPECT_EQ(list.historyFlags, kHistoryFirst);
  EXPECT_EQ(list.nameMode, kNameBorrowList);
  StatList* fresh = ResetStatList(nullptr, nullptr, 5);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->capacity, 5);
  DeleteStatList(fresh);
}

TEST_F(StatListTest, IndexedAccessorsStopAtUsed) {
  AddStat(&list, 1, 0, "a", 0, 0);
  EXPECT_EQ(GetStatHits(&list, 5), 0u);
  // Position 1 lies within the capacity of 100 but past the one used entry, so it counts as
  // absent.
  EXPECT_EQ(GetStatEntry(&list, 1), nullptr);
  // Starts at a value other than the expected 1, so the check shows that the call wrote it.
  uint32_t bytes = 9;
  StatEntry* found = nullptr;
  EXPECT_STREQ(GetStatNameBytesByHash(&list, HashitName("a", nullptr), &found, &bytes), "a");
  EXPECT_EQ(bytes, 1u);
  EXPECT_EQ(GetStatNameBytesByHash(&list, 0, &found, &bytes), nullptr);
  // A name callback takes precedence over the stored name "a" when a name is asked for by
  // position.
  list.nameCallback = [](int) -> const char* { return "named"; };
  EXPECT_STREQ(GetStatNameByIndex(&list, 0), "named");
  EXPECT_EQ(SortStatHistory2(&list, 0, 0), -1);
}

}  // namespace
