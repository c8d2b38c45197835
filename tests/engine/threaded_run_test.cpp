// A run that counts on several threads writes the very report set a
// one-thread run writes: every file, byte for byte (apart from the texts
// that say when and how fast the run was).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hits/hit_pipeline.h"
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
void RunWithThreads(const RunCase& c, const std::string& folder, int threads,
                    const std::vector<std::string>& env = {}, std::string* out = nullptr) {
  std::vector<std::string> args;
  for (const std::string& log : c.logs) args.push_back(Example(log));
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("-o");
  args.push_back(folder + "/" + c.report);
  ASSERT_EQ(RunProgram({"/bin/mkdir", "-p", folder}).exit_code, 0);
  std::vector<std::string> vars = env;
  vars.push_back("XVLTX_THREADS=" + std::to_string(threads));
  const auto run = RunXvltx(args, folder, vars);
  if (out) *out = run.out;
  ASSERT_EQ(run.exit_code, 0) << c.name << " with " << threads << " threads:\n" << run.out;
  ASSERT_TRUE(testsupport::FileExists(folder + "/" + c.report)) << c.name;
}

bool SameReports(const std::string& one, const std::string& other, std::string* why) {
  const auto same = RunProgram({"/usr/bin/python3", std::string(XVLTX_SOURCE_DIR) + "/bench/same_reports.py", one, other});
  *why = same.out;
  return same.exit_code == 0;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ThreadedRun, EveryReportFileMatchesTheOneThreadRun) {
  // A gzip log of several read blocks, decompressed on a thread of its own.
  TempDir logs;
  const std::string twice = testsupport::ReadFile(Example("access.log"));
  ASSERT_TRUE(testsupport::WriteFile(logs.file("twice.log"), twice + twice));
  ASSERT_EQ(RunProgram({"gzip", logs.file("twice.log")}).exit_code, 0);
  // A small site's traffic: many returning visitors from IPv4 addresses
  // (their closed sessions go to the spill file) and long click paths.
  const auto made = RunProgram({"/bin/sh", "-c",
                                "/usr/bin/python3 " + std::string(XVLTX_SOURCE_DIR) +
                                    "/bench/genlog.py --lines 20000 --days 3 --seed 5 --profile plain > plain.log"},
                               logs.path());
  ASSERT_EQ(made.exit_code, 0) << made.out;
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
      {"small site, HTML, eight threads", {logs.file("plain.log")}, {}, "index.html", 8},
  };
  for (const RunCase& c : cases) {
    TempDir dir;
    RunWithThreads(c, dir.file("one"), 1);
    RunWithThreads(c, dir.file("more"), c.threads);
    std::string why;
    EXPECT_TRUE(SameReports(dir.file("one"), dir.file("more"), &why)) << c.name << ":\n" << why;
  }
}

// Threads the system refuses (a process limit, a pids limit, an address
// space too small for their stacks) cost no line: whichever start fails
// first, the threads that run (in the end the run's own) do its work, the
// report is the one-thread run's, and the user is told once.
TEST(ThreadedRun, RefusedThreadsLeaveTheirWorkToTheOthers) {
  const RunCase c = {"combined, HTML", {"access.log"}, {}, "index.html", 8};
  TempDir dir;
  RunWithThreads(c, dir.file("one"), 1);
  for (int allowed : {0, 1, 2, 4, 5, 7}) {
    SCOPED_TRACE(allowed);
    const std::string folder = dir.file("allowed" + std::to_string(allowed));
    std::string out;
    RunWithThreads(c, folder, c.threads,
                   {std::string("LD_PRELOAD=") + FAILING_THREADS_LIBRARY,
                    "FAILING_THREADS_AFTER=" + std::to_string(allowed),
                    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
                   &out);
    EXPECT_EQ(Count(out, "xvltx: warning: cannot start a thread: Resource temporarily unavailable; the run goes "
                         "on with fewer threads"),
              1u)
        << out;
    std::string why;
    EXPECT_TRUE(SameReports(dir.file("one"), folder, &why)) << why;
  }
}

// Under `ulimit -v 262144` a threaded run reads, counts and reports as it
// does without the limit. A sanitised program reserves far more address
// space than that for its shadow memory, so this runs a plain build of the
// program: the one XVLTX_PLAIN_BINARY names (`make test` builds it), else
// build/xvltx of `make build`, and is skipped when neither is there.
TEST(ThreadedRun, FitsInAQuarterGigabyteOfAddressSpace) {
  const char* given = getenv("XVLTX_PLAIN_BINARY");
  const std::string plain = given ? given : std::string(XVLTX_SOURCE_DIR) + "/build/xvltx";
  if (!testsupport::FileExists(plain)) {
    if (given) FAIL() << "no plain build of the program at " << plain;
    GTEST_SKIP() << "no plain build of the program at " << plain;
  }
  TempDir dir;
  const auto made = RunProgram({"/bin/sh", "-c",
                                "/usr/bin/python3 " + std::string(XVLTX_SOURCE_DIR) +
                                    "/bench/genlog.py --lines 200000 --seed 7 --profile real > big.log"},
                               dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.out;
  for (const char* limit : {"unlimited", "262144"}) {
    SCOPED_TRACE(limit);
    const std::string out = dir.file(std::string("out-") + limit);
    const auto run = RunProgram({"/bin/sh", "-c",
                                 std::string("ulimit -v ") + limit + " && exec " + plain + " big.log -o " + out +
                                     "/index.html"},
                                dir.path(),
                                {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path(), "XVLTX_THREADS=8"});
    EXPECT_EQ(run.exit_code, 0) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
    EXPECT_EQ(run.out.find("out of memory"), std::string::npos);
    EXPECT_EQ(run.out.find("cannot start a thread"), std::string::npos);
  }
  std::string why;
  EXPECT_TRUE(SameReports(dir.file("out-unlimited"), dir.file("out-262144"), &why)) << why;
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

// XVLTX_PHASES makes a run sample where its time goes: the reports stay
// byte for byte those of a run without it (the sampling signal breaks no
// read or write), and the breakdown names every phase.
TEST(ThreadedRun, PhaseTimesLeaveTheReportsAsTheyAre) {
  const RunCase c = {"combined, HTML", {"access.log", "ex261109.log"}, {}, "index.html"};
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    TempDir dir;
    std::string plain, timed;
    RunWithThreads(c, dir.file("plain"), threads, {}, &plain);
    RunWithThreads(c, dir.file("timed"), threads, {"XVLTX_PHASES=1"}, &timed);
    std::string why;
    EXPECT_TRUE(SameReports(dir.file("plain"), dir.file("timed"), &why)) << why;
    EXPECT_EQ(plain.find("wall s"), std::string::npos) << plain;
    for (const char* phase : {"read and parse", "prepare", "classify", "count", "reading, the four above",
                              "post-calculation", "pages and graphs", "database", "run"})
      EXPECT_NE(timed.find(std::string("\n") + phase + " "), std::string::npos) << phase << "\n" << timed;
    // The CPU of the threads of the reading, one line per kind of thread.
    EXPECT_NE(timed.find("\n  run's own "), std::string::npos) << timed;
    EXPECT_EQ(timed.find("\n  block workers ") != std::string::npos, threads > 1) << timed;
    // Where the memory went: the peak as each phase ended, and the bytes of
    // the lists when the reading and the post-calculation ended.
    EXPECT_NE(timed.find("peak MiB"), std::string::npos) << timed;
    for (const char* when : {"the reading", "post-calculation"})
      EXPECT_NE(timed.find(std::string("where the bytes were at the end of ") + when), std::string::npos)
          << when << "\n" << timed;
    EXPECT_NE(timed.find("\n  every list "), std::string::npos) << timed;
    EXPECT_NE(timed.find("\n  record pools "), std::string::npos) << timed;
  }
}
