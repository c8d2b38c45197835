/*
 * Checks how one parsed line becomes a counted hit: status and URL clean-up, the choice of visitor
 * and domain, the date limits, and the skips with their counters. The first tests call the
 * clean-up helpers directly; the others start a run, feed hits through PrepareHit and then read
 * the lists of the domain it returned. A null result means the hit was refused, and a counter
 * tells why. Settings that shape the run are set before Start, which also takes the clock anew.
 */
#include "engine/hits/hitprep.h"

#include <cstring>
#include <string>

#include "hit_fixture.h"

namespace {

using HitPrepTest = HitTest;

// A missing status or "-" counts as success, and the words OK and ERROR are matched in either
// case. Text that is neither a known word nor a number, such as "O" or the empty string, gives 0.
TEST_F(HitPrepTest, StatusCodes) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {{nullptr, 200}, {"OK", 200}, {"ok", 200}, {"-", 200},    {"ERROR", 404},
               {"eRr", 404},   {"404", 404}, {"302", 302}, {"O", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(HitStatusCode(c.text), c.code) << (c.text ? c.text : "(none)");
}

// With usecgi off the URL ends at the first "?" or "=". Style 1 removes the scheme and the port,
// while style 3 keeps both. A colon drops the text up to the next slash, so "/a:b/c" becomes
// "/a/c". A URL that is empty or begins with a blank turns into "/".
TEST_F(HitPrepTest, UrlCleanUp) {
  struct Case {
    int usecgi;
    int style;
    const char* url;
    const char* clean;
  } cases[] = {
      {0, 1, "/a.cgi?x=1", "/a.cgi"},
      {0, 1, "/a.cgi=x", "/a.cgi"},
      {1, 1, "/a.cgi?x=1", "/a.cgi?x=1"},
      {0, 1, "http://proxy.host:8080/path/x.html", "proxy.host/path/x.html"},
      {1, 3, "http://proxy.host:8080/path/x.html", "http://proxy.host:8080/path/x.html"},
      {0, 1, "HTTP://proxy.host/x.html", "proxy.host/x.html"},
      {0, 1, "/%7Ebob/x.html", "/~bob/x.html"},
      {0, 1, "/%7ebob/x.html", "/~bob/x.html"},
      {0, 1, "", "/"},
      {0, 1, " x", "/"},
      {0, 1, "/a:", "/a"},
      {0, 1, "/a:b/c", "/a/c"},
  };
  for (const Case& c : cases) {
    gSettings.usecgi = static_cast<uint8_t>(c.usecgi);
    gSettings.AnalysisMode = c.style;
    // The clean-up takes a writable string, so each case works on its own copy.
    std::string text = c.url;
    char* cleaned = CleanHitUrl(ctx.scratch, text.data());
    ASSERT_NE(cleaned, nullptr) << c.url;
    EXPECT_STREQ(cleaned, c.clean) << c.url;
  }
}

// The 11 characters of "/old/x.html" grow to 28, more than the caller's string holds, so the
// result cannot be built in place. A star at the end of the search text swallows the rest:
// "/tmp123" becomes "/t" and not "/t123".
TEST_F(HitPrepTest, SearchAndReplaceMayLengthenTheUrl) {
  strcpy(gSettings.searchfor, "/old/");
  strcpy(gSettings.replacewith, "/a-much-longer-folder/");
  std::string text = "/old/x.html";
  EXPECT_STREQ(CleanHitUrl(ctx.scratch, text.data()), "/a-much-longer-folder/x.html");
  strcpy(gSettings.searchfor, "/tmp*");
  strcpy(gSettings.replacewith, "/t");
  text = "/tmp123";
  EXPECT_STREQ(CleanHitUrl(ctx.scratch, text.data()), "/t");
}

TEST_F(HitPrepTest, SitePrefixIsTakenOff) {
  strcpy(gSettings.siteurl, "/site");
  std::string text = "/site/docs/a.html";
  EXPECT_STREQ(CleanHitUrl(ctx.scratch, text.data()), "/docs/a.html");
}

// Mode 2 names the first folder and mode 3 joins the first two with a dot. Mode 4 takes the folder
// below multireport_path. A URL without enough folders, or outside that path, falls into
// "root-level", and a leading ".." is not taken as a folder name.
TEST_F(HitPrepTest, FolderUnits) {
  struct Case {
    int mode;
    const char* url;
    const char* unit;
  } cases[] = {
      {2, "/a/b.html", "a"},     {2, "/a/c/d.html", "a"},    {2, "/x.html", "root-level"},
      {3, "/a/b/c/", "a.b"},     {3, "/a/x.html", "root-level"}, {2, "/../a/b.html", "a"},
      {4, "/users/bob/x/y.html", "bob"}, {4, "/other/x.html", "root-level"},
  };
  strcpy(gSettings.multireport_path, "/users");
  for (const Case& c : cases) {
    std::string text = c.url;
    // Passed by address, so the function is able to move the pointer; each case therefore begins
    // with a new one.
    char* url = text.data();
    char unit[256];
    EXPECT_STREQ(FolderUnitOfUrl(&url, c.mode, unit, sizeof unit), c.unit) << c.url;
  }
}

TEST_F(HitPrepTest, FutureHitsAreNeverCounted) {
  DomainStats* d = Start();
  const int32_t future = NowSeconds() + 100 * 86400;
  char date[16];
  FormatDate(future, date, sizeof date, 0, '/', 1, 1);
  // The limit holds even when the setting allows all dates. The refused hit is still noted on the
  // start domain, as ignored and not as a hit.
  gSettings.date = 1;
  EXPECT_EQ(Feed({.date = date}), nullptr);
  EXPECT_EQ(d->hits, 0);
  EXPECT_EQ(d->ignoredHits, 1);
  EXPECT_EQ(gRunCounters.date_range_skips, 1);
}

TEST_F(HitPrepTest, DateRange) {
  gSettings.date = 1;  // all dates
  DomainStats* d = Start();
  EXPECT_EQ(Feed({.date = "06/01/1995"}), d);
  EXPECT_EQ(d->hits, 1);

  gSettings.date = static_cast<int8_t>(FindDateRangeIndex("today"));
  // Guards the test itself: a failed lookup, or the index for all dates, would make the check
  // below meaningless.
  ASSERT_GT(gSettings.date, 1);
  d = Start();
  EXPECT_EQ(Feed({.date = "06/01/1995"}), nullptr);
  EXPECT_EQ(gRunCounters.date_range_skips, 1);
}

// The cookie value up to the semicolon replaces the address as the client. A cookie that has the
// name but no value gives no client at all, so the list total stays at 1. Without a cookie
// variable the user name is taken, except "anonymous", which falls back to the address.
TEST_F(HitPrepTest, CookieAndUserIdentity) {
  strcpy(gSettings.cookievar, "id");
  DomainStats* d = Start();
  Feed({.client = "10.0.0.1", .cookie = "a=1; id=xyz; b=2"});
  EXPECT_NE(Find(d->client, "xyz"), nullptr);
  Feed({.client = "10.0.0.1", .cookie = "a=1; id; b=2"});
  EXPECT_EQ(GetTotalHits(d->client), 1u);  // no client for that hit
  strcpy(gSettings.cookievar, "");
  Feed({.client = "10.0.0.1", .user = "jane"});
  EXPECT_NE(Find(d->client, "jane"), nullptr);
  Feed({.client = "10.0.0.9", .user = "anonymous"});
  EXPECT_NE(Find(d->client, "10.0.0.9"), nullptr);
}

TEST_F(HitPrepTest, UrlSessionVariable) {
  strcpy(gSettings.urlsessionvar, "sid");
  gSettings.usecgi = 1;  // without it the query is gone before the visitor is chosen
  DomainStats* d = Start();
  // The value of sid ends at the next "&", giving "abc", and is preferred to the client address.
  Feed({.client = "10.0.0.1", .url = "/a.html?x=1&sid=abc&y=2"});
  EXPECT_NE(Find(d->client, "abc"), nullptr);
}

TEST_F(HitPrepTest, DomainsByFolder) {
  gSettings.multireport_mode = 2;
  Start();
  DomainStats* a1 = Feed({.url = "/a/b.html"});
  DomainStats* a2 = Feed({.url = "/a/c/d.html"});
  DomainStats* root = Feed({.url = "/x.html"});
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1, a2);
  EXPECT_STREQ(a1->name, "a");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->name, "root-level");
  // The start domain holds index 0, so the two folder domains are 1 and 2.
  EXPECT_EQ(HighestDomainIndex, 2);
  EXPECT_EQ(a1->hits, 2);
}

TEST_F(HitPrepTest, DomainsByVirtualHost) {
  gSettings.multireport_mode = 1;
  gSettings.ignoreipvhosts = 1;
  Start();
  DomainStats* a = Feed({.vhost = "www.Alpha.com:80"});
  DomainStats* b = Feed({.vhost = "alpha.com"});
  DomainStats* ip = Feed({.vhost = "10.1.1.1:8080"});
  DomainStats* none = Feed({.vhost = nullptr});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  ASSERT_NE(ip, nullptr);
  EXPECT_STREQ(ip->name, "unknown host");
  EXPECT_EQ(ip, none);
  EXPECT_STREQ(entry.vhost, "Unknown Host");
}

TEST_F(HitPrepTest, VirtualHostMapRenamesAndCutsTheUrl) {
  gSettings.multireport_mode = 1;
  // The part before "=" pairs a host pattern with a folder, and the part after it is the new name,
  // which ends up in lower case. The matched folder is cut, so "/shop/x.html" is counted as
  // "/x.html".
  AddPattern(&gSettings.vhostmap, "a.*/shop/=Shop");
  Start();
  DomainStats* d = Feed({.url = "/shop/x.html", .vhost = "a.b"});
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "shop");
  EXPECT_EQ(Hits(d->url, "/x.html"), 1u);
}

TEST_F(HitPrepTest, DomainsByMonth) {
  gSettings.multi_period = 1;
  Start();
  DomainStats* march = Feed({.date = "03/10/2002"});
  DomainStats* april = Feed({.date = "04/02/2002"});
  ASSERT_NE(march, nullptr);
  ASSERT_NE(april, nullptr);
  EXPECT_STREQ(march->name, "03-2002");
  EXPECT_STREQ(april->name, "04-2002");
  EXPECT_NE(march, april);
}

// 13 March 2002 lies in the week from Monday 11 to Sunday 17 March, number 11 of that year; the
// name adds the month and year.
TEST_F(HitPrepTest, DomainsByWeek) {
  gSettings.multi_period = 2;
  gSettings.weekstartday = 1;
  Start();
  DomainStats* d = Feed({.date = "03/13/2002"});  // a Wednesday
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "Week 11 Mar 2002");
}

// A client name read from the log becomes a domain name, so it must not hold a slash or begin with
// a dot, and braces in it stay plain text. The second feed must find the same domain, which needs
// the lookup to use the cleaned name too.
TEST_F(HitPrepTest, NamesFromLogsAreSafeAndNeverExpanded) {
  gSettings.multireport_mode = 5;
  Start();
  DomainStats* d = Feed({.client = "../../etc/{YYYY}"});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(strchr(d->name, '/'), nullptr);
  EXPECT_NE(d->name[0], '.');
  EXPECT_NE(strstr(d->name, "{YYYY}"), nullptr);
  EXPECT_EQ(Feed({.client = "../../etc/{YYYY}"}), d);
}

TEST_F(HitPrepTest, EverySplitDomainKeepsItsHits) {
  gSettings.multireport_mode = 5;
  Start();
  std::vector<DomainStats*> made;
  for (int i = 1; i <= 40; ++i) {
    std::string client = "10.0.0." + std::to_string(i);
    DomainStats* d = Feed({.client = client.c_str()});
    ASSERT_NE(d, nullptr);
    made.push_back(d);
  }
  EXPECT_EQ(HighestDomainIndex, 40);
  // Known names find their domain again, the late ones too.
  EXPECT_EQ(Feed({.client = "10.0.0.40"}), made[39]);
  EXPECT_EQ(Feed({.client = "10.0.0.3"}), made[2]);
  int64_t sum = 0;
  for (int i = 0; i <= HighestDomainIndex; ++i)
    if (DomainTable[i]) sum += DomainTable[i]->hits;
  // Forty first hits and two repeats; the domains together must agree with the run total.
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(gRunTotals.hits, 42);
}

TEST_F(HitPrepTest, FilterRejectsRobots) {
  AddPattern(&gSettings.filterIn, "2!*bot*");
  DomainStats* d = Start();
  EXPECT_EQ(Feed({.agent = "Googlebot/2.1"}), nullptr);
  EXPECT_EQ(Feed({.agent = "Mozilla/4.0"}), d);
  EXPECT_EQ(gRunCounters.filter_skips, 1);
  EXPECT_EQ(d->ignoredHits, 1);
  EXPECT_EQ(d->hits, 1);
}

TEST_F(HitPrepTest, ZeroByteHitsCanBeSkipped) {
  gSettings.ignorezerobyte = 1;
  DomainStats* d = Start();
  EXPECT_EQ(Feed({.bytes = 0}), nullptr);
  // An unknown size of -1 is treated like zero bytes.
  EXPECT_EQ(Feed({.bytes = -1}), nullptr);
  EXPECT_EQ(gRunCounters.zero_byte_skips, 2);
  EXPECT_EQ(d->hits, 0);
  // A log without a bytes column keeps them: it cannot tell them apart.
  KeepZeroByteHits();
  EXPECT_EQ(Feed({.bytes = 0}), d);
  // The override lives outside the settings, and the fixture makes no such call, so the test
  // clears it itself.
  ResetZeroByteOverride();
  EXPECT_EQ(gRunCounters.zero_byte_skips, 2);
  EXPECT_EQ(d->hits, 1);
}

// The second line takes over the date of the first, and the entry is filled in as well, so both
// hits fall on 03/10/2002.
TEST_F(HitPrepTest, LineWithoutDateKeepsThePreviousTime) {
  DomainStats* d = Start();
  Feed({.date = "03/10/2002", .time = "10:00:00"});
  Feed({.date = nullptr, .time = nullptr});
  EXPECT_STREQ(entry.date, "03/10/2002");
  EXPECT_EQ(Hits(d->date, "03/10/2002"), 2u);
}

// Days come and go in any order: each line gets its own day's time and
// weekday, and a day the calendar lacks or the run cannot hold never takes
// the time of the day before it.
TEST_F(HitPrepTest, EachLineGetsItsOwnDay) {
  DomainStats* d = Start();
  // Must come after Start, which would set the clock back to the present.
  HitPrep.runNow = int64_t{INT32_MAX} * 2;  // no date here is in the future
  struct Case {
    const char* date;
    const char* time;
    int32_t seconds;  // 0: the line is refused
    const char* weekday;
  } cases[] = {
      {"03/10/2002", "10:00:00", 1015754400, "Sunday"},
      {"03/10/2002", "23:59:59", 1015804799, "Sunday"},
      {"03/11/2002", "00:00:01", 1015804801, "Monday"},
      {"03/10/2002", "10:00:00", 1015754400, "Sunday"},
      {"02/30/2002", "10:00:00", 0, nullptr},
      {"03/11/2002", "10:00:00", 1015840800, "Monday"},
      {"01/01/1901", "10:00:00", 0, nullptr},
      {"12/31/1969", "23:59:59", 0, nullptr},
      {"01/01/1970", "00:00:01", 1, "Thursday"},
      {"01/19/2038", "03:14:07", INT32_MAX, "Tuesday"},
      {"01/19/2038", "03:14:08", 0, nullptr},
      {"03/10/2040", "10:00:00", 0, nullptr},
      {"12/31/9999", "23:59:59", 0, nullptr},
      {"03/11/2002", "10:00:00", 1015840800, "Monday"},
  };
  int counted = 0;
  for (const Case& c : cases) {
    DomainStats* got = Feed({.date = c.date, .time = c.time});
    // Zero marks a refused line, so no accepted case may use second 0 itself; the earliest one
    // here is second 1.
    if (c.seconds == 0) {
      EXPECT_EQ(got, nullptr) << c.date;
      continue;
    }
    ASSERT_EQ(got, d) << c.date << " " << c.time;
    ++counted;
    EXPECT_EQ(entry.hit_time, c.seconds) << c.date << " " << c.time;
    EXPECT_EQ(ctx.hitTime, c.seconds) << c.date << " " << c.time;
  }
  EXPECT_EQ(d->hits, counted);
  EXPECT_EQ(Hits(d->wkday, "Sunday"), 3u);
  EXPECT_EQ(Hits(d->wkday, "Monday"), 3u);
  EXPECT_EQ(gRunCounters.unrecognised_lines, 6);
  // All but the calendar's missing day are dates the statistics cannot hold.
  EXPECT_EQ(gRunCounters.times_out_of_range, 5);
  EXPECT_EQ(d->firstDay, 1);
}

// A time adjustment cannot carry a hit out of the years the statistics hold.
TEST_F(HitPrepTest, AdjustedTimesStayInsideTheStoredRange) {
  // Two hours back: 01:00 on the first day of 1970 would be second -3600 and is refused, while
  // 03:00 becomes 10800 - 7200 = 3600.
  gSettings.time_adjust = -7200;
  DomainStats* d = Start();
  EXPECT_EQ(Feed({.date = "01/01/1970", .time = "01:00:00"}), nullptr);
  EXPECT_EQ(Feed({.date = "01/01/1970", .time = "03:00:00"}), d);
  EXPECT_EQ(ctx.hitTime, 3600);
  EXPECT_EQ(gRunCounters.times_out_of_range, 1);
  EXPECT_GE(d->firstDay, 0);
}

// With the clock past 2038 the future limit still holds: earlier hits count,
// and a hit far ahead is skipped (and counted as such), never all of them.
TEST_F(HitPrepTest, AClockPast2038KeepsTheFutureLimit) {
  DomainStats* d = Start();
  // Builds 10 March 2040; tm counts years from 1900 and months from 0. The seconds need 64 bits,
  // as the date lies beyond INT32_MAX.
  std::tm now{};
  now.tm_year = 2040 - 1900;
  now.tm_mon = 2;
  now.tm_mday = 10;
  HitPrep.runNow = TmToSeconds64(&now);
  ASSERT_GT(HitPrep.runNow, int64_t{INT32_MAX});
  EXPECT_EQ(Feed({.date = "03/10/2030"}), d);
  EXPECT_EQ(Feed({.date = "03/10/2037"}), d);
  EXPECT_EQ(d->hits, 2);
  EXPECT_EQ(gRunCounters.future_skips, 0);
  // A date past what the statistics hold is one rejected line.
  EXPECT_EQ(Feed({.date = "03/09/2040"}), nullptr);
  EXPECT_EQ(gRunCounters.times_out_of_range, 1);

  // A clock of today: a hit 100 days ahead is in the future.
  d = Start();
  char date[16];
  FormatDate(NowSeconds() + 100 * 86400, date, sizeof date, 0, '/', 1, 1);
  EXPECT_EQ(Feed({.date = date}), nullptr);
  EXPECT_EQ(gRunCounters.future_skips, 1);
}

TEST_F(HitPrepTest, TimeAdjustRewritesTheDate) {
  gSettings.time_adjust = 3600;
  DomainStats* d = Start();
  // One hour later is 00:30 on the next day, so both the entry's date and the hour list must move.
  Feed({.date = "03/10/2002", .time = "23:30:00"});
  EXPECT_STREQ(entry.date, "03/11/2002");
  EXPECT_EQ(Hits(d->hour, "00"), 1u);
}

}  // namespace

namespace {

// A small combined log, parsed by the real line parser and counted.
TEST_F(HitPrepTest, CombinedLogFixture) {
  const char* lines[] = {
      "10.0.0.1 - - [10/Mar/2002:10:00:00 +0000] \"GET /index.html HTTP/1.0\" 200 1000 "
      "\"http://other.org/x.html\" \"Mozilla/4.0\"",
      "10.0.0.1 - - [10/Mar/2002:10:05:00 +0000] \"GET /logo.gif HTTP/1.0\" 200 500 \"-\" \"Mozilla/4.0\"",
      "10.0.0.2 - - [10/Mar/2002:11:00:00 +0000] \"GET /missing.html HTTP/1.0\" 404 0 \"-\" "
      "\"Googlebot/2.1\"",
      "10.0.0.1 - - [11/Mar/2002:09:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 10 \"-\" \"Mozilla/4.0\"",
  };
  AddPattern(&gSettings.filterIn, "2!*bot*");
  // Undoes the code set by the fixture, so that the first line itself decides the format.
  LogFormatCode = 0;
  DomainStats* d = Start();
  ASSERT_NE(d, nullptr);
  int counted = 0;
  for (const char* line : lines) {
    // The parser needs writable text, and this copy stays alive until PrepareHit is done with the
    // entry.
    std::string text = line;
    ClearLogEntry(&entry);
    if (ParseLogLine(ctx.fields, text.data(), &entry) != 1) continue;
    ctx.TakeLogFormat();
    if (PrepareHit(ctx, d, &entry, 0)) ++counted;
  }
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(gRunCounters.filter_skips, 1);
  EXPECT_EQ(d->hits, 3);
  // 1000 + 500 + 10 from the three counted lines; the robot's line is filtered out and leaves no
  // client either.
  EXPECT_EQ(d->bytes, 1510);
  EXPECT_EQ(Hits(d->pages, "/index.html"), 1u);
  EXPECT_EQ(Find(d->pages, "/logo.gif"), nullptr);
  EXPECT_EQ(Hits(d->url, "/logo.gif"), 1u);
  EXPECT_EQ(Hits(d->date, "03/10/2002"), 2u);
  EXPECT_EQ(Hits(d->date, "03/11/2002"), 1u);
  EXPECT_EQ(Hits(d->hour, "10"), 2u);
  EXPECT_EQ(Hits(d->refer, "http://other.org/x.html"), 1u);
  ASSERT_NE(d->client, nullptr);
  EXPECT_EQ(Find(d->client, "10.0.0.1")->sessions, 2);  // next day: a new session
  EXPECT_EQ(Find(d->client, "10.0.0.2"), nullptr);
}

}  // namespace
