/*
 * Checks the in-memory tables behind the statistics queries by calling them directly, with no
 * server. Hand-made client lists go through BuildQueryTables into slot 0, and the entry, traversal
 * and exit rows are then looked up; session paths are added and read back by index. Tables and
 * paths are process-wide, so the fixture clears both before and after a test and makes sure that
 * slot 0 exists. In the code lists a leading 1 comes before the first page, and a closing 2 or 3
 * makes the last page count as an exit.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "net/query_tables.h"
#include "settings/settings_record.h"

namespace {

constexpr uint32_t kA = 1001, kB = 1002, kC = 1003;

// A client list whose entries carry the given event code lists.
class Clients {
 public:
  explicit Clients(std::initializer_list<std::vector<int32_t>> clients) {
    InitStatList(&list_, nullptr, 16);
    int n = 0;
    for (const auto& codes : clients) {
      StatEntry* e = FindOrAddStat(&list_, ("10.0.0." + std::to_string(++n)).c_str());
      e->session = NewSessionRec();
      int32_t t = 1000;
      for (int32_t code : codes) SessionRecAdd(e->session, code, t += 10);
    }
  }
  ~Clients() { DestroyStatList(&list_); }
  StatList* list() { return &list_; }

 private:
  StatList list_{};
};

class QueryTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A query run by an earlier test leaves its tables and paths.
    ClearQueryTables();
    ClearSessionPaths();
    ASSERT_EQ(EnsureQueryTable(0), 1);
    // SelfStepsAndTrailingPages sets this to 1 and TearDown does not put it back.
    gSettings.ignoreself = 0;
  }
  void TearDown() override {
    ClearQueryTables();
    ClearSessionPaths();
  }
};

TEST_F(QueryTablesTest, EntryTraversalAndExitOfOneSession) {
  Clients clients({{1, kA, kB, 3}, {1, kA, kB, 3}, {1, kC, 2}});
  BuildQueryTables(0, clients.list(), nullptr);
  ASSERT_NE(FindEntryPage(0, kA), nullptr);
  EXPECT_EQ(FindEntryPage(0, kA)->count, 2);
  EXPECT_EQ(FindEntryPage(0, kB), nullptr);
  ASSERT_NE(FindTraversal(0, kA, kB), nullptr);
  EXPECT_EQ(FindTraversal(0, kA, kB)->traversals, 2);  // the second client adds to the same row
  // One row in all: the third client sees a single page and so makes no step.
  EXPECT_EQ(GetTraversal(0, 1), nullptr);
  EXPECT_EQ(FindExitPage(0, kB)->count, 2);
  EXPECT_EQ(FindExitPage(0, kC)->count, 1);
}

TEST_F(QueryTablesTest, SelfStepsAndTrailingPages) {
  gSettings.ignoreself = 1;
  Clients clients({{1, kA, kA, 3}, {1, kB, kC}});
  BuildQueryTables(0, clients.list(), nullptr);
  EXPECT_EQ(FindTraversal(0, kA, kA), nullptr);
  EXPECT_EQ(FindExitPage(0, kA)->count, 1);
  EXPECT_NE(FindTraversal(0, kB, kC), nullptr);
  EXPECT_EQ(FindExitPage(0, kC), nullptr);  // no marker after the last page
}

TEST_F(QueryTablesTest, FullListsDropNewRowsButKeepCounting) {
  for (uint32_t id = 100; id < 100 + kMaxPageCountRows + 5; ++id) AddEntryPage(0, id);
  EXPECT_NE(GetEntryPage(0, kMaxPageCountRows - 1), nullptr);
  EXPECT_EQ(GetEntryPage(0, kMaxPageCountRows), nullptr);
  // The table is full now, but page 100 has its row already and goes from 1 to 2.
  AddEntryPage(0, 100);
  EXPECT_EQ(FindEntryPage(0, 100)->count, 2);
  // A slot without a table and one out of range take nothing.
  AddTraversal(5, kA, kB);
  AddTraversal(-1, kA, kB);
  AddExitPage(kQueryTableSlots, kA);
  EXPECT_EQ(GetTraversal(5, 0), nullptr);
}

// Ends the steps with a zero step. The vector is a temporary at its callers, so its data() is good
// for that one call only.
std::vector<SessionPathStep> Path(std::initializer_list<SessionPathStep> steps) {
  std::vector<SessionPathStep> path(steps);
  path.push_back({0, 0});
  return path;
}

// The first and third path visit the same pages and differ only in time, so they share an item
// whose kB step holds 10 + 30 = 40 seconds.
TEST_F(QueryTablesTest, EqualPathsAggregateWithTheirTimes) {
  AddSessionPath(Path({{kA, 0}, {kB, 10}}).data());
  AddSessionPath(Path({{kA, 0}, {kC, 5}}).data());
  AddSessionPath(Path({{kA, 0}, {kB, 30}}).data());
  ASSERT_NE(GetSessionPathItem(1), nullptr);
  ASSERT_EQ(GetSessionPathItem(2), nullptr);
  SortSessionPaths();
  SessionPathItem* top = GetSessionPathItem(0);
  EXPECT_EQ(top->sessions, 2);
  EXPECT_EQ(top->length, 2);
  EXPECT_EQ(top->steps[1].seconds, 40);
  EXPECT_EQ(SumSessionPathTime(0, kB), 40);
  EXPECT_EQ(SumSessionPathTime(1, kC), 0);
  EXPECT_EQ(SumSessionPathTime(0, kC), 5);
}

TEST_F(QueryTablesTest, The65thPathGrowsTheArray) {
  // Ids start at 1, as page 0 marks the end of a path; path i lands at index i - 1.
  for (uint32_t i = 1; i <= 65; ++i) AddSessionPath(Path({{i, 1}}).data());
  ASSERT_NE(GetSessionPathItem(64), nullptr);
  EXPECT_EQ(GetSessionPathItem(64)->steps[0].page, 65u);
  EXPECT_EQ(GetSessionPathItem(65), nullptr);
  // A full 64-step path has no terminator and still compares equal.
  std::vector<SessionPathStep> full(kSessionPathSteps, SessionPathStep{kA, 1});
  AddSessionPath(full.data());
  AddSessionPath(full.data());
  EXPECT_EQ(GetSessionPathItem(65)->sessions, 2);
  EXPECT_EQ(GetSessionPathItem(65)->length, kSessionPathSteps);
}

}  // namespace
