// How runs and servers end when their reader goes away, when they are
// stopped, and when they are given what they cannot read: the status is the
// one earned and the one line said is true.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/split_run.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char line[200];
    snprintf(line, sizeof line, "10.0.%d.%d - - [01/Mar/2026:10:%02d:%02d +0000] \"GET /p%d.html HTTP/1.0\" 200 %d\n",
             i / 250, i % 250 + 1, (i / 60) % 60, i % 60, i % 50, 100 + i);
    text += line;
  }
  return text;
}

// Connects to the loopback port, trying for up to 20 seconds; -1 when none.
int Connect(uint16_t port) {
  for (int i = 0; i < 200; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

std::string Ask(uint16_t port, const std::string& request) {
  const int s = Connect(port);
  if (s < 0) return "<no connection>";
  send(s, request.data(), request.size(), MSG_NOSIGNAL);
  shutdown(s, SHUT_WR);
  std::string answer = ReadAll(s);
  close(s);
  return answer;
}

// A server of the program: standard output on a pipe that the test may
// close (a `| head -1` that has read its line), standard error kept.
struct Server {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  Server(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env = {}) {
    int o[2], e[2];
    if (pipe(o) != 0 || pipe(e) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(o[1], 1);
      dup2(e[1], 2);
      close(o[0]);
      close(e[0]);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      setenv("VLTXHOME", XVLTX_HOME_DIR, 1);
      setenv("HOME", cwd.c_str(), 1);
      for (const std::string& pair : env) putenv(const_cast<char*>(pair.c_str()));
      std::vector<std::string> all = {XVLTX_BINARY};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(XVLTX_BINARY, argv.data());
      _exit(127);
    }
    close(o[1]);
    close(e[1]);
    out = o[0];
    err = e[0];
  }
  // The first line on standard output, then the pipe is closed.
  std::string FirstLineThenClose() {
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && read(out, &c, 1) == 1) line += c;
    close(out);
    out = -1;
    return line;
  }
  // Sends the signal; the exit status (-1 when killed by a signal) and what
  // standard error held.
  int Stop(int signal_number, std::string* told) {
    kill(pid, signal_number);
    *told = ReadAll(err);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }
};

}  // namespace

// A reader that goes away after the first line (`| head -1`) ends no run:
// the report is written, the status is what the run earned, and no
// temporary or lock file stays.
TEST(RunEndings, AClosedStandardOutputEndsNoRun) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(20000)));
  auto r = RunProgram({"/bin/bash", "-c",
                       std::string(XVLTX_BINARY) + " a.log -o r/ 2>err.txt | head -1; exit ${PIPESTATUS[0]}"},
                      dir.path(), {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "Processing Log 1. 'a.log'\n");
  EXPECT_EQ(ReadFile(dir.file("err.txt")), "");
  EXPECT_NE(ReadFile(dir.file("r/index.html")).find("</HTML>"), std::string::npos);
  auto hidden = RunProgram({"/usr/bin/find", ".", "-name", ".*", "!", "-name", "."}, dir.path());
  EXPECT_EQ(hidden.out, "");
}

// -http, as a service manager runs it: its reader may go after the first
// line (a run from the web then writes its progress into nothing, and the
// server serves on), and SIGTERM or SIGINT is its normal end: status 0, one
// line.
TEST(RunEndings, AServerStopsCleanly) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(2000)));
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    const uint16_t port = testsupport::FreePort();
    const std::string out = "r" + std::to_string(signal_number);
    Server server({"-http", std::to_string(port), "a.log", "-o", out + "/index.html"}, dir.path());
    const std::string first = server.FirstLineThenClose();
    const size_t token_at = first.find("?token=");
    ASSERT_NE(token_at, std::string::npos) << first;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string token = first.substr(token_at + 7, first.find_first_of("\r\n", token_at) - token_at - 7);
    const std::string welcome = Ask(port, "GET /?token=" + token + " HTTP/1.0\r\n" + host + "\r\n");
    const size_t cookie_at = welcome.find("xvltx_token=");
    ASSERT_NE(cookie_at, std::string::npos) << welcome;
    const std::string cookie = welcome.substr(cookie_at, welcome.find_first_of(";\r", cookie_at) - cookie_at);
    Ask(port, "GET /process.cgi HTTP/1.0\r\n" + host + "Cookie: " + cookie + "\r\n\r\n");
    for (int i = 0; i < 300 && !FileExists(dir.file(out + "/index.html")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(FileExists(dir.file(out + "/index.html")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Ask(port, "GET / HTTP/1.0\r\n" + host + "\r\n").rfind("HTTP/1.", 0), 0u);
    std::string told;
    EXPECT_EQ(server.Stop(signal_number, &told), 0);
    EXPECT_EQ(told, "xvltx: stopped\n");
  }
  // The remote console's server too.
  const uint16_t port = testsupport::FreePort();
  Server console({"-server", "-remoteloginon", "-remotelogin_port", std::to_string(port)}, dir.path(),
                 {"XVLTX_CONSOLE_PASSWORD=Kq7-vWz2-pLx9-Rt4m"});
  const int s = Connect(port);
  ASSERT_GE(s, 0);
  close(s);
  std::string told;
  EXPECT_EQ(console.Stop(SIGTERM, &told), 0);
  EXPECT_EQ(told, "xvltx: stopped\n");
}

// Data on standard input or a pipe is refused in one line that says how to
// read it instead.
TEST(RunEndings, StandardInputIsRefusedSayingWhatToDo) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(5)));
  const std::string how = "save the data to a file and name that file (.gz and .bz2 files are read directly)\n";
  struct Case {
    std::string script;
    std::string told;
  } cases[] = {
      {"cat a.log | exec " + std::string(XVLTX_BINARY) + " - -o r/", "xvltx: standard input is not read as a log: -: " + how},
      {"cat a.log | exec " + std::string(XVLTX_BINARY) + " /dev/stdin -o r/",
       "xvltx: cannot use log: /dev/stdin: is a pipe or device, not a log file; " + how},
  };
  for (const Case& c : cases) {
    auto run = RunProgram({"/bin/sh", "-c", c.script + " 2>err.txt"}, dir.path(),
                          {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
    EXPECT_EQ(run.exit_code, 2) << run.out;
    EXPECT_EQ(ReadFile(dir.file("err.txt")), c.told);
    EXPECT_FALSE(FileExists(dir.file("r")));
  }
}

// A command line that only saves settings saves them and ends well; a file
// saved with logs names them, so that it makes the run alone.
TEST(RunEndings, SavingSettingsAloneIsNoRun) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(5)));
  Output r = RunOn({"-saveprefs", "site.vxs"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "settings saved to site.vxs\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.file("site.vxs")).rfind("#Vel", 0), 0u);

  // Logs after -saveprefs are saved too.
  r = RunOn({"-saveprefs", "daily.vxs", "-o", "r/", "a.log", "-q"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string saved = ReadFile(dir.file("daily.vxs"));
  EXPECT_NE(saved.find("\nlog a.log\n"), std::string::npos) << saved;
  r = RunOn({"-r", "daily.vxs", "-o", "again/"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Read 1 of 1 logs, 5 lines"), std::string::npos) << r.out;
  EXPECT_TRUE(FileExists(dir.file("again/index.html")));
}
