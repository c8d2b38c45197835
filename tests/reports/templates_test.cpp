/*
 * Checks how report templates turn into pages: ProcessTemplateDirectives resolves the "<!--#"
 * marks in place, and ExpandTemplateTokens replaces "[$...]" tokens with figures, file names or
 * links. A TableDomain with hand-set counts supplies the figures, and a token that no family knows
 * must stay in the text as it was. Link formats and report flags outlive a single call, so the
 * tests that change them put them back. The last test runs the real program and looks for
 * leftovers of both kinds in its front page.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/reading/logformat.h"
#include "reports/templates.h"
#include "report_tables_recorder.h"
#include "settings/report_catalogue.h"
#include "support/test_support.h"

namespace {

TEST(Templates, DirectivesDropOrKeepBlocksByLogStyle) {
  TableSettingsScope scope;
  TableDomain d;
  const std::string page = "a<!--#if logstyle=web-->WEB<!--#endstyle-->b";
  // The block is dropped when its style equals the domain's kind, and kept for another kind.
  d->serverKind = kServerWeb;
  std::string text = page;
  ProcessTemplateDirectives(d.get(), text, 1);
  EXPECT_EQ(text, "ab");
  d->serverKind = kServerProxy;
  // The directives were resolved in the string itself, so the second case needs a new copy of the
  // template.
  text = page;
  ProcessTemplateDirectives(d.get(), text, 1);
  EXPECT_EQ(text, "a<!-- if logstyle=web-->WEBb");  // the end mark goes
  // A closing word without its end mark drops nothing.
  text = "x<!--#if marvek-->y";
  // Losing the "#" turns the mark into an ordinary HTML comment, so the kept text shows and the
  // directive does not.
  ProcessTemplateDirectives(d.get(), text, 1);
  EXPECT_EQ(text, "x<!-- if marvek-->y");
}

TEST(Templates, LinkFormatsAreFilledSafely) {
  TableSettingsScope scope;
  // Formats are stored outside the domain, so one defined earlier could otherwise still be in
  // place.
  ResetLinkFormats();
  TableDomain d;
  // The definition runs up to "-->", so the ">" inside the bold tags does not cut it short.
  std::string text = "<!--#define link3=<b>%s</b>:%s %n %d %%-->";
  ProcessTemplateDirectives(d.get(), text, 1);
  // Stored exactly as written. Filling then puts the names into the two %s and makes %% a single
  // %, while %n and %d stay text; given to a printf function, they would read arguments that are
  // not there, and %n would write through one.
  EXPECT_STREQ(GetLinkFormat(3), "<b>%s</b>:%s %n %d %%");
  // Only two names go in; other conversions are text.
  EXPECT_EQ(FillLinkFormat(GetLinkFormat(3), "Pages", "Pages Report"),
            "<b>Pages</b>:Pages Report %n %d %");
  ResetLinkFormats();
}

TEST(Templates, TokensExpandLeaveUnknownAndTakeTheEncodedForm) {
  TableSettingsScope scope;
  TableDomain d;
  d->hits = 12345;
  snprintf(d->name, sizeof d->name, "%s", "<b>host</b>");
  gSettings.headtitle = 1;
  // The %5B and %5D form is how the brackets look once percent-encoded in a link. The domain name
  // comes out HTML-escaped, and a token without its closing bracket is left alone.
  const std::string out = ExpandTemplateTokens(
      d.get(), "[$TOTALHITS] href=\"%5B$TOTALHITS%5D\" [$NOSUCHTOKEN] [$DOMAINNAME] [$unclosed",
      1);
  EXPECT_EQ(out, "12,345 href=\"12,345\" [$NOSUCHTOKEN] &lt;b&gt;host&lt;/b&gt; [$unclosed");
}

TEST(Templates, ReportTokenGivesFileAndExtensionOrHash) {
  TableSettingsScope scope;
  TableDomain d;
  ReportFlagWord* w = GetReportFlags(5);  // daily
  ASSERT_NE(w, nullptr);
  // The pointer leads to the shared flag word itself, so the old value has to go back. The checks
  // in between are EXPECTs, which do not leave the test before that happens.
  const ReportFlagWord saved = *w;
  *w = 1 | 2 | 0x80;
  // The 0x80 bit decides: with it the token gives the report's file, and without it "#", so that
  // an href still has a value.
  EXPECT_EQ(ExpandTemplateTokens(d.get(), "[$report_daily]", 1), "Daily.html");
  *w = 1 | 2;
  EXPECT_EQ(ExpandTemplateTokens(d.get(), "[$report_daily]", 1), "#");
  *w = saved;
  // An empty link entry takes its line break with it.
  EXPECT_EQ(ExpandTemplateTokens(d.get(), "[$link_daily]<br>next", 1), "    next");
}

// The domain, list and column token families expand from the domain's
// counts; a token that gives nothing takes only a "<br>" right after it.
TEST(Templates, TokenFamiliesExpandFromTheCounts) {
  TableSettingsScope scope;
  TableDomain d;
  d->hits = 1000;
  d->bytes = 3 * 1048576LL;
  d->bytesIn = 1048576;
  d->firstDay = 1450000000;  // December 2015
  d->lastDay = d->firstDay + 2 * 86400;
  // Both end days count, so per-day figures divide by 3, although only 2 * 86,400 = 172,800
  // seconds pass. BYTES_BPS uses the seconds: 25,165,824 bits / 172,800 is 145.6, cut to 145.
  d->days = 3;
  d->badLines = 7;
  d->ignoredHits = 5;
  d->processingTime = 0;
  // The price per megabyte: 3 MB at 2 gives the total cost of 6.
  gSettings.dollar = 2;
  StatList* pages = d.AddList(kListPage, 4);  // hits 4, 3, 2, 1; bytes 1,000 a hit
  // One entry with two errors, so ERRORITEMS must give 1: it counts entries, not errors.
  GetStatEntry(pages, 1)->errors = 2;
  // Similar tokens round and format differently, and the table holds them to it: 10 hits over 3
  // days is 3.33 for one token and 3 for another, the average 10 / 4 is cut to 2, and 4000 has no
  // comma where 3,000 has. Item numbers start at 0, so item 1 is e1 with 3 hits. A missing item or
  // list gives "N/A".
  const struct {
    const char* token;
    const char* expected;
  } kCases[] = {
      {"[$TOTALINVALID]", "7"},
      {"[$TOTALFILTEREDHITS]", "5"},
      {"[$TOTALPAGEHITS]", "10"},
      {"[$TOTALPAGEBYTES]", "10,000"},
      {"[$TOTALPAGEMB]", "0.01"},
      {"[$TOTALPAGEHITSPERDAY]", "3.33"},
      {"[$TOTALDLOADHITS]", "N/A"},
      {"[$BYTES_TOTALKB]", "3,072.00"},
      {"[$BYTES_TOTALMB]", "3.00"},
      {"[$BYTES_TOTALCOST]", "6"},
      {"[$BYTES_BPS]", "145"},
      {"[$BYTESIN_TOTAL]", "1.00 MB"},
      {"[$BYTESIN_TOTALMB]", "1.00"},
      {"[$VISITORSPERHOUR]", "0.00"},
      {"[$DAILYSESSIONS]", "0.00"},
      {"[$AVGVISITLEN]", "00:00:00"},
      {"[$REPEATVISITORS]", "N/A"},
      {"[$TOTALMB_pages]", "0.01"},
      {"[$TOPHITSPERCENT_pages]", "40.00%"},
      {"[$ERRORITEMS_pages]", "1"},
      {"[$TOTALHITSPERDAY_pages]", "3"},
      {"[$TOTALVALUE(HITS,pages)]", "10"},
      {"[$AVERAGEVALUE(HITS,pages)]", "2"},
      {"[$TOTALVALUEPERDAY(BYTES,pages)]", "3,333"},
      {"[$HIGHESTVALUE(BYTES,pages)]", "4000"},
      {"[$LOWESTVALUE(HITS,pages)]", "1"},
      {"[$HIGHESTPERCENT(HITS,pages)]", "40.00%"},
      {"[$HIGHESTITEM(HITS,pages)]", "e0"},
      {"[$LOWESTITEM(HITS,pages)]", "e3"},
      {"[$ITEMXNAME(1,HITS,pages)]", "e1"},
      {"[$ITEMXVALUE(1,BYTES,pages)]", "3,000"},
      {"[$ITEMXNAME(9,HITS,pages)]", "N/A"},
      {"[$TOTALVALUE(HITS,nosuchlist)]", "N/A"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ExpandTemplateTokens(d.get(), c.token, 1), c.expected) << c.token;
  // A copy taken before the clip tokens run, to compare with afterwards. Those tokens have no
  // fixed value here, so the loop only asks that they were replaced.
  const StatFilter own = pages->filter;
  for (const char* token : {"[$TOTALTIME]", "[$BUILDDETAILS]", "[$BYTESIN_SPEED]",
                            "[$TOTAL_clipsvideo]", "[$TOPHITS_liveaudio]"})
    EXPECT_EQ(ExpandTemplateTokens(d.get(), token, 1).find("[$"), std::string::npos) << token;
  EXPECT_EQ(pages->filter, own);  // a clip keyword filters for its token only

  // PROCESSTIME gives nothing before the run has a processing time.
  EXPECT_EQ(ExpandTemplateTokens(d.get(), "a[$PROCESSTIME]<BR>b", 1), "a    b");
  // The break is swallowed only when it directly follows the token: its four characters become
  // four blanks, in either letter case. Text or a newline in between keeps it.
  EXPECT_EQ(ExpandTemplateTokens(d.get(), "a[$PROCESSTIME] kept<br>b", 1), "a kept<br>b");
  EXPECT_EQ(ExpandTemplateTokens(d.get(), "[$PROCESSTIME]\n<br>", 1), "\n<br>");
  d->processingTime = 2.5;
  EXPECT_NE(ExpandTemplateTokens(d.get(), "[$PROCESSTIME]", 1).find("00:00:02.5"), std::string::npos);
}

// Each token goes to the first family that knows it: look-alike names
// (a grand total, a list's total, a list's total per day) reach their own,
// and without a domain only the run's texts expand.
TEST(Templates, LookAlikeTokensReachTheirOwnFamily) {
  TableSettingsScope scope;
  TableDomain d;
  d->hits = 1000;
  // Three sources must stay apart: 1,000 hits of the domain, 10 of the page list, and 10 / 2 = 5 a
  // day. Matching just the start of a name would give 1,000 for all three.
  d->days = 2;
  gSettings.html_fontsize = 3;
  d.AddList(kListPage, 4);  // hits 4, 3, 2, 1
  const struct {
    const char* token;
    const char* withDomain;
    const char* withoutDomain;
  } kCases[] = {
      {"[$TOTALHITS]", "1,000", "[$TOTALHITS]"},
      {"[$TOTALHITS_pages]", "10", "[$TOTALHITS_pages]"},
      {"[$TOTALHITSPERDAY_pages]", "5", "[$TOTALHITSPERDAY_pages]"},
      {"[$TOTALPAGEHITS]", "10", "[$TOTALPAGEHITS]"},
      {"[$HTMLFONTSIZE]", "3", "[$HTMLFONTSIZE]"},
      {"[$RGB_DEFAULT]", "ec3a3e", "[$RGB_DEFAULT]"},
      {"[$STATUS_NUMBEROFLOGS]", "2", "2"},
      {"[$extension]", ".html", ".html"},
      {"[$WEBCAST_NAME]", "[$WEBCAST_NAME]", "[$WEBCAST_NAME]"},  // no webcast set
      {"[$NOSUCHTOKEN(HITS,pages)]", "[$NOSUCHTOKEN(HITS,pages)]", "[$NOSUCHTOKEN(HITS,pages)]"},
  };
  for (const auto& c : kCases) {
    // The last argument comes back as the number of logs, which is why that token gives 2 with and
    // without a domain.
    EXPECT_EQ(ExpandTemplateTokens(d.get(), c.token, 2), c.withDomain) << c.token;
    EXPECT_EQ(ExpandTemplateTokens(nullptr, c.token, 2), c.withoutDomain) << c.token;
  }
}

TEST(Templates, NamesFromTemplatesStayInsideTheTemplatesFolder) {
  EXPECT_TRUE(IsSafeTemplateName("logo.gif"));
  EXPECT_TRUE(IsSafeTemplateName("images/logo.gif"));
  // Refused are an absolute path, ".." at the start or further inside, a backslash, an empty name
  // and a line break.
  for (const char* bad : {"/etc/passwd", "../secret", "a/../../b", "a\\b", "", "a\nb"})
    EXPECT_FALSE(IsSafeTemplateName(bad)) << bad;
  std::string text;
  // The single-token call takes the name without its "[$" and "]". A refusal is -1 with nothing
  // added to the text.
  EXPECT_EQ(ExpandTemplateToken(nullptr, "include_../VTXSettings.txt", text, 0), -1);
  EXPECT_EQ(ExpandTemplateToken(nullptr, "include_/etc/passwd", text, 0), -1);
  EXPECT_TRUE(text.empty());
}

TEST(Templates, ByteAmountsAndBandwidthClasses) {
  char out[64];
  FormatByteAmount(1023, out, sizeof out);
  EXPECT_STREQ(out, "1023 Bytes");
  FormatByteAmount(1536, out, sizeof out);
  EXPECT_STREQ(out, "1.50 KB");
  // The LL matters: 3 << 30 is 3,221,225,472, more than an int can hold.
  FormatByteAmount(3LL << 30, out, sizeof out);
  EXPECT_STREQ(out, "3.000 GB");
  // The class is the next line speed above the amount, here 128,000 for 100,000.
  EXPECT_EQ(GetBandwidthClass(100000, out, sizeof out), 128000);
  EXPECT_EQ(GetBandwidthClass(2000000, out, sizeof out), 36864000);
  EXPECT_STREQ(out, "T3");
  // Above the largest class the result is 0, and the name must be cleared, since the buffer still
  // holds "T3" from the call before.
  EXPECT_EQ(GetBandwidthClass(700000000, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST(Templates, ShippedSummaryTemplateFrontPage) {
  testsupport::TempDir dir;
  const std::string front = dir.file("index.html");
  testsupport::RunResult run = testsupport::RunXvltx(
      {std::string(XVLTX_FIXTURES_DIR) + "/html_hostile.log", "-o", front}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string page = testsupport::ReadFile(front);
  // Neither an unexpanded token nor an unresolved directive may reach the finished page; the page
  // is printed on failure to show which one did.
  EXPECT_EQ(page.find("[$"), std::string::npos) << page;
  EXPECT_EQ(page.find("<!--#"), std::string::npos);
  EXPECT_NE(page.find("<td align=\"right\">8</td>"), std::string::npos);  // hits
  EXPECT_NE(page.find("<a href=\"Pages.html\">Pages</a>"), std::string::npos);
}

}  // namespace
