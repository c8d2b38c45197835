// Page titles fetched from the site (`remotetitle`) against a small local
// HTTP server: a page with a title, one without, an error page and a slow
// page.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The title server of this folder, stopped with the test.
class TitleServer {
 public:
  // Starts the server as a child process whose stdout is a pipe, then waits for the one line that
  // carries its port. If the pipe, fork or start fails, port_ stays 0, which the test checks.
  TitleServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // This setting survives execl, so the server is killed even if the test dies without running
      // the destructor.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      const std::string script = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/title_server.py";
      execl("/usr/bin/python3", "/usr/bin/python3", script.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails; _exit skips the exit handlers and buffered output copied from
      // the test process.
      _exit(127);
    }
    // While the parent held the write end, fgets would wait forever for a child that died without
    // printing a port.
    close(fds[1]);
    if (FILE* in = fdopen(fds[0], "r")) {
      char line[32] = "";
      if (std::fgets(line, sizeof line, in)) port_ = std::atoi(line);
      std::fclose(in);
    }
  }
  ~TitleServer() {
    // With pid_ still -1, kill would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Three visitors request the same five pages, each starting at a different one: visitor 1 begins
// with plain.html, as (0 + 1) % 5 is 1. Minutes run from 10 to 34, so the lines are in time order,
// and all have status 200, whatever the server answers later.
std::string Log() {
  std::string log;
  const char* pages[] = {"/t/titled.html", "/t/plain.html", "/t/error.html", "/t/slow.html",
                         "/t/missing.html"};
  for (int visitor = 1; visitor <= 3; ++visitor)
    for (int i = 0; i < 5; ++i) {
      char line[512];
      std::snprintf(line, sizeof line,
                    "10.1.0.%d - - [14/Mar/2016:10:%02d:%02d +0000] \"GET %s HTTP/1.1\" 200 %d "
                    "\"-\" \"Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 "
                    "Firefox/120.0\"\n",
                    visitor, visitor * 10 + i, i * 7, pages[(i + visitor) % 5], 1000 + i * 10);
      log += line;
    }
  return log;
}

std::string ReadListings(const std::string& folder) {
  std::string all;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      // The dash keeps out Visitors.html itself. Directory order is not fixed, so the joined text
      // is fit for searching only.
      if (name.rfind("Visitors-", 0) == 0) all += testsupport::ReadFile(folder + "/" + name);
    }
    closedir(dir);
  }
  return all;
}

TEST(PageTitles, RemoteTitlesNamePagesAndFallBackToThePath) {
  // Declared first and so destroyed last: the server outlives both runs.
  TitleServer server;
  ASSERT_GT(server.port(), 0);
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("titles.log"), Log()));
  const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string front = dir.file("index.html");
  testsupport::RunResult run = testsupport::RunXvltx(
      {dir.file("titles.log"), "-remotetitle", "-siteurl", site, "-o", front}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;

  const std::string pages = testsupport::ReadFile(dir.file("Pages.html"));
  // The title, one line with single blanks; the link still goes to the page.
  EXPECT_NE(pages.find(">Titled Page</font></a>"), std::string::npos) << pages;
  EXPECT_NE(pages.find("href=\"" + site + "/t/titled.html\""), std::string::npos);
  EXPECT_NE(pages.find(">Slow Page</font></a>"), std::string::npos);
  // No title, an error page or a missing page: the path is shown.
  for (const char* path : {"/t/plain.html", "/t/error.html", "/t/missing.html"})
    EXPECT_NE(pages.find(std::string(">") + path + "</font></a>"), std::string::npos) << path;
  // The error answers have texts of their own, which must not be taken as page titles.
  EXPECT_EQ(pages.find("Server Error"), std::string::npos);
  EXPECT_EQ(pages.find("404 Not Found"), std::string::npos);

  const std::string listings = ReadListings(dir.path());
  ASSERT_FALSE(listings.empty());
  EXPECT_NE(listings.find("Titled Page"), std::string::npos);
  EXPECT_NE(listings.find("/t/plain.html"), std::string::npos);

  // Without the setting nothing is fetched.
  testsupport::TempDir plain;
  // The same log and site with the server still up, so a missing title comes from the missing
  // option and not from a failed fetch.
  run = testsupport::RunXvltx({dir.file("titles.log"), "-siteurl", site, "-o",
                               plain.file("index.html")},
                              plain.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(testsupport::ReadFile(plain.file("Pages.html")).find("Titled Page"), std::string::npos);
}

}  // namespace
