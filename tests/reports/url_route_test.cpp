/*
 * Checks how the pages of a visit become routes that end or start at a key page, and how those
 * routes are counted, limited, written and sorted. The fixture fills a domain with pages and
 * visitors, BuildKeyPageRoutes collects a map from route to count, and WriteRouteTree writes that
 * map into a recorder whose strings are compared. Sessions and routes hold hashes of page names,
 * so the page list is needed to get a name back. Key pages and limits are read from the global
 * gSettings, which has to be set before the routes are built.
 */
#include <gtest/gtest.h>

#include "common/hash.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "reports/url_route.h"
#include "report_tables_recorder.h"

namespace {

// Keeps each numbered link as one string of number, target and text, so that page cells can be
// counted by the prefix "nlink:".
class RouteRecorder : public CellRecorder {
 public:
  using CellRecorder::CellRecorder;
  void WriteNumberedLinkAlt(ReportOutput, int n, const char* link, const char* text) override {
    Add("nlink:" + std::to_string(n) + ":" + S(link) + ">" + S(text));
  }
};

// The hash under which a page stands in a session. It is signed here, while routes hold the same
// bits as uint32_t, hence the casts where routes are made by hand.
int32_t Code(const char* name) { return static_cast<int32_t>(HashitName(name, nullptr)); }

// Pages A..Z and one visitor per event list; code 4 separates visits.
struct RouteFixture {
  // Members are built in this order and destroyed in reverse, so the settings scope is in place
  // before the domain exists and outlasts it.
  TableSettingsScope scope;
  TableDomain d;
  StatList* clients;
  RouteFixture() {
    StatList* pages = d.AddList(kListPage, 32);
    for (char c = 'A'; c <= 'Z'; ++c) {
      std::string n = std::string("/") + c;
      FindOrAddStat(pages, n.c_str());
    }
    clients = d.AddList(kListClient, 0);
  }
  // Adds one visitor with the pages in the order given; a nullptr becomes code 4 and starts a new
  // visit. The name uses the current list size (client0, client1 and so on), so each call makes a
  // separate entry.
  void Visitor(std::initializer_list<const char*> pages) {
    std::string name = "client" + std::to_string(GetStatCount(clients));
    FindOrAddStat(clients, name.c_str());
    StatEntry* e = FindStat(clients, name.c_str());
    e->session = NewSessionRec();
    SessionRecAdd(e->session, 1, 0);
    for (const char* p : pages) SessionRecAdd(e->session, p ? Code(p) : 4, 0);
  }
  // A hash cannot be turned back into a name, so each code is compared with the hashes of /A to
  // /Z. A page outside that range is left out of the result without notice.
  static std::vector<std::string> Names(const KCUrlRoute& r) {
    std::vector<std::string> out;
    for (uint32_t c : r.pages)
      for (char ch = 'A'; ch <= 'Z'; ++ch)
        if (HashitName((std::string("/") + ch).c_str(), nullptr) == c) out.push_back(std::string(1, ch));
    return out;
  }
};

TEST(UrlRoute, RoutesToAKeyPageFollowTheDepth) {
  // The depth counts the key page too: with 2 only B and K remain, the pages nearest to the key
  // page. Depth 6 is longer than the path and keeps A, B, K. C comes after K and belongs to
  // neither route.
  for (auto [depth, want] : {std::pair<int, std::vector<std::string>>{6, {"A", "B", "K"}},
                             {2, {"B", "K"}}}) {
    RouteFixture f;
    gSettings.kpagmap.count = 1;
    snprintf(gSettings.kpagmap.slot[0], kKeyPageSlotSize, "%s", "/K");
    gSettings.kpag_depth = depth;
    f.Visitor({"/A", "/B", "/K", "/C"});
    RouteMap routes;
    BuildKeyPageRoutes(f.d.get(), 0, routes);
    ASSERT_EQ(routes.size(), 1u) << depth;
    EXPECT_EQ(RouteFixture::Names(routes.begin()->first), want) << depth;
    EXPECT_EQ(routes.begin()->second, 1);
  }
}

TEST(UrlRoute, RoutesFromAKeyPageRepeatsOnceAndOnePageRoutesNotCounted) {
  RouteFixture f;
  gSettings.kpafmap.count = 1;
  snprintf(gSettings.kpafmap.slot[0], kKeyPageSlotSize, "%s", "/K");
  gSettings.kpaf_depth = 6;
  f.Visitor({"/A", "/K", "/B", "/B", "/C", nullptr, "/K"});  // second visit: K alone
  f.Visitor({"/K", "/B", "/C"});
  RouteMap routes;
  BuildKeyPageRoutes(f.d.get(), 1, routes);
  // The first visitor's A lies before the key page and the second B repeats the first, so both
  // visitors come down to K, B, C. That makes one route taken twice.
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(RouteFixture::Names(routes.begin()->first),
            (std::vector<std::string>{"K", "B", "C"}));
  EXPECT_EQ(routes.begin()->second, 2);
}

TEST(UrlRoute, DepthAndRowLimitSettingsAreCorrected) {
  RouteFixture f;
  gSettings.kpagmap.count = 1;
  snprintf(gSettings.kpagmap.slot[0], kKeyPageSlotSize, "%s", "/K");
  gSettings.kpag_depth = 0;
  gSettings.kpag_maxrows = 0;
  f.Visitor({"/A", "/K"});
  RouteMap routes;
  BuildKeyPageRoutes(f.d.get(), 0, routes);
  EXPECT_TRUE(routes.empty());  // a depth of 1 holds the key page alone
  // The build writes the corrected limits back to gSettings: 0 becomes 1 for depth and rows, and a
  // depth of 1000 becomes 500.
  EXPECT_EQ(gSettings.kpag_depth, 1);
  EXPECT_EQ(gSettings.kpag_maxrows, 1);
  gSettings.kpag_depth = 1000;
  BuildKeyPageRoutes(f.d.get(), 0, routes);
  EXPECT_EQ(gSettings.kpag_depth, 500);
}

TEST(UrlRoute, TableCutsAtTheRowLimitAndSumsTheOtherRoutes) {
  RouteFixture f;
  gSettings.kpagmap.count = 1;
  snprintf(gSettings.kpagmap.slot[0], kKeyPageSlotSize, "%s", "/K");
  gSettings.kpag_depth = 6;
  gSettings.kpag_maxrows = 10;
  gSettings.footer_label = 0;
  // Twelve routes X, K taken 13 - i times each.
  const char* from[] = {"/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/L", "/M"};
  // /A is followed by /K 13 times and /M twice, which gives 13 + 12 + ... + 2 = 90 in all. The row
  // limit of 10 leaves out the last two routes, taken 3 and 2 times.
  for (int i = 0; i < 12; ++i)
    for (int t = 0; t < 13 - i; ++t) f.Visitor({from[i], "/K"});
  RouteMap routes;
  BuildKeyPageRoutes(f.d.get(), 0, routes);
  ASSERT_EQ(routes.size(), 12u);
  RouteRecorder w(kFormatHtml);
  WriteRouteTree(f.d.get(), nullptr, &w, routes, 2, 0);

  EXPECT_EQ(w.With("caption:"), (std::vector<std::string>{"caption:Routes taken to /K"}));
  EXPECT_EQ(w.With("nlink:").size(), 20u);  // ten routes of two pages
  EXPECT_EQ(w.With("nlink:").front(), "nlink:1:/A>/A");
  // The cell before the heading holds the number of routes, the cell after it how often they were
  // taken. The assertion must come first, since neighbours of end() may not be read.
  auto other = std::find(w.out.begin(), w.out.end(), "head:All Other Routes");
  ASSERT_NE(other, w.out.end());
  EXPECT_EQ(*(other - 1), "num:2");
  EXPECT_EQ(*(other + 1), "num:5");  // 3 + 2 times
  auto totals = std::find(w.out.begin(), w.out.end(), "head:Totals");
  ASSERT_NE(totals, w.out.end());
  EXPECT_EQ(*(totals - 1), "num:12");
  EXPECT_EQ(*(totals + 1), "num:90");
}

TEST(UrlRoute, KeyPageWithoutANameWritesNoTable) {
  RouteFixture f;
  gSettings.kpagmap.count = 1;
  snprintf(gSettings.kpagmap.slot[0], kKeyPageSlotSize, "%s", "/unlisted");
  f.Visitor({"/A", "/unlisted"});
  RouteMap routes;
  BuildKeyPageRoutes(f.d.get(), 0, routes);
  // The route is built, as that needs only the hash of "/unlisted". The name is missing from the
  // page list, so the writer leaves out the whole table, caption included.
  ASSERT_EQ(routes.size(), 1u);
  RouteRecorder w;
  WriteRouteTree(f.d.get(), nullptr, &w, routes, 2, 0);
  EXPECT_TRUE(w.out.empty());
}

TEST(UrlRoute, GroupsFollowTheSortKeyOfTheirAnchors) {
  RouteFixture f;
  StatList* pages = GetDomainList(f.d.get(), kListPage);
  FindStat(pages, "/K")->hits = 5;
  FindStat(pages, "/Z")->hits = 50;
  KCUrlRoute toK(1), toZ(1);
  toK.pages = {static_cast<uint32_t>(Code("/A")), static_cast<uint32_t>(Code("/K"))};
  toZ.pages = {static_cast<uint32_t>(Code("/A")), static_cast<uint32_t>(Code("/Z"))};
  const RouteSortContext byHits{f.d.get(), 2}, byName{f.d.get(), 0};
  // Sorted by hits, the group of /Z (50) comes before that of /K (5), although the /K route was
  // taken more often. By name /K comes first, again whatever the route counts are.
  EXPECT_GT(CompareRoutesByKey(byHits, {toK, 9}, {toZ, 1}), 0);
  EXPECT_LT(CompareRoutesByKey(byName, {toK, 1}, {toZ, 9}), 0);
  KCUrlRoute otherToK(1);
  otherToK.pages = {static_cast<uint32_t>(Code("/B")), static_cast<uint32_t>(Code("/K"))};
  // Both routes end at /K, so the anchors tie and the route's own count decides: 4 comes before 3.
  EXPECT_LT(CompareRoutesByKey(byHits, {otherToK, 4}, {toK, 3}), 0);
}

}  // namespace
