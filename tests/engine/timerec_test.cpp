#include "engine/records/timerec.h"
#include "common/run_failures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/sort.h"
#include "engine/core/diagnostics.h"
#include "engine/core/engine_state.h"
#include "support/stat_support.h"

namespace {

using testsupport::SessionRecLast;

TEST(TimeRec, AddFindAndLogicalGrowth) {
  TimeRec* r = NewTimeRec();
  for (int day = 0; day < 9; ++day) {
    EXPECT_EQ(TimeRecAdd(r, day, 10), day);
    EXPECT_EQ(TimeRecAdd(r, day, 5), day);
  }
  EXPECT_EQ(TimeRecCount(r), 9);
  EXPECT_EQ(r->slots, 12);  // grows by 4 slots at a time
  EXPECT_EQ(TimeRecAdd(r, 3, 1), 3);  // an earlier key is still found
  EXPECT_EQ(TimeRecFindValue(r, 3), 16);
  EXPECT_EQ(TimeRecFindCount(r, 3), 3);
  EXPECT_EQ(TimeRecFindValue(r, 42), -1);
  EXPECT_EQ(TimeRecFindValue(nullptr, 3), -1);
  EXPECT_EQ(TimeRecKeyAt(r, 9), -1);
  TimeRecSort(r, 0);
  EXPECT_EQ(TimeRecKeyAt(r, 0), 3);
  TimeRecSort(r, 2);
  EXPECT_EQ(TimeRecKeyAt(r, 0), 8);
  EXPECT_EQ(TimeRecKeyAt(r, 8), 0);
  FreeTimeRec(r);
}

// Keys in no order (phrase hashes): every key keeps one item with all its
// counts while the record grows past its index, and after sorts in between.
TEST(TimeRec, KeyedAddsFindEveryKeyThroughGrowthAndSorts) {
  TimeRec* r = NewTimeRec();
  constexpr int kKeys = 1000;
  auto keyOf = [](int k) { return static_cast<int32_t>(static_cast<uint32_t>(k) * 2654435761u); };
  for (int round = 1; round <= 3; ++round) {
    for (int k = 0; k < kKeys; ++k)
      for (int n = 0; n <= k % 3; ++n) TimeRecAddKeyed(r, keyOf(k), 10);
    EXPECT_EQ(TimeRecCount(r), kKeys);
    for (int k = 0; k < kKeys; k += 37) {
      EXPECT_EQ(TimeRecFindCount(r, keyOf(k)), round * (k % 3 + 1)) << k;
      EXPECT_EQ(TimeRecFindValue(r, keyOf(k)), round * (k % 3 + 1) * 10) << k;
    }
    TimeRecSort(r, round % 3);
  }
  EXPECT_EQ(TimeRecCountAt(r, 0), 3 * 3);  // sorted by count last
  // -1 as a key is an ordinary key here.
  EXPECT_EQ(TimeRecAddKeyed(r, -1, 1), kKeys);
  EXPECT_EQ(TimeRecAddKeyed(r, -1, 1), kKeys);
  FreeTimeRec(r);
}

TEST(TimeRec, IntervalsReuseClearedSlots) {
  TimeRec* r = NewTimeRec();
  TimeRecAddNode(r, 100, 110);
  TimeRecAddNode(r, 105, 115);
  EXPECT_EQ(TimeRecAddNode(r, 120, 130), 0);
  EXPECT_EQ(TimeRecCount(r), 2);
  EXPECT_EQ(r->slots, 23);
  EXPECT_EQ(TimeRecKeyAt(r, 0), 130);
  EXPECT_EQ(TimeRecValueAt(r, 1), 0);
  // An interval from time 0 leaves a slot that counts as empty.
  TimeRec* z = NewTimeRec();
  TimeRecAddNode(z, 0, 50);
  EXPECT_EQ(TimeRecAddNode(z, 10, 20), 0);
  EXPECT_EQ(TimeRecCount(z), 1);
  FreeTimeRec(r);
  FreeTimeRec(z);
}

TEST(TimeRec, FailedGrowthIsReportedAndKeepsItems) {
  SetProcessStatus(0);
  TimeRec* r = NewTimeRec();
  TimeRecAdd(r, 1, 1);
  for (int k = 2; k <= 8; ++k) TimeRecAdd(r, k, 1);  // fill the first real block
  testing::internal::CaptureStderr();
  EngineAllocFailures = 1001;
  EXPECT_EQ(TimeRecAdd(r, 99, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "xvltx: out of memory: no memory was left for the statistics; the run stopped\n");
  ClearRunFailures();
  EXPECT_EQ(EngineAllocFailures, 0);
  EXPECT_EQ(TimeRecCount(r), 8);
  EXPECT_EQ(TimeRecFindCount(r, 8), 1);
  EXPECT_EQ(GetProcessStatus(), 2);
  SetProcessStatus(0);
  FreeTimeRec(r);
}

TEST(SessionRec, GrowthAndEvents) {
  SessionRec* s = NewSessionRec();
  for (int i = 0; i < 100; ++i) SessionRecAdd(s, 30 + i, i);
  EXPECT_EQ(s->eventSlots, 100);
  SessionRecAdd(s, 1, 1);
  EXPECT_EQ(s->eventSlots, 110);
  SessionRec* full = NewSessionRec();
  full->events = static_cast<SessionEvent*>(calloc(200, sizeof(SessionEvent)));
  full->eventSlots = full->eventCount = 200;
  SessionRecAdd(full, 3, 3);
  EXPECT_EQ(full->eventSlots, 225);
  int32_t code = 0, value = 0;
  EXPECT_EQ(SessionRecLast(full, &code, &value), 201);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(SessionRecPop(full), 200);
  FreeSessionRec(full);
  EXPECT_EQ(SessionRecCode(s, 0), 30);
  EXPECT_EQ(SessionRecValue(s, 500), -1);
  FreeSessionRec(s);
  SessionRec empty{};
  EXPECT_EQ(SessionRecPop(&empty), 0);
  EXPECT_EQ(SessionRecLast(&empty, &code, &value), 0);
}

TEST(ClickPaths, HashedPathsAreCountedAndSorted) {
  PathRecordTable paths{};
  ClearPathRecords(&paths);
  SessionRec state{};
  // Two visitors walk the same three pages; a third walks another route.
  for (uint32_t client : {1u, 2u, 3u}) {
    HashSessionPath(&state, &paths, client, 1, 0);
    state.pagesInSession = 0;
    // Page codes are name hashes: negative ones are pages too.
    const int32_t pages[] = {101, -202, client == 3 ? 404 : -303};
    for (int i = 0; i < 3; ++i) {
      ++state.pagesInSession;
      HashSessionPath(&state, &paths, client, pages[i], i + 1);
    }
  }
  // Depths 2 and 3 are recorded: one shared prefix, two routes.
  ASSERT_EQ(GetPathRecordCount(&paths), 3);
  SortPathRecords(&paths);
  uint32_t client = 0;
  int32_t start = 0, count = 0, depth = 0;
  ASSERT_EQ(GetPathRecord(&paths, 0, &client, &start, &count, &depth), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(GetPathRecord(&paths, 3, &client, &start, &count, &depth), 0);
  // Lookups after the sort still find every path.
  PathRecord first = paths.records[0];
  EXPECT_EQ(FindPathRecord(&paths, first.pathHash)->count, 3);
  ClearPathRecords(&paths);
  EXPECT_EQ(GetPathRecordCount(&paths), 0);
  EXPECT_EQ(paths.slots, TableSizes.clickPathStep);
}

// The path sort puts records, equal counts included, where the general
// QuickSort puts them, and leaves the random generator where it does (the
// order of equal counts shows in the reports).
TEST(ClickPaths, SortMatchesTheGeneralSortTieForTie) {
  auto byCount = [](const void* a, const void* b, int* out) -> void* {
    const int32_t x = static_cast<const PathRecord*>(a)->count, y = static_cast<const PathRecord*>(b)->count;
    *out = y < x ? -1 : (y > x ? 1 : 0);
    return nullptr;
  };
  std::srand(7);
  for (int n : {2, 3, 24, 25, 26, 100, 5000, 40000}) {
    for (int distinct : {1, 3, 50, 1 << 20}) {
      std::vector<PathRecord> records(static_cast<size_t>(n));
      uint32_t id = 0;
      for (PathRecord& r : records) r = PathRecord{++id, 0, 0, 0, 1 + std::rand() % distinct};
      std::vector<PathRecord> general = records;
      QuickSort(general.data(), general.size(), sizeof(PathRecord), byCount, 1);
      const int afterGeneral = std::rand();
      PathRecordTable paths{};
      paths.records = records.data();
      paths.count = n;
      SortPathRecords(&paths);
      EXPECT_EQ(std::rand(), afterGeneral) << n << " " << distinct;
      std::vector<uint32_t> a, b;
      for (int i = 0; i < n; ++i) {
        a.push_back(general[static_cast<size_t>(i)].pathHash);
        b.push_back(records[static_cast<size_t>(i)].pathHash);
      }
      EXPECT_EQ(a, b) << n << " " << distinct;
      std::srand(static_cast<unsigned>(n + distinct));
    }
  }
}

// A whole session record at once gives the paths that feeding its events
// one by one gives, the table growing on the way (the walk ahead of the
// events must change nothing).
TEST(ClickPaths, SessionRecordPathsMatchEventByEvent) {
  PathRecordTable whole{}, single{};
  ClearPathRecords(&whole);
  ClearPathRecords(&single);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const int32_t controls[] = {kEventSessionStart, kEventBytes, kEventReferrer, kEventErrorStatus, 7, -1};
  for (uint32_t client = 1; client <= 300; ++client) {
    SessionRec a{}, b{};
    for (int i = 0; i < 60; ++i) {
      const uint32_t r = next();
      // Mostly pages from a small set, so that paths repeat.
      const int32_t code = r % 4 ? static_cast<int32_t>((r >> 8) % 40 * 2654435761u) : controls[(r >> 8) % 6];
      SessionRecAdd(&a, code, i);
      SessionRecAdd(&b, code, i);
    }
    AddSessionPaths(&a, &whole, client);
    for (int32_t k = 0; k < b.eventCount; ++k) {
      const int32_t code = SessionRecCode(&b, k);
      if (code == kEventSessionStart) b.pagesInSession = 0;
      if (code == -1) continue;
      if (code < 1 || code > 20) ++b.pagesInSession;
      HashSessionPath(&b, &single, client, code, k);
    }
    EXPECT_EQ(a.pagesInSession, b.pagesInSession);
    EXPECT_EQ(a.pathHash, b.pathHash);
    free(a.events);
    free(b.events);
  }
  ASSERT_GT(GetPathRecordCount(&whole), 1000);
  ASSERT_EQ(GetPathRecordCount(&whole), GetPathRecordCount(&single));
  for (int32_t i = 0; i < whole.count; ++i) {
    const PathRecord& x = whole.records[i];
    const PathRecord& y = single.records[i];
    ASSERT_EQ(x.pathHash, y.pathHash) << i;
    EXPECT_EQ(x.clientValue, y.clientValue);
    EXPECT_EQ(x.startIndex, y.startIndex);
    EXPECT_EQ(x.depth, y.depth);
    EXPECT_EQ(x.count, y.count);
  }
  ClearPathRecords(&whole);
  ClearPathRecords(&single);
}

TEST(ClickPaths, ManyPathsStayFindable) {
  PathRecordTable paths{};
  ClearPathRecords(&paths);
  for (uint32_t h = 1; h <= 5000; ++h) AddPathRecord(&paths, h * 2654435761u, h, 0, 2);
  for (uint32_t h = 1; h <= 5000; ++h) AddPathRecord(&paths, h * 2654435761u, h, 0, 3);
  EXPECT_EQ(GetPathRecordCount(&paths), 5000);
  EXPECT_EQ(paths.slots, 5000);
  EXPECT_EQ(FindPathRecord(&paths, 77u * 2654435761u)->count, 2);
  EXPECT_EQ(FindPathRecord(&paths, 77u * 2654435761u)->depth, 3);
  ClearPathRecords(&paths);
}

}  // namespace
