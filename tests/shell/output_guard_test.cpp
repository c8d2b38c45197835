// No output of a run replaces one of its logs or another log: the report,
// its pages, the DNS cache, the database and the W3C export are checked
// before any work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/split_run.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char kLines[] =
    "10.0.0.1 - - [01/Mar/2026:10:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 100\n"
    "10.0.0.2 - - [01/Mar/2026:10:00:05 +0000] \"GET /b.html HTTP/1.0\" 200 200\n";

}  // namespace

TEST(OutputsSpareInputs, AnOutputOverALogIsRefusedBeforeAnyWork) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  for (const char* name : {"copy.log", "access.log", "b.log", "sub/c.log"})
    ASSERT_TRUE(WriteFile(dir.file(name), kLines));
  ASSERT_EQ(symlink("copy.log", dir.file("link.log").c_str()), 0);
  ASSERT_TRUE(WriteFile(dir.file("w.log"), "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n"
                                           "2026-03-01 10:00:00 10.0.0.1 GET /a.html 200\n"));
  struct Case {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      {{"-q", "-out", "copy.log", "copy.log"}, "the report would replace a log: copy.log: it is the log copy.log"},
      {{"-o", "link.log", "copy.log"}, "the report would replace a log: link.log: it is the log copy.log"},
      {{"-o", "access.log", "b.log"}, "the report would replace a log: access.log: the file there is a log"},
      {{"-o", "sub/report.log", "sub/c.log"},
       "the report would replace a log: sub/report.log: its pages take the extension .log beside the log sub/c.log"},
      {{"-dnson", "-dnrfile", dir.file("b.log"), "-o", "r/index.html", "b.log"},
       "the DNS cache would replace a log: " + dir.file("b.log") + ": it is the log b.log"},
      {{"-database_active", "-database_file", "access.log", "-o", "r/index.html", "b.log"},
       "the statistics database would replace a log: access.log: the file there is a log"},
      {{"-convert_to_w3c", "w.log", "b.log"}, "the W3C export would replace a log: w.log: the file there is a log"},
  };
  for (const Case& c : cases) {
    Output r = RunOn(c.args, dir.path());
    EXPECT_EQ(r.status, 1) << c.told << r.err;
    // One line that names the output and why.
    EXPECT_EQ(r.err.rfind("xvltx: " + c.told, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out.find("Processing Log"), std::string::npos) << r.out;
    EXPECT_FALSE(FileExists(dir.file("r"))) << c.told;
  }
  for (const char* name : {"copy.log", "access.log", "b.log", "sub/c.log"})
    EXPECT_EQ(ReadFile(dir.file(name)), kLines) << name;
  // Its own earlier outputs are no logs: a second run writes over them.
  const std::vector<std::string> again = {"-dnscache", "-dnrfile", dir.file("dns.txt"), "-database_active",
                                          "-database_file", "stats", "-o", "r/index.html", "b.log"};
  for (int run = 0; run < 2; ++run) {
    Output r = RunOn(again, dir.path());
    EXPECT_EQ(r.status, 0) << run << r.err;
  }
  EXPECT_TRUE(FileExists(dir.file("stats.vdb")));
}
