// The remote console against real TCP clients on loopback: the server
// serves side by side on a thread of its own, on an ephemeral port, until a
// client sends "quitapp".
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/checked_output.h"
#include "common/dates.h"
#include "common/run_failures.h"
#include "common/state.h"
#include "engine/core/diagnostics.h"
#include "net/console.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

sockaddr_in ListenerAddress() {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(gConsole.listener, reinterpret_cast<sockaddr*>(&a), &n);
  return a;
}

void CloseListener() {
  if (gConsole.listener < 0) return;
  close(gConsole.listener);
  gConsole.listener = -1;
}

// The exit hook of "quitapp": the console's sockets close as when the
// process ends, and the serving thread returns instead.
int exit_calls = 0;
void QuitServing(int) {
  ++exit_calls;
  CloseListener();
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDateTables();
    SetDefaultSettings(&gSettings, 0);
    gSettings.remoteloginon = 1;
    gConsole.login_timeout = 5;
    gConsole.idle_timeout = 5;
    gConsole.retry_delay_ms = 0;
    gConsole.lockout_failures = 10;
    gConsole.peer_failures.clear();
    OutputLevel = 0;
    exit_calls = 0;
    // A failed or stopped run of an earlier test must not fail this one's.
    SetProcessStatus(0);
    ClearOutputFailure();
    ClearRunFailures();
    OptionServices services = RegisteredOptionServices();
    services.exit_process = QuitServing;
    RegisterOptionServices(services);
    ASSERT_EQ(OpenConsoleListener(0), 0);
    port_ = ntohs(ListenerAddress().sin_port);
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    if (server_.joinable()) Quit();
    CloseListener();
    ConsoleEchoFlag = 0;
    OptionServices services = RegisteredOptionServices();
    services.exit_process = nullptr;
    RegisterOptionServices(services);
    gInputLogs.count = 0;
    OutputLevel = 2;
  }

  // Connects a client and reads the welcome.
  int Connect() {
    int fd = RawConnect();
    EXPECT_EQ(ReadUntil(fd, "Login: "), "Welcome 127.0.0.1\r\nLogin: ");
    return fd;
  }

  // The server starts with the first client, once the test has set its
  // limits.
  int RawConnect(const char* from = "127.0.0.1") {
    if (!server_.joinable()) server_ = std::thread([] { ServeConsoleSessions(); });
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, from, &own.sin_addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }

  // Ends the serving as the program's clients do, from an address of its
  // own so that a wait or lockout of the test's address does not bar it.
  void Quit() {
    int fd = RawConnect("127.0.0.2");
    Send(fd, "vorn\r\nquitapp\r\n");
    bool closed = false;
    EXPECT_EQ(ReadUntil(fd, "", &closed), "Welcome 127.0.0.2\r\nLogin: Granted!\r\nQuit.");
    EXPECT_TRUE(closed);
    close(fd);
    server_.join();
  }

  // Milliseconds until the answer to a line ends with `end`.
  static long TimedLine(int fd, const std::string& line, const std::string& end, std::string* got) {
    auto start = std::chrono::steady_clock::now();
    Send(fd, line);
    *got = ReadUntil(fd, end);
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  }

  static void Send(int fd, const std::string& text) {
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }

  // Reads until the text ends with `end`, the peer closes or 10 s pass.
  static std::string ReadUntil(int fd, const std::string& end, bool* closed = nullptr) {
    std::string got;
    if (closed) *closed = false;
    for (;;) {
      if (!end.empty() && got.size() >= end.size() &&
          got.compare(got.size() - end.size(), end.size(), end) == 0)
        return got;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return got;
      char buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        return got;
      }
      got.append(buf, static_cast<size_t>(n));
    }
  }

  int port_ = 0;
  std::thread server_;
};

// A socket bound to a free loopback port, the address in *a.
int BoundLoopbackSocket(sockaddr_in* a) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  *a = sockaddr_in{};
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(a), sizeof *a) != 0) {
    close(fd);
    return -1;
  }
  socklen_t length = sizeof *a;
  getsockname(fd, reinterpret_cast<sockaddr*>(a), &length);
  return fd;
}

}  // namespace

TEST(ConsolePassword, ComparesWholeTextsExactly) {
  EXPECT_TRUE(ConsolePasswordMatches("vorn", "vorn"));
  for (const char* wrong : {"vornx", "Vorn", "VORN", "vor", "", "vorn "})
    EXPECT_FALSE(ConsolePasswordMatches(wrong, "vorn")) << wrong;
}

TEST_F(Console, SixthWrongPasswordClosesAndANewConnectionStartsAgain) {
  int fd = Connect();
  for (const char* wrong : {"vornx", "VORN", "a", "b", "c"}) {
    Send(fd, std::string(wrong) + "\r\n");
    EXPECT_EQ(ReadUntil(fd, "\r\n"), "Login incorrect\r\n") << wrong;
  }
  Send(fd, "vorn!\r\n");
  bool closed = false;
  EXPECT_EQ(ReadUntil(fd, "", &closed), "Login incorrect, Bye!\r\n");
  EXPECT_TRUE(closed);
  close(fd);

  fd = Connect();
  Send(fd, "vorn\r\n");
  EXPECT_EQ(ReadUntil(fd, "\r\n"), "Granted!\r\n");
  Send(fd, "logout\r\n");
  EXPECT_EQ(ReadUntil(fd, "", &closed), "Bye!\r\n");
  EXPECT_TRUE(closed);
  close(fd);
}

TEST_F(Console, ThreeCommandsInOnePacketRunInOrder) {
  int fd = Connect();
  Send(fd, "vorn\r\nversion please\r\nLOGOUT\r\n");
  bool closed = false;
  EXPECT_EQ(ReadUntil(fd, "", &closed), "Granted!\r\nVeltraxOskel Ver 5.0 (Unix)\r\n\r\nBye!\r\n");
  EXPECT_TRUE(closed);
  close(fd);
}

TEST_F(Console, SilentClientIsTimedOut) {
  gConsole.login_timeout = 1;
  int fd = Connect();
  bool closed = false;
  EXPECT_EQ(ReadUntil(fd, "", &closed), "Timed out, Bye!\r\n");
  EXPECT_TRUE(closed);
  close(fd);
}

TEST_F(Console, OptionLinesChangeSettingsButFileAndShellLinesAreRefused) {
  TempDir dir;
  int fd = Connect();
  Send(fd, "vorn\r\n");
  ReadUntil(fd, "Granted!\r\n");
  std::string out = dir.file("r/index.html");
  std::string saved = dir.file("saved.vxs");
  std::string touched = dir.file("touched");
  Send(fd, "out " + out + "\r\nsaveprefs " + saved + "\r\n!touch " + touched + "\r\n?\r\n");
  std::string got = ReadUntil(fd, "logout      exit session\r\n");
  EXPECT_NE(got.find("not available"), std::string::npos) << got;
  EXPECT_NE(got.find("setprogress set progress stat bar %%\r\n"), std::string::npos);
  EXPECT_NE(got.find("addlog\t     add log to servers memory\r\n"), std::string::npos);
  Send(fd, "logout\r\n");
  ReadUntil(fd, "Bye!\r\n");
  close(fd);
  Quit();
  EXPECT_EQ(std::string(gSettings.out), out);
  EXPECT_FALSE(FileExists(saved));
  EXPECT_FALSE(FileExists(touched));
}

TEST_F(Console, GetconfigSendsThePrivateSettingsFileOnce) {
  int fd = Connect();
  Send(fd, "vorn\r\ngetconfig\r\n");
  std::string got = ReadUntil(fd, "status 0% Ok\r\n");
  Send(fd, "logout\r\n");
  ReadUntil(fd, "Bye!\r\n");
  close(fd);
  Quit();
  std::string file = ReadFile("netconfig.txt");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(got, "Granted!\r\n" + file + "status 0% Ok\r\n");
  struct stat st;
  ASSERT_EQ(stat("netconfig.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  unlink("netconfig.txt");
}

TEST_F(Console, ProclogPushesTheRunsStatusLines) {
  TempDir dir;
  std::string log = dir.file("a.log");
  ASSERT_TRUE(WriteFile(log,
                        "127.0.0.1 - - [01/Jan/2026:00:00:00 +0000] \"GET / HTTP/1.0\" 200 10\n"));
  int fd = Connect();
  Send(fd, "vorn\r\nclearlog\r\nlog " + log + "\r\nout " + dir.file("r/index.html") +
               "\r\nproclog\r\n");
  std::string got = ReadUntil(fd, "status Report Completed.\r\n");
  EXPECT_EQ(got.rfind("Granted!\r\nProcessing...status ", 0), 0u) << got;
  EXPECT_NE(got.find("status Report Completed.\r\n"), std::string::npos) << got;
  EXPECT_TRUE(FileExists(dir.file("r/index.html")));
  Send(fd, "quitapp\r\n");
  bool closed = false;
  std::string rest = ReadUntil(fd, "", &closed);
  ASSERT_GE(rest.size(), 5u) << rest;
  EXPECT_EQ(rest.substr(rest.size() - 5), "Quit.") << rest;
  EXPECT_TRUE(closed);
  close(fd);
  server_.join();
  EXPECT_EQ(exit_calls, 1);
}

TEST(ConsoleServer, RefusesToServeWhenOffOrWithoutPassword) {
  SetDefaultSettings(&gSettings, 0);
  gSettings.remoteloginon = 0;
  EXPECT_EQ(RunConsoleServer(0), -1);
  gSettings.remoteloginon = 1;
  gSettings.remotelogin_passwd[0] = 0;
  EXPECT_EQ(RunConsoleServer(0), -1);
  EXPECT_EQ(gConsole.listener, -1);
  ClearRunFailures();
}

// Every local account knows the built-in password: the program will not
// serve the console with it, and says how to set one.
TEST(ConsoleProgram, RefusesToStartWithTheBuiltInPassword) {
  TempDir dir;
  auto run = testsupport::RunXvltx({"-server", "-remotelogin_port", "0"}, dir.path(), {"HOME=" + dir.path()});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_NE(run.out.find("xvltx: the remote console will not run with the built-in password: set remotelogin_passwd "
                         "in a settings file or XVLTX_CONSOLE_PASSWORD in the environment"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Done."), std::string::npos) << run.out;
}

// Every local account reads a process's arguments: the console password is
// refused there, by either name, before anything is served.
TEST(ConsoleProgram, ThePasswordIsRefusedOnTheCommandLine) {
  TempDir dir;
  for (const char* option : {"-remotelogin_pass", "-remotelogin_passwd", "-REMOTELOGIN_PASS"}) {
    auto run = testsupport::RunXvltx({"-server", "-remoteloginon", "-remotelogin_port", "0", option, "pw-of-mine"},
                                     dir.path(), {"HOME=" + dir.path()});
    EXPECT_EQ(run.exit_code, 1) << option << run.out;
    EXPECT_NE(run.out.find(std::string("xvltx: ") + option +
                           " is not taken on the command line: put remotelogin_passwd in a settings file or the "
                           "password in XVLTX_CONSOLE_PASSWORD"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("pw-of-mine"), std::string::npos) << run.out;
  }
}

// A console whose port cannot be had fails with the output status and
// names the address and the reason.
TEST(ConsoleProgram, APortInUseFailsNamingTheAddress) {
  sockaddr_in a;
  int taken = BoundLoopbackSocket(&a);
  ASSERT_GE(taken, 0);
  ASSERT_EQ(listen(taken, 1), 0);
  const std::string port = std::to_string(ntohs(a.sin_port));
  TempDir dir;
  auto console = testsupport::RunXvltx({"-server", "-remotelogin_port", port}, dir.path(),
                                       {"HOME=" + dir.path(), "XVLTX_CONSOLE_PASSWORD=pw-of-mine"});
  EXPECT_EQ(console.exit_code, 3) << console.out;
  EXPECT_NE(console.out.find("xvltx: cannot listen on: 127.0.0.1:" + port + ": Address already in use"),
            std::string::npos)
      << console.out;
  auto http = testsupport::RunXvltx({"-http", port}, dir.path(), {"HOME=" + dir.path()});
  EXPECT_EQ(http.exit_code, 3) << http.out;
  EXPECT_NE(http.out.find("xvltx: cannot listen on: 127.0.0.1:" + port + ": Address already in use"),
            std::string::npos)
      << http.out;
  EXPECT_EQ(http.out.find("Done."), std::string::npos) << http.out;
  close(taken);
}

// A port below 1024 refused to an ordinary account: the failure says which
// ports it may take, for the console and for the HTTP server alike.
TEST(ConsoleProgram, APrivilegedPortRefusedSaysToChooseOneFrom1024Up) {
  const int port = 1;
  const std::string start = ReadFile("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  if (!start.empty() && std::atoi(start.c_str()) <= port) GTEST_SKIP() << "every account may take low ports here";
  char made[] = "/tmp/xvltx-port-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string top = made;
  ASSERT_EQ(chmod(top.c_str(), 0777), 0);
  testsupport::UnprivilegedRun as_user;
  std::string why;
  if (!testsupport::PrepareUnprivilegedRun(top, &as_user, &why)) {
    testsupport::RemoveTree(top);
    GTEST_SKIP() << why;
  }
  const std::vector<std::string> env = {"VLTXHOME=" + as_user.home, "HOME=" + top,
                                        "XVLTX_CONSOLE_PASSWORD=pw-of-mine"};
  struct Case {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      {{"-server", "-remotelogin_port", "1"},
       "xvltx: cannot listen on: 127.0.0.1:1: Permission denied (ports below 1024 are for root: choose a port "
       "from 1024 up, for example -remotelogin_port 9110)\n"},
      {{"-http", "1"},
       "xvltx: cannot listen on: 127.0.0.1:1: Permission denied (ports below 1024 are for root: choose a port "
       "from 1024 up, for example -http 8080)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"/usr/bin/timeout", "20"};
    argv.insert(argv.end(), as_user.argv.begin(), as_user.argv.end());
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = testsupport::RunProgram(argv, top, env);
    EXPECT_EQ(run.exit_code, 3) << run.out;
    EXPECT_NE(run.out.find(c.told), std::string::npos) << run.out;
  }
  testsupport::RemoveTree(top);
}

// The wait after a wrong password belongs to the address: a new
// connection's first password waits too, however many are open.
TEST_F(Console, TheWaitHoldsAcrossConnections) {
  gConsole.retry_delay_ms = 300;
  int first = Connect();
  std::string got;
  EXPECT_LT(TimedLine(first, "wrong\r\n", "\r\n", &got), 250);
  EXPECT_EQ(got, "Login incorrect\r\n");
  int fresh[3];
  for (int& fd : fresh) fd = Connect();
  // Three wrong tries on three new connections at once: one a wait.
  auto start = std::chrono::steady_clock::now();
  for (int fd : fresh) Send(fd, "wrong\r\n");
  for (int fd : fresh) EXPECT_EQ(ReadUntil(fd, "\r\n"), "Login incorrect\r\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300 + 600 + 1200 - 150));
  // The right password still gets in once the wait is over.
  int owner = Connect();
  EXPECT_GE(TimedLine(owner, "vorn\r\n", "\r\n", &got), 1500);
  EXPECT_EQ(got, "Granted!\r\n");
  for (int fd : fresh) close(fd);
  close(first);
  close(owner);
}

// Links planted where the console writes its files are replaced, never
// followed: the files they point at stay as they were.
TEST_F(Console, PlantedLinksAreNotFollowed) {
  TempDir dir;
  char kept_cwd[4096];
  ASSERT_NE(getcwd(kept_cwd, sizeof kept_cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const std::string victim = dir.file("victim.txt");
  ASSERT_TRUE(WriteFile(victim, "keep me\n"));
  ASSERT_EQ(symlink(victim.c_str(), "netconfig.txt"), 0);
  ASSERT_EQ(symlink(dir.file("created-elsewhere").c_str(), "loglist.dat"), 0);
  int fd = Connect();
  Send(fd, "vorn\r\ngetconfig\r\nshowlogs\r\nlogout\r\n");
  std::string got = ReadUntil(fd, "Bye!\r\n");
  close(fd);
  EXPECT_NE(got.find("status 0% Ok\r\n"), std::string::npos) << got;
  EXPECT_EQ(ReadFile(victim), "keep me\n");
  EXPECT_FALSE(FileExists(dir.file("created-elsewhere")));
  struct stat st;
  ASSERT_EQ(lstat("netconfig.txt", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat("loglist.dat", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(chdir(kept_cwd), 0);
}

// The program in console mode: "-server" first turns the console on; a
// client logs in with the password of the environment, asks for the
// version and ends the process.
TEST(ConsoleProgram, ServesOnTheConfiguredPortUntilQuitapp) {
  sockaddr_in a;
  int probe = BoundLoopbackSocket(&a);
  ASSERT_GE(probe, 0);
  close(probe);
  std::string port = std::to_string(ntohs(a.sin_port));

  TempDir dir;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(3);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("VLTXHOME", XVLTX_HOME_DIR, 1);
    setenv("XVLTX_CONSOLE_PASSWORD", "not-the-built-in", 1);
    execl(XVLTX_BINARY, XVLTX_BINARY, "-server", "-remotelogin_port", port.c_str(), static_cast<char*>(nullptr));
    _exit(4);
  }
  close(out[1]);
  // Once it listens it says so, in one line.
  std::string said;
  char c;
  pollfd wait_line{out[0], POLLIN, 0};
  while (said.find('\n') == std::string::npos && poll(&wait_line, 1, 20000) > 0 && read(out[0], &c, 1) == 1) said += c;
  EXPECT_EQ(said, "The remote console listens on 127.0.0.1:" + port + "\n");
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
      usleep(50000);
    }
  }
  ASSERT_GE(fd, 0);
  std::string hello = "not-the-built-in\r\nver\r\nquitapp\r\n";
  usleep(100000);
  send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[1024];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // A console that did not quit must not outlive the test.
  if (got.size() < 5 || got.compare(got.size() - 5, 5, "Quit.") != 0) kill(child, SIGKILL);
  int status = -1;
  waitpid(child, &status, 0);
  close(out[0]);
  EXPECT_EQ(got,
            "Welcome 127.0.0.1\r\nLogin: Granted!\r\nVeltraxOskel Ver 5.0 (Unix)\r\n\r\nQuit.");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Wrong passwords slow their peer address down, growing with each one and
// across connections; an address with many failures is refused a while.
TEST_F(Console, WrongPasswordsMakeThePeersNextTryWait) {
  gConsole.retry_delay_ms = 200;
  gConsole.lockout_failures = 4;
  int fd = Connect();
  std::string got;
  EXPECT_LT(TimedLine(fd, "wrong1\r\n", "\r\n", &got), 150);
  EXPECT_EQ(got, "Login incorrect\r\n");
  EXPECT_GE(TimedLine(fd, "wrong2\r\n", "\r\n", &got), 150);  // waited 200 ms
  EXPECT_EQ(got, "Login incorrect\r\n");
  EXPECT_GE(TimedLine(fd, "wrong3\r\n", "\r\n", &got), 350);  // waited 400 ms
  EXPECT_EQ(got, "Login incorrect\r\n");
  // The fourth failure of the address ends the connection...
  bool closed = false;
  Send(fd, "wrong4\r\n");
  EXPECT_EQ(ReadUntil(fd, "", &closed), "Login incorrect, Bye!\r\n");
  EXPECT_TRUE(closed);
  close(fd);
  // ...and the address is refused before it can try again.
  fd = RawConnect();
  EXPECT_EQ(ReadUntil(fd, "", &closed), "Too many failed logins, try again later\r\n");
  EXPECT_TRUE(closed);
  close(fd);
}

// Clients side by side: one logged in and idle, one that never logs in,
// and a third that is served meanwhile; the silent one is cut.
TEST_F(Console, ASecondClientIsServedWhileAFirstSitsIdle) {
  gConsole.login_timeout = 1;
  gConsole.idle_timeout = 30;
  int idle = Connect();
  Send(idle, "vorn\r\n");
  EXPECT_EQ(ReadUntil(idle, "\r\n"), "Granted!\r\n");
  int silent = Connect();

  int second = Connect();
  Send(second, "vorn\r\nver\r\n");
  EXPECT_EQ(ReadUntil(second, "(Unix)\r\n\r\n"), "Granted!\r\nVeltraxOskel Ver 5.0 (Unix)\r\n\r\n");

  bool closed = false;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadUntil(silent, "", &closed), "Timed out, Bye!\r\n");
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The logged-in idle client is still served.
  Send(idle, "ver\r\nlogout\r\n");
  EXPECT_EQ(ReadUntil(idle, "", &closed), "VeltraxOskel Ver 5.0 (Unix)\r\n\r\nBye!\r\n");
  Send(second, "logout\r\n");
  EXPECT_EQ(ReadUntil(second, "", &closed), "Bye!\r\n");
  close(idle);
  close(silent);
  close(second);
}

TEST(ConsoleAddress, LoopbackUnlessASettingNamesAnotherAndThePasswordIsNotBuiltIn) {
  SetDefaultSettings(&gSettings, 0);
  OutputLevel = 0;
  auto bound = [] {
    if (OpenConsoleListener(0) != 0) return std::string("<none>");
    sockaddr_in a = ListenerAddress();
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    CloseListener();
    return std::string(text);
  };
  EXPECT_EQ(bound(), "127.0.0.1");
  // The built-in password keeps the console on loopback.
  std::snprintf(gSettings.remotelogin_address, sizeof gSettings.remotelogin_address, "0.0.0.0");
  EXPECT_EQ(ConsoleListenAddress(), "127.0.0.1");
  EXPECT_EQ(bound(), "127.0.0.1");
  std::snprintf(gSettings.remotelogin_passwd, sizeof gSettings.remotelogin_passwd, "a-better-one");
  EXPECT_EQ(bound(), "0.0.0.0");
  std::snprintf(gSettings.remotelogin_address, sizeof gSettings.remotelogin_address, "not-an-address");
  EXPECT_EQ(bound(), "<none>");
  // The setting is an ordinary option line.
  const char* args[] = {"-remotelogin_address", "127.0.0.2"};
  OptionReader reader;
  EXPECT_EQ(ParseSettingOption(reader, 2, args, nullptr, 0, &gSettings, kCallerLocal).used, 2);
  EXPECT_STREQ(gSettings.remotelogin_address, "127.0.0.2");
  OutputLevel = 2;
  SetDefaultSettings(&gSettings, 0);
}
