// Session listings made by the visitor tables: which tables write them, how
// many, the link from the visitor's cell, and log text that tries to break
// out of the listing page or the report folder.
#include <gtest/gtest.h>

#include "common/checked_output.h"
#include "engine/core/diagnostics.h"


#include <string>
#include <vector>

#include "common/checked_output.h"
#include "common/run_failures.h"
#include "engine/core/diagnostics.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "report_tables_recorder.h"
#include "reports/comma_file.h"
#include "reports/excel_file.h"
#include "reports/session_html.h"
#include "support/test_support.h"

namespace {

using testsupport::FilesIn;

constexpr uint32_t Code(const char (&s)[5]) { return static_cast<uint32_t>(FourCC(s)); }
constexpr int32_t kStart = 20000 * 86400 + 3600;

class ListingTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", dir_.path().c_str());
    urls_ = domain_.AddList(kListUrl, 0);
    page_ = FindOrAddStat(urls_, "/index.html")->hash;
  }
  void TearDown() override {
    // A listing that could not be opened is a failed write of the run,
    // which stops its later writes: the next test starts clean.
    ClearOutputFailure();
    ClearRunFailures();
    SetProcessStatus(0);
    for (StatList* list : withEvents_)
      for (int32_t i = 0; i < list->used; ++i) {
        StatEntry* e = GetStatEntry(list, i);
        if (e && e->session) {
          FreeSessionRec(e->session);
          e->session = nullptr;
        }
      }
  }
  // A visitor of `list`; with one session of one page when `events`.
  void Visitor(StatList* list, const char* name, uint32_t hits, bool events) {
    StatEntry* e = FindOrAddStat(list, name);
    e->hits = hits;
    list->hits += hits;
    if (!events) return;
    e->session = NewSessionRec();
    SessionRecAdd(e->session, 1, kStart);
    SessionRecAdd(e->session, static_cast<int32_t>(page_), kStart);
    SessionRecAdd(e->session, 2, 1000);
    withEvents_.push_back(list);
  }
  // The table of `tag` on `list` through a recorder with an HTML session writer.
  void Table(CellRecorder& w, StatList* list, uint32_t tag, const char* fileName, int rows) {
    w.sessionWriter = new CKHTMLSessionWriter(".html", &w);
    w.WriteReportTable(domain_.get(), list, nullptr, fileName, "Visitors", "Visitor", 97, tag, 0,
                       rows, 0);
  }

  TableSettingsScope settings_;
  testsupport::TempDir dir_;
  TableDomain domain_;
  StatList* urls_ = nullptr;
  uint32_t page_ = 0;
  std::vector<StatList*> withEvents_;  // lists whose entries hold events
};

TEST_F(ListingTableTest, VisitorRowsLinkToTheirListingsUpToTheRowLimit) {
  StatList* clients = domain_.AddList(kListClient, 0);
  Visitor(clients, "com.example.www", 4, true);
  Visitor(clients, "10.0.0.2", 3, false);  // no events: no listing, plain cell
  Visitor(clients, "10.0.0.3", 2, true);
  Visitor(clients, "10.0.0.4", 1, true);   // beyond the row limit

  CellRecorder w;
    Table(w, clients, Code("clie"), "Visitors", 3);
  EXPECT_TRUE(w.Has("link:Visitors-0.html>www.example.com"));
  EXPECT_TRUE(w.Has("text:10.0.0.2"));
  EXPECT_TRUE(w.Has("link:Visitors-2.html>10.0.0.3"));
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"Visitors-0.html", "Visitors-2.html"}));

  std::string listing = testsupport::ReadFile(dir_.file("Visitors-0.html"));
  EXPECT_NE(listing.find("Session listing for <b>www.example.com</b>"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("/index.html"), std::string::npos);
}

TEST_F(ListingTableTest, OnlyTheVisitorTablesWriteListings) {
  StatList* users = domain_.AddList(kListUser, 0);
  Visitor(users, "ann", 2, true);
  struct Case {
    uint32_t tag;
    const char* cell;
    bool listing;
  } cases[] = {
      {Code("usre"), "link:Users-0.html>ann", true},
      {Code("usrh"), "link:Users-0.html>ann", true},
      {Code("usrs"), "link:Users-0.html>ann", true},
      {Code("orgs"), "text:ann", false},  // same rows, not a visitor report
      {Code("norm"), "text:ann", false},
  };
  for (const Case& c : cases) {
    remove(dir_.file("Users-0.html").c_str());
    CellRecorder w;
    Table(w, users, c.tag, "Users", 10);
    EXPECT_TRUE(w.Has(c.cell)) << c.cell;
    EXPECT_EQ(testsupport::FileExists(dir_.file("Users-0.html")), c.listing) << c.cell;
  }
}

TEST_F(ListingTableTest, HostileNamesStayTextAndListingsStayInTheFolder) {
  StatList* users = domain_.AddList(kListUser, 0);
  Visitor(users, "<script>alert(1)</script>", 2, true);
  CellRecorder w;
    Table(w, users, Code("usre"), "../Users", 10);
  // The report name is made a plain file name before the index is added.
  EXPECT_TRUE(w.Has("link:_._Users-0.html><script>alert(1)</script>"));
  ASSERT_TRUE(testsupport::FileExists(dir_.file("_._Users-0.html")));
  std::string listing = testsupport::ReadFile(dir_.file("_._Users-0.html"));
  EXPECT_EQ(listing.find("<script"), std::string::npos) << listing;
  EXPECT_NE(listing.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << listing;
}

TEST_F(ListingTableTest, AListingThatCannotBeOpenedLeavesAPlainCell) {
  snprintf(gSettings.out, sizeof gSettings.out, "%s/missing/index.html", dir_.path().c_str());
  StatList* clients = domain_.AddList(kListClient, 0);
  Visitor(clients, "10.0.0.1", 1, true);
  CellRecorder w;
    Table(w, clients, Code("clie"), "Visitors", 10);
  EXPECT_TRUE(w.Has("text:10.0.0.1"));
  EXPECT_TRUE(w.With("link:").empty());
  // The failed open stops every later page of the run: not of the next test.
  ClearOutputFailure();
  SetProcessStatus(0);
}

TEST_F(ListingTableTest, WorksheetAndCommaFormatsWriteNoListings) {
  StatList* clients = domain_.AddList(kListClient, 0);
  Visitor(clients, "10.0.0.1", 1, true);
  excelFile excel;
  commaFile comma;
  for (baseFile* writer : {static_cast<baseFile*>(&excel), static_cast<baseFile*>(&comma)}) {
    char name[256] = "Visitors";
    ASSERT_NE(writer->sessionWriter, nullptr);
    EXPECT_EQ(writer->sessionWriter->WriteVisitorSessions(domain_.get(), clients, name,
                                                          sizeof name, "Visitors", "",
                                                          "10.0.0.1", 0),
              nullptr);
  }
  EXPECT_TRUE(FilesIn(dir_.path()).empty());
}

TEST(ListingEndToEnd, VisitorReportsLinkEscapedListings) {
  testsupport::TempDir dir;
  std::string front = dir.file("index.html");
  testsupport::RunResult run = testsupport::RunXvltx(
      {std::string(XVLTX_FIXTURES_DIR) + "/listing_visitors.log", "-o", front}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;

  const std::string users = testsupport::ReadFile(dir.file("AuthenticatedUsers.html"));
  for (const char* page : {"AuthenticatedUsers", "Visitors"}) {
    const std::string table = testsupport::ReadFile(dir.file(std::string(page) + ".html"));
    for (int i = 0; i < 2; ++i) {
      const std::string name = std::string(page) + "-" + std::to_string(i) + ".html";
      EXPECT_NE(table.find("<a href=\"" + name + "\">"), std::string::npos) << name << table;
      ASSERT_TRUE(testsupport::FileExists(dir.file(name))) << name;
      const std::string listing = testsupport::ReadFile(dir.file(name));
      EXPECT_NE(listing.find("Session listing for <b>"), std::string::npos) << listing;
      EXPECT_EQ(listing.find("<script"), std::string::npos) << listing;
    }
  }
  // The hostile user's listing shows the name as text.
  bool escaped = false;
  for (int i = 0; i < 2; ++i) {
    const std::string listing =
        testsupport::ReadFile(dir.file("AuthenticatedUsers-" + std::to_string(i) + ".html"));
    if (listing.find("alert(1)&lt;/script&gt;</b>") != std::string::npos) escaped = true;
  }
  EXPECT_TRUE(escaped);
  EXPECT_EQ(users.find("<script"), std::string::npos);
  EXPECT_NE(users.find("<a href=\"AuthenticatedUsers-"), std::string::npos);
  // Reports of other lists link no listings.
  EXPECT_EQ(testsupport::ReadFile(dir.file("Pages.html")).find("-0.html"), std::string::npos);
}

}  // namespace
