#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/cipher.h"
#include "common/run_failures.h"
#include "common/dateformats.h"
#include "common/dateranges.h"
#include "common/dates.h"
#include "common/state.h"
#include "settings/analysis_options.h"
#include "settings/colours.h"
#include "settings/extension_lists.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/report_catalogue.h"
#include "settings/settings_files.h"
#include "settings_fixture.h"
#include "support/test_support.h"

namespace {

// Splits a settings line as the file readers do.
int ApplyLine(SettingsRecord* r, const std::string& line, OptionCaller caller = kCallerLocal) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  char* tokens[256];
  int n = SplitOptionLine(buffer.data(), tokens, 255);
  tokens[n] = nullptr;
  OptionReader reader;
  return ParseSettingOption(reader, n, tokens, line.c_str(), 0, r, caller).used;
}

std::vector<int> ApplyArgs(SettingsRecord* r, std::vector<std::string> args) {
  args.insert(args.begin(), "xvltx");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  std::vector<int> counts;
  OptionReader reader;
  for (int i = 1; i < static_cast<int>(argv.size());) {
    int n = ParseSettingOption(reader, static_cast<int>(argv.size()), argv.data(), nullptr, i, r, kCallerLocal).used;
    counts.push_back(n);
    i += n;
  }
  return counts;
}

ReportFlagWord FlagsOf(SettingsRecord& r, const char* keyword) {
  ReportFlagWord w = 0;
  FindReportByKeyword(r, keyword, &w);
  return w;
}

struct Case {
  const char* line;
  std::function<bool(SettingsRecord&)> holds;
};

#define CASE(line, expr) {line, [](SettingsRecord& r) { return static_cast<bool>(expr); }}
#define TEXT(line, field, text) CASE(line, std::strcmp(r.field, text) == 0)

class OptionFields : public ::testing::Test {
 protected:
  void SetUp() override {
    gInputLogs.count = 0;
    OutputLevel = 2;
  }
  void TearDown() override {
    gInputLogs.count = 0;
  }
};

}  // namespace

// Every field option, one settings line each, on a record at its defaults.
TEST_F(OptionFields, EveryOptionSetsItsField) {
  const Case cases[] = {
      // Billing and webcasts.
      CASE("billingsetup_billingperiod 4", r.billingsetup_billingperiod == 4),
      CASE("billingsetup_outputformat 1", r.billingsetup_outputformat == 1),
      TEXT("billingsetup_outputfile \"/bills/my bill.xls\"", billingsetup_outputfile, "/bills/my bill.xls"),
      TEXT("billingsetup_startdate 2024/01/01-extra", billingsetup_startdate, "2024/01/01"),
      TEXT("billingsetup_enddate 2024/12/31", billingsetup_enddate, "2024/12/31"),
      TEXT("billingsetup_title \"Our Customers\"", billingsetup_title, "Our Customers"),
      TEXT("billingsetup_currency EURO-LONG", billingsetup_currency, "EURO-LO"),
      CASE("billingsetup_header_name 0", r.billingsetup_header_name == 0),
      CASE("billingsetup_header_id 2", r.billingsetup_header_id == 0),
      CASE("billingsetup_header_mbtrans 0", r.billingsetup_header_mbtrans == 0),
      CASE("billingsetup_header_mballow 0", r.billingsetup_header_mballow == 0),
      CASE("billingsetup_header_maxconn 0", r.billingsetup_header_maxconn == 0),
      CASE("billingsetup_header_xscharge 0", r.billingsetup_header_xscharge == 0),
      CASE("billingsetup_header_totalcharge 0", r.billingsetup_header_totalcharge == 0),
      CASE("billingcharges \"Acme Inc\" A1 /acme 9.5 1 2 300 4 1 0.25 6 7",
           r.billingcharges.count == 1 && std::strcmp(r.billingcharges.first->name, "Acme Inc") == 0 &&
               r.billingcharges.first->charge_per_period == 9.5 && r.billingcharges.first->allowance == 300 &&
               r.billingcharges.first->excess_on == 1 && r.billingcharges.first->excess_unit == 7),
      CASE("billingcharges a b c 1 2 3", r.billingcharges.count == 0),
      CASE("multiwebcasts", r.multiwebcasts == 1),
      TEXT("webcast_summary_template /t/web cast.html", webcast_summary_template, "/t/web cast.html"),
      CASE("webcast \"Launch Day\" 2024/03/01,10:00:00 2024/03/01,12:00:00 *launch* 500",
           r.webcast && r.webcast->size() == 1 && (*r.webcast)[0].name == "Launch Day" &&
               (*r.webcast)[0].start == MakeTimeValue(2024, 3, 1, 10) && (*r.webcast)[0].expected == 500),
      // Dates.
      CASE("weekstartday 3", r.weekstartday == 3),
      CASE("weekstartday 9", r.weekstartday == 0),
      CASE("weekstartday monday", r.weekstartday == 0),
      CASE("sdate 03/15/2024", r.start_date == MakeTimeValue(2024, 3, 15) && r.date == 0),
      CASE("edate 2024-04-30", r.end_date == MakeTimeValue(2024, 4, 30) && r.date == 0),
      CASE("start_date 2024/02/01", r.start_date == MakeTimeValue(2024, 2, 1) && r.date == 0),
      CASE("end_date 2024/02/29,23:59:59", r.end_date == MakeTimeValue(2024, 2, 29, 23, 59, 59) && r.date == 0),
      CASE("date all", r.date == 1),
      CASE("date 7", r.date == 7),
      CASE("date 34", r.date == 1),
      CASE("daterange prevmonth",
           r.date == FindDateRangeIndex("prevmonth") && r.start_date == 0 && r.end_date == 0),
      CASE("date nosuchrange", r.date == 1 && r.start_date != 0),
      // DNS.
      CASE("dnson", r.dnr == 1),
      CASE("dnscache", r.dnr == 2),
      CASE("dnsoff", r.dnr == 0),
      CASE("dnsbackground", r.dnr == 4),
      CASE("dnsdynamic", r.dnr == 8),
      CASE("+dns", r.dnr == 1),
      CASE("dnsAmount 20000", r.dnsAmount == 50),
      CASE("dnsAmount 300", r.dnsAmount == 300),
      CASE("dnr 2", r.dnr == 2),
      CASE("dnr_ttl 30", r.dnr_ttl == 30),
      CASE("dnr_expire 10", r.dnr_expire == 10),
      TEXT("dnrfile /var/cache/dns file", dnrfile, "/var/cache/dns file"),
      // Analysis switches.
      CASE("ignorerobots", r.ignorerobots == 1),
      CASE("ignoreself", r.ignoreself == 1),
      CASE("ignorebookmark", r.ignorebookmark == 1),
      CASE("ignorecase", r.ignorecase == 1),
      CASE("ignoreipvhosts", r.ignoreipvhosts == 1),
      CASE("ignoreusernames", r.ignoreusernames == 1),
      CASE("usecgi", r.usecgi == 1),
      CASE("retain_variable", r.retain_variable == 1),
      TEXT("retain_varlist id, page", retain_varlist, "id, page"),
      CASE("ignorezerobyte", r.ignorezerobyte == 1),
      CASE("+f0", r.ignorezerobyte == 1),
      CASE("sort byte", r.sort == 1 && ReportSortingCode(FlagsOf(r, "hourly")) == 1),
      CASE("sort 3", r.sort == 3 && ReportSortingCode(FlagsOf(r, "daily")) == 3),
      CASE("sort", r.sort == 0),
      CASE("sort sideways", r.sort == 2),
      // Output, language and site.
      TEXT("out /reports/my site/index.html", out, "/reports/my site/index.html"),
      TEXT("o :Disk:reports:index.html", out, "/reports/index.html"),
      TEXT("summary_template /t/sum.html", summary_template, "/t/sum.html"),
      TEXT("language 3", language, "French"),
      TEXT("language 12", language, "English"),
      TEXT("language Klingon", language, "Klingon"),
      TEXT("siteurl http://example.com", siteurl, "http://example.com"),
      TEXT("indexfile index.html,default.htm", indexfile, "index.html,default.htm"),
      TEXT("searchfor /old/", searchfor, "/old/"),
      TEXT("replacewith /new/", replacewith, "/new/"),
      // Filters and lists.
      TEXT("filterIn agent Mozilla", filterIn.slot[0], "2Mozilla"),
      TEXT("filterIn agent -Mozilla", filterIn.slot[0], "2!Mozilla"),
      TEXT("filterexIn referral *.example.com", filterIn.slot[0], "3!*.example.com"),
      TEXT("filterIn 3www.site.com", filterIn.slot[0], "3www.site.com"),
      TEXT("filterIn sessionreferral a b", filterIn.slot[0], "9a b"),
      CASE("filterIn agent", r.filterIn.count == 0),
      TEXT("filterurl /index.html", filterIn.slot[0], "0/index.html"),
      TEXT("filterclient 10.*", filterIn.slot[0], "110.*"),
      TEXT("filtersource google", filterIn.slot[0], "2google"),
      TEXT("filterbrowser Opera", filterIn.slot[0], "2Opera"),
      TEXT("filterreferal *bing*", filterIn.slot[0], "3*bing*"),
      TEXT("filterreferral *bing*", filterIn.slot[0], "3*bing*"),
      TEXT("advert /ads/*=Banner", advert.slot[0], "/ads/*=Banner"),
      TEXT("advertcampaign *spring*=Spring", advertcampaign.slot[0], "*spring*=Spring"),
      TEXT("internalnetwork 10.*=Office", internalnetwork.slot[0], "10.*=Office"),
      TEXT("referralmap *google*=Google Search", referralmap.slot[0], "*google*=Google Search"),
      TEXT("kvisitormap 1.2.3.4=Boss", kvismap.slot[0], "1.2.3.4=Boss"),
      TEXT("groupdir /shop/*=Shop", groups.slot[0], "/shop/*=Shop"),
      TEXT("vhostmap www.*=Main", vhostmap.slot[0], "www.*=Main"),
      TEXT("notifyrules hits>100 mail", notifyrules.slot[0], "hits>100 mail"),
      CASE("defineCluster 10.0.0.1=/logs/a,Node A",
           std::strcmp(r.defineCluster.slot[0], "10.0.0.1") == 0 &&
               std::strcmp(r.defineCluster.slot[0] + 9, "/logs/a") == 0 &&
               std::strcmp(r.defineCluster.slot[0] + 17, "Node A") == 0),
      TEXT("kpagetomap /buy.html", kpagmap.slot[0], "/buy.html"),
      TEXT("kpagefrommap /home.html", kpafmap.slot[0], "/home.html"),
      CASE("kpageto_depth 4", r.kpag_depth == 4),
      CASE("kpag_maxrows 20", r.kpag_maxrows == 20),
      CASE("kpagefrom_depth 3", r.kpaf_depth == 3),
      CASE("kpaf_maxrows 5", r.kpaf_maxrows == 5),
      // Graphs and style.
      CASE("graphsort main", r.graphsort == -1),
      CASE("graphaxis byte", r.graphsort == 1),
      CASE("graphsort 0", r.graphsort == 0),
      CASE("graphstyle 2d", r.style == 0),
      CASE("style 0", r.style == 0),
      CASE("table_style 2", r.table_style == 2),
      CASE("webpalette", r.webpalette == 1),
      CASE("wider", r.wider == 1),
      CASE("forceddmm", r.forcedateformat == 1),
      CASE("ftp_passive", r.ftp_passive == 1),
      CASE("forcedateformat Y", r.forcedateformat == 3),
      CASE("forcedateformat 2", r.forcedateformat == 2),
      CASE("forcedateformat d", r.forcedateformat == 0),
      // Database.
      CASE("database_active", r.database_active == 1),
      CASE("database_extended", r.database_extended == 1),
      CASE("database_no_report", r.database_no_report == 1),
      CASE("database_excluded", r.database_excluded == 1),
      TEXT("database_file /data/stats db.gz", database_file, "/data/stats db.gz"),
      // Report form and HTML.
      CASE("html_fontsize 4", r.html_fontsize == 4),
      TEXT("html_font arial, sans", html_font, "arial, sans"),
      TEXT("html_font -", html_font, ""),
      CASE("statdepth 0", r.statdepth == 9 && ReportTableSizeCode(FlagsOf(r, "hourly")) == 9),
      CASE("statdepth 20", r.statdepth == 20 && ReportTableSizeCode(FlagsOf(r, "daily")) == 20),
      CASE("allimagesoff", (FlagsOf(r, "hourly") & kReportFlagGraph) == 0),
      CASE("dollar 0.05", r.dollar == 50),
      CASE("dollar 40", r.dollar == 40000),
      CASE("dollar 1.23456", r.dollar == 1235),
      CASE("sessiontime 30", r.sessiontime == 30),
      CASE("sessionLimit 200", r.sessionLimit == 200),
      CASE("time_adjust -1:30", r.time_adjust == -5400),
      CASE("time_adjust 3600", r.time_adjust == 3600),
      CASE("timeslot 15", r.timeslot == 15),
      CASE("useplayerGUID", r.useplayerGUID == 1),
      CASE("reportformat pdf", r.reportformat == 2 && std::strcmp(r.out, "report/index.pdf") == 0),
      CASE("reportformat rtf", r.imageformat == 2 && std::strcmp(r.out, "report/index.rtf") == 0),
      CASE("reportformat htmlframed", r.reportformat == 1 && r.html_frames == 1),
      CASE("reportformat 5", std::strcmp(r.out, "report/index.xls") == 0),
      CASE("html_frames", r.html_frames == 1),
      CASE("html_css", r.html_css == 1),
      CASE("imageformat png", r.imageformat == 2),
      CASE("imageformat 3", r.imageformat == 3),
      CASE("imageformat none", r.imageformat == 0 && (FlagsOf(r, "hourly") & kReportFlagGraph) == 0),
      CASE("footer_label", r.footer_label == 1),
      CASE("remotetitle", r.remotetitle == 1),
      CASE("html_quickindex", r.html_quickindex == 1),
      CASE("corporate_look", r.corporate_look == 1),
      CASE("shadow", r.shadow == 1),
      CASE("notimestat", r.timestat == 0),
      CASE("nobandwidth", r.bandwidth == 0),
      CASE("nofooter_label_trailing", r.footer_label_trailing == 0),
      CASE("noheadtitle", r.headtitle == 0),
      CASE("headingonright", r.headingonleft == 0),
      TEXT("report_title Traffic of \"our\" site", report_title, "Traffic of \"our\" site"),
      TEXT("cookievar SESSION ID", cookievar, "SESSION ID"),
      TEXT("urlsessionvar sid", urlsessionvar, "sid"),
      CASE("clustering_enabled", r.clustering_enabled == 1),
      CASE("clustering_enabled 3", r.clustering_enabled == 3),
      CASE("clusters", r.clusters == 2),
      CASE("clusters 4", r.clusters == 4),
      CASE("server_bandwidth 1000", r.server_bandwidth == 1000),
      CASE("row_oddlevel 8", r.row_oddlevel == 8),
      // Pre- and post-processing.
      TEXT("preproc_tmp /tmp/dl", preproc_tmp, "/tmp/dl"),
      TEXT("preproc_luser joe", preproc_luser, "joe"),
      TEXT("preproc_downloc /logs in", preproc_downloc, "/logs in"),
      TEXT("preproc_location ftp://joe:secret@host/logs/", preproc_location, "ftp://joe:secret@host/logs/"),
      CASE("preproc_on", r.preproc_on == 1),
      CASE("preproc_delete", r.preproc_delete == 1),
      TEXT("preproc_lpass plain", preproc_lpass, "plain"),
      TEXT("preproc_lsite ftp.example.com", preproc_lsite, "ftp.example.com"),
      CASE("postproc_larchive", r.postproc_larchive == 1),
      CASE("postproc_rdel", r.postproc_rdel == 1),
      CASE("postproc_deletelog", r.postproc_deletelog == 1),
      CASE("postproc_lcompressor 2", r.postproc_lcompressor == 2),
      CASE("postproc_rcompressor x", r.postproc_rcompressor == 0),
      TEXT("postproc_ruser ann", postproc_ruser, "ann"),
      TEXT("postproc_rsite up.example.com", postproc_rsite, "up.example.com"),
      CASE("postproc_deletereport", r.post_delreport == 1),
      TEXT("post_logloc ftp://u:p@h/l/", post_logloc, "ftp://u:p@h/l/"),
      TEXT("post_reportloc ftp://h/r/", post_reportloc, "ftp://h/r/"),
      CASE("post_emailon", r.post_emailon == 1),
      CASE("post_emailattachreport", r.post_emailattachreport == 1),
      CASE("post_uplog", r.post_uplog == 1),
      TEXT("post_email a@example.com, b@example.com", post_email, "a@example.com, b@example.com"),
      TEXT("post_emailfrom me@example.com", post_emailfrom, "me@example.com"),
      TEXT("post_emailsub Weekly report", post_emailsub, "Weekly report"),
      TEXT("post_emailsmtp smtp.example.com", post_emailsmtp, "smtp.example.com"),
      TEXT("post_emailmsg Hello\\nWorld \\\\ end\\", post_emailmsg, "Hello\r\nWorld \\ end"),
      CASE("post_zipreport", r.postproc_rarchive == 1),
      CASE("post_compresslog", r.postproc_larchive == 1),
      CASE("post_upreport", r.post_upreport == 1),
      CASE("post_uploadreportdir", r.post_upreport == 2),
      // Per-unit reports and sessions.
      CASE("multidomains", r.multidomains == 10),
      CASE("multitop2dirs", r.multireport_mode == 3),
      CASE("multiclients", r.multireport_mode == 5),
      CASE("multiweeks", r.multi_period == 2),
      CASE("sequencedir", r.sequencedir == 1),
      TEXT("multireport_path /a,/b", multireport_path, "/a,/b"),
      CASE("vdsortby date", r.vdsortby == 11),
      CASE("vdsortby visits", r.vdsortby == 4),
      CASE("VDSORTBY 3", r.vdsortby == 3),
      CASE("nosessionhistory", r.sessionhistory == 1 && (FlagsOf(r, "clientstream") & kReportFlagOn) == 0),
      CASE("realtimeinterval 60", r.realtimeinterval == 60),
      CASE("daemontime 30", r.realtimeinterval == 30),
      // Custom log layout.
      CASE("usecustomformat", r.usecustomformat == 1),
      CASE("custom_seperator 44", r.custom_seperator == 44),
      CASE("custom_dateformat 2", r.custom_dateformat == 2),
      CASE("custom_timeformat 1", r.custom_timeformat == 1),
      CASE("custom_dataIndex 3 7", r.custom_dataIndex[3] == 7),
      CASE("custom_dataIndex 25 7", r.custom_dataIndex[24] == 0),
      // Notification and console.
      CASE("notify_type 2", r.notify_type == 2),
      TEXT("notify_dest ops@example.com", notify_dest, "ops@example.com"),
      CASE("remotelogin_port 9000", r.remotelogin_port == 9000),
      TEXT("remotelogin_pass open sesame", remotelogin_passwd, "open"),
      CASE("server", r.remoteloginon == 1),
      // Extension lists.
      CASE("+page.ext .abc", ExtensionCount(&r.page_ext) == 31 && std::strcmp(r.page_ext.slot[30], ".abc") == 0),
      CASE("download.ext .abc,.def", ExtensionCount(&r.download_ext) == 2),
      CASE("audio.ext .ogg", ExtensionCount(&r.audio_ext) == 1),
      CASE("video.ext .mkv,.webm", std::strcmp(r.video_ext.slot[1], ".webm") == 0),
      // Report selection and analysis mode.
      CASE("+stat hourly tableon graphoff 2 10 helpon",
           FlagsOf(r, "hourly") == (kReportFlagOn | kReportFlagTable | kReportFlagHelp | (2u << 26) | (10u << 16))),
      CASE("stat_style streaming", r.AnalysisMode == 1),
      CASE("stat_style 4", r.AnalysisMode == 4),
      // Virtual-host paths.
      CASE("vhostpath shop* /sites/shop",
           r.vhostpath.first && std::strcmp(r.vhostpath.first->pattern, "shop*") == 0 &&
               std::strcmp(r.vhostpath.first->path, "/sites/shop") == 0),
      CASE("editpath shop*=/sites/shop",
           r.vhostpath.first && std::strcmp(r.vhostpath.first->path, "/sites/shop") == 0),
      // Colours.
      CASE("theme 3", r.theme == 3 && r.rgb[1] == ThemeColourTable[3][0]),
      CASE("theme 12", r.theme == 0),
      CASE("rgb 7 ff00ff", r.rgb[7] == 0xff00ff),
      CASE("rgb 12 ff00ff", r.rgb[11] != 0xff00ff),
      CASE("graphrgb 0 123456", r.graphrgb[0] == 0x123456),
      CASE("graphrgb 5 zz", r.graphrgb[5] != 0),
      CASE("graphtypecolor 2 1 2 3 4 5 6", r.graphtypecolor[2].grid == 2 && r.graphtypecolor[2].border == 6),
      // History reports.
      CASE("allhistoriesoff", (FlagsOf(r, "pageslasthistory") & kReportFlagOn) == 0),
  };
  for (const Case& c : cases) {
    RecordHolder r;
    ApplyLine(r.get(), c.line);
    EXPECT_TRUE(c.holds(*r.get())) << c.line;
  }
}

TEST_F(OptionFields, CommandLineCountsLeaveNoValueBehind) {
  RecordHolder r;
  // Values are used up: none of them turns into an input log.
  std::vector<int> counts = ApplyArgs(r.get(), {"-weekstartday", "3", "-multireport_path", "/x/a.log", "-sort", "name",
                                                 "-filterIn", "agent", "b.log", "-graphsort", "main", "-graphsort",
                                                 "1", "-billingcharges", "n", "i", "u", "1", "2", "3", "4", "5",
                                                 "6", "7", "8", "9", "-rgb", "1", "abcdef", "-log", "c.log"});
  EXPECT_EQ(counts, (std::vector<int>{2, 2, 2, 3, 2, 2, 13, 3, 2}));
  ASSERT_EQ(gInputLogs.count, 1);
  EXPECT_STREQ(gInputLogs.names[0], "c.log");
  EXPECT_STREQ(r->filterIn.slot[0], "2b.log");
  EXPECT_EQ(r->rgb[1], 0xabcdef);
}

TEST_F(OptionFields, DnsFlagsAddToTheMode) {
  RecordHolder r;
  ApplyArgs(r.get(), {"-dnson", "-dnsbackground", "-dnsdynamic"});
  EXPECT_EQ(r->dnr, 13);
  ApplyArgs(r.get(), {"-dns"});
  EXPECT_EQ(r->dnr, 0);
}

// Typed dates have their own order, whatever the last log left behind.
TEST_F(OptionFields, TypedDatesIgnoreTheLogDateOrder) {
  RecordHolder r;
  char buf[kLogDateSize];
  NormalizeLogDateByOrder("25/12/2023", buf, sizeof buf, kLogDateAuto);  // a day-first log
  ASSERT_EQ(DateTables.dayFirstFlag, 1);
  ApplyLine(r.get(), "sdate 03/04/2024");
  EXPECT_EQ(r->start_date, MakeTimeValue(2024, 3, 4));
  EXPECT_EQ(DateTables.dayFirstFlag, 1);  // the log's order stays
  NormalizeLogDateByOrder(nullptr, buf, sizeof buf, kLogDateAuto);
  ApplyLine(r.get(), "edate 25/04/2024");
  EXPECT_EQ(r->end_date, MakeTimeValue(2024, 4, 25));
  EXPECT_EQ(DateTables.dayFirstFlag, 0);
  TimeValue before = r->end_date;
  ApplyLine(r.get(), "edate someday");
  EXPECT_EQ(r->end_date, before);
}

TEST_F(OptionFields, PasswordsAcceptStoredAndPlainForms) {
  RecordHolder r;
  std::string stored = EncodeStoredPassword("s3cret pw");
  ApplyLine(r.get(), "postproc_lpass " + stored);
  EXPECT_STREQ(r->postproc_lpass, "s3cret pw");
  ApplyLine(r.get(), "postproc_rpass plain");
  EXPECT_STREQ(r->postproc_rpass, "plain");
  ApplyLine(r.get(), "post_logloc ftp://joe:" + EncodeStoredPassword("pw") + "@host/logs/");
  EXPECT_STREQ(r->post_logloc, "ftp://joe:pw@host/logs/");
  // The console password: the stored form, and the substituted form of older files.
  ApplyLine(r.get(), "remotelogin_passwd " + EncodeStoredPassword("console"));
  EXPECT_STREQ(r->remotelogin_passwd, "console");
  char old_form[] = "letmein";
  ScrambleConsolePassword(old_form);
  ApplyLine(r.get(), std::string("remotelogin_passwd ") + old_form);
  EXPECT_STREQ(r->remotelogin_passwd, "letmein");
}

TEST_F(OptionFields, OutputExtensionAndImageFormat) {
  RecordHolder r;
  struct {
    const char* out;
    int format;
    const char* extension;
  } cases[] = {{"report/index.html", 0, ".html"}, {"report/index", 2, ".pdf"}, {"", 4, ".csv"},
               {"rep.v2/index", 5, ".xls"},       {"a.HTM", 3, ".HTM"},         {"x", 9, ".html"}};
  for (const auto& c : cases) {
    std::snprintf(r->out, sizeof r->out, "%s", c.out);
    r->reportformat = static_cast<uint8_t>(c.format);
    EXPECT_EQ(GetOutputExtension(r.get()), c.extension) << c.out;
  }
  std::snprintf(r->out, sizeof r->out, "index.HTML");
  ApplyLine(r.get(), "reportformat html");
  EXPECT_STREQ(r->out, "index.HTML");
  std::snprintf(r->out, sizeof r->out, "index.htm");
  ApplyLine(r.get(), "reportformat 0");
  EXPECT_STREQ(r->out, "index.html");
  std::snprintf(r->out, sizeof r->out, "index");
  ApplyLine(r.get(), "reportformat comma");
  EXPECT_STREQ(r->out, "index.csv");

  r->reportformat = 0;
  r->imageformat = 3;
  EXPECT_EQ(GetEffectiveImageFormat(r.get()), 0);
  r->reportformat = 1;
  EXPECT_EQ(GetEffectiveImageFormat(r.get()), 3);
  r->reportformat = 2;
  EXPECT_EQ(GetEffectiveImageFormat(r.get()), 1);
  r->reportformat = 3;
  EXPECT_EQ(GetEffectiveImageFormat(r.get()), 2);
}

TEST_F(OptionFields, HeadAndFootReadFiles) {
  testsupport::TempDir dir;
  std::string big(7000, 'h');
  testsupport::WriteFile(dir.file("head.html"), big);
  testsupport::WriteFile(dir.file("foot.html"), "<P>bye</P>\r\n");
  RecordHolder r;
  ApplyArgs(r.get(), {"-head", dir.file("head.html"), "-foot", dir.file("foot.html")});
  EXPECT_EQ(std::strlen(r->htmlhead), 6000u);
  EXPECT_STREQ(r->htmlfoot, "<P>bye</P>\r\n");
  testing::internal::CaptureStderr();
  ApplyArgs(r.get(), {"-foot", dir.file("missing.html")});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(r->htmlfoot, "<P>bye</P>\r\n");
  EXPECT_EQ(err, "xvltx: cannot read the footer file: " + dir.file("missing.html") + ": No such file or directory\n");
  EXPECT_EQ(RunExitStatus(), kExitSettings);
  ClearRunFailures();
}

namespace {
std::vector<std::string> hook_calls;
int HookSave(const char* path, SettingsRecord*) {
  hook_calls.push_back(std::string("save ") + path);
  return 0;
}
int HookRun(int n) {
  hook_calls.push_back("run " + std::to_string(n));
  return 1;
}
void HookExit(int status) { hook_calls.push_back("exit " + std::to_string(status)); }
void HookVersion() { hook_calls.push_back("version"); }
}  // namespace

// The console and the web may not read or write files or end the process.
TEST_F(OptionFields, FileAndExitOptionsAreRefusedFromConsoleAndWeb) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("head.html"), "HEAD");
  hook_calls.clear();
  {
    OptionServices services;
    services.save_settings = HookSave;
    services.run_schedule = HookRun;
    services.exit_process = HookExit;
    services.print_version = HookVersion;
    RegisterOptionServices(services);
  }
  RecordHolder r;
  std::string before = r->htmlhead;
  const std::string lines[] = {"saveprefs /tmp/x.vxs", "prefsfile /etc/passwd", "settingsfile a.vxs",
                               "includesettings a.vxs", "r a.vxs", "head " + dir.file("head.html"),
                               "foot " + dir.file("head.html"), "runschedule 1", "checkschedule", "ver",
                               "convert_to_streaming s.vxs"};
  for (OptionCaller caller : {kCallerConsole, kCallerWeb}) {
    for (const std::string& line : lines) {
      testing::internal::CaptureStderr();
      ApplyLine(r.get(), line, caller);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(err.rfind(caller == kCallerWeb ? "xvltx: warning: option refused from the web: "
                                               : "xvltx: warning: option refused from the remote console: ", 0),
                0u)
          << line << "\n" << err;
    }
  }
  EXPECT_TRUE(hook_calls.empty());
  EXPECT_EQ(r->htmlhead, before);
  EXPECT_EQ(r->AnalysisMode, 1);
  // Field options stay open to them.
  ApplyLine(r.get(), "sessiontime 20", kCallerWeb);
  EXPECT_EQ(r->sessiontime, 20);
  // The local caller may.
  ApplyLine(r.get(), "saveprefs /tmp/x.vxs", kCallerLocal);
  ApplyLine(r.get(), "runschedule 1", kCallerLocal);
  EXPECT_EQ(hook_calls, (std::vector<std::string>{"save /tmp/x.vxs", "run 1", "exit 0"}));
  RegisterOptionServices(OptionServices{});
}
