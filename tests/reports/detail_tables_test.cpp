/*
 * Checks the report tables that are built from visitor sessions, click paths, search histories and
 * error counters, along with the virtual-domain table. A test fills lists in a TableDomain, calls
 * one table writer on a SpecialRecorder and reads the recorded cells. The recorder keeps each
 * output call as a tagged string in call order, such as "num:1", so that content and order can be
 * checked without parsing a file format. Sessions and histories refer to pages and search terms by
 * the hash of their name, so a name must be in the matching list for a table to show it. Tests
 * that build lists open a TableSettingsScope before they touch gSettings.
 */
#include <gtest/gtest.h>

#include "common/hash.h"
#include "engine/run/process.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "reports/report_state.h"
#include "reports/detail_tables.h"
#include "reports/vd_summary.h"
#include "report_tables_recorder.h"
#include "support/engine_support.h"

namespace {

// Adds tags for the calls these tables make beyond plain cells. The inherited constructors let a
// test choose the format, as in SpecialRecorder w(kFormatHtml).
class SpecialRecorder : public CellRecorder {
 public:
  using CellRecorder::CellRecorder;
  void WriteNumberedLink(ReportOutput, int n, const char* link, const char* text) override {
    Add("nlink:" + std::to_string(n) + ":" + S(link) + ">" + S(text));
  }
  void WriteAnchorNumber(ReportOutput, int n) override { Add("anchor:" + std::to_string(n)); }
  void BeginLeftCell(ReportOutput) override { Add("cell"); }
  void EndCell(ReportOutput) override { Add("/cell"); }
};

// Session events hold signed values, so the name's hash is cast. The name must be spelled exactly
// as in the page list, or the event counts as an unknown page.
int32_t PageCode(const char* name) { return static_cast<int32_t>(HashitName(name, nullptr)); }

// A client whose session record holds the events (code, value) given.
StatEntry* AddVisitor(StatList* clients, const char* name,
                      std::initializer_list<std::pair<int32_t, int32_t>> events) {
  // Host names are stored with their parts reversed: com.example.host is shown as
  // host.example.com. In the events, code 1 starts a session and any other code is a page hash;
  // the value is the time in seconds.
  StatEntry* e = FindOrAddStat(clients, name);
  e->session = NewSessionRec();
  for (const auto& [code, value] : events) SessionRecAdd(e->session, code, value);
  return e;
}

StatList* PageList(TableDomain& d, std::initializer_list<const char*> names) {
  StatList* pages = d.AddList(kListPage, 0);
  for (const char* n : names) FindOrAddStat(pages, n);
  return pages;
}

TEST(SpecialTables, MeanTimeCountsVisitsSessionsAndTimePerPage) {
  TableSettingsScope scope;
  TableDomain d;
  PageList(d, {"/a.html", "/b.html"});
  StatList* clients = d.AddList(kListClient, 0);
  const int32_t a = PageCode("/a.html"), b = PageCode("/b.html");
  // A 10 s before B; B is followed by a new session: 30 s whatever the gap;
  // A twice in the second session: two visits, one more session.
  StatEntry* v = AddVisitor(clients, "com.example.host",
                            {{1, 100}, {a, 100}, {b, 110}, {1, 900}, {a, 900}, {a, 920}});
  // The mean duration in the totals row comes from these two fields, 100 / 2 = 50 seconds, and not
  // from the times between the events.
  v->sessions = 2;
  v->duration = 100;
  SpecialRecorder w;
  w.WriteMeanTimeTable(d.get(), nullptr, clients, 0, 10, 7);

  EXPECT_EQ(w.out.front(), "anchor:7");
  EXPECT_TRUE(w.Has("caption:host.example.com"));
  // Row 1: A, 3 of 4 views, 2 sessions, (10 + 20 + 0) / 3 seconds.
  const std::vector<std::string> want = {"num:1",  "text:/a.html", "split:3|75.0%",
                                         "num:2",  "right:00:10"};
  // The row is located by its rank cell, and the five cells from there on are compared as a run,
  // so their order matters too.
  auto it = std::find(w.out.begin(), w.out.end(), "num:1");
  ASSERT_NE(it, w.out.end());
  EXPECT_EQ(std::vector<std::string>(it, it + 5), want);
  // Row 2: B, one visit, 30 s before the new session.
  EXPECT_TRUE(w.Has("right:00:30"));
  // Totals: 2 pages, 4 views, the visitor's sessions and mean duration.
  EXPECT_TRUE(w.Has("right:00:50"));
}

TEST(SpecialTables, MeanTimeWritesNothingWithoutKnownPages) {
  TableSettingsScope scope;
  TableDomain d;
  PageList(d, {"/a.html"});
  StatList* clients = d.AddList(kListClient, 0);
  AddVisitor(clients, "1.2.3.4", {{1, 100}, {PageCode("/other"), 100}});
  SpecialRecorder w;
  w.WriteMeanTimeTable(d.get(), nullptr, clients, 0, 10, 1);
  // Not even the anchor or caption may appear, so the table has to know that it has a row before
  // it writes anything.
  EXPECT_TRUE(w.out.empty());
}

TEST(SpecialTables, KeyVisitorTablesOnlyForMatchingVisitorsUpToTheLimit) {
  TableSettingsScope scope;
  // The pattern is written in normal host order and must match names that are stored reversed,
  // such as com.example.one.
  AddPattern(&gSettings.kvismap, "*.example.com");
  TableDomain d;
  PageList(d, {"/a.html"});
  StatList* clients = d.AddList(kListClient, 0);
  const int32_t a = PageCode("/a.html");
  AddVisitor(clients, "com.example.one", {{1, 1}, {a, 1}});
  AddVisitor(clients, "org.other", {{1, 1}, {a, 1}});
  AddVisitor(clients, "com.example.two", {{1, 1}, {a, 1}});
  AddVisitor(clients, "com.example.three", {{1, 1}, {a, 1}});
  SpecialRecorder w;
  w.WriteKeyVisitorTables(d.get(), nullptr, clients, 2, 2);
  // The third matching visitor falls to the limit of 2. The one that does not match uses up
  // neither a place in the limit nor an anchor number.
  EXPECT_EQ(w.With("caption:"),
            (std::vector<std::string>{"caption:one.example.com", "caption:two.example.com"}));
  EXPECT_EQ(w.With("anchor:"), (std::vector<std::string>{"anchor:1", "anchor:2"}));
}

TEST(SpecialTables, ClickStreamRowLinksEachPageAndNotesUnknownOnes) {
  TableSettingsScope scope;
  gSettings.headingonleft = 0;
  TableDomain d;
  PageList(d, {"/a.html", "/b%20c.html"});
  StatList* clients = d.AddList(kListClient, 0);
  clients->sessions = 8;
  StatEntry* c = AddVisitor(clients, "1.2.3.4",
                            {{1, 10}, {PageCode("/a.html"), 10}, {PageCode("/gone"), 11},
                             {PageCode("/b%20c.html"), 12}});
  SpecialRecorder w(kFormatHtml);
  // The visitor is passed only as a hash, so the writer has to find it in the domain's client
  // list. The 2 is shown as a share of the list's 8 sessions, 25.0%, and the 5 is the rank.
  w.WriteClickStreamRow(d.get(), nullptr, c->hash, 0, 4, 2, 5);
  EXPECT_EQ(w.out[0], "num:5");
  EXPECT_EQ(w.out[1], "split:2|25.0%");
  const auto links = w.With("nlink:");
  // Three pages were visited but only two get links: /gone is not in the page list and leaves just
  // a comment. The link text has its escapes decoded, so %20 shows as a space.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_NE(links[0].find("nlink:1:"), std::string::npos);
  EXPECT_NE(links[1].find(">/b c.html"), std::string::npos);
  bool noted = false;
  for (const auto& s : w.With("comment:"))
    noted |= s.find("Invalid page hash") != std::string::npos;
  EXPECT_TRUE(noted);
}

TEST(SpecialTables, MeanPathsRowLimitBelowTwoListsEveryPath) {
  TableSettingsScope scope;
  TableDomain d;
  StatList* clients = d.AddList(kListClient, 0);
  StatEntry* c = AddVisitor(clients, "1.2.3.4", {{1, 1}});
  // Three separate paths with the same count, so that only the row limit can decide how many are
  // listed.
  for (uint32_t h = 1; h <= 3; ++h) AppendPathRecord(&d->clickPaths, h, c->hash, 0, 1)->count = 4;
  SpecialRecorder w;
  w.WriteMeanPathsTable(d.get(), nullptr, 1);
  // Data rows are picked out by their background colour, which is part of the row tag. A limit of
  // 1 lists all three paths, while 2 does limit them.
  EXPECT_EQ(w.With("row:" + std::to_string(gSettings.rgb[3])).size(), 3u);
  SpecialRecorder limited;
  limited.WriteMeanPathsTable(d.get(), nullptr, 2);
  EXPECT_EQ(limited.With("row:" + std::to_string(gSettings.rgb[3])).size(), 2u);
  ClearPathRecords(&d->clickPaths);
}

TEST(SpecialTables, SearchEngineQueryAddressesByKeywordInOrder) {
  SpecialRecorder w;
  char out[256];
  // This host also contains "search.aol.com", which leads to a different address, so the more
  // specific keyword has to be tried first.
  ASSERT_NE(w.GetSearchEngineQueryUrl("aolsearch.aol.com", out, sizeof out), nullptr);
  EXPECT_STREQ(out, FindSearchEngineQueryUrl("aolsearch"));
  EXPECT_STRNE(out, FindSearchEngineQueryUrl("netfind"));
  EXPECT_STREQ(FindSearchEngineQueryUrl("search.aol.com"), FindSearchEngineQueryUrl("netfind"));
  EXPECT_EQ(w.GetSearchEngineQueryUrl("unknown.example", out, sizeof out), nullptr);
  // The buffer still held the address from the first call, so this shows that a failed lookup
  // empties it.
  EXPECT_STREQ(out, "");
}

TEST(SpecialTables, SearchTermsTableColumnsLinksAndSummaryRows) {
  TableSettingsScope scope;
  // Switches off the cost column, which leaves the six header cells counted below.
  gSettings.dollar = 0;
  gSettings.headingonleft = 0;
  TableDomain d;
  StatList* terms = d.AddList(kListSearchTerm, 0);
  const uint32_t t1 = FindOrAddStat(terms, "red shoes")->hash;
  const uint32_t t2 = FindOrAddStat(terms, "a&b")->hash;
  const uint32_t t3 = FindOrAddStat(terms, "blue")->hash;
  StatList* engines = d.AddList(kListSearchEngine, 0);
  engines->historyFlags |= kHistorySecond;
  StatEntry* g = FindOrAddStat(engines, "www.google.com");
  g->history = NewTimeRec();
  g->history->second = NewTimeRec();
  // Each call adds one search for the term's hash, so the counts are 3, 2 and 1. With a limit of
  // two terms, "blue" is the one that goes into Others.
  for (int i = 0; i < 3; ++i) TimeRecAdd(g->history->second, static_cast<int32_t>(t1), 100);
  for (int i = 0; i < 2; ++i) TimeRecAdd(g->history->second, static_cast<int32_t>(t2), 50);
  TimeRecAdd(g->history->second, static_cast<int32_t>(t3), 10);

  SpecialRecorder w;
  w.WriteSearchEnginesTables(d.get(), nullptr, engines, 1, 2, 2);
  // Six header cells without a cost column.
  size_t headers = 0;
  for (const auto& s : w.out) headers += s.rfind("hdr:", 0) == 0;
  EXPECT_EQ(headers, 6u);
  const auto links = w.With("link:");
  ASSERT_EQ(links.size(), 2u);
  // The term is encoded for the query part of the address, a space as + and & as %26, while the
  // visible text stays as it was searched.
  EXPECT_EQ(links[0], "link:" + std::string(FindSearchEngineQueryUrl("google")) +
                          "red+shoes>red shoes");
  EXPECT_EQ(links[1], "link:" + std::string(FindSearchEngineQueryUrl("google")) + "a%26b>a&b");
  // One term left out, then average and totals.
  EXPECT_TRUE(w.Has("head:Others"));
  EXPECT_TRUE(w.Has("head:Average"));
  EXPECT_TRUE(w.Has("head:Totals"));
}

TEST(SpecialTables, ErrorTraversalCaptionJoinsTextsAndIsEscapedForHtml) {
  TableSettingsScope scope;
  TableDomain d;
  // The test creates this map and also deletes it at the end, then clears the pointer so that the
  // domain is not left with a dangling one.
  d->entryMap = new DomainEntryMap;
  StatList* refs = d.AddList(kListReferrer, 0);
  const uint32_t r = FindOrAddStat(refs, "http://ref.example/")->hash;
  StatList* failed = d.AddList(kListFailedUrl, 0);
  const uint32_t bad = FindOrAddStat(failed, "/x<y>.html")->hash;
  FindOrAddStat(failed, "/quiet.html");  // no counters: skipped
  ClientCounterMap& m = (*d->entryMap)[bad];
  testsupport::AddClientCounter(&m, r, 7);

  SpecialRecorder html(kFormatHtml);
  html.WriteErrorTraversalTables(d.get(), nullptr, "ErrTr", failed, 0, 2, refs, "Page",
                                 "Top Referrals of", "Errors", 0);
  // The name is escaped for HTML and placed between the two caption texts. With null for both
  // texts, as in the second call, the caption is the name alone.
  EXPECT_EQ(html.With("caption:"),
            (std::vector<std::string>{"caption:Top Referrals of /x&lt;y&gt;.html Errors"}));
  EXPECT_EQ(html.With("anchor:").size(), 1u);
  EXPECT_TRUE(html.Has("hdr:Page"));

  SpecialRecorder rtf;
  rtf.WriteErrorTraversalTables(d.get(), nullptr, "ErrTr", failed, 0, 2, refs, "Broken Link",
                                nullptr, nullptr, 0);
  EXPECT_EQ(rtf.With("caption:"), (std::vector<std::string>{"caption:/x<y>.html"}));
  delete d->entryMap;
  d->entryMap = nullptr;
}

// ---- Virtual-domain table ----

TEST(VirtualDomainTable, DomainWithoutHitsHasNoRowButCountsSessionsAndPages) {
  TableSettingsScope scope;
  gSettings.dollar = 0;
  TableDomain one, two, three;
  snprintf(one->name, sizeof one->name, "%s", "a.example");
  snprintf(three->name, sizeof three->name, "%s", "c.example");
  one->hits = 60;
  one->bytes = 600;
  one->errors = 3;
  three->hits = 30;
  three->bytes = 300;
  // The table follows the next pointers from the first domain, so the one without hits is still
  // visited between the two that get rows.
  one->next = two.get();
  two->next = three.get();
  for (TableDomain* t : {&one, &two, &three}) {
    StatList* c = t->AddList(kListClient, 3);  // 3 visitors, 6 pages
    c->sessions = 9;
  }
  // The run totals are the sums over the domains, 60 + 30 hits and 600 + 300 bytes.
  gRunTotals.hits = 90;
  gRunTotals.bytes = 900;
  ReportDomainCount = 2;
  SpecialRecorder w;
  w.WriteVirtualDomainTable(one.get(), nullptr, "Domains", "Domain");
  // The globals are reset before the first check, so an ASSERT that returns early cannot leave
  // them set for other tests.
  ReportDomainCount = 0;
  gRunTotals = RunTotals{};

  EXPECT_EQ(w.With("text:"), (std::vector<std::string>{"text:a.example", "text:c.example"}));
  size_t headers = 0;
  for (const auto& s : w.out) headers += s.rfind("hdr:", 0) == 0;
  EXPECT_EQ(headers, 10u + 2u);  // header row plus the " " of the two summary rows
  // Totals: sessions and pages of all three, visitors and failed hits of the two rows.
  auto total = std::find(w.out.begin(), w.out.end(), "head:Totals");
  ASSERT_NE(total, w.out.end());
  // The summary cells are recorded before their heading, so they are read backwards from it.
  // Sessions are 3 * 9 and pages 3 * 6, while visitors are only 3 + 3.
  EXPECT_EQ(std::vector<std::string>(total - 4, total),
            (std::vector<std::string>{"num:27", "num:6", "num:18", "num:3"}));
  auto average = std::find(w.out.begin(), w.out.end(), "head:Average");
  // The averages divide by 3, so the domain without a row counts here as well: 27 / 3 = 9 and 6 /
  // 3 = 2.
  EXPECT_EQ(std::vector<std::string>(average - 4, average),
            (std::vector<std::string>{"num:9", "num:2", "num:6", "num:1"}));
}

TEST(VirtualDomainTable, NameColoursCycleForFiftyPositions) {
  // Positions 0 and 10 share a colour. Position 49 is the last to have one; from 50 the result is
  // -1.
  EXPECT_EQ(VirtualDomainNameColour(0, 0), VirtualDomainNameColour(10, 10));
  EXPECT_NE(VirtualDomainNameColour(0, 0), VirtualDomainNameColour(1, 1));
  EXPECT_NE(VirtualDomainNameColour(49, 3), -1);
  EXPECT_EQ(VirtualDomainNameColour(50, 3), -1);
}

}  // namespace
