// The program in HTTP server mode: the start-up line with the address to
// open, and bounded memory under many idle connections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "http_support.h"
#include "support/test_support.h"

namespace {

// The program serving on a free port; its first output line is kept.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& extra, const char* token = nullptr) {
    port_ = httptest::FreePort();
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      if (chdir(home_.path().c_str()) != 0) _exit(3);
      setenv("VLTXHOME", XVLTX_HOME_DIR, 1);
      setenv("HOME", home_.path().c_str(), 1);
      if (token) setenv("XVLTX_ACCESS_TOKEN", token, 1);
      else unsetenv("XVLTX_ACCESS_TOKEN");
      std::vector<std::string> args = {XVLTX_BINARY, "-http", std::to_string(port_)};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(XVLTX_BINARY, argv.data());
      _exit(4);
    }
    close(out[1]);
    out_ = out[0];
    // The start-up line, within 30 seconds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (first_line_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 500) <= 0) continue;
      char c[256];
      ssize_t n = read(out_, c, sizeof c);
      if (n <= 0) break;
      first_line_.append(c, static_cast<size_t>(n));
    }
    const size_t end = first_line_.find('\n');
    if (end != std::string::npos) rest_ = first_line_.substr(end + 1);
    first_line_ = first_line_.substr(0, end);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // What the server has written after its first line, once it has been
  // quiet for half a second.
  std::string LaterOutput() {
    std::string text;
    text.swap(rest_);
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 500) <= 0) return text;
      char c[4096];
      ssize_t n = read(out_, c, sizeof c);
      if (n <= 0) return text;
      text.append(c, static_cast<size_t>(n));
    }
  }
  const std::string& first_line() const { return first_line_; }
  // Resident memory of the server in kB.
  long RssKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }
  std::string Request(const std::string& text) const {
    int s = Connect();
    if (s < 0) return "<no connection>";
    send(s, text.data(), text.size(), MSG_NOSIGNAL);
    std::string answer = httptest::ReadAll(s);
    close(s);
    return answer;
  }
  // The Cookie header line the server's redirect for the token hands out.
  std::string CookieFor(const std::string& token) const {
    const std::string answer = Request("GET /?token=" + token + " HTTP/1.0\r\n\r\n");
    const size_t at = answer.find("Set-Cookie: xvltx_token=");
    if (at == std::string::npos) return "";
    const size_t start = at + std::strlen("Set-Cookie: ");
    return "Cookie: " + answer.substr(start, answer.find(';', start) - start) + "\r\n";
  }
  int Connect() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(s);
      return -1;
    }
    timeval wait{20, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return s;
  }

 private:
  testsupport::TempDir home_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string first_line_;
  std::string rest_;  // read with the first line
};

TEST(HttpProgram, PrintsTheAddressWithARandomTokenThatOpensThePages) {
  ServerProcess server({});
  std::smatch m;
  const std::string line = server.first_line();
  ASSERT_TRUE(std::regex_match(line, m, std::regex("Open http://127\\.0\\.0\\.1:([0-9]+)/\\?token=([0-9a-f]{64})")))
      << line;
  EXPECT_EQ(m[1].str(), std::to_string(server.port()));
  const std::string token = m[2].str();
  std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  // Without the token: 403; with it in the address: the page and the cookie.
  EXPECT_NE(testsupport::RunProgram({"curl", "-s", "-i", url + "/"}).out.find("403 Forbidden"), std::string::npos);
  testsupport::TempDir jar;
  std::string cookies = jar.file("cookies");
  std::string first = testsupport::RunProgram({"curl", "-s", "-i", "-c", cookies, url + "/?token=" + token}).out;
  // The cookie is set and the browser sent on without the token in the
  // address; no page sends a Referer.
  EXPECT_EQ(first.rfind("HTTP/1.0 303 See Other\r\n", 0), 0u) << first;
  EXPECT_NE(first.find("\r\nLocation: /\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\r\nReferrer-Policy: no-referrer\r\n"), std::string::npos) << first;
  std::string followed =
      testsupport::RunProgram({"curl", "-s", "-i", "-L", "-c", cookies, "-b", cookies, url + "/?token=" + token}).out;
  EXPECT_NE(followed.find("HTTP/1.0 200 OK\r\n"), std::string::npos) << followed;
  // The browser's later requests carry the cookie only.
  std::string later = testsupport::RunProgram({"curl", "-s", "-i", "-b", cookies, url + "/settings.xml"}).out;
  EXPECT_EQ(later.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << later;
  // The start-up line is the only place the token shows; request lines
  // are printed only when debugging.
  std::string output = server.LaterOutput();
  EXPECT_EQ(output.find("REC:"), std::string::npos) << output.substr(0, 2000);
  EXPECT_EQ(output.find(token), std::string::npos);
}

TEST(HttpProgram, IdleConnectionsKeepMemoryBoundedAndRequestsAnswered) {
  const std::string token = "0123456789abcdef0123456789ABCDEF";
  ServerProcess server({}, token.c_str());
  ASSERT_EQ(server.first_line(), "Open http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + token);
  const std::string ver = "GET /ver HTTP/1.0\r\n" + server.CookieFor(token) + "\r\n";
  ASSERT_NE(server.Request(ver).find("Version information"), std::string::npos);
  const long before = server.RssKb();
  ASSERT_GT(before, 0);

  std::vector<int> idle;
  for (int i = 0; i < 2000; ++i) {
    int s = server.Connect();
    if (s >= 0) idle.push_back(s);
  }
  EXPECT_GE(idle.size(), 1900u);
  usleep(500000);
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(server.Request(ver).find("Version information"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const long after = server.RssKb();
  // A connection without a request holds no thread and no buffer.
  EXPECT_LT(after - before, 40 * 1024) << before << " kB -> " << after << " kB";
  for (int s : idle) close(s);
  EXPECT_NE(server.Request(ver).find("Version information"), std::string::npos);
}

// The token: never on the command line (every local account reads the
// process list), at least 32 hex digits, from a settings file or the
// environment.
TEST(HttpProgram, TheTokenComesFromASettingsFileOrTheEnvironmentAndIsStrong) {
  testsupport::TempDir dir;
  const std::string strong = "00112233445566778899aabbccddeeff";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* message;
  } cases[] = {
      {{"-http", "-access_token", strong}, {}, "xvltx: -access_token is not taken on the command line"},
      {{"-http"}, {"XVLTX_ACCESS_TOKEN=abc"}, "xvltx: access token refused: XVLTX_ACCESS_TOKEN: it must be"},
      {{"-http"}, {"XVLTX_ACCESS_TOKEN=" + strong.substr(1) + "g"}, "xvltx: access token refused"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back("HOME=" + dir.path());
    auto run = testsupport::RunXvltx(c.args, dir.path(), env);
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Open http"), std::string::npos) << run.out;
  }
  // From a settings file: served with it, and absent from the process's
  // arguments.
  const std::string settings = dir.file("server.vxs");
  ASSERT_TRUE(testsupport::WriteFile(settings, "#Vel\naccess_token " + strong + "\n"));
  ServerProcess server({"-settingsfile", settings});
  EXPECT_EQ(server.first_line(), "Open http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + strong);
  EXPECT_NE(server.Request("GET /ver HTTP/1.0\r\n" + server.CookieFor(strong) + "\r\n").find("Version"),
            std::string::npos);
  EXPECT_EQ(testsupport::RunProgram({"ps", "-eo", "args"}).out.find(strong), std::string::npos);
}

// Passwords given on the command line are gone from the process's
// arguments (what every local account reads) before the server serves; an
// address keeps all but its password. The program is told once per option.
TEST(HttpProgram, SecretsOnTheCommandLineAreWipedBeforeAnyWork) {
  const std::vector<std::string> args = {"-postproc_rpass", "r-secret", "-postproc_lpass", "l-secret",
                                         "-proxy_password", "p-secret", "-post_reportloc",
                                         "ftp://u:a/b-secret@h.example/r", "-post_logloc",
                                         "ftp://v:x@y,secret@h.example/l"};
  ServerProcess server(args);
  ASSERT_NE(server.first_line().find("Open http"), std::string::npos) << server.first_line();
  std::ifstream file("/proc/" + std::to_string(server.pid()) + "/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  EXPECT_EQ(cmdline.find("secret"), std::string::npos) << cmdline;
  EXPECT_NE(cmdline.find("ftp://u:**********@h.example/r"), std::string::npos) << cmdline;
  EXPECT_NE(cmdline.find("-postproc_rpass ********"), std::string::npos) << cmdline;

  testsupport::TempDir dir;
  auto run = testsupport::RunXvltx({"-postproc_rpass", "r-secret", "-proxy_password", "p-secret", "missing.log"},
                                   dir.path(), {"HOME=" + dir.path()});
  EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
  for (const char* option : {"-postproc_rpass", "-proxy_password"})
    EXPECT_NE(run.out.find(std::string("xvltx: warning: a password on the command line is readable by every local "
                                       "account: ") +
                           option + ": it was wiped from the process's arguments; put it in a settings file instead"),
              std::string::npos)
        << run.out;
}

// The server appends its requests to "debug_log.txt" in its working folder
// while debugging. "Save settings" never turns that on; and a debug log
// turned on at start is never written through a link planted at its name.
TEST(HttpProgram, DebugPrintFromTheWebNeverWritesThroughAPlantedLink) {
  testsupport::TempDir dir;
  const std::string victim = dir.file("victim.txt");
  ASSERT_TRUE(testsupport::WriteFile(victim, "keep\n"));
  const std::string token = "0123456789abcdef0123456789abcdef";
  for (bool debug_at_start : {false, true}) {
    ServerProcess server(debug_at_start ? std::vector<std::string>{"-debug"} : std::vector<std::string>{},
                         token.c_str());
    ASSERT_NE(server.first_line().find("Open http"), std::string::npos) << server.first_line();
    char cwd[4096];
    const ssize_t n = readlink(("/proc/" + std::to_string(server.pid()) + "/cwd").c_str(), cwd, sizeof cwd - 1);
    ASSERT_GT(n, 0);
    const std::string planted = std::string(cwd, static_cast<size_t>(n)) + "/debug_log.txt";
    const std::string cookie = server.CookieFor(token);
    ASSERT_NE(cookie, "");
    const std::string ver = "GET /ver HTTP/1.0\r\n" + cookie + "\r\n";
    ASSERT_NE(server.Request(ver).find("Version"), std::string::npos);
    // Debugging from the start writes the server's own file there.
    EXPECT_EQ(testsupport::FileExists(planted), debug_at_start);
    // A server debugging from the start may write its line of that request
    // just after answering: plant the link once its own file is there.
    bool linked = false;
    for (int tries = 0; tries < 50 && !linked; ++tries) {
      unlink(planted.c_str());
      linked = symlink(victim.c_str(), planted.c_str()) == 0;
      if (!linked) usleep(20000);
    }
    ASSERT_TRUE(linked) << std::strerror(errno);
    const std::string answer =
        server.Request("GET /savesettings.cgi?debugprint=1&debug&debugarg HTTP/1.0\r\n" + cookie + "\r\n");
    for (const char* option : {"debugprint", "debug", "debugarg"})
      EXPECT_NE(answer.find(std::string("Refused: ") + option + ": not allowed from the web"), std::string::npos)
          << option << "\n" << answer;
    EXPECT_EQ(answer.find("Saved:"), std::string::npos);
    EXPECT_NE(server.Request(ver).find("Version"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(victim), "keep\n") << (debug_at_start ? "debugging from the start" : "");
    struct stat st;
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

}  // namespace

namespace {

// A run from the web through `server`, waited for; the progress page's
// body at the end.
std::string RunFromTheWeb(ServerProcess& server, const std::string& cookie) {
  server.Request("GET /process.cgi HTTP/1.0\r\n" + cookie + "\r\n");
  for (int i = 0; i < 1200; ++i) {
    const std::string page = server.Request("GET /showprogress.cgi HTTP/1.0\r\n" + cookie + "\r\n");
    if (page.find("Refresh") == std::string::npos && page.find("ID=result><P") != std::string::npos) return page;
    usleep(50000);
  }
  return "<the run did not end>";
}

std::string CombinedLines(const std::string& page, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "10.0.0." + std::to_string(i + 1) + " - - [07/Mar/2024:10:0" + std::to_string(i % 10) +
            ":00 +0000] \"GET /" + page + " HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0\"\n";
  return text;
}

}  // namespace

// A quoted pattern is kept and looked at again at each run from the web:
// a log that appeared after the start is read too, also when the pattern
// matched nothing at start.
TEST(HttpProgram, EachRunReadsTheLogsThePatternNamesThen) {
  testsupport::TempDir work;
  const std::string logs = work.file("logs");
  ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
  const char* token = "0123456789abcdef0123456789abcdef";
  ServerProcess server({logs + "/*.log", "-o", work.file("out/index.html")}, token);
  ASSERT_EQ(server.first_line().rfind("Open http://", 0), 0u) << server.first_line();
  const std::string cookie = server.CookieFor(token);
  ASSERT_FALSE(cookie.empty());
  // Its folder is one the settings page may name logs below.
  const std::string settings = server.Request("GET / HTTP/1.0\r\n" + cookie + "\r\n");
  EXPECT_NE(settings.find("Logs to analyse (one a line, below "), std::string::npos) << settings;
  EXPECT_NE(settings.find(logs), std::string::npos) << settings;

  ASSERT_TRUE(testsupport::WriteFile(logs + "/a.log", CombinedLines("a.html", 3)));
  std::string first = RunFromTheWeb(server, cookie);
  EXPECT_NE(first.find("Finished"), std::string::npos) << first;
  std::string known = server.Request("GET /logs HTTP/1.0\r\n" + cookie + "\r\n");
  EXPECT_NE(known.find(logs + "/a.log"), std::string::npos) << known;
  EXPECT_EQ(known.find(logs + "/b.log"), std::string::npos) << known;

  ASSERT_TRUE(testsupport::WriteFile(logs + "/b.log", CombinedLines("b.html", 2)));
  std::string second = RunFromTheWeb(server, cookie);
  EXPECT_NE(second.find("Finished"), std::string::npos) << second;
  known = server.Request("GET /logs HTTP/1.0\r\n" + cookie + "\r\n");
  EXPECT_NE(known.find(logs + "/b.log"), std::string::npos) << known;
}

// Started without logs, the server says how to give them and which folders
// its settings page takes logs from; a run says the same.
TEST(HttpProgram, WithoutLogsItSaysHowToGiveThem) {
  testsupport::TempDir work;
  const char* token = "0123456789abcdef0123456789abcdef";
  ServerProcess server({"-o", work.file("out/index.html")}, token);
  ASSERT_EQ(server.first_line().rfind("Open http://", 0), 0u) << server.first_line();
  const std::string told = server.LaterOutput();
  EXPECT_NE(told.find("There are no logs to analyse: name logs below "), std::string::npos) << told;
  EXPECT_NE(told.find("start the server with the logs or a quoted pattern after -http PORT"), std::string::npos)
      << told;
  const std::string cookie = server.CookieFor(token);
  const std::string page = RunFromTheWeb(server, cookie);
  EXPECT_NE(page.find("There are no logs to analyse: name logs below "), std::string::npos) << page;
}
