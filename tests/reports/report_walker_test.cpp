/*
 * Drives the report walk with a recording writer and checks which reports are written, in what
 * order and how progress is counted. A walk goes through the rows of ReportInfoTable, opens group
 * headings and hands lists, some under a filter, to the writer, which notes the ids. The settings,
 * the process status and the ReportsTotal and ReportsDone counters are global and shared by these
 * steps. A walk case installs its lists, updates the domain's table counts, turns reports on and
 * then runs the walk; the last cases call the filters directly on single entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/diagnostics.h"
#include "reports/report_state.h"
#include "reports/report_walker.h"
#include "report_test_support.h"
#include "settings/lang_strings.h"
#include "settings/report_definitions.h"
#include "settings/report_info.h"
#include "support/stat_support.h"

namespace {

using testsupport::FilterDownloads;
using testsupport::FilterUploads;

// The status is cleared on both sides, so a stop order set in one case cannot silence the next.
// The report counters are not reset here; cases that call WriteReport without a walk set them
// first.
class ReportWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProcessStatus(0); }
  void TearDown() override { SetProcessStatus(0); }
  ReportSettingsScope settings;
  StatusCapture status;
};

TEST_F(ReportWalkerTest, WalksEnabledReportsInGroupOrder) {
  FixtureDomain d("example.com");
  d.AddList(kListHour, 24);
  d.AddList(kListDate, 40);
  d.AddList(kListMonth, 1);
  StatList* pages = d.AddList(kListPage, 3, 1, "/page");
  d.AddList(kListClient, 5);
  d.AddList(kListReferrer, 2);
  UpdateDomainTableCounts(d.get());

  for (int id : {3, 5, 6, 16, 70, 73, 97, 110, 128}) ReportSettingsScope::Enable(id);
  ReportSettingsScope::Enable(4, kReportFlagOn);  // on, but neither table nor graph
  // Taken from the flags before the walk, since the walk lowers ReportsTotal as reports turn out
  // empty.
  const int expected_total = CountDefinedReportsOn();

  RecordingWriter w;
  EXPECT_EQ(w.WriteAllReports(d.get()), 1);

  // Monthly needs two months; entry pages need pages entered on; browsers
  // have no list.
  EXPECT_EQ(w.reports, (std::vector<int>{3, 5, 6, 70, 97, 110}));
  // Index 3 is id 70, the fourth report written.
  EXPECT_EQ(w.filteredBy[3], "filtered");  // pages through their filter
  EXPECT_EQ(pages->filter, nullptr);
  EXPECT_EQ(w.headings, (std::vector<std::string>{GetLangString(44), GetLangString(46),
                                                  GetLangString(47), GetLangString(48),
                                                  GetLangString(50), ""}));
  EXPECT_EQ(w.calls.front(), "icons");
  EXPECT_EQ(w.calls.back(), "remove-icons");

  EXPECT_EQ(ReportsDone, 6);
  // Monthly and Entry Pages turned out empty.
  EXPECT_EQ(ReportsTotal, expected_total - 2);
  EXPECT_TRUE(status.Has("Writing Hourly ..."));
  EXPECT_TRUE(status.Has("Writing Hourly done."));
  EXPECT_TRUE(status.Has("6 Reports Done"));
}

// The row of an id in walker order; -1 when it has none.
int RowOf(int id) {
  for (int i = 0; i < kReportInfoCount; ++i)
    if (ReportInfoTable[i].id == id) return i;
  return -1;
}

// A domain with entries in every list, each entry a page entered on and left
// from, and with every report on: the walk writes what the rows give it.
std::vector<int> WalkEveryReport(bool withSiteUrl) {
  // Nested inside the fixture's scope: it resets the settings for each walk and leaves them at
  // their defaults on return.
  ReportSettingsScope settings;
  FixtureDomain d("example.com");
  for (int list = 0; list < kReportListCount; ++list) {
    StatList* l = d.AddList(static_cast<ReportList>(list), 40, 1, "/page");
    for (int i = 0; i < GetStatCount(l); ++i) {
      StatEntry* e = GetStatEntry(l, i);
      // Entry and exit counts above zero let these entries through the entry-page and exit-page
      // filters.
      e->pages = 1;
      e->lastHit = 1;
    }
  }
  UpdateDomainTableCounts(d.get());
  for (int i = 0; i < kReportInfoCount; ++i) ReportSettingsScope::Enable(ReportInfoTable[i].id);
  // Both names exist among the generated "/page0" to "/page39", so the key-page reports find an
  // entry; the "*" below matches any visitor.
  snprintf(gSettings.kpagmap.slot[0], kKeyPageSlotSize, "/page1");
  snprintf(gSettings.kpafmap.slot[0], kKeyPageSlotSize, "/page2");
  gSettings.kpagmap.count = gSettings.kpafmap.count = 1;
  snprintf(gSettings.kvismap.slot[0], sizeof gSettings.kvismap.slot[0], "*");
  gSettings.kvismap.count = 1;
  snprintf(gSettings.siteurl, sizeof gSettings.siteurl, "%s", withSiteUrl ? "http://example.com" : "");

  // Some reports have no flag word of their own; a writer may still take them.
  struct EveryReportWriter : RecordingWriter {
    int IsReportEnabled(int) override { return 1; }
  } w;
  w.WriteAllReports(d.get());
  return w.reports;
}

TEST_F(ReportWalkerTest, WritesTheRowsOfEveryWalkerGroupInRowOrder) {
  // A group's rows are contiguous, or the walk would open it twice.
  std::set<int> closed;
  int open = kGroupNone;
  for (int i = 0; i < kReportInfoCount; ++i) {
    const int group = ReportInfoTable[i].group;
    if (group == kGroupNone || group == open) continue;
    // Closes the group being left; inserting it a second time would mean it had been opened twice.
    // For groups A, A, B the move to B closes A, and a later A row fails the next check. Rows
    // without a group are skipped and close nothing.
    EXPECT_TRUE(closed.insert(open).second || open == kGroupNone) << "group " << open;
    EXPECT_EQ(closed.count(group), 0u) << "group " << group << " again at id " << ReportInfoTable[i].id;
    open = group;
  }

  std::set<int> written;
  std::set<int> writtenGroups;
  for (bool siteUrl : {false, true}) {
    const std::vector<int> ids = WalkEveryReport(siteUrl);
    ASSERT_FALSE(ids.empty());
    // Starts below row 0 so the first row passes. The strict comparison also catches a report
    // written twice in one walk.
    int previous = -1;
    for (int id : ids) {
      const int row = RowOf(id);
      ASSERT_GE(row, 0) << "id " << id << " has no row";
      EXPECT_NE(ReportInfoTable[row].group, kGroupNone) << "id " << id;
      EXPECT_GT(row, previous) << "id " << id << " out of row order";
      previous = row;
      written.insert(id);
      writtenGroups.insert(ReportInfoTable[row].group);
    }
    // One broken-link report: the external one once the site is known.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kReportBrokenLinkPages), siteUrl ? 0 : 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kReportExternalBrokenLinkPages), siteUrl ? 1 : 0);
  }
  // A group is written whole: each of its rows that has a layout. (The
  // settings cannot turn on the billing and clustering reports here.)
  EXPECT_EQ(writtenGroups.size(), 9u);
  for (int i = 0; i < kReportInfoCount; ++i) {
    const ReportInfo& r = ReportInfoTable[i];
    // Checked against both walks together, because each broken-link report appears in just one of
    // them.
    if (writtenGroups.count(r.group) && r.layout != 0) {
      EXPECT_EQ(written.count(r.id), 1u) << "id " << r.id << " never written";
    }
  }
}

TEST_F(ReportWalkerTest, ShortDayListSkipsRecentDaysAndLowersTotal) {
  FixtureDomain d("example.com");
  // 31 days are too few for id 6 but enough for id 5; the 40 days in the first case give both.
  d.AddList(kListDate, 31);
  UpdateDomainTableCounts(d.get());
  ReportSettingsScope::Enable(5);
  ReportSettingsScope::Enable(6);
  const int expected_total = CountDefinedReportsOn();

  RecordingWriter w;
  w.WriteAllReports(d.get());
  EXPECT_EQ(w.reports, (std::vector<int>{5}));
  EXPECT_EQ(ReportsTotal, expected_total - 1);
}

TEST_F(ReportWalkerTest, GroupHeadingWrittenEvenWhenReportsAreEmpty) {
  FixtureDomain d("example.com");
  // The list is installed but has no entries, so its report is dropped after the group has been
  // opened.
  d.AddList(kListHour, 0);
  UpdateDomainTableCounts(d.get());
  ReportSettingsScope::Enable(3);

  RecordingWriter w;
  w.WriteAllReports(d.get());
  EXPECT_TRUE(w.reports.empty());
  ASSERT_FALSE(w.headings.empty());
  EXPECT_EQ(w.headings.front(), GetLangString(44));
}

TEST_F(ReportWalkerTest, WriteReportRefusesWhenStoppedDisabledOrWithoutList) {
  FixtureDomain d("example.com");
  StatList* hours = d.AddList(kListHour, 24);
  RecordingWriter w;
  // WriteReport is called without a walk, so the counters are set by hand; the refusals below must
  // leave the total at 5.
  ReportsTotal = 5;
  ReportsDone = 0;

  EXPECT_EQ(w.WriteReport(hours, 3), 0);  // off
  ReportSettingsScope::Enable(3);
  EXPECT_EQ(w.WriteReport(nullptr, 3), 0);
  EXPECT_EQ(w.WriteReport(hours, 9999), 0);  // no flag word, no definition
  // A nonzero status refuses a report that is on and has a full list.
  SetProcessStatus(7);
  EXPECT_EQ(w.WriteReport(hours, 3), 0);
  SetProcessStatus(0);
  EXPECT_TRUE(w.reports.empty());
  EXPECT_EQ(ReportsTotal, 5);

  EXPECT_EQ(w.WriteReport(hours, 3), 1);
  EXPECT_EQ(w.reports, (std::vector<int>{3}));
  EXPECT_EQ(ReportsDone, 1);
}

TEST_F(ReportWalkerTest, StopOrderEndsTheWalkQuietly) {
  FixtureDomain d("example.com");
  d.AddList(kListHour, 24);
  d.AddList(kListDate, 40);
  UpdateDomainTableCounts(d.get());
  for (int id : {3, 5}) ReportSettingsScope::Enable(id);
  // Set after the lists and flags are ready, so the stop order is what keeps the two reports from
  // being written.
  SetProcessStatus(7);
  RecordingWriter w;
  w.WriteAllReports(d.get());
  EXPECT_TRUE(w.reports.empty());
  EXPECT_EQ(ReportsDone, 0);
}

TEST_F(ReportWalkerTest, FilteredReportLeavesListWithoutFilter) {
  FixtureDomain d("example.com");
  StatList* pages = d.AddList(kListPage, 2, 1);
  ReportSettingsScope::Enable(70);
  // A filter already on the list is replaced for the report and then cleared, not put back.
  // Callers that need their own filter must set it again.
  pages->filter = FilterUploads;
  RecordingWriter w;
  ReportsTotal = 1;
  ReportsDone = 0;
  EXPECT_EQ(w.WriteReportFiltered(pages, 70, FilterPageEntries), 1);
  EXPECT_EQ(w.filteredBy, (std::vector<std::string>{"filtered"}));
  EXPECT_EQ(pages->filter, nullptr);

  // Entries present, none passing: no file, no text, one report fewer.
  pages->filter = FilterUploads;
  // The result is 1 although nothing is written, so it does not tell whether a file was made. The
  // total falls from 1 to 0 while the done count stays at 1.
  EXPECT_EQ(w.WriteReportFiltered(pages, 70, FilterDownloads), 1);
  EXPECT_EQ(w.reports.size(), 1u);
  EXPECT_EQ(ReportsTotal, 0);
  EXPECT_EQ(ReportsDone, 1);
  EXPECT_EQ(pages->filter, nullptr);
}

TEST_F(ReportWalkerTest, ProgressGoesFromZeroToFullAndGuardsAnExhaustedTotal) {
  ReportsTotal = 1;
  ReportsDone = 0;
  EXPECT_EQ(ReportProgressPermille(), 0);
  ReportsDone = 1;
  EXPECT_EQ(ReportProgressPermille(), 1000);
  ReportsTotal = 3;
  // One of three is rounded down to 33 percent and then scaled by ten, giving 330 and not 333.
  EXPECT_EQ(ReportProgressPermille(), 330);
  // With no reports left in the total there is nothing to divide by, and progress counts as full.
  ReportsTotal = 0;
  EXPECT_EQ(ReportProgressPermille(), 1000);
}

TEST_F(ReportWalkerTest, ProgressTextCarriesDomainPrefixInMultiDomainRuns) {
  FixtureDomain d("www.two.com", 2);
  StatList* hours = d.AddList(kListHour, 24);
  ReportSettingsScope::Enable(3);
  // The prefix is the domain's index over this count: index 2 of 3 gives "2/3.".
  SetDomainCount(d.get(), 3);
  RecordingWriter w;
  ReportsTotal = 1;
  ReportsDone = 0;
  w.WriteReport(hours, 3);
  // Cleared while the domain still exists, since the count was set through its pointer.
  ClearDomainCounts();
  EXPECT_TRUE(status.Has("2/3. www.two.com: Writing Hourly ..."));
}

TEST(ReportFilterTest, PageFiltersReadKindEntryAndExitCounts) {
  StatEntry e{};
  e.kind = 1;
  EXPECT_TRUE(FilterPageEntries(&e, 0));
  EXPECT_FALSE(FilterEntryPages(&e, 0));
  EXPECT_FALSE(FilterExitPages(&e, 0));
  // Despite their names, pages is what the entry-page filter reads and lastHit what the exit-page
  // filter reads.
  e.pages = 2;
  e.lastHit = 1;
  EXPECT_TRUE(FilterEntryPages(&e, 0));
  EXPECT_TRUE(FilterExitPages(&e, 0));
  // The kind is checked as well as the counts: with both still above zero, an entry of another
  // kind is refused.
  e.kind = 3;
  EXPECT_FALSE(FilterPageEntries(&e, 0));
  EXPECT_FALSE(FilterEntryPages(&e, 0));
}

TEST(ReportFilterTest, KeyPagesAndKeyVisitorsMatchTheSettingsLists) {
  ReportSettingsScope scope;
  snprintf(gSettings.kpagmap.slot[0], kKeyPageSlotSize, "/buy.html");
  snprintf(gSettings.kpagmap.slot[1], kKeyPageSlotSize, "/late.html");
  // The second slot is filled but lies past the count, so it must not match.
  gSettings.kpagmap.count = 1;  // only the first name counts
  StatEntry e{};
  e.name = "/buy.html";
  EXPECT_TRUE(FilterKeyPagesTo(&e, 0));
  // The two key-page lists are separate; this name was added to the "to" list alone.
  EXPECT_FALSE(FilterKeyPagesFrom(&e, 0));
  e.name = "/late.html";
  EXPECT_FALSE(FilterKeyPagesTo(&e, 0));

  snprintf(gSettings.kvismap.slot[0], sizeof gSettings.kvismap.slot[0], "*.example.com");
  gSettings.kvismap.count = 1;
  e.name = "com.example.www";  // stored reversed
  EXPECT_TRUE(IsKeyVisitor(&e));
  e.name = "org.other.www";
  EXPECT_FALSE(IsKeyVisitor(&e));
}

}  // namespace
