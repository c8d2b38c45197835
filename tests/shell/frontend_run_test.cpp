// End-to-end runs of the real program: start-up, the front end's switches
// and the batch run around the processing run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunXvltx;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string SampleLog(int lines) {
  std::string log;
  for (int i = 0; i < lines; ++i) {
    char line[200];
    snprintf(line, sizeof line,
             "10.0.0.%d - - [10/Oct/2023:13:%02d:%02d +0000] \"GET /p%d.html HTTP/1.0\" 200 %d\n",
             i % 250, (i / 60) % 60, i % 60, i, 100 + i);
    log += line;
  }
  return log;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(ProgramStart, NoArgumentsTriesThenReportsNoLogs) {
  TempDir dir;
  auto r = RunXvltx({}, dir.path());
  EXPECT_EQ(r.exit_code, 2);  // no log given
  EXPECT_TRUE(Contains(r.out, "xvltx: no log given\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "try ")) << r.out;
  EXPECT_TRUE(Contains(r.out, " -h\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Read 0 of 0 logs, 0 lines: 0 hits counted, 0 lines rejected, ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "no report (exit status 2: ")) << r.out;
}

TEST(ProgramStart, MissingHomeFolderWarns) {
  TempDir dir;
  auto r = RunXvltx({}, dir.path(), {"VLTXHOME=" + dir.path() + "/nowhere"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.out, "xvltx: cannot find VTXSettings.txt; tried: " + dir.path() +
                                  "/nowhere//VTXSettings.txt: set VLTXHOME to the home folder\n"))
      << r.out;
  // Told once, naming only the places tried: no built-in folder of another system.
  EXPECT_EQ(r.out.find("xvltx: "), r.out.rfind("xvltx: ")) << r.out;
  EXPECT_FALSE(Contains(r.out, "/Applications")) << r.out;
  EXPECT_FALSE(Contains(r.out, "reinstall")) << r.out;
}

TEST(ProgramStart, OverlongHomeFolderIsRefused) {
  TempDir dir;
  auto r = RunXvltx({}, dir.path(), {"VLTXHOME=/" + std::string(400, 'h')});
  EXPECT_EQ(r.exit_code, 2);  // the home folder is then searched for; no log given
  EXPECT_TRUE(Contains(r.out, "xvltx: warning: VLTXHOME is too long: ")) << r.out;
  EXPECT_FALSE(Contains(r.out, std::string(300, 'h'))) << r.out;
}

TEST(ProgramStart, ServerModesEndWhenTheyCannotServe) {
  TempDir dir;
  // A port that is taken: the HTTP mode says so and ends instead of waiting.
  {
    int http_taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(http_taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(http_taken, 1), 0);
    socklen_t size = sizeof address;
    getsockname(http_taken, reinterpret_cast<sockaddr*>(&address), &size);
    std::string http_port = std::to_string(ntohs(address.sin_port));
    auto http = RunXvltx({"-http", http_port}, dir.path());
    close(http_taken);
    EXPECT_EQ(http.exit_code, 3);
    EXPECT_TRUE(Contains(http.out, "xvltx: cannot listen on: 127.0.0.1:" + http_port + ": ")) << http.out;
    EXPECT_FALSE(Contains(http.out, "Done.")) << http.out;
  }
  // The console's port is taken, so it reports that and the program ends.
  int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof a;
  getsockname(taken, reinterpret_cast<sockaddr*>(&a), &length);
  std::string port = std::to_string(ntohs(a.sin_port));
  const std::vector<std::string> password = {"XVLTX_CONSOLE_PASSWORD=pw-of-mine"};
  auto console = RunXvltx({"-server", "-remotelogin_port", port}, dir.path(), password);
  // Told once, naming the address and the reason.
  EXPECT_EQ(console.out, "xvltx: cannot listen on: 127.0.0.1:" + port + ": Address already in use\n");
  EXPECT_EQ(console.exit_code, 3) << console.out;
  EXPECT_FALSE(Contains(console.out, "Done.")) << console.out;
  // Only the first argument selects the console.
  auto batch = RunXvltx({"-q2", "-server", "-remotelogin_port", port}, dir.path(), password);
  EXPECT_FALSE(Contains(batch.out, "cannot listen on")) << batch.out;
  close(taken);
}

TEST(BatchRun, EveryCompressionReadsTheSameLines) {
  TempDir dir;
  const std::string log = SampleLog(1234);
  ASSERT_TRUE(WriteFile(dir.file("plain.log"), log));
  ASSERT_EQ(RunProgram({"/bin/sh", "-c", "gzip -c plain.log > gz.log.gz && bzip2 -c plain.log > "
                                         "bz.log.bz2 && cp plain.log member.log"},
                       dir.path())
                .exit_code,
            0);
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import zipfile\nz=zipfile.ZipFile('zip.log.zip','w',zipfile.ZIP_DEFLATED)"
                        "\nz.write('member.log')\nz.close()"},
                       dir.path())
                .exit_code,
            0);
  for (const char* name : {"plain.log", "gz.log.gz", "bz.log.bz2", "zip.log.zip"}) {
    auto r = RunXvltx({name}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(Contains(r.out, "Read 1 of 1 logs, 1,234 lines: 1,234 hits counted, 0 lines rejected, "))
        << name << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "; report: report/index.html\n")) << r.out;
  }
}

TEST(BatchRun, UnopenableLogsAreSkippedWherever) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), SampleLog(10)));
  ASSERT_TRUE(WriteFile(dir.file("c.log"), SampleLog(5)));
  struct Case {
    std::vector<std::string> logs;
    std::string read_line;
  } cases[] = {
      {{"missing1.log", "a.log", "c.log"}, "Read 2 of 3 logs, 15 lines: 15 hits counted"},
      {{"a.log", "missing2.log", "c.log"}, "Read 2 of 3 logs, 15 lines: 15 hits counted"},
      {{"a.log", "c.log", "missing3.log"}, "Read 2 of 3 logs, 15 lines: 15 hits counted"},
  };
  for (const auto& c : cases) {
    auto r = RunXvltx(c.logs, dir.path());
    EXPECT_TRUE(Contains(r.out, "xvltx: cannot open log: missing")) << r.out;
    EXPECT_TRUE(Contains(r.out, c.read_line)) << r.out;
    // The report is made from the others, but the run is no success.
    EXPECT_TRUE(Contains(r.out, "; report: report/index.html, with errors (exit status 2: ")) << r.out;
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_FALSE(Contains(r.out, "cant open log")) << r.out;
  }
  // A log named twice is one log, read once.
  auto twice = RunXvltx({"a.log", "./a.log", "c.log"}, dir.path());
  EXPECT_EQ(twice.exit_code, 0) << twice.out;
  EXPECT_TRUE(Contains(twice.out, "Read 2 of 2 logs, 15 lines: 15 hits counted")) << twice.out;
  auto none = RunXvltx({"gone1.log", "gone2.log"}, dir.path());
  EXPECT_EQ(none.exit_code, 2) << none.out;
  EXPECT_TRUE(Contains(none.out, "Read 0 of 2 logs, 0 lines: ")) << none.out;
  EXPECT_TRUE(Contains(none.out, "; no report (exit status 2: ")) << none.out;
}

TEST(BatchRun, LogNamesAreShownWithoutPassword) {
  TempDir dir;
  auto r = RunXvltx({"ftp://user:secret@127.0.0.1:1/x.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 2);  // the log cannot be fetched
  EXPECT_TRUE(Contains(r.out, "Processing Log 1.")) << r.out;
  EXPECT_FALSE(Contains(r.out, "secret")) << r.out;
}

TEST(Conversion, GzipAndBzip2RoundTrip) {
  TempDir dir;
  const std::string log = SampleLog(2000);
  struct Case {
    const char* option;
    const char* target;
    const char* tool;
  } cases[] = {{"-convert2gzip", "g.log.gz", "gzip"}, {"-convert2bzip", "b.log.bz2", "bzip2"}};
  for (const auto& c : cases) {
    std::string source = std::string(c.target).substr(0, 5);  // "g.log" / "b.log"
    ASSERT_TRUE(WriteFile(dir.file(source), log));
    auto r = RunXvltx({source, c.option}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "Done.")) << r.out;
    EXPECT_FALSE(testsupport::FileExists(dir.file(source))) << "source kept";
    // bzip2 may warn about the size trailer; only the data count.
    auto back = RunProgram({"/bin/sh", "-c",
                            std::string(c.tool) + " -dc " + c.target + " > back 2>/dev/null"},
                           dir.path());
    EXPECT_TRUE(ReadFile(dir.file("back")) == log) << c.option;
  }
  // The bzip2 file ends in four zero bytes and the size, high byte first.
  ASSERT_TRUE(WriteFile(dir.file("t.log"), std::string(70000, 'x')));
  RunXvltx({"t.log", "-convert2bzip"}, dir.path());
  std::string bz = ReadFile(dir.file("t.log.bz2"));
  ASSERT_GT(bz.size(), 8u);
  EXPECT_EQ(bz.substr(bz.size() - 8), std::string("\0\0\0\0\0\x01\x11\x70", 8));
}

TEST(Conversion, NoLogsNamedBeforeTheSwitch) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("late.log"), "x\n"));
  auto r = RunXvltx({"-convert2gzip", "late.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_TRUE(Contains(r.out, "xvltx: no log given to convert")) << r.out;
  EXPECT_TRUE(testsupport::FileExists(dir.file("late.log")));
}
