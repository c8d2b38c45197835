#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/cipher.h"
#include "common/run_failures.h"
#include "common/dates.h"
#include "common/state.h"
#include "settings/colours.h"
#include "settings/extension_lists.h"
#include "settings/home_folder_access.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/report_catalogue.h"
#include "settings/settings_files.h"
#include "settings_fixture.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// A line on its own, or one of the lines a reader hands in turn.
int ApplyLine(SettingsRecord* r, const std::string& line, OptionReader* reader = nullptr) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  char* tokens[256];
  int n = SplitOptionLine(buffer.data(), tokens, 255);
  tokens[n] = nullptr;
  OptionReader alone;
  return ParseSettingOption(reader ? *reader : alone, n, tokens, line.c_str(), 0, r, kCallerLocal).used;
}

int ApplyArgs(SettingsRecord* r, std::vector<std::string> args) {
  args.insert(args.begin(), "xvltx");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  OptionReader reader;
  for (int i = 1; i < static_cast<int>(argv.size());)
    i += ParseSettingOption(reader, static_cast<int>(argv.size()), argv.data(), nullptr, i, r, kCallerLocal).used;
  SavePendingSettings();  // as the front end does once the command line is read
  return 0;
}

int FileMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return info.st_mode & 0777;
}

class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    gInputLogs.count = 0;
    OutputLevel = 2;
    SettingsFileFailures = 0;
  }
  void TearDown() override {
    gInputLogs.count = 0;
  }
  testsupport::TempDir dir;
};

// Every option of the record set away from its default.
const char* const kAwayFromDefaults[] = {
    "stat_style 1",
    "preproc_on",
    "preproc_location ftp://joe:pre secret@dl.example.com/logs/",
    "preproc_tmp /tmp/pre tmp",
    "preproc_luser joe user",
    "preproc_lpass \"pre pass\"",
    "preproc_lsite \"dl site\"",
    "preproc_downloc /down loads",
    "preproc_delete",
    "searchfor \"/old path/\"",
    "replacewith \"/new path/\"",
    "out /reports/my site/index.pdf",
    "summary_template /tmpl/my summary.html",
    "language Klingon",
    "html_fontsize 4",
    "html_font arial, sans",
    "reportformat 2",
    "html_frames",
    "html_css",
    "imageformat 3",
    "table_style 2",
    "graphsort main",
    "nobandwidth",
    "noheadtitle",
    "notimestat",
    "headingonright",
    "html_quickindex",
    "footer_label",
    "nofooter_label_trailing",
    "report_title Traffic of \"our\" site",
    "shadow",
    "theme 4",
    "row_oddlevel 7",
    "rgb 1 010203",
    "rgb 9 a0b0c0",
    "graphrgb 0 123456",
    "graphrgb 9 654321",
    "weekstartday 2",
    "start_date 2024/02/01",
    "end_date 2024/02/29,23:59:59",
    "multiweeks",
    "ignorezerobyte",
    "ignorerobots",
    "ignoreself",
    "ignorecase",
    "ignoreusernames",
    "ignorebookmark",
    "siteurl \"http://example.com/my site\"",
    "indexfile \"index.html, home.htm\"",
    "ignoreipvhosts",
    "dnson",
    "dnsbackground",
    "dnsdynamic",
    "dnsAmount 300",
    "dnr_ttl 30",
    "dnr_expire 10",
    "dnrfile /var/cache/dns file",
    "ftp_passive",
    "remotetitle",
    "page.ext .htm,.asp",
    "+download.ext .iso",
    "audio.ext .ogg",
    "video.ext .mkv,.webm",
    "usecgi",
    "retain_variable",
    "retain_varlist id, page",
    "server_bandwidth 1000",
    "timeslot 15",
    "filterIn agent -Mozilla",
    "filterIn 0/my page.html",
    "+stat hourly tableoff graphon 40 1000 helpoff",
    "-stat daily tableon graphoff 1 3 helpon",
    "style 0",
    "wider",
    "webpalette",
    "corporate_look",
    "dollar 1.2345",
    "sessiontime 25",
    "cookievar SESSION ID",
    "urlsessionvar sid",
    "sessionLimit 200",
    "time_adjust -3600",
    "orgmap *.example.com=Example Corp",
    "groups /shop/*=Shop Pages",
    "kvismap 1.2.3.4=The Boss",
    "kpagmap /buy.html",
    "kpag_depth 4",
    "kpag_maxrows 20",
    "kpafmap /home.html",
    "kpaf_depth 3",
    "kpaf_maxrows 5",
    "advert /ads/*=Banner Ads",
    "advertcampaign *spring*=Spring Sale",
    "internalnetwork 10.*=Office Net",
    "referralmap *google*=Google Search",
    "notifyrules hits > 100",
    "forcedateformat 2",
    "database_active",
    "database_extended",
    "database_file /data/stats db.gz",
    "database_no_report",
    "database_excluded",
    "multidomains",
    "multicustomdirs",
    "multireport_path \"/a dir,/b\"",
    "sequencedir",
    "vdsortby 4",
    "vhostmap www.*=Main Site",
    "clustering_enabled 2",
    "clusters 3",
    "defineCluster 10.0.0.1,/logs/a,Node A",
    "defineCluster 10.0.0.2,,Node B",
    "postproc_larchive",
    "postproc_lcompressor 2",
    "postproc_lsea",
    "postproc_lbin",
    "postproc_ldel",
    "postproc_rarchive",
    "postproc_rcompressor 1",
    "postproc_rsea",
    "postproc_rbin",
    "postproc_rdel",
    "post_uploadreportdir",
    "post_delreport",
    "post_reportloc \"ftp://ann:up pw@up.example.com/rep/\"",
    "post_uplog",
    "post_logloc ftp://ann:lpw@up.example.com/logs/",
    "postproc_luser \"log user\"",
    "postproc_lpass \"log pass\"",
    "postproc_lsite \"log site\"",
    "postproc_deletelog",
    "postproc_ruser \"rep user\"",
    "postproc_rpass rep:pass",
    "postproc_rsite \"rep site\"",
    "post_emailon",
    "post_email a@example.com, b@example.com",
    "post_emailfrom me@example.com",
    "post_emailsub Weekly report",
    "post_emailsmtp smtp.example.com",
    "post_emailattachreport",
    "post_emailmsg Hello\\nWorld with a \\\\ backslash",
    "usecustomformat",
    "custom_seperator 44",
    "custom_dateformat 2",
    "custom_timeformat 1",
    "custom_dataIndex 0 3",
    "custom_dataIndex 24 9",
    "realtimeinterval 60",
    "notify_type 2",
    "notify_dest \"ops team\"",
    "remoteloginon",
    "remotelogin_port 9000",
    "remotelogin_pass \"console pw\"",
    "PDFTitleSize 16",
    "billingsetup_billingperiod 4",
    "billingsetup_outputformat 1",
    "billingsetup_outputfile \"/bills/my bill.xls\"",
    "billingsetup_startdate 2024/01/01",
    "billingsetup_enddate 2024/12/31",
    "billingsetup_title \"Our Customers\"",
    "billingsetup_currency EUR",
    "billingsetup_header_name 0",
    "billingsetup_header_totalcharge 0",
    "billingcharges \"Acme Inc\" A1 /acme 9.5 1 2 300 4 1 0.25 6 7",
    "billingcharges \"Beta Ltd\" B2 /beta 1.5 2 3 400 5 0 0.5 7 8",
    "multiwebcasts",
    "webcast_summary_template /tmpl/web cast.html",
    "webcast \"Launch Day\" 2024/03/01,10:00:00 2024/03/01,12:00:00 *launch* 500",
    "vhostpath shop* /sites/shop dir",
    "htmlhead",
    "<BODY bgcolor=#102030 text=#000000>",
    "<H1>Top</H1>",
    "<HTMLEND>",
    "htmlfoot",
    "<P>bye</P>",
    "<HTMLEND>",
};

}  // namespace

TEST_F(SettingsFiles, DefaultRecordWritesTheKnownLines) {
  RecordHolder r;
  std::string path = dir.file("default.vxs");
  ApplyArgs(r.get(), {"-saveprefs", path});
  EXPECT_EQ(SettingsFileFailures, 0);
  EXPECT_EQ(FileMode(path), 0600);
  std::vector<std::string> lines = Lines(testsupport::ReadFile(path));
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines[0].rfind("#Veltrax Riruzero 5.0.1 settings file", 0), 0u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "SettingsVersion: 4.5");
  EXPECT_EQ(lines[3], "stat_style 1");
  for (const char* line :
       {"out report/index.html", "language English", "html_fontsize 2", "html_font default", "bandwidth",
        "headingonleft", "nohtml_quickindex", "footer_label_trailing", "# Option Off: shadow", "theme 0",
        "row_oddlevel 5", "date all", "acceptzerobyte", "dnsoff", "dnsAmount 50", "dnr_ttl 45", "dnr_expire 90",
        "noremotetitle", "timeslot 5", "+stat hourly tableon graphon 2 4 helpon", "style 1",
        "dollar 0.000   # Dollar value per Meg (1000000 bytes)", "sessiontime 10", "sessionLimit 5000",
        "time_adjust 0", "kpag_depth 6", "kpaf_maxrows 10", "vdsortby name", "clustering_enabled 0",
        "remotelogin_port 911", "billingsetup_title \"Customer Billing\"", "billingsetup_header_name 1",
        "htmlhead", "<HTMLEND>", "htmlfoot"})
    EXPECT_TRUE(HasLine(lines, line)) << line;
  // The four extension lines.
  for (const char* key : {"page.ext ", "download.ext ", "audio.ext ", "video.ext "}) {
    bool found = false;
    for (const std::string& l : lines) found |= l.rfind(key, 0) == 0;
    EXPECT_TRUE(found) << key;
  }
  EXPECT_TRUE(HasLine(lines, "page.ext .html,.htm,.shtml,.lhtml,.htmls,.phtml,.dbm,.ssi,.asp,.txt,.cgi,.pl,.exe,"
                             ".dll,.tmpl,.tpl,.cfm,.php3,.php,.fcgi,.lasso,.srch,.nclk,.t,.taf,.qry,.flx,.acgi,.jsp,"
                             ".swf"));
  EXPECT_TRUE(HasLine(lines, "audio.ext .mp3,.ram,.ra,.wma,.aiff,.wav,.mp2,.ac3,.vqf"));
  // The console password is written in the stored form.
  EXPECT_TRUE(HasLine(lines, "remotelogin_passwd " + EncodeStoredPassword("vorn")));
  EXPECT_EQ(lines.back(), "#END");
}

TEST_F(SettingsFiles, SavedFileLoadsBackToTheSameRecord) {
  RecordHolder a;
  OptionReader reader;
  for (const char* line : kAwayFromDefaults) ApplyLine(a.get(), line, &reader);
  // The page colours follow the header, as after every read.
  ReadBodyColours(a.get());
  a->dollar = 1235;
  ASSERT_EQ(a->billingcharges.count, 2);
  ASSERT_EQ(a->vdsortby, 4);
  std::string first = dir.file("first.vxs");
  std::string second = dir.file("second.vxs");
  ASSERT_EQ(SaveSettingsFile(first.c_str(), a.get()), 0);

  RecordHolder b;
  ASSERT_GT(LoadSettingsFile(first.c_str(), b.get()), 100);
  ASSERT_EQ(SaveSettingsFile(second.c_str(), b.get()), 0);
  std::string text = testsupport::ReadFile(first);
  std::vector<std::string> first_lines = Lines(text), second_lines = Lines(testsupport::ReadFile(second));
  ASSERT_EQ(first_lines.size(), second_lines.size());
  for (size_t i = 0; i < first_lines.size(); ++i) EXPECT_EQ(first_lines[i], second_lines[i]) << i;

  SettingsRecord& r = *b.get();
  EXPECT_EQ(r.vdsortby, 4);
  EXPECT_EQ(r.ignorezerobyte, 1);
  EXPECT_EQ(r.referralmap.count, 1);
  EXPECT_EQ(r.graphrgb[0], 0x123456);
  EXPECT_EQ(r.graphrgb[9], 0x654321);
  EXPECT_EQ(r.dnr, 13);
  EXPECT_EQ(r.dollar, 1235);
  EXPECT_STREQ(r.siteurl, "http://example.com/my site");
  EXPECT_STREQ(r.multireport_path, "/a dir,/b");
  EXPECT_STREQ(r.postproc_luser, "log user");
  EXPECT_STREQ(r.searchfor, "/old path/");
  EXPECT_STREQ(r.indexfile, "index.html, home.htm");
  EXPECT_STREQ(r.postproc_lpass, "log pass");
  EXPECT_STREQ(r.notify_dest, "ops team");
  EXPECT_STREQ(r.report_title, "Traffic of \"our\" site");
  EXPECT_STREQ(r.preproc_lpass, "pre pass");
  EXPECT_STREQ(r.postproc_rpass, "rep:pass");
  EXPECT_STREQ(r.preproc_location, "ftp://joe:pre secret@dl.example.com/logs/");
  EXPECT_STREQ(r.post_reportloc, "ftp://ann:up pw@up.example.com/rep/");
  EXPECT_STREQ(r.remotelogin_passwd, "console pw");
  EXPECT_STREQ(r.post_emailmsg, "Hello\r\nWorld with a \\ backslash");
  EXPECT_STREQ(r.htmlhead, "<BODY bgcolor=#102030 text=#000000>\r\n<H1>Top</H1>\r\n");
  EXPECT_EQ(r.rgb[7], 0x102030);
  EXPECT_EQ(r.end_date, MakeTimeValue(2024, 2, 29, 23, 59, 59));
  EXPECT_EQ(r.date, 0);
  EXPECT_EQ(r.graphsort, -1);
  EXPECT_EQ(r.table_style, 2);
  EXPECT_EQ(r.pdf.PDFTitleSize, 16);
  ReportFlagWord hourly = 0;
  FindReportByKeyword(r, "hourly", &hourly);
  EXPECT_EQ(ReportSortingCode(hourly), 40);
  EXPECT_EQ(ReportTableSizeCode(hourly), 1000);
  ASSERT_EQ(r.billingcharges.count, 2);
  EXPECT_STREQ(r.billingcharges.first->name, "Beta Ltd");  // newest first, as read
  ASSERT_TRUE(r.webcast);
  EXPECT_EQ((*r.webcast)[0].end, MakeTimeValue(2024, 3, 1, 12));
  ASSERT_TRUE(r.vhostpath.first);
  EXPECT_STREQ(r.vhostpath.first->path, "/sites/shop dir");
  EXPECT_EQ(std::memcmp(r.defineCluster.slot[1], "10.0.0.2\0\0Node B", 16), 0);
  // Passwords never stand in the file in the clear.
  EXPECT_EQ(text.find("pre pass"), std::string::npos);
  EXPECT_EQ(text.find("up pw"), std::string::npos);
  EXPECT_EQ(text.find("console pw"), std::string::npos);
  EXPECT_EQ(text.find("rep:pass"), std::string::npos);
}

TEST_F(SettingsFiles, AcceptZeroByteTurnsTheSwitchOff) {
  std::string path = dir.file("z.vxs");
  testsupport::WriteFile(path, "#Veltrax\nacceptzerobyte\n");
  RecordHolder r;
  r->ignorezerobyte = 1;
  EXPECT_EQ(ReadProfileFile(path.c_str(), r.get()), 2);
  EXPECT_EQ(r->ignorezerobyte, 0);
}

TEST_F(SettingsFiles, OlderFilesStillRead) {
  char console[] = "letmein";
  ScrambleConsolePassword(console);
  std::string path = dir.file("old.vxs");
  testsupport::WriteFile(path, std::string("#Veltrax Riruzero 4.5 settings file\r\n\r\n") +
                                   "SettingsVersion: 4.5\r\n"
                                   "dollar 0.05   # Dollar value per Meg (1000000 bytes)\r\n"
                                   "-stat daily tableoff graphon -1 1023 helpoff\r\n"
                                   "vdsortby date\r\n"
                                   "siteurl tp://example.com\r\n"
                                   "sessiontime 0\r\n"
                                   "postproc_lpass plainpw\r\n"
                                   "remotelogin_passwd " + console + "\r\n"
                                   "   out /ignored\r\n"
                                   "log access_log\r\n"
                                   "htmlfoot\r\n"
                                   "<P>old</P>   \r\n"
                                   "\r\n"
                                   "<HTMLEND>\r\n"
                                   "#END");
  RecordHolder r;
  EXPECT_GT(LoadSettingsFile(path.c_str(), r.get()), 0);
  EXPECT_EQ(r->dollar, 50);
  EXPECT_EQ(r->settings_version, 5);
  ReportFlagWord daily = 0;
  FindReportByKeyword(*r.get(), "daily", &daily);
  EXPECT_EQ(daily, kReportFlagGraph | (63u << 26) | (1023u << 16));
  EXPECT_EQ(r->vdsortby, 11);
  EXPECT_STREQ(r->siteurl, "http://example.com");
  EXPECT_EQ(r->sessiontime, 1);
  EXPECT_STREQ(r->postproc_lpass, "plainpw");
  EXPECT_STREQ(r->remotelogin_passwd, "letmein");
  EXPECT_STREQ(r->out, "report/index.html");
  EXPECT_STREQ(r->htmlfoot, "<P>old</P>\r\n");
  ASSERT_EQ(gInputLogs.count, 1);
  EXPECT_STREQ(gInputLogs.names[0], "access_log");
}

// What a file that is none is told with: the line it needs and how to get one.
const std::string kNotSettings =
    "not a settings file: its first line must begin with \"#Vel\" (xvltx -saveprefs FILE writes one to start "
    "from)\n";

TEST_F(SettingsFiles, MissingAndInvalidFilesAreReported) {
  RecordHolder r;
  std::string bad = dir.file("bad.vxs");
  testsupport::WriteFile(bad, "out /somewhere\n");
  std::snprintf(r->out, sizeof r->out, "kept/index.html");

  // Each is told once on standard error, naming the file and why.
  testing::internal::CaptureStderr();
  ApplyArgs(r.get(), {"-settingsfile", bad});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "xvltx: cannot read settings file: " + bad + ": " + kNotSettings);
  EXPECT_STREQ(r->out, "kept/index.html");  // the record was not reset

  testing::internal::CaptureStderr();
  ApplyArgs(r.get(), {"-prefsfile", bad});
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "xvltx: cannot read settings file: " + bad + ": " + kNotSettings);
  EXPECT_STREQ(r->out, "kept/index.html");

  testing::internal::CaptureStderr();
  ApplyArgs(r.get(), {"-r", dir.file("missing.vxs"), "-includesettings", dir.file("missing.vxs")});
  err = testing::internal::GetCapturedStderr();
  const std::string missing = "xvltx: cannot read settings file: " + dir.file("missing.vxs") + ": No such file or directory\n";
  EXPECT_EQ(err, missing + missing);
  EXPECT_STREQ(r->out, "kept/index.html");

  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ApplyArgs(r.get(), {"-saveprefs", dir.file("no/such/folder.vxs")});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "xvltx: cannot write settings file: " + dir.file("no/such/folder.vxs") + ": No such file or directory\n");
  EXPECT_EQ(SettingsFileFailures, 5);
  ClearRunFailures();
}

TEST_F(SettingsFiles, SavedFilesAreOwnerOnly) {
  std::string path = dir.file("open.vxs");
  testsupport::WriteFile(path, "old");
  ::chmod(path.c_str(), 0644);
  RecordHolder r;
  ASSERT_EQ(SaveSettingsFile(path.c_str(), r.get()), 0);
  EXPECT_EQ(FileMode(path), 0600);
  EXPECT_EQ(IsSettingsFile(path.c_str()), 1);
}

TEST_F(SettingsFiles, IncludeKeepsVersionAndOrgMapAndExpandsTokens) {
  std::string path = dir.file("inc.vxs");
  testsupport::WriteFile(path, "#Veltrax\nsessiontime 33\n");
  RecordHolder r(1);
  int orgs = r->orgmap.count;
  ASSERT_GT(orgs, 0);
  EXPECT_EQ(IncludeSettingsFile(path.c_str(), r.get()), 2);
  EXPECT_EQ(r->sessiontime, 33);
  EXPECT_EQ(r->orgmap.count, orgs);
  EXPECT_EQ(r->settings_version, 5);
  EXPECT_EQ(ReadProfileFile(path.c_str(), r.get()), 2);
  EXPECT_EQ(r->orgmap.count, 0);
  EXPECT_EQ(r->settings_version, 4);
}

TEST_F(SettingsFiles, LinesAndTokens) {
  struct {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"filterIn agent Mozilla", {"filterIn", "agent", "Mozilla"}},
      {"billingcharges \"Acme Inc\" A1 \"\" 9.5", {"billingcharges", "Acme Inc", "A1", "", "9.5"}},
      {"a\\ b c", {"a\\ b", "c"}},
      {" out x", {"", "out", "x"}},
      {"trailing\\", {"trailing"}},  // a last backslash ends the token
  };
  for (const auto& c : cases) {
    std::vector<char> buffer(c.line, c.line + std::strlen(c.line) + 1);
    char* tokens[256];
    int n = SplitOptionLine(buffer.data(), tokens, 255);
    std::vector<std::string> got(tokens, tokens + n);
    EXPECT_EQ(got, c.tokens) << c.line;
  }
  std::string many;
  for (int i = 0; i < 300; ++i) many += "t ";
  std::vector<char> buffer(many.begin(), many.end());
  buffer.push_back('\0');
  char* tokens[256];
  EXPECT_EQ(SplitOptionLine(buffer.data(), tokens, 255), 255);

  std::string path = dir.file("lines.txt");
  testsupport::WriteFile(path, std::string(5000, 'x') + "\r\nnext");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<char> line(kSettingsLineLength + 1);
  EXPECT_EQ(ReadTextLine(line.data(), kSettingsLineLength, f), 4095);
  EXPECT_EQ(ReadTextLine(line.data(), kSettingsLineLength, f), 905);
  EXPECT_EQ(ReadTextLine(line.data(), kSettingsLineLength, f), 0);
  EXPECT_EQ(ReadTextLine(line.data(), kSettingsLineLength, f), 4);
  EXPECT_STREQ(line.data(), "next");
  EXPECT_EQ(ReadTextLine(line.data(), kSettingsLineLength, f), -1);
  std::fclose(f);
}

TEST_F(SettingsFiles, SettingsFileMagic) {
  struct {
    const char* bytes;
    int expected;
  } cases[] = {{"#Veltrax", 1}, {"VLTX....", 1}, {"#Ve", 0}, {"access log", 0}};
  for (const auto& c : cases) {
    std::string path = dir.file("magic");
    testsupport::WriteFile(path, c.bytes);
    EXPECT_EQ(IsSettingsFile(path.c_str()), c.expected) << c.bytes;
  }
  EXPECT_EQ(IsSettingsFile(dir.file("none").c_str()), 0);
}

TEST_F(SettingsFiles, MailTextEscapesRoundTrip) {
  const char* texts[] = {"Hello\r\nWorld", "a \\ b\r\n\r\nc", "trailing\r\n"};
  for (const char* text : texts) EXPECT_EQ(UnescapeText(EscapeText(text).c_str()), text) << text;
  EXPECT_EQ(UnescapeText("x\ny"), "x\r\ny");
  EXPECT_EQ(EscapeText("a\r\nb"), "a\\nb");
}

TEST_F(SettingsFiles, FtpUrlPasswords) {
  std::string coded = EncodeFtpUrlPassword("ftp://joe:pw@host/logs/");
  EXPECT_EQ(coded, "ftp://joe:" + EncodeStoredPassword("pw") + "@host/logs/");
  EXPECT_EQ(DecodeFtpUrlPassword(coded.c_str()), "ftp://joe:pw@host/logs/");
  EXPECT_EQ(EncodeFtpUrlPassword("ftp://host/logs/"), "ftp://host/logs/");
  EXPECT_EQ(EncodeFtpUrlPassword("/local/path"), "/local/path");
}

TEST_F(SettingsFiles, DefaultsSaveLoadAndSaveAgainIdentically) {
  // The page header's alink and vlink read back into the colours they
  // came from, so no load swaps the two link colours.
  RecordHolder a;
  const std::string first = dir.file("d1.vxs"), second = dir.file("d2.vxs"), third = dir.file("d3.vxs");
  ASSERT_EQ(SaveSettingsFile(first.c_str(), a.get()), 0);
  RecordHolder b;
  ASSERT_GT(LoadSettingsFile(first.c_str(), b.get()), 0);
  ASSERT_EQ(SaveSettingsFile(second.c_str(), b.get()), 0);
  RecordHolder c;
  ASSERT_GT(LoadSettingsFile(second.c_str(), c.get()), 0);
  ASSERT_EQ(SaveSettingsFile(third.c_str(), c.get()), 0);
  EXPECT_EQ(testsupport::ReadFile(first), testsupport::ReadFile(second));
  EXPECT_EQ(testsupport::ReadFile(second), testsupport::ReadFile(third));
  EXPECT_EQ(c->rgb[10], a->rgb[10]);
  EXPECT_EQ(c->rgb[11], a->rgb[11]);
}

TEST_F(SettingsFiles, DateTimesBefore1997ReadBackToTheSameTime) {
  for (TimeValue t : {MakeTimeValue(1990, 5, 17, 13, 45, 10), MakeTimeValue(1996, 12, 31, 23, 59, 59),
                      MakeTimeValue(2024, 2, 29, 23, 59, 59)}) {
    RecordHolder a;
    a->date = 0;
    a->start_date = MakeTimeValue(1985, 1, 1);
    a->end_date = t;
    const std::string path = dir.file("dates.vxs");
    ASSERT_EQ(SaveSettingsFile(path.c_str(), a.get()), 0);
    RecordHolder b;
    ASSERT_GT(LoadSettingsFile(path.c_str(), b.get()), 0);
    EXPECT_EQ(b->end_date, t) << testsupport::ReadFile(path);
    EXPECT_EQ(b->start_date, a->start_date);
  }
}

// Warnings of a settings file go to standard error, as every warning does,
// naming the file and line; standard output stays the report's.
TEST_F(SettingsFiles, UnknownOptionsAreNamedWithFileAndLine) {
  const std::string path = dir.file("odd.vxs");
  ASSERT_TRUE(testsupport::WriteFile(path, "#Veltrax settings\n\nsort 2\nnosuchthing 5\n# a comment\nweekstartday 9\n"));
  RecordHolder r;
  const int level = OutputLevel;
  OutputLevel = 2;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_GT(LoadSettingsFile(path.c_str(), r.get()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  OutputLevel = level;
  EXPECT_EQ(err, "xvltx: warning: " + path + ":4: unknown option: nosuchthing\n" + "xvltx: warning: " + path +
                     ":6: value out of range, line ignored: weekstartday 9\n");
  EXPECT_EQ(out, "");
}

TEST_F(SettingsFiles, LineBreaksCannotAddLinesToASavedFile) {
  RecordHolder r;
  testing::internal::CaptureStderr();
  ApplyArgs(r.get(), {"-report_title", "Sales\nsettingsfile /etc/evil", "-headtitle", "ok\r"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("a value with a line break"), std::string::npos) << err;
  const std::string path = dir.file("breaks.vxs");
  ASSERT_EQ(SaveSettingsFile(path.c_str(), r.get()), 0);
  const std::string text = testsupport::ReadFile(path);
  EXPECT_EQ(text.find("evil"), std::string::npos) << text;
  EXPECT_EQ(text.find("ok\r"), std::string::npos);
  // The mail text keeps its breaks, written escaped and read back whole.
  ApplyArgs(r.get(), {"-post_emailmsg", "two\nlines"});
  ASSERT_EQ(SaveSettingsFile(path.c_str(), r.get()), 0);
  RecordHolder back;
  ASSERT_GT(LoadSettingsFile(path.c_str(), back.get()), 0);
  EXPECT_STREQ(back->post_emailmsg, r->post_emailmsg);
}

TEST_F(SettingsFiles, MalformedFilterLinesAreRefused) {
  RecordHolder r;
  const int before = r->filterIn.count;
  testing::internal::CaptureStderr();
  for (const char* line : {"filterIn url \"", "filterIn url", "filterIn nosuchtype /x", "filterExIn url \"\""})
    ApplyLine(r.get(), line);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r->filterIn.count, before) << err;
  EXPECT_NE(err.find("filterIn url \""), std::string::npos) << err;
  ApplyLine(r.get(), "filterIn url \"/a b/\"");
  ApplyLine(r.get(), "filterIn url /x");
  EXPECT_EQ(r->filterIn.count, before + 2);
}

// A template below the home folder is saved relative to it and read back to
// the same file below whatever home folder the program has then.
TEST_F(SettingsFiles, TemplatesBelowTheHomeFolderMoveWithIt) {
  const std::string kept = GetHomeFolder();
  testsupport::TempDir first, second;
  for (const testsupport::TempDir* home : {&first, &second}) {
    ASSERT_EQ(mkdir((home->path() + "/Templates").c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::WriteFile(home->path() + "/Templates/t.html", "<html></html>"));
  }
  SetHomeFolder(first.path().c_str());
  RecordHolder a;
  snprintf(a->summary_template, sizeof a->summary_template, "%s//Templates/t.html", first.path().c_str());
  snprintf(a->webcast_summary_template, sizeof a->webcast_summary_template, "/elsewhere/w.html");
  const std::string saved = dir.file("moved.vxs");
  ASSERT_EQ(SaveSettingsFile(saved.c_str(), a.get()), 0);
  std::vector<std::string> lines = Lines(testsupport::ReadFile(saved));
  EXPECT_TRUE(HasLine(lines, "summary_template Templates/t.html"));
  EXPECT_TRUE(HasLine(lines, "webcast_summary_template /elsewhere/w.html"));

  SetHomeFolder(second.path().c_str());
  RecordHolder b;
  ASSERT_GT(LoadSettingsFile(saved.c_str(), b.get()), 100);
  EXPECT_EQ(std::string(b->summary_template), second.path() + "/Templates/t.html");
  EXPECT_STREQ(b->webcast_summary_template, "/elsewhere/w.html");
  // A relative name that is no file below the home folder stays as given.
  ApplyLine(b.get(), "summary_template Templates/none.html");
  EXPECT_STREQ(b->summary_template, "Templates/none.html");
  SetHomeFolder(kept.c_str());
}
