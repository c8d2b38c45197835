// Who gets in: the route decision, the access token, the cross-site wall,
// what a web request may never do, and the one lock, against the real
// server on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_support.h"
#include "net/http_access.h"
#include "net/http_server.h"
#include "reports/html_escape.h"
#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "engine/run/process.h"
#include "support/test_support.h"

using httptest::Body;
using httptest::Curl;
using httptest::Get;
using httptest::GetWithoutToken;
using httptest::RawRequest;
using httptest::WaitForWebRun;

namespace {

const char* kLogLine = "10.0.0.1 - - [10/Oct/2023:13:00:00 +0000] \"GET /index.html HTTP/1.0\" 200 1000 \"-\" \"M\"\n";

bool Refused(const std::string& answer) { return answer.rfind("HTTP/1.0 403 Forbidden\r\n", 0) == 0; }

class HttpAccessTest : public ::testing::Test {
 protected:
  // Wrong tokens cost their sender time; these tests send many on purpose.
  void SetUp() override {
    kept_ = gHttpTokenPenalty;
    gHttpTokenPenalty.first_delay_ms = 0;
    gHttpTokenPenalty.max_delay_ms = 0;
    ASSERT_NE(httptest::ServerPort(), 0);
  }
  void TearDown() override { gHttpTokenPenalty = kept_; }

 private:
  HttpTokenPenalty kept_;
};

TEST(HttpRoutes, OneReadingOfThePath) {
  struct Case {
    const char* path;
    HttpRouteKind kind;
    const char* name;
    const char* query;
  } cases[] = {
      {"/query?stat=summary", kRouteQuery, "", "stat=summary"},
      {"/QUERY?stat=summary", kRouteQuery, "", "stat=summary"},
      {"/Query?token=abc&stat=summary", kRouteQuery, "", "stat=summary"},
      {"/%71uery?info", kRouteQuery, "", "info"},
      {"/query", kRoutePage, "query", ""},
      {"/SaveSettings.cgi?sort=2", kRouteSaveSettings, "", "sort=2"},
      {"/savesettings%2Ecgi?sort=2&token=x", kRouteSaveSettings, "", "sort=2"},
      {"/PROCESS.CGI?log=a.log", kRouteProcess, "", "log=a.log"},
      {"/Settings.XML?setting", kRouteSettingsXmlSelect, "", "setting"},
      {"/settings.xml", kRouteSettingsXml, "", ""},
      {"/VERSION", kRouteVersion, "SION", ""},
      {"/Report/Index.html", kRouteReport, "Index.html", ""},
      {"/report/a%20b.gif?x=1", kRouteReport, "a b.gif", "x=1"},
      {"/LiveReport/", kRouteLiveReport, "", ""},
      {"/ShowProgress.cgi", kRouteProgress, "", ""},
      {"/", kRoutePage, "", ""},
      {"/?token=abc", kRoutePage, "", ""},
      {"/Logo.GIF", kRoutePage, "Logo.GIF", ""},
  };
  for (const Case& c : cases) {
    HttpRoute r = ParseHttpRoute(c.path);
    EXPECT_EQ(r.kind, c.kind) << c.path;
    EXPECT_EQ(r.name, c.name) << c.path;
    EXPECT_EQ(r.query, c.query) << c.path;
    EXPECT_EQ(r.path.find("token"), std::string::npos) << c.path;
  }
  EXPECT_EQ(ParseHttpRoute("/?token=a%62c").token, "abc");
  EXPECT_TRUE(ParseHttpRoute("/Logo.GIF").static_image);
  EXPECT_FALSE(ParseHttpRoute("/report/a.gif").static_image);
  EXPECT_FALSE(ParseHttpRoute("/index.html").static_image);
}

TEST(HttpToken, RandomTokensAreLongAndDiffer) {
  ASSERT_TRUE(SetHttpAccessToken(""));
  std::string first = HttpAccessToken();
  ASSERT_TRUE(SetHttpAccessToken(nullptr));
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, HttpAccessToken());
  SetHttpAccessToken("s3cret");
  EXPECT_TRUE(HttpTokenMatches("s3cret"));
  for (const char* wrong : {"", "s3cre", "s3cret ", "S3cret", "x3cret"}) EXPECT_FALSE(HttpTokenMatches(wrong)) << wrong;
  EXPECT_FALSE(HttpTokenMatches(std::string(500, 's')));
  std::vector<std::string> values;
  AddCookieTokens("a=1; xvltx_token=abc; b=2; my_xvltx_token=x; xvltx_token=def", values);
  EXPECT_EQ(values, (std::vector<std::string>{"abc", "def"}));
  // The test server's own token back.
  SetHttpAccessToken(httptest::kToken);
}

// Every route, in every spelling, without the token, with a wrong one, or
// sent by another site: refused, and nothing changes.
TEST_F(HttpAccessTest, EveryRouteInEveryCaseNeedsTheTokenAndOurOwnSite) {
  gSettings.sort = 0;
  const char* routes[] = {"/",
                          "/index.html",
                          "/INDEX.HTML",
                          "/query?info",
                          "/QUERY?info",
                          "/Query?stat=summary",
                          "/settings.xml",
                          "/SETTINGS.XML?setting",
                          "/ver",
                          "/VeR",
                          "/logs",
                          "/LOGS",
                          "/savesettings.cgi?sort=2",
                          "/SaveSettings.cgi?sort=3",
                          "/SAVESETTINGS.CGI?SORT=4",
                          "/%73avesettings.cgi?sort=5",
                          "/livereport/",
                          "/LiveReport/",
                          "/report/",
                          "/REPORT/index.html",
                          "/process.cgi",
                          "/Process.CGI?log=x.log",
                          "/showprogress.cgi",
                          "/ShowProgress.CGI"};
  for (const char* route : routes) {
    EXPECT_TRUE(Refused(GetWithoutToken(route))) << route;
    EXPECT_TRUE(Refused(GetWithoutToken(std::string(route) + (std::strchr(route, '?') ? "&" : "?") + "token=wrong")))
        << route;
    EXPECT_TRUE(Refused(RawRequest("GET " + std::string(route) + " HTTP/1.0\r\nCookie: xvltx_token=wrong\r\n\r\n")))
        << route;
    for (const char* header : {"Sec-Fetch-Site: cross-site", "Origin: https://evil.example",
                               "Referer: http://evil.example/a", "Host: evil.example"})
      EXPECT_TRUE(Refused(RawRequest("GET " + std::string(route) + " HTTP/1.1\r\n" + header + "\r\n" +
                                     httptest::CookieLine() + "\r\n")))
          << route << " " << header;
  }
  EXPECT_EQ(gSettings.sort, 0);
  // curl as a browser page of another site would send it.
  EXPECT_TRUE(Refused(Curl("/SaveSettings.cgi?sort=2", true, {"-H", "Sec-Fetch-Site: cross-site"})));
  EXPECT_EQ(gSettings.sort, 0);

  // With the token the mixed spellings are the same route.
  EXPECT_EQ(Get("/SaveSettings.cgi?sort=3").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_EQ(gSettings.sort, 3);
  EXPECT_EQ(Get("/%73avesettings.cgi?sort=5").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_EQ(gSettings.sort, 5);
  gSettings.sort = 0;
  // Images of the page folder need no token (this one is missing: 404).
  EXPECT_EQ(GetWithoutToken("/logo.gif").rfind("HTTP/1.0 404 ERR\r\n", 0), 0u);
}

TEST_F(HttpAccessTest, TheTokenInTheAddressBecomesAStrictCookieAndLeavesTheAddress) {
  std::string answer = Curl(std::string("/?token=") + httptest::kToken, false);
  ASSERT_EQ(answer.rfind("HTTP/1.0 303 See Other\r\n", 0), 0u) << answer;
  // The cookie is a random session value, never the token itself: the
  // browser sends it to every local port.
  const std::string session = httptest::Session();
  EXPECT_EQ(session.size(), 64u);
  EXPECT_NE(session, httptest::kToken);
  EXPECT_NE(answer.find("Set-Cookie: xvltx_token=" + session + "; HttpOnly; SameSite=Strict; Path=/\r\n"),
            std::string::npos)
      << answer;
  EXPECT_EQ(answer.find(httptest::kToken), std::string::npos) << answer;
  EXPECT_TRUE(Refused(RawRequest(std::string("GET /ver HTTP/1.0\r\nCookie: xvltx_token=") + httptest::kToken +
                                 "\r\n\r\n")));
  EXPECT_NE(answer.find("\r\nLocation: /\r\n"), std::string::npos) << answer;
  // The same address without the token, its other parts kept.
  std::string info = Curl(std::string("/query?token=") + httptest::kToken + "&info", false);
  EXPECT_NE(info.find("\r\nLocation: /query?info\r\n"), std::string::npos) << info;
  // Never on to another site.
  std::string away = RawRequest(std::string("GET //evil.example/?token=") + httptest::kToken + " HTTP/1.0\r\n\r\n");
  EXPECT_NE(away.find("\r\nLocation: /evil.example/\r\n"), std::string::npos) << away;
  // Every answer keeps the address out of Referer headers; a cookie answer
  // sets no cookie.
  for (const char* path : {"/ver", "/", "/query?info", "/settings.xml", "/nosuch.html"}) {
    std::string page = Curl(path);
    EXPECT_NE(page.find("\r\nReferrer-Policy: no-referrer\r\n"), std::string::npos) << path << "\n" << page;
    EXPECT_EQ(page.find("Set-Cookie"), std::string::npos) << path;
  }
  EXPECT_NE(GetWithoutToken("/").find("\r\nReferrer-Policy: no-referrer\r\n"), std::string::npos);
}

// A cookie another local service planted beside ours (a longer path comes
// first) neither locks the owner out nor counts as a guess; a wrong token
// makes its address wait, and while it waits it is answered 429 at once.
// No connection thread ever waits for it: the owner's request goes through
// a burst of wrong ones.
TEST_F(HttpAccessTest, WrongTokensNeverHoldTheOwnerAndPlantedCookiesAreNoGuesses) {
  gHttpTokenPenalty.first_delay_ms = 600;
  gHttpTokenPenalty.max_delay_ms = 600;
  std::string many;
  for (int i = 0; i < 40; ++i) many += "xvltx_token=planted" + std::to_string(i) + "; ";
  const std::string planted = "GET /ver HTTP/1.0\r\nCookie: " + many + "xvltx_token=" + httptest::Session() +
                              "\r\n\r\n";
  for (int i = 0; i < 3; ++i) EXPECT_NE(RawRequest(planted).find("Version information"), std::string::npos);
  const std::string wrong = "GET /ver HTTP/1.0\r\nCookie: xvltx_token=wrong\r\n\r\n";
  EXPECT_TRUE(Refused(RawRequest(wrong)));  // the first guess: not one before it was counted
  const std::string waiting = RawRequest(wrong);
  EXPECT_EQ(waiting.rfind("HTTP/1.0 429 Too Many Requests\r\n", 0), 0u) << waiting;
  EXPECT_NE(waiting.find("\r\nRetry-After: 1\r\n"), std::string::npos) << waiting;

  std::atomic<int> slow{0}, answered{0};
  std::vector<std::thread> burst;
  for (int i = 0; i < 300; ++i)
    burst.emplace_back([&] {
      auto start = std::chrono::steady_clock::now();
      std::string a = RawRequest(wrong);
      if (a.rfind("HTTP/1.0 4", 0) == 0 || a.rfind("HTTP/1.0 503", 0) == 0) ++answered;
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) ++slow;
    });
  usleep(20000);
  auto start = std::chrono::steady_clock::now();
  std::string owner = Get("/ver");
  const auto took = std::chrono::steady_clock::now() - start;
  for (std::thread& t : burst) t.join();
  EXPECT_NE(owner.find("Version information"), std::string::npos) << owner;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(answered, 300);
  EXPECT_EQ(slow, 0);
  usleep(700000);  // the address's wait ends before the next test
}

// Host, Origin and Referer must name this server exactly: another port of
// the machine is another site, and two Host lines are refused.
TEST_F(HttpAccessTest, OnlyOurOwnOriginAndOneHost) {
  const std::string own = "127.0.0.1:" + std::to_string(httptest::ServerPort());
  const std::string other = "127.0.0.1:" + std::to_string(httptest::ServerPort() == 1 ? 2 : 1);
  struct Case {
    std::string headers;
    bool served;
  } cases[] = {
      {"Host: " + own + "\r\nOrigin: http://" + own + "\r\n", true},
      {"Host: " + own + "\r\nReferer: http://" + own + "/index.html\r\n", true},
      {"Host: " + own + "\r\nOrigin: http://" + other + "\r\n", false},
      {"Host: " + own + "\r\nOrigin: http://" + own + ".evil.example\r\n", false},
      {"Host: " + own + "\r\nOrigin: null\r\n", false},
      {"Host: " + own + "\r\nReferer: http://" + other + "/\r\n", false},
      {"Host: " + other + "\r\n", false},
      {"Host: " + own + "\r\nHost: evil.example\r\n", false},
      {"Host: evil.example\r\nHost: " + own + "\r\n", false},
  };
  for (const Case& c : cases) {
    std::string answer = RawRequest("GET /ver HTTP/1.1\r\n" + c.headers + httptest::CookieLine() + "\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0) == 0, c.served) << c.headers << answer;
  }
  EXPECT_EQ(RawRequest("GET /ver HTTP/1.1\r\nHost: " + own + "\r\nHost: " + own + "\r\n" + httptest::CookieLine() +
                       "\r\n")
                .rfind("HTTP/1.0 400 Bad Request\r\n", 0),
            0u);
}

// Post-processing that deletes, compresses, uploads or mails, and logs that
// are not local regular files, are never taken from the web.
TEST_F(HttpAccessTest, WebRequestsCannotArmPostProcessingOrNameOtherLogs) {
  testsupport::TempDir dir;
  std::string log = dir.file("access.log");
  ASSERT_TRUE(testsupport::WriteFile(log, kLogLine));
  std::string report = dir.file("r/index.html");
  SetDefaultSettings(&gSettings, 1);
  httptest::StartFolders(report, {log});
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s", report.c_str());
  gInputLogs.count = 0;

  std::string arm =
      "/savesettings.cgi?post_delreport&postproc_deletelog&post_compresslog&postproc_larchive&post_zipreport"
      "&post_uplog&post_upreport&post_emailon&post_email=a@b.example&preproc_delete&preproc_on"
      "&POST_DELREPORT&-postproc_deletelog&postproc_ldel";
  const std::string armed = Get(arm);
  EXPECT_EQ(armed.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u);
  EXPECT_EQ(armed.find("Saved:"), std::string::npos) << armed;
  EXPECT_NE(armed.find("Refused: post_delreport: not allowed from the web"), std::string::npos) << armed;
  EXPECT_EQ(gSettings.post_delreport, 0);
  EXPECT_EQ(gSettings.postproc_deletelog, 0);
  EXPECT_EQ(gSettings.postproc_larchive, 0);
  EXPECT_EQ(gSettings.postproc_rarchive, 0);
  EXPECT_EQ(gSettings.post_uplog, 0);
  EXPECT_EQ(gSettings.post_upreport, 0);
  EXPECT_EQ(gSettings.post_emailon, 0);
  EXPECT_STREQ(gSettings.post_email, "");
  EXPECT_EQ(gSettings.preproc_delete, 0);
  EXPECT_EQ(gSettings.postproc_ldel, 0);

  // Logs: a folder, a wildcard, a URL, a missing file; by every name.
  for (const std::string& name : {dir.path(), dir.file("*.log"), std::string("ftp://h.example/a.log"),
                                  dir.file("missing.log"), std::string("/dev/null")}) {
    for (const char* option : {"log=", "l=", "input=", "LOG="}) Get("/savesettings.cgi?" + std::string(option) + name);
    Get("/savesettings.cgi?" + name);  // a bare log name
    Get("/process.cgi?log=" + name);
    EXPECT_EQ(gInputLogs.count, 0) << name;
  }
  EXPECT_FALSE(testsupport::FileExists(report));

  // The one log that is a local regular file is taken; its run deletes
  // nothing.
  Get("/savesettings.cgi?log=" + log);
  ASSERT_EQ(gInputLogs.count, 1);
  EXPECT_STREQ(gInputLogs.names[0], log.c_str());
  Get("/process.cgi?log=" + log);
  WaitForWebRun();
  EXPECT_TRUE(testsupport::FileExists(report));
  EXPECT_TRUE(testsupport::FileExists(log));
  struct stat st;
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);
  gInputLogs.count = 0;
  gSettings.out[0] = 0;
}

// Every path a request can set or name stays below the folders the server
// was started with, after ".." and links; anything else is 403 and the
// setting keeps its value. A log must also be a log.
TEST_F(HttpAccessTest, WebPathsStayBelowTheStartFolders) {
  testsupport::TempDir dir, elsewhere;
  const std::string logs = dir.file("logs");
  const std::string reports = dir.file("r");
  mkdir(logs.c_str(), 0700);
  mkdir(reports.c_str(), 0700);
  const std::string log = logs + "/access.log";
  ASSERT_TRUE(testsupport::WriteFile(log, kLogLine));
  const std::string secret = elsewhere.file("secret.txt");
  ASSERT_TRUE(testsupport::WriteFile(secret, "top secret\n"));
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (reports + "/away").c_str()), 0);
  SetDefaultSettings(&gSettings, 1);
  httptest::StartFolders(reports + "/index.html", {log});
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", reports.c_str());
  gInputLogs.count = 0;

  const std::vector<std::string> outside = {elsewhere.file("x.html"), "/etc/x.html", reports + "/../../x.html",
                                            reports + "/away/x.html", "ftp://h.example/x"};
  for (const char* option : {"out", "dnrfile", "database_file", "billingsetup_outputfile", "summary_template"}) {
    for (const std::string& path : outside) {
      std::string answer = Get("/savesettings.cgi?" + std::string(option) + "=" + path);
      EXPECT_EQ(answer.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << option << "=" << path;
      EXPECT_NE(answer.find(path.rfind("ftp:", 0) == 0 ? ": not a local file"
                                                         : ": outside the start folders"),
                std::string::npos)
          << option << "=" << path << answer.substr(0, 300);
    }
  }
  EXPECT_STREQ(gSettings.out, (reports + "/index.html").c_str());
  EXPECT_EQ(std::string(gSettings.dnrfile).find(elsewhere.path()), std::string::npos);
  EXPECT_STREQ(gSettings.database_file, "");
  // Below a start folder is fine, a new folder included.
  EXPECT_EQ(Get("/savesettings.cgi?out=" + reports + "/week/index.html").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_STREQ(gSettings.out, (reports + "/week/index.html").c_str());
  EXPECT_EQ(Get("/savesettings.cgi?dnrfile=" + reports + "/dns.cache").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);

  // Logs: outside, or not recognised as a log.
  const std::string not_a_log = logs + "/shadow.log";
  ASSERT_TRUE(testsupport::WriteFile(not_a_log, "root:$6$abc:19000:0:99999:7:::\n"));
  for (const std::string& name : {secret, not_a_log, reports + "/away/secret.txt", std::string("/etc/passwd")}) {
    EXPECT_EQ(Get("/process.cgi?log=" + name).rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << name;
    EXPECT_EQ(Get("/savesettings.cgi?logs=" + name).rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << name;
    Get("/savesettings.cgi?log=" + name);
    EXPECT_EQ(gInputLogs.count, 0) << name;
  }
  // /report/ serves the folder fixed at start, whatever out says now.
  ASSERT_TRUE(testsupport::WriteFile(reports + "/index.html", "<p>start report</p>"));
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s", secret.c_str());
  EXPECT_EQ(Body(Get("/report/")), "<p>start report</p>");
  EXPECT_EQ(Get("/report/secret.txt").rfind("HTTP/1.0 404 ERR\r\n", 0), 0u);
  gSettings.out[0] = 0;
  gSettings.database_file[0] = 0;
}

// What a run writes never lands in a folder that holds only logs, never
// replaces an existing log, and is resolved again when the run starts: a
// folder replaced by a link after saving sends nothing elsewhere.
TEST_F(HttpAccessTest, WrittenPathsStayOffLogsAndAreCheckedAgainWhenTheRunStarts) {
  testsupport::TempDir dir, elsewhere;
  const std::string logs = dir.file("logs"), reports = dir.file("r");
  mkdir(logs.c_str(), 0700);
  mkdir(reports.c_str(), 0700);
  const std::string log = logs + "/access.log", rotated = logs + "/access.log.1", kept = reports + "/old.log";
  for (const std::string& file : {log, rotated, kept}) ASSERT_TRUE(testsupport::WriteFile(file, kLogLine));
  SetDefaultSettings(&gSettings, 1);
  httptest::StartFolders(reports + "/index.html", {log});
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", reports.c_str());
  gInputLogs.count = 0;

  for (const char* option : {"out", "dnrfile", "database_file", "billingsetup_outputfile"}) {
    for (const auto& [path, reason] : std::vector<std::pair<std::string, std::string>>{
             {rotated, "a folder of logs is never written"},
             {logs + "/new.html", "a folder of logs is never written"},
             {kept, "an existing log is never replaced"}}) {
      const std::string answer = Get("/savesettings.cgi?" + std::string(option) + "=" + path);
      EXPECT_EQ(answer.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << option << "=" << path;
      EXPECT_NE(answer.find(reason), std::string::npos) << option << "=" << path << "\n" << Body(answer);
    }
  }
  EXPECT_EQ(testsupport::ReadFile(rotated), kLogLine);
  EXPECT_EQ(testsupport::ReadFile(kept), kLogLine);
  // A database and a DNS cache are no logs: named again, they are taken.
  const std::string db = reports + "/stats.vdb", cache = reports + "/dns.cache";
  ASSERT_EQ(testsupport::RunXvltx({"-q", "-out", reports + "/db/index.html", "-database_file", db, "-database_active",
                                   log})
                .exit_code,
            0);
  ASSERT_TRUE(testsupport::WriteFile(cache, "# DNS Cache data file\n10.0.0.1,host.example,1790000000\n"));
  for (const std::string& setting : {"database_file=" + db, "dnrfile=" + cache})
    EXPECT_EQ(Get("/savesettings.cgi?" + setting).rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << setting;
  gSettings.database_file[0] = gSettings.dnrfile[0] = 0;

  // Saved while it was a folder; a link to elsewhere by the time the run
  // starts.
  for (const std::string& setting : {"out=" + reports + "/week/index.html", "dnrfile=" + reports + "/week/dns.cache"}) {
    mkdir((reports + "/week").c_str(), 0700);
    ASSERT_EQ(Get("/savesettings.cgi?" + setting + "&log=" + log).rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << setting;
    ASSERT_EQ(rmdir((reports + "/week").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (reports + "/week").c_str()), 0);
    Get("/process.cgi");
    WaitForWebRun();
    const std::string progress = Get("/showprogress.cgi");
    EXPECT_NE(progress.find("The run was refused"), std::string::npos) << setting << "\n" << Body(progress);
    EXPECT_NE(progress.find("outside the start folders"), std::string::npos) << setting;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << setting;
    ASSERT_EQ(unlink((reports + "/week").c_str()), 0);
    std::snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", reports.c_str());
    gSettings.dnrfile[0] = 0;
  }
  // The start value itself, its folder swapped after the start.
  ASSERT_EQ(rename(reports.c_str(), (reports + ".moved").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), reports.c_str()), 0);
  Get("/process.cgi");
  WaitForWebRun();
  EXPECT_NE(Get("/showprogress.cgi").find("The run was refused"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  unlink(reports.c_str());
  gInputLogs.count = 0;
  gSettings.out[0] = 0;
  ClearRunFailures();
}

// A folder the run writes into that becomes a link only once the run goes
// (here a folder named after the log's year, known once the log is read)
// is never followed: the run fails and nothing lands behind the link; the
// ordinary run writes its report there.
TEST_F(HttpAccessTest, AWebRunNeverWritesThroughALinkItMeetsWhileItRuns) {
  testsupport::TempDir dir, elsewhere;
  const std::string reports = dir.file("r"), log = dir.file("access.log");
  mkdir(reports.c_str(), 0700);
  ASSERT_TRUE(testsupport::WriteFile(log, kLogLine));
  SetDefaultSettings(&gSettings, 1);
  // No earlier run's days: {YYYY_BEG} is known only once this run reads its log.
  gRunTotals.first_day = gRunTotals.last_day = 0;
  httptest::StartFolders(reports + "/index.html", {log});
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", reports.c_str());
  gInputLogs.count = 0;
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (reports + "/2023").c_str()), 0);
  const std::string save = "/savesettings.cgi?out=" + reports + "/%7BYYYY_BEG%7D/index.html&log=" + log;
  ASSERT_EQ(Get(save).rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  Get("/process.cgi");
  WaitForWebRun();
  EXPECT_NE(Get("/showprogress.cgi").find("The run failed"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));

  ASSERT_EQ(unlink((reports + "/2023").c_str()), 0);
  ClearRunFailures();
  Get("/process.cgi");
  WaitForWebRun();
  EXPECT_NE(Get("/showprogress.cgi").find("Open the report"), std::string::npos);
  EXPECT_TRUE(testsupport::FileExists(reports + "/2023/index.html"));
  gInputLogs.count = 0;
  SetDefaultSettings(&gSettings, 1);
  ClearRunFailures();
}

// A web run of a log the web named never compresses or deletes it, even
// with log compression and deletion switched on at start.
TEST_F(HttpAccessTest, PostProcessingLeavesWebNamedLogsAlone) {
  testsupport::TempDir dir;
  const std::string log = dir.file("access.log");
  ASSERT_TRUE(testsupport::WriteFile(log, kLogLine));
  const std::string report = dir.file("r/index.html");
  SetDefaultSettings(&gSettings, 1);
  httptest::StartFolders(report, {log});
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s", report.c_str());
  gSettings.postproc_larchive = 1;
  gSettings.postproc_deletelog = 1;
  gInputLogs.count = 0;
  std::string answer = Get("/process.cgi?log=" + log);
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
  WaitForWebRun();
  EXPECT_TRUE(testsupport::FileExists(report));
  EXPECT_EQ(testsupport::ReadFile(log), kLogLine);
  EXPECT_FALSE(testsupport::FileExists(log + ".gz"));
  // The progress page ends on the report's link, and the logs page lists
  // the log the run read.
  std::string progress = Body(Get("/showprogress.cgi"));
  EXPECT_NE(progress.find("<A HREF=\"/report/index.html\">Open the report</A>"), std::string::npos) << progress;
  EXPECT_EQ(progress.find("Refresh"), std::string::npos);
  EXPECT_NE(Body(Get("/logs")).find(HtmlText(log.c_str())), std::string::npos);
  gInputLogs.count = 0;
  SetDefaultSettings(&gSettings, 1);
}

TEST_F(HttpAccessTest, SettingsXmlShowsLogCompressionOnOff) {
  gSettings.postproc_larchive = 1;
  gSettings.postproc_lcompressor = 0;
  EXPECT_NE(Body(Get("/settings.xml")).find("<setting name=\"post_compresslog\" type=\"bool\" value=\"true\"/>"),
            std::string::npos);
  gSettings.postproc_larchive = 0;
  gSettings.postproc_lcompressor = 2;
  EXPECT_NE(Body(Get("/settings.xml")).find("<setting name=\"post_compresslog\" type=\"bool\" value=\"false\"/>"),
            std::string::npos);
  gSettings.postproc_lcompressor = 0;
}

// A settings change made while a query runs is kept, and the query's logs
// do not stay in the input list.
TEST_F(HttpAccessTest, AQueryNeitherUndoesSettingsChangesNorLeavesItsLogs) {
  testsupport::TempDir dir;
  std::string big = dir.file("big.log");
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += kLogLine;
  ASSERT_TRUE(testsupport::WriteFile(big, lines));
  httptest::StartFolders(dir.file("r/index.html"), {big});
  {
    std::lock_guard<std::recursive_mutex> lock(HttpRunLock);
    gSettings.sort = 0;
    gSettings.ignorecase = 0;
    gInputLogs.count = 0;
    AddInputLog("/kept/one.log", 0);
  }
  std::thread query([&] { Get("/query?ignorecase=1&progress=1&file=" + big + "&stat=summary"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Get("/savesettings.cgi?sort=3");
  query.join();
  std::lock_guard<std::recursive_mutex> lock(HttpRunLock);
  EXPECT_EQ(gSettings.sort, 3);
  EXPECT_EQ(gSettings.ignorecase, 0);
  ASSERT_EQ(gInputLogs.count, 1);
  EXPECT_STREQ(gInputLogs.names[0], "/kept/one.log");
  gInputLogs.count = 0;
  gSettings.sort = 0;
}

// Connection threads of the HTTP server, by the name they give themselves.
int ConnectionThreadCount() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    if (testsupport::ReadFile(task.path().string() + "/comm") == "xvltx-http\n") ++count;
  return count;
}

// While every connection thread waits (here on the run lock), further
// requests wait for one instead of each getting a thread of its own.
TEST_F(HttpAccessTest, ConnectionThreadsAreCapped) {
  Get("/ver");
  const int kClients = 100;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  {
    std::unique_lock<std::recursive_mutex> lock(HttpRunLock);
    for (int i = 0; i < kClients; ++i)
      clients.emplace_back([&] {
        const std::string answer =
            RawRequest("GET /settings.xml HTTP/1.0\r\n" + httptest::CookieLine() + "\r\n", true, false);
        if (answer.rfind("HTTP/1.0 200 OK\r\n", 0) == 0) ++answered;
      });
    // Threads start at the machine's pace: wait until they all stand, or
    // long enough that a missing one is a fault, not a slow machine.
    int workers = ConnectionThreadCount();
    for (int waited = 0; workers < kHttpMaxWorkers - 4 && waited < 200; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      workers = ConnectionThreadCount();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    workers = ConnectionThreadCount();
    EXPECT_LE(workers, kHttpMaxWorkers);
    EXPECT_GE(workers, kHttpMaxWorkers - 4);
    EXPECT_EQ(answered.load(), 0);
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(answered.load(), kClients);
}

// 50 clients send settings changes, queries with runs, settings reads and
// pages at once for 15 seconds (run under the sanitizers by `make test`).
TEST_F(HttpAccessTest, MixedConcurrentRequestsRace) {
  testsupport::TempDir dir;
  std::string log = dir.file("race.log");
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += kLogLine;
  ASSERT_TRUE(testsupport::WriteFile(log, lines));
  httptest::StartFolders(dir.file("r/index.html"), {log});
  const std::vector<std::string> requests = {
      "/savesettings.cgi?sort=2&report_title=race%20one&ignorecase",
      "/query?ignorecase=1&file=" + log + "&stat=summary",
      "/settings.xml",
      "/SaveSettings.cgi?sort=1&siteurl=http://x.example/&dnr=0",
      "/query?format=raw&stat=pages",
      "/",
      "/logs",
      "/settings.xml?setting",
      "/showprogress.cgi",
      "/query?date=all&file=" + log + "&stat=hits",
  };
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 50; ++c)
    clients.emplace_back([&, c] {
      for (size_t i = static_cast<size_t>(c); !stop; ++i)
        if (!Get(requests[i % requests.size()]).empty()) ++answered;
    });
  std::this_thread::sleep_for(std::chrono::seconds(15));
  stop = true;
  for (std::thread& t : clients) t.join();
  EXPECT_GT(answered.load(), 50);
  EXPECT_EQ(Get("/ver").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  std::lock_guard<std::recursive_mutex> lock(HttpRunLock);
  EXPECT_STREQ(gSettings.report_title, "race one");
  gInputLogs.count = 0;
  SetDefaultSettings(&gSettings, 1);
}

}  // namespace
