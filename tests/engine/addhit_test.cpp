#include "engine/hits/addhit.h"

#include <cstring>
#include <string>

#include "engine/classify/client_key.h"
#include "hit_fixture.h"

namespace {

using AddHitTest = HitTest;

TEST_F(AddHitTest, PagesAndFilesAreToldByExtension) {
  DomainStats* d = Start();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->pages, nullptr);
  ASSERT_NE(d->url, nullptr);
  Feed({.url = "/a.html"});
  Feed({.url = "/logo.gif"});
  Feed({.url = "/dir/"});
  Feed({.url = "/b.HTML"});  // extension matching keeps case
  EXPECT_EQ(d->hits, 4);
  EXPECT_EQ(GetStatCount(d->url), 4);
  EXPECT_EQ(Hits(d->pages, "/a.html"), 1u);
  EXPECT_EQ(Hits(d->pages, "/dir/"), 1u);
  EXPECT_EQ(Find(d->pages, "/logo.gif"), nullptr);
  EXPECT_EQ(Find(d->pages, "/b.HTML"), nullptr);
  EXPECT_EQ(Find(d->url, "/a.html")->kind, 1);
  EXPECT_EQ(Find(d->url, "/logo.gif")->kind, 0);
  // The hour list counts page views of page hits only.
  EXPECT_EQ(GetTotalPages(d->hour), 2);
}

TEST_F(AddHitTest, DefaultDocumentIsCountedAsItsFolder) {
  strcpy(gSettings.indexfile, "default.htm, index.html");
  DomainStats* d = Start();
  Feed({.url = "/dir/index.html"});
  EXPECT_EQ(Hits(d->url, "/dir/"), 1u);
  EXPECT_EQ(Hits(d->pages, "/dir/"), 1u);
  if (d->type) {
    EXPECT_EQ(Hits(d->type, ".html"), 1u);
  }
}

// A URL comes back on many lines; its folder, top folder and type must
// follow the URL as written, also where two of them are counted as one URL.
TEST_F(AddHitTest, FolderTopFolderAndTypeOfRepeatedUrls) {
  strcpy(gSettings.indexfile, "default.htm, index.html");
  DomainStats* d = Start();
  ASSERT_NE(d->dir, nullptr);
  ASSERT_NE(d->topdir, nullptr);
  ASSERT_NE(d->type, nullptr);
  const std::string longFolder = "/docs/" + std::string(200, 'c') + "/";
  const std::string longUrl = longFolder + "page.html";
  for (const char* url : {"/docs/a/index.html", "/docs/a/default.htm", "/docs/a/index.html", "/docs/b",
                          "/docs/b", longUrl.c_str(), longUrl.c_str(), "/top.gif"})
    Feed({.url = url});
  EXPECT_EQ(Hits(d->url, "/docs/a/"), 3u);
  EXPECT_EQ(Hits(d->type, ".html"), 4u);
  EXPECT_EQ(Hits(d->type, ".htm"), 1u);
  EXPECT_EQ(Hits(d->type, ".gif"), 1u);
  EXPECT_EQ(GetStatCount(d->type), 3);
  EXPECT_EQ(Hits(d->dir, "/docs/a/"), 3u);
  EXPECT_EQ(Hits(d->dir, "/docs/b/"), 2u);
  EXPECT_EQ(Hits(d->dir, longFolder.c_str()), 2u);
  EXPECT_EQ(Hits(d->dir, "/"), 1u);
  EXPECT_EQ(Hits(d->topdir, "/docs/"), 7u);
  EXPECT_EQ(GetStatCount(d->topdir), 1);
}

TEST_F(AddHitTest, QueryVariablesAreKeptOrDropped) {
  gSettings.usecgi = 1;
  gSettings.retain_variable = 1;
  strcpy(gSettings.retain_varlist, "b");
  DomainStats* d = Start();
  Feed({.url = "/cgi-bin/x.pl?a=1&b=2"});
  EXPECT_EQ(Hits(d->pages, "/cgi-bin/x.pl?b=2"), 1u);
  strcpy(gSettings.retain_varlist, "c");
  Feed({.url = "/cgi-bin/x.pl?a=1&b=2"});
  EXPECT_EQ(Hits(d->pages, "/cgi-bin/x.pl"), 1u);
}

TEST_F(AddHitTest, ErrorsLandByStatus) {
  DomainStats* d = Start();
  ASSERT_NE(d->errtoprefs, nullptr);
  Feed({.url = "/gone.html", .status = "404"});
  Feed({.url = "/gone.html", .status = "404"});
  Feed({.url = "/broken.cgi", .status = "500"});
  Feed({.url = "/fine.html", .status = "304"});
  EXPECT_EQ(d->errors, 3);
  EXPECT_EQ(d->notFound, 2);
  EXPECT_EQ(d->cachedHits, 1);
  EXPECT_EQ(gRunTotals.errors, 3);
  EXPECT_EQ(gRunTotals.not_found, 2);
  EXPECT_EQ(GetStatCount(d->errtoprefs), 2);
  EXPECT_EQ(GetTotalErrors(d->errtoprefs), 3);
  if (d->errurl) {
    EXPECT_EQ(Hits(d->errurl, "/gone.html (404)"), 2u);
    EXPECT_EQ(Hits(d->errurl, "/broken.cgi (500)"), 1u);
  }
}

TEST_F(AddHitTest, LongErrorUrlIsBuiltWithinBounds) {
  DomainStats* d = Start();
  std::string url = "/" + std::string(20000, 'x') + ".html";
  Feed({.url = url.c_str(), .status = "404"});
  EXPECT_EQ(d->errors, 1);
  if (d->errurl) {
    ASSERT_EQ(GetStatCount(d->errurl), 1);
    EXPECT_EQ(strlen(GetName(&d->errurl->entries[0])), static_cast<size_t>(kHitNameBufferSize - 1));
  }
}

TEST_F(AddHitTest, ReferrersExternalInternalAndMissing) {
  strcpy(gSettings.siteurl, "http://www.mysite.com");
  DomainStats* d = Start();
  ASSERT_NE(d->refer, nullptr);
  Feed({.referrer = "http://other.org/links.html"});
  Feed({.referrer = "http://www.mysite.com/from/here.html"});
  Feed({.referrer = nullptr});
  EXPECT_EQ(Hits(d->refer, "http://other.org/links.html"), 1u);
  EXPECT_EQ(Hits(d->refer, "/from/here.html"), 1u);
  EXPECT_EQ(Hits(d->refer, "[NO REFERRAL]"), 1u);
  if (d->rsite) {
    EXPECT_EQ(Hits(d->rsite, "http://other.org"), 1u);
  }

  gSettings.ignoreself = 1;
  Feed({.referrer = "http://www.mysite.com/again.html"});
  EXPECT_EQ(Find(d->refer, "/again.html"), nullptr);
}

TEST_F(AddHitTest, EmptyReferrerAndBookmarks) {
  DomainStats* d = Start();
  Feed({.referrer = ""});
  EXPECT_EQ(Hits(d->refer, "[NO REFERRAL]"), 1u);
  Feed({.referrer = "file:///C:/bookmarks.html"});
  EXPECT_EQ(Hits(d->refer, "[BOOKMARKED]"), 1u);
  gSettings.ignorebookmark = 1;
  Feed({.referrer = ""});
  Feed({.referrer = "file:///C:/bookmarks.html"});
  Feed({.referrer = nullptr});
  EXPECT_EQ(Hits(d->refer, "[NO REFERRAL]"), 2u);
  EXPECT_EQ(Hits(d->refer, "[BOOKMARKED]"), 1u);
}

TEST_F(AddHitTest, BrokenLinksByReferralSide) {
  strcpy(gSettings.siteurl, "http://www.mysite.com");
  DomainStats* d = Start();
  // No catalogue report asks for these lists yet; the counting does not care.
  d->broklnk = ResetStatList(d, nullptr, 10);
  d->intbroklnk = ResetStatList(d, nullptr, 10);
  d->broklnk->nameMode = d->intbroklnk->nameMode = kNameBorrowList;
  ASSERT_NE(d->broklnk, nullptr);
  ASSERT_NE(d->intbroklnk, nullptr);
  Feed({.url = "/missing.html", .status = "404", .referrer = "http://other.org/a.html"});
  Feed({.url = "/missing.html", .status = "404", .referrer = "http://www.mysite.com/b.html"});
  EXPECT_EQ(Hits(d->broklnk, "http://other.org/a.html"), 1u);
  EXPECT_EQ(Hits(d->intbroklnk, "/b.html"), 1u);
  EXPECT_EQ(Find(d->broklnk, "/b.html"), nullptr);
}

TEST_F(AddHitTest, SessionsAndVisitorsFollowTheSessionTime) {
  gSettings.sessiontime = 30;
  DomainStats* d = Start();
  ASSERT_NE(d->client, nullptr);
  Feed({.time = "10:00:00", .client = "10.0.0.1"});
  Feed({.time = "10:20:00", .client = "10.0.0.1"});  // within 30 minutes
  Feed({.time = "11:30:00", .client = "10.0.0.1"});  // a new session
  Feed({.time = "11:31:00", .client = "10.0.0.2"});
  EXPECT_EQ(GetStatCount(d->client), 2);
  EXPECT_EQ(Find(d->client, "10.0.0.1")->sessions, 2);
  EXPECT_EQ(Find(d->client, "10.0.0.2")->sessions, 1);
  EXPECT_EQ(GetTotalSessions(d->client), 3);
  // Time lists never count sessions while reading.
  EXPECT_EQ(GetTotalSessions(d->hour), 0);
}

TEST_F(AddHitTest, HoursDaysAndMonths) {
  *GetReportFlags(16) |= kReportFlagOn | kReportFlagTable;
  DomainStats* d = Start();
  Feed({.date = "03/10/2002", .time = "09:15:00"});  // a Sunday
  Feed({.date = "03/11/2002", .time = "23:59:59"});
  Feed({.date = "04/01/2002", .time = "00:00:01"});
  EXPECT_EQ(GetStatCount(d->hour), 24);
  EXPECT_EQ(Hits(d->hour, "09"), 1u);
  EXPECT_EQ(Hits(d->hour, "23"), 1u);
  EXPECT_EQ(Hits(d->hour, "00"), 1u);
  EXPECT_EQ(Hits(d->wkday, "Sunday"), 1u);
  EXPECT_EQ(Hits(d->wkday, "Monday"), 2u);
  EXPECT_EQ(Hits(d->date, "03/10/2002"), 1u);
  EXPECT_EQ(Hits(d->date, "04/01/2002"), 1u);
  ASSERT_NE(d->month, nullptr);
  EXPECT_EQ(Hits(d->month, "03/2002"), 2u);
  EXPECT_EQ(d->firstDay, MakeTimeValue(2002, 3, 10, 9, 15, 0));
  EXPECT_EQ(d->lastDay, MakeTimeValue(2002, 4, 1, 0, 0, 1));
}

TEST_F(AddHitTest, HitWithoutTimeTouchesNoTimeList) {
  DomainStats* d = Start();
  LogEntry e;
  char url[] = "/x.html";
  e.url = url;
  e.status = nullptr;
  e.hit_time = 0;
  std::tm when{};
  ctx.TakeLogFormat();
  AddHit(ctx, d, &e, &when, 200, 0, nullptr, "");
  EXPECT_EQ(d->hits, 1);
  EXPECT_EQ(GetTotalHits(d->hour), 0u);
  EXPECT_EQ(GetTotalHits(d->wkday), 0u);
  EXPECT_EQ(GetStatCount(d->date), 0);
}

TEST_F(AddHitTest, ClientKeys) {
  struct Case {
    const char* client;
    const char* key;
    bool address;
  } cases[] = {
      {"4.3.2.1.in-addr.arpa", "1.2.3.4", true},
      {"host.example.com.", "com.example.host", false},
      {"10.0.0.1:8080", "10.0.0.1", true},
      {"www.a.org", "org.a.www", false},
      {"2001:db8::1", "2001:db8::1", false},
      {"[2001:db8::2]:443", "2001:db8::2", false},
      {"localhost", "localhost", false},
      {"1-2.example.com", "com.example.1-2", false},
      {"12.34.56.78", "12.34.56.78", true},
      {"5.6.7.8.in-addr.arpa:53", "8.7.6.5", true},
  };
  for (const Case& c : cases) {
    std::string text = c.client;
    LogEntry e;
    e.client = text.data();
    EXPECT_EQ(NormalizeClientName(&e, ctx.clientKey, sizeof ctx.clientKey), c.address) << c.client;
    EXPECT_STREQ(ctx.clientKey, c.key) << c.client;
  }
  char out[64];
  EXPECT_STREQ(ReverseDottedName("a=b.c", out, sizeof out), "a=b.c");
  EXPECT_STREQ(ReverseDottedName("a.b.c", out, 4), "c.b");
}

TEST_F(AddHitTest, LineWithoutClientHasNoClientEntry) {
  DomainStats* d = Start();
  Feed({.client = "10.0.0.1"});
  Feed({.client = nullptr});
  EXPECT_EQ(d->hits, 2);
  EXPECT_EQ(Find(d->client, "10.0.0.1")->hits, 1u);
  EXPECT_EQ(GetTotalHits(d->client), 1u);
  EXPECT_EQ(NoClientLines, 1);
}

TEST_F(AddHitTest, ExtensionListsMatchByCase) {
  ResetLookupTables();
  struct Case {
    const char* extension;
    int usecgi;
    ExtensionListId list;
    int want;  // 0 in the list
  };
  // With "usecgi" only the part before '?' is looked up.
  const Case cases[] = {
      {".html", 0, kPageExtensions, 0},     {".HTML", 0, kPageExtensions, 1},
      {"", 0, kPageExtensions, 1},          {nullptr, 0, kPageExtensions, 1},
      {".gif", 0, kPageExtensions, 1},      {".html?x=1", 1, kPageExtensions, 0},
      {".html?x=1", 0, kPageExtensions, 1}, {".zip", 0, kDownloadExtensions, 0},
      {".mp3", 0, kAudioExtensions, 0},     {".avi", 0, kVideoExtensions, 0},
      {".avi", 0, kAudioExtensions, 1},
  };
  for (const Case& c : cases) {
    gSettings.usecgi = c.usecgi;
    EXPECT_EQ(MatchExtensionListHash(c.extension, ExtensionListHash(gSettings, c.extension), &ExtensionLookupTables[c.list]),
              c.want)
        << (c.extension ? c.extension : "(none)") << " list " << c.list << " usecgi " << c.usecgi;
  }
}

// What a thread remembers of the last extension it looked up must not
// outlive the lists it was looked up in: a new run's lists decide.
TEST_F(AddHitTest, ChangedExtensionListsDecideTheNextRun) {
  DomainStats* d = Start();
  Feed({.url = "/a.html"});
  Feed({.url = "/b.html"});
  EXPECT_EQ(Hits(d->pages, "/b.html"), 1u);
  int replaced = 0;
  for (auto& slot : gSettings.page_ext.slot)
    if (strcmp(slot, ".html") == 0) {
      strcpy(slot, ".xyz");
      ++replaced;
    }
  ASSERT_EQ(replaced, 1);
  ResetLookupTables();
  Feed({.url = "/c.html"});
  Feed({.url = "/d.xyz"});
  EXPECT_EQ(Find(d->pages, "/c.html"), nullptr);
  EXPECT_EQ(Hits(d->pages, "/d.xyz"), 1u);
}

TEST_F(AddHitTest, ClusterDefinitions) {
  const char defs[3][kPatternSlotSize] = {"-,*web1*,First", "10.1.*,-,Second", "bad"};
  char out[32];
  EXPECT_STREQ(MatchClusterDefinition("1.1.1.1", "web1.log", defs, 3, out, sizeof out), "First");
  EXPECT_STREQ(MatchClusterDefinition("10.1.2.3", "x.log", defs, 3, out, sizeof out), "Second");
  EXPECT_EQ(MatchClusterDefinition("9.9.9.9", "x.log", defs, 3, out, sizeof out), nullptr);
}

}  // namespace
