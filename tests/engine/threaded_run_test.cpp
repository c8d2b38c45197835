// A run that counts on several threads writes the very report set a
// one-thread run writes: every file, byte for byte (apart from the texts
// that say when and how fast the run was).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hit_pipeline.h"
#include "support/test_support.h"

namespace {

using testsupport::RunProgram;
using testsupport::RunXvltx;
using testsupport::TempDir;

struct RunCase {
  const char* name;
  std::vector<std::string> logs;  // below examples/, or a full path
  std::vector<std::string> options;
  const char* report;             // the report's file name
  int threads = 4;                // 2: the client thread and no counting thread
};

std::string Example(const std::string& name) {
  return name[0] == '/' ? name : std::string(XVLTX_SOURCE_DIR) + "/examples/" + name;
}

// Runs the case with the given thread count into a folder of its own.
void RunWithThreads(const RunCase& c, const std::string& folder, int threads) {
  std::vector<std::string> args;
  for (const std::string& log : c.logs) args.push_back(Example(log));
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("-o");
  args.push_back(folder + "/" + c.report);
  ASSERT_EQ(RunProgram({"/bin/mkdir", "-p", folder}).exit_code, 0);
  const auto run = RunXvltx(args, folder, {"XVLTX_THREADS=" + std::to_string(threads)});
  ASSERT_EQ(run.exit_code, 0) << c.name << " with " << threads << " threads:\n" << run.out;
  ASSERT_TRUE(testsupport::FileExists(folder + "/" + c.report)) << c.name;
}

TEST(ThreadedRun, EveryReportFileMatchesTheOneThreadRun) {
  // A gzip log of several read blocks, decompressed on a thread of its own.
  TempDir logs;
  const std::string twice = testsupport::ReadFile(Example("access.log"));
  ASSERT_TRUE(testsupport::WriteFile(logs.file("twice.log"), twice + twice));
  ASSERT_EQ(RunProgram({"gzip", logs.file("twice.log")}).exit_code, 0);
  const std::vector<RunCase> cases = {
      {"gzip, HTML", {logs.file("twice.log.gz")}, {}, "index.html"},
      {"combined, HTML", {"access.log"}, {}, "index.html"},
      {"W3C, CSV", {"ex261109.log"}, {"-reportformat", "comma"}, "report.csv"},
      {"both, RTF", {"access.log", "ex261109.log"}, {"-reportformat", "rtf"}, "report.rtf"},
      {"both, PDF", {"access.log", "ex261109.log"}, {"-reportformat", "pdf"}, "report.pdf"},
      {"both, Excel", {"access.log", "ex261109.log"}, {"-reportformat", "excel"}, "report.xls"},
      {"both, one domain per log, CGI and case folded",
       {"access.log", "ex261109.log"},
       {"-usecgi", "-ignorecase", "-multidomains"},
       "index.html"},
      {"combined, HTML, two threads", {"access.log"}, {}, "index.html", 2},
  };
  for (const RunCase& c : cases) {
    TempDir dir;
    RunWithThreads(c, dir.file("one"), 1);
    RunWithThreads(c, dir.file("more"), c.threads);
    const auto same = RunProgram({"/usr/bin/python3", std::string(XVLTX_SOURCE_DIR) + "/bench/same_reports.py",
                                  dir.file("one"), dir.file("more")});
    EXPECT_EQ(same.exit_code, 0) << c.name << ":\n" << same.out;
  }
}

TEST(ThreadedRun, ThreadCountComesFromTheEnvironment) {
  struct Case {
    const char* value;
    int expected;  // 0: the cores available
  };
  const Case cases[] = {{"1", 1}, {"3", 3}, {"64", 64}, {"0", 0}, {"65", 0}, {"x", 0}, {"2x", 0}, {"", 0}};
  const char* saved = getenv("XVLTX_THREADS");
  const std::string keep = saved ? saved : "";
  unsetenv("XVLTX_THREADS");
  const int cores = RunThreadCount();
  EXPECT_GE(cores, 1);
  for (const Case& c : cases) {
    setenv("XVLTX_THREADS", c.value, 1);
    EXPECT_EQ(RunThreadCount(), c.expected ? c.expected : cores) << c.value;
  }
  if (saved) setenv("XVLTX_THREADS", keep.c_str(), 1);
  else unsetenv("XVLTX_THREADS");
}

}  // namespace
