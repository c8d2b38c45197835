#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "net/http_server.h"
#include "reports/live_output.h"
#include "http_support.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

using httptest::Body;
using httptest::Curl;
using httptest::Get;
using httptest::RawRequest;
using httptest::WaitForWebRun;

namespace {

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(httptest::ServerPort(), 0); }
};

TEST_F(HttpServerTest, RootSendsTheIndexPageWithPlaceholdersFilled) {
  gSettings.dnr = 1;
  gSettings.ignorecase = 0;
  std::snprintf(gSettings.siteurl, sizeof gSettings.siteurl, "%s", "http://x/\"><script>");
  std::string answer = Curl("/");
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("Content-Type: text/html\r\n\r\n"), std::string::npos);
  // The radio of the current value is checked, the others stay unchecked;
  // the placeholder stays in its line.
  EXPECT_NE(answer.find("<!--[DNR]--><LABEL><INPUT TYPE=radio NAME=dnr value=\"1\"   checked>"), std::string::npos) << answer;
  EXPECT_NE(answer.find("NAME=dnr value=\"0\" unchecked>"), std::string::npos);
  EXPECT_NE(answer.find("NAME=ignorecase value=\"1\" unchecked>"), std::string::npos);
  // A setting text is escaped where it lands.
  EXPECT_EQ(answer.find("<script>"), std::string::npos);
  EXPECT_NE(answer.find("http://x/&quot;&gt;&lt;script&gt;"), std::string::npos);
  gSettings.siteurl[0] = 0;
}

TEST_F(HttpServerTest, MissingPageAndRefusedPathsGetThe404Page) {
  std::string answer = Curl("/nosuch<b>.html");
  EXPECT_EQ(answer.rfind("HTTP/1.0 404 ERR\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("<H3>Error 404, file not found</H3><HR><BR>/nosuch&lt;b&gt;.html"), std::string::npos);

  // A file that exists one level above the page folder, asked for in every
  // spelling of leaving the folder.
  for (const char* path : {"/../VTXSettings.txt", "/..%2fVTXSettings.txt", "/%2e%2e/VTXSettings.txt",
                           "/http_config/../../VTXSettings.txt", "//etc/passwd", "/..%5cVTXSettings.txt",
                           "/index.html%00.txt"}) {
    std::string refused = Get(path);
    EXPECT_EQ(refused.rfind("HTTP/1.0 404 ERR\r\n", 0), 0u) << path << "\n" << refused;
    EXPECT_EQ(refused.find("Search Engines"), std::string::npos) << path;
  }
}

TEST_F(HttpServerTest, QueryPartOfAPageNameIsNotPartOfTheFile) {
  std::string answer = Get("/nolive.html?x=../../VTXSettings.txt");
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_NE(answer.find("No live report"), std::string::npos);
}

TEST_F(HttpServerTest, ReportFilesComeOnlyFromTheOutputFolder) {
  testsupport::TempDir dir;
  std::string outside_dir = dir.file("outside");
  std::string report_dir = dir.file("report");
  mkdir(outside_dir.c_str(), 0700);
  mkdir(report_dir.c_str(), 0700);
  ASSERT_TRUE(testsupport::WriteFile(report_dir + "/a.gif", "GIF89a-bytes"));
  ASSERT_TRUE(testsupport::WriteFile(report_dir + "/index.html", "<p>[OUT] report</p>\n"));
  ASSERT_TRUE(testsupport::WriteFile(outside_dir + "/secret.txt", "top secret"));
  ASSERT_EQ(symlink((outside_dir + "/secret.txt").c_str(), (report_dir + "/link.txt").c_str()), 0);
  httptest::StartFolders(report_dir + "/index.html", {});
  // A later change of the output path does not move the served folder.
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s/secret.txt", outside_dir.c_str());

  std::string gif = Curl("/report/a.gif");
  EXPECT_NE(gif.find("Content-Type: image/gif\r\n\r\n"), std::string::npos) << gif;
  EXPECT_EQ(Body(gif), "GIF89a-bytes");
  // Report pages are sent unchanged.
  EXPECT_EQ(Body(Curl("/report/index.html")), "<p>[OUT] report</p>\n");
  EXPECT_EQ(Body(Curl("/report/")), "<p>[OUT] report</p>\n");

  for (const char* path : {"/report/../outside/secret.txt", "/report/..%2Foutside%2Fsecret.txt", "/report/link.txt",
                           "/report//etc/passwd", "/report/missing.gif"}) {
    std::string answer = Get(path);
    EXPECT_EQ(answer.rfind("HTTP/1.0 404 ERR\r\n", 0), 0u) << path;
    EXPECT_EQ(answer.find("top secret"), std::string::npos) << path;
  }
  gSettings.out[0] = 0;
}

// The method is exactly GET: any other word, "GETX" and "get" included,
// is answered 405 and nothing else happens.
TEST_F(HttpServerTest, MalformedRequestsGetNoAnswerAndOtherMethods405) {
  EXPECT_EQ(RawRequest("GET / HTTP/1.0"), "");  // no line feed
  for (const char* line : {"POST / HTTP/1.0", "PUT / HTTP/1.0", "GETX /ver HTTP/1.0", "get /ver HTTP/1.0",
                           "GET\t/ver HTTP/1.0", "GET/ver HTTP/1.0"}) {
    const std::string answer = RawRequest(line + std::string("\r\n") + httptest::CookieLine() + "\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.0 405 Method Not Allowed\r\n", 0), 0u) << line << answer;
    EXPECT_NE(answer.find("\r\nAllow: GET\r\n"), std::string::npos) << line;
    EXPECT_EQ(answer.find("Version information"), std::string::npos) << line;
  }
  // Larger than a request may be, though it ends in a line feed.
  std::string big = "GET /ver HTTP/1.0\r\nX-Fill: " + std::string(25000, 'a') + "\r\n\r\n";
  EXPECT_EQ(RawRequest(big), "");
}

// A request no connection thread can take is answered 503 at once, never
// dropped without a word; once threads start again, requests are served.
TEST_F(HttpServerTest, NoConnectionThreadMeans503) {
  if (testsupport::ThreadsNamed("xvltx-http") > 0) GTEST_SKIP() << "connection threads already run in this process";
  const auto kept = HttpThreadStarter;
  HttpThreadStarter = [](ThreadFunc, int, pthread_t*) { return 0; };
  const auto start = std::chrono::steady_clock::now();
  const std::string answer = Get("/ver");
  HttpThreadStarter = kept;
  EXPECT_EQ(answer.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("Content-Type: text/html\r\n\r\n<!DOCTYPE HTML PUBLIC"), std::string::npos) << answer;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(testsupport::ThreadsNamed("xvltx-http"), 0);
  EXPECT_NE(Get("/ver").find("Version information"), std::string::npos);
}

// A server whose own thread cannot start says so, ends with status 6 and
// never prints the address to open.
TEST(HttpServerStart, NoThreadMeansNoServerAndAFailure) {
  if (HttpListener >= 0) GTEST_SKIP() << "a server already runs in this process";
  SetDefaultSettings(&gSettings, 1);
  ClearRunFailures();
  const auto kept = HttpThreadStarter;
  HttpThreadStarter = [](ThreadFunc, int, pthread_t*) { return 0; };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int served = RunHttpServer(httptest::FreePort());
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  HttpThreadStarter = kept;
  EXPECT_EQ(served, 0);
  EXPECT_EQ(RunExitStatus(), kExitStopped);
  EXPECT_EQ(out.find("Open http"), std::string::npos) << out;
  EXPECT_NE(err.find("cannot start the HTTP server's thread"), std::string::npos) << err;
  EXPECT_EQ(HttpListener, -1);
  ClearRunFailures();
}

TEST_F(HttpServerTest, RequestArrivingInPiecesIsAnswered) {
  int s = httptest::Connect(httptest::ServerPort());
  ASSERT_GE(s, 0);
  send(s, "G", 1, 0);
  usleep(50000);
  std::string rest = "ET /ver HTTP/1.0\r\nUser-Agent: Profiler 2\r\n" + httptest::CookieLine() + "\r\n";
  send(s, rest.data(), rest.size(), 0);
  std::string answer = httptest::ReadAll(s);
  close(s);
  EXPECT_NE(answer.find("<H3>Version information</H3><HR><BR>4.5 Compatible (5.0.1) (socket="), std::string::npos)
      << answer;
}

TEST_F(HttpServerTest, SettingsXmlEscapesTextsAndMasksPasswords) {
  std::snprintf(gSettings.preproc_location, sizeof gSettings.preproc_location, "%s",
                "ftp://joe:hunter2@logs.example/in");
  std::snprintf(gSettings.post_reportloc, sizeof gSettings.post_reportloc, "%s", "ftp://ann:pw9876@up.example/");
  std::snprintf(gSettings.report_title, sizeof gSettings.report_title, "%s", "A \"b\" <c> & d");
  std::string answer = Curl("/SETTINGS.XML");
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  std::string xml = Body(answer);
  EXPECT_EQ(xml.rfind("<settings>\n<setting name=\"stat_style\" type=\"int\" value=", 0), 0u) << xml.substr(0, 200);
  EXPECT_EQ(xml.find("hunter2"), std::string::npos);
  EXPECT_EQ(xml.find("pw9876"), std::string::npos);
  EXPECT_NE(xml.find("value=\"ftp://joe:*******@logs.example/in\""), std::string::npos);
  EXPECT_NE(xml.find("<setting name=\"report_title\" type=\"string\" value=\"A &quot;b&quot; &lt;c&gt; &amp; d\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<setting name=\"filterIn\">"), std::string::npos);
  EXPECT_EQ(xml.substr(xml.size() - 12), "</settings>\n");
  // The settings themselves are unchanged.
  EXPECT_STREQ(gSettings.preproc_location, "ftp://joe:hunter2@logs.example/in");

  // The query is not decoded and ends at the first blank: "settings"
  // picks the document's opening tag only, "setting" every element.
  EXPECT_EQ(Body(Get("/settings.xml?SETTINGS")), "<settings");
  std::string selected = Body(Get("/settings.xml?setting"));
  EXPECT_EQ(selected.rfind("<settings<setting name=\"stat_style\"", 0), 0u) << selected.substr(0, 100);
  EXPECT_EQ(selected.find('>'), std::string::npos);
  EXPECT_EQ(Body(Get("/settings.xml?nothing")), "");
  gSettings.preproc_location[0] = gSettings.post_reportloc[0] = 0;
}

TEST_F(HttpServerTest, SaveSettingsChangesSettingsButRefusesFileOptions) {
  gSettings.ignorecase = 0;
  gSettings.sort = 0;
  testsupport::TempDir dir;
  std::string target = dir.file("saved.vxs");
  std::string answer = Curl("/savesettings.cgi?ignorecase&sort=2&saveprefs=" + target +
                            "&report_title=50%25%20off%2B");
  // The answer is the settings page again (403: something was refused),
  // with what was saved and what was refused.
  EXPECT_EQ(answer.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u);
  EXPECT_NE(answer.find("<H3>Analysis settings</H3>"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Saved: ignorecase, sort, report_title</P>"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Refused: saveprefs: not allowed from the web</P>"), std::string::npos) << answer;
  EXPECT_EQ(gSettings.ignorecase, 1);
  EXPECT_EQ(gSettings.sort, 2);
  EXPECT_FALSE(testsupport::FileExists(target));
  // Names and values are decoded once.
  EXPECT_STREQ(gSettings.report_title, "50% off+");
  gSettings.ignorecase = 0;
  gSettings.sort = 0;
}

// "Save settings" says exactly what was saved, and line by line what was
// refused and why; a refused option never shows as saved, and a secret
// value is never shown back.
TEST_F(HttpServerTest, SaveSettingsTellsEachRefusalAndItsReason) {
  testsupport::TempDir dir;
  httptest::StartFolders(dir.file("r/index.html"), {});
  const std::string token = "00112233445566778899aabbccddeeff";
  std::string answer =
      Curl("/savesettings.cgi?access_token=" + token + "&post_compresslog&preproc_on&settingsfile=/etc/x.vxs"
           "&nosuchsetting=1&out=/etc/x.html&sort=1");
  EXPECT_EQ(answer.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << answer.substr(0, 200);
  const std::string body = Body(answer);
  EXPECT_NE(body.find("<P CLASS=ok>Saved: sort</P>"), std::string::npos) << body;
  for (const char* line : {"Refused: access_token: not allowed from the web", "Refused: post_compresslog: not allowed from the web",
                           "Refused: preproc_on: not allowed from the web", "Refused: settingsfile: not allowed from the web",
                           "Refused: nosuchsetting: unknown setting", "Refused: out: /etc/x.html: outside the start folders"})
    EXPECT_NE(body.find(std::string("<P CLASS=error>") + line + "</P>"), std::string::npos) << line << "\n" << body;
  EXPECT_EQ(body.find(token), std::string::npos);
  EXPECT_EQ(gSettings.postproc_larchive, 0);
  EXPECT_EQ(gSettings.preproc_on, 0);
  EXPECT_EQ(std::string(gSettings.out).find("/etc/"), std::string::npos);
  gSettings.sort = 0;
}

TEST_F(HttpServerTest, LiveReportWithoutRealTimeSendsTheNoLivePage) {
  gSettings.realtimeinterval = 0;
  std::string answer = Curl("/livereport/");
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_NE(answer.find("<H3>No live report</H3>"), std::string::npos);
  gSettings.realtimeinterval = 5;
  gSettings.reportformat = 2;
  EXPECT_EQ(Get("/livereport/").rfind("HTTP/1.0 404 ERR\r\n", 0), 0u);
  gSettings.realtimeinterval = 0;
  gSettings.reportformat = 0;
}

TEST_F(HttpServerTest, ProgressPageWithoutARunDoesNotReload) {
  WaitForWebRun();
  std::string body = Body(Curl("/showprogress.cgi"));
  EXPECT_EQ(body.find("Refresh"), std::string::npos) << body;
}

// Every HTML page the server writes, from its page files, its own pages,
// its refusals and the query interface: the doctype of the reports, and
// UTF-8 declared in the head.
TEST_F(HttpServerTest, EveryHtmlPageHasTheDoctypeAndDeclaresUtf8) {
  gSettings.realtimeinterval = 0;
  const std::string cookie = httptest::CookieLine();
  struct Page {
    const char* what;
    std::string answer;
  };
  const Page pages[] = {
      {"settings", Curl("/")},
      {"settings saved", Curl("/savesettings.cgi?sort=2")},
      {"no live report", Curl("/livereport/")},
      {"progress", Curl("/showprogress.cgi")},
      {"version", Curl("/ver")},
      {"known logs", Curl("/logs")},
      {"404", Curl("/nosuch.html")},
      {"refused run", Curl("/process.cgi?log=/etc/passwd")},
      {"query help", Curl("/query?help")},
      {"query answer", Curl("/query?format=html&stat=summary")},
      {"no token", Curl("/", false)},
      {"token redirect", Curl(std::string("/?token=") + httptest::kToken, false)},
      {"405", RawRequest("POST / HTTP/1.0\r\n" + cookie + "\r\n")},
      {"400", RawRequest("GET /ver HTTP/1.0\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n" + cookie + "\r\n")},
  };
  for (const Page& page : pages) {
    EXPECT_NE(page.answer.find("Content-Type: text/html\r\n"), std::string::npos) << page.what << "\n" << page.answer;
    const std::string body = Body(page.answer);
    EXPECT_EQ(body.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<HTML><HEAD>", 0), 0u)
        << page.what << "\n" << body;
    size_t meta = body.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
    EXPECT_LT(meta, body.find("</HEAD>")) << page.what << "\n" << body;
    EXPECT_EQ(body.find("<HTML>", 1 + body.find("<HTML>")), std::string::npos) << page.what << "\n" << body;
  }
  gSettings.sort = 0;
}

TEST(HttpHelpers, UrlDecodeQueryInPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a%20b+c", "a b c"}, {"%41%4a%4A", "AJJ"}, {"50%", "50%"}, {"x%4", "x%4"}, {"%zz", "%zz"}};
  for (const Case& c : cases) {
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.in);
    UrlDecodeQueryInPlace(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(HttpHelpers, EchoedRequestLinesHideSecrets) {
  EXPECT_EQ(MaskRequestSecrets("GET /savesettings.cgi?remotelogin_passwd=abc&sort=2 HTTP/1.0"),
            "GET /savesettings.cgi?remotelogin_passwd=***&sort=2 HTTP/1.0");
  EXPECT_EQ(MaskRequestSecrets("GET /savesettings.cgi?post_reportloc=ftp://u:pw@h/x HTTP/1.0"),
            "GET /savesettings.cgi?post_reportloc=ftp://u:**@h/x HTTP/1.0");
  // The access token, in the address or in the cookie.
  EXPECT_EQ(MaskRequestSecrets("GET /query?token=abc123&stat=summary HTTP/1.0"),
            "GET /query?token=******&stat=summary HTTP/1.0");
  EXPECT_EQ(MaskRequestSecrets("Cookie: xvltx_token=abc123"), "Cookie: xvltx_token=******");
  EXPECT_EQ(MaskRequestSecrets("Authorization: Basic dXNlcjpwdw=="), "Authorization: Basic ****");
  EXPECT_EQ(MaskRequestSecrets("GET /savesettings.cgi?post_reportloc=ftp://u:a/b@h/x HTTP/1.0"),
            "GET /savesettings.cgi?post_reportloc=ftp://u:***@h/x HTTP/1.0");
}

TEST(HttpHelpers, HeaderKinds) {
  char header[600];
  BuildHttpHeader(header, "x.png", kHttpKindFile);
  EXPECT_STREQ(header,
               "HTTP/1.0 200 OK\r\nServer: VeltraxOskel (3.5)  (Windows)\r\nAccept-Ranges: bytes\r\n"
               "Connection: close\r\nReferrer-Policy: no-referrer\r\nContent-Type: image/png\r\n\r\n");
  // Files of the report folder by their extension, in any case.
  for (const auto& [path, type] : std::vector<std::pair<const char*, const char*>>{
           {"a/b.GIF", "image/gif"}, {"c.jpg", "image/jpeg"}, {"d.pdf", "application/pdf"},
           {"e.xls", "application/vnd.ms-excel"}, {"f.csv", "text/csv"}, {"g.rtf", "application/rtf"},
           {"dir.gif/h", "application/octet-stream"}, {"i.x\r\nSet-Cookie: a", "application/octet-stream"}}) {
    BuildHttpHeader(header, path, kHttpKindFile);
    EXPECT_NE(std::strstr(header, (std::string("\r\nContent-Type: ") + type + "\r\n\r\n").c_str()), nullptr) << path;
  }
  BuildHttpHeader(header, "x", kHttpKindText);
  EXPECT_NE(std::strstr(header, "Content-Type: text/plain\r\n\r\n"), nullptr);
  BuildHttpHeader(header, "x", kHttpKindNotFound);
  EXPECT_EQ(std::strncmp(header, "HTTP/1.0 404 ERR\r\n", 18), 0);
}

TEST(HttpHelpers, PlaceholderRowsWorkFromTheUnchangedChunk) {
  gSettings.dnr = 2;
  std::string out;
  EXPECT_EQ(ExpandPlaceholders("[DNR]<input value=\"2\" unchecked>", out), 1);
  EXPECT_EQ(out, "[DNR]<input value=\"2\"   checked>");
  EXPECT_EQ(ExpandPlaceholders("[DNR]<input value=1 unchecked>", out), 0);
  gSettings.dnsAmount = 42;
  EXPECT_EQ(ExpandPlaceholders("n=[DNSNUM];", out), 1);
  EXPECT_EQ(out, "n=42;");
  gSettings.dnr = 0;
}

// The start-up registration hands the reports layer the HTTP server's sender,
// so live report text reaches the browser with its placeholders filled in.
TEST(HttpHelpers, LiveReportTextIsSentExpanded) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int saved = gSettings.dnsAmount;
  gSettings.dnsAmount = 42;
  LiveReportSink sink(fds[1]);
  const std::string text = "n=[DNSNUM];\nplain\n";
  EXPECT_EQ(sink.Send(text.data(), text.size()), 1);
  gSettings.dnsAmount = saved;
  close(fds[1]);
  std::string got;
  char buffer[64];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_EQ(got.rfind("n=42;", 0), 0u) << got;
  EXPECT_NE(got.find("plain\n"), std::string::npos) << got;
}

}  // namespace

// A page of another web site can make the browser send requests here; it
// must not change settings, start runs or read through a rebound name.
TEST(HttpHelpers, RequestsFromOtherSitesAreRefused) {
  struct Case {
    const char* line;
    const char* host;
    const char* origin;
    const char* referer;
    const char* fetch_site;
    int allowed;
  } cases[] = {
      {"GET /savesettings.cgi?sort=2 HTTP/1.0", "", "", "", "", 1},  // typed or curl
      {"GET /savesettings.cgi?sort=2 HTTP/1.1", "127.0.0.1:800", "", "http://127.0.0.1:800/", "same-origin", 1},
      {"GET /savesettings.cgi?sort=2 HTTP/1.1", "localhost:800", "", "", "none", 1},
      {"GET /savesettings.cgi?sort=2 HTTP/1.1", "127.0.0.1:800", "", "https://evil.example/x", "", 0},
      {"GET /process.cgi?log=a.log HTTP/1.1", "127.0.0.1:800", "https://evil.example", "", "", 0},
      {"GET /query?file=a.log HTTP/1.1", "127.0.0.1:800", "", "", "cross-site", 0},
      {"GET /report/index.html HTTP/1.1", "127.0.0.1:800", "", "https://evil.example/", "cross-site", 0},
      {"GET /ver HTTP/1.1", "127.0.0.1:800", "", "", "same-site", 0},
      {"GET /report/index.html HTTP/1.1", "evil.example:800", "", "", "", 0},  // rebound name
  };
  SetHttpOwnPort(800);
  for (const Case& c : cases)
    EXPECT_EQ(IsRequestFromThisServer(c.line, c.host, c.origin, c.referer, c.fetch_site), c.allowed)
        << c.line << " host=" << c.host << " origin=" << c.origin << " referer=" << c.referer;
  SetHttpOwnPort(httptest::ServerPort());
}

TEST_F(HttpServerTest, ACrossSiteSettingsChangeIsNotApplied) {
  gSettings.sort = 0;
  std::string answer = RawRequest(
      "GET /savesettings.cgi?sort=2 HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n" +
      httptest::CookieLine() + "\r\n");
  EXPECT_EQ(gSettings.sort, 0);
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer;
  // A header holding "GET " is not taken for the request line.
  RawRequest("GET /ver HTTP/1.0\r\nX-Note: GET /savesettings.cgi?sort=2 HTTP/1.0\r\n" + httptest::CookieLine() +
             "\r\n");
  EXPECT_EQ(gSettings.sort, 0);
}
