// What a run saves, the next run loads; the database keeps its place, mode
// and owner; every log line is read as it was written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::StoredHits;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

RunResult RunCli(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{"/usr/bin/timeout", "60", XVLTX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, cwd, {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + cwd});
}

std::vector<std::string> WithDatabase(const std::string& database, const std::string& log) {
  return {"-database_active", "-database_no_report", "-database_file", database, "-o", "out/index.html", log};
}

std::string Hit(const std::string& when, const std::string& page, int client = 1) {
  return "10.0.0." + std::to_string(client) + " - - [" + when + " +0000] \"GET /" + page +
         " HTTP/1.0\" 200 100\n";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// A line dated before 1970 (a reset clock) or past what 32-bit times hold is
// one rejected line in every format: the database saved loads in the next run.
TEST(StoredRanges, LinesDatedOutsideTheStoredYearsAreRejectedAndTheDatabaseLoadsAgain) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Hit("10/Mar/2026:10:00:00", "a.html") +
                                               Hit("31/Dec/1969:23:00:00", "reset.html", 2) +
                                               Hit("10/Mar/2040:10:00:00", "ahead.html", 3)));
  ASSERT_TRUE(WriteFile(dir.file("w.log"),
                        "#Version: 1.0\n#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                        "1969-12-31 23:00:00 10.0.0.4 GET /reset.html 200 10\n"
                        "2026-03-11 10:00:00 10.0.0.5 GET /b.html 200 10\n"));
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Hit("12/Mar/2026:10:00:00", "c.html")));
  RunResult first = RunCli(WithDatabase("stats", "a.log"), dir.path());
  ASSERT_EQ(first.exit_code, 0) << first.out;
  EXPECT_TRUE(Has(first.out, "1 hits counted, 2 lines rejected")) << first.out;
  RunResult w3c = RunCli(WithDatabase("stats", "w.log"), dir.path());
  ASSERT_EQ(w3c.exit_code, 0) << w3c.out;
  EXPECT_TRUE(Has(w3c.out, "1 hits counted, 1 lines rejected")) << w3c.out;
  RunResult next = RunCli(WithDatabase("stats", "b.log"), dir.path());
  EXPECT_EQ(next.exit_code, 0) << next.out;
  EXPECT_EQ(StoredHits(dir.file("stats.vdb")), 3);
}

// A log of 2040 only is read and its lines rejected for their dates: the run
// says why, never "format not recognised".
TEST(StoredRanges, ALogOfLaterYearsIsReadNotUnrecognised) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("f.log"), Hit("10/Mar/2040:10:00:00", "a.html") + Hit("11/Mar/2040:10:00:00", "b.html")));
  RunResult r = RunCli({"-o", "r/index.html", "f.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_FALSE(Has(r.out, "log format not recognised")) << r.out;
  EXPECT_TRUE(Has(r.out, "xvltx: no hit analysed: f.log: every line is dated before 1970 or after 2038")) << r.out;
}

// A database reached through a link, private to its owner: each run adds to
// the one file whatever name it is given by, the link stays, the mode stays;
// a frozen one is refused with status 4 before any work.
TEST(StoredPlace, LinkedPrivateAndFrozenDatabases) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("db").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Hit("10/Mar/2026:10:00:00", "a.html")));
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Hit("11/Mar/2026:10:00:00", "b.html")));
  ASSERT_TRUE(WriteFile(dir.file("c.log"), Hit("12/Mar/2026:10:00:00", "c.html")));
  ASSERT_EQ(RunCli(WithDatabase("db/stats.vdb", "a.log"), dir.path()).exit_code, 0);
  ASSERT_EQ(chmod(dir.file("db/stats.vdb").c_str(), 0600), 0);
  ASSERT_EQ(symlink("db/stats.vdb", dir.file("link.vdb").c_str()), 0);
  RunResult linked = RunCli(WithDatabase("link.vdb", "b.log"), dir.path());
  ASSERT_EQ(linked.exit_code, 0) << linked.out;
  RunResult real = RunCli(WithDatabase("db/stats.vdb", "c.log"), dir.path());
  ASSERT_EQ(real.exit_code, 0) << real.out;
  struct stat st;
  ASSERT_EQ(lstat(dir.file("link.vdb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(dir.file("db/stats.vdb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(StoredHits(dir.file("db/stats.vdb")), 3);

  ASSERT_EQ(chmod(dir.file("db/stats.vdb").c_str(), 0444), 0);
  const std::string frozen = ReadFile(dir.file("db/stats.vdb"));
  ASSERT_TRUE(WriteFile(dir.file("d.log"), Hit("13/Mar/2026:10:00:00", "d.html")));
  RunResult refused = RunCli(WithDatabase("link.vdb", "d.log"), dir.path());
  EXPECT_EQ(refused.exit_code, 4) << refused.out;
  EXPECT_TRUE(Has(refused.out, "xvltx: cannot save statistics database: link.vdb: the file is not writable (mode 0444)"))
      << refused.out;
  EXPECT_FALSE(Has(refused.out, "Processing Log")) << refused.out;
  EXPECT_EQ(ReadFile(dir.file("db/stats.vdb")), frozen);
}

// A client that sends a URL longer than a line holds chooses nothing: the
// line is one rejected line, its tail no hit, on the plain and block paths.
TEST(StoredLines, AnOverLongLineIsOneRejectedLine) {
  TempDir dir;
  const std::string forged = "6.6.6.6 - - [10/Mar/2026:11:00:00 +0000] \"GET /forged HTTP/1.0\" 200 999999";
  std::string log = Hit("10/Mar/2026:10:00:00", "a.html");
  std::string line = Hit("10/Mar/2026:10:30:00", "long.html");
  line.pop_back();
  line += " \"" + std::string(10241 - line.size() - 3, 'u') + "\"";
  ASSERT_EQ(line.size(), 10241u);
  log += line + forged + "\n";
  for (int i = 0; i < 50; ++i) log += Hit("10/Mar/2026:12:00:00", "b.html", 2 + i % 50);
  ASSERT_TRUE(WriteFile(dir.file("a.log"), log));
  for (const char* threads : {"1", "8"}) {
    RunResult r = RunProgram({XVLTX_BINARY, "-o", "r/index.html", "a.log"}, dir.path(),
                             {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path(),
                              std::string("XVLTX_THREADS=") + threads});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "Read 1 of 1 logs, 52 lines: 51 hits counted, 1 lines rejected")) << threads << r.out;
  }
}

// The export is written under the name given, whole or not at all: a write
// that fails is told as the export's, and leaves no file and no temporary.
TEST(StoredFiles, TheW3CExportHasTheNameGivenAndFailsAsItself) {
  TempDir dir;
  std::string log;
  for (int i = 0; i < 3000; ++i) log += Hit("10/Mar/2026:10:00:00", "page" + std::to_string(i) + ".html", 1 + i % 200);
  ASSERT_TRUE(WriteFile(dir.file("a.log"), log));
  RunResult r = RunCli({"-convert_to_w3c", "exp.w3c", "a.log"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string exported = ReadFile(dir.file("exp.w3c"));
  EXPECT_TRUE(Has(exported, "\n2026-03-10\t10:00:00\t-\t10.0.0.1\t")) << exported.substr(0, 600);
  EXPECT_FALSE(FileExists(dir.file("exp.log")));

  RunResult cut = RunProgram({"/bin/sh", "-c", std::string("ulimit -f 20; exec ") + XVLTX_BINARY +
                                                   " -convert_to_w3c cut.w3c a.log"},
                             dir.path(), {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
  EXPECT_EQ(cut.exit_code, 3) << cut.out;
  EXPECT_TRUE(Has(cut.out, "xvltx: cannot write W3C export: cut.w3c: File too large")) << cut.out;
  EXPECT_FALSE(FileExists(dir.file("cut.w3c")));
  EXPECT_FALSE(FileExists(dir.file("cut.w3c.tmp")));
}

// A byte total held at the top of its range gives a per-day figure at the
// top too, never 0 beside it.
TEST(StoredFigures, PerDayBytesBesideASaturatedTotalAreNotZero) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("big.log"),
                        "10.0.0.1 - - [10/Mar/2026:10:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 9000000000000000000\n"
                        "10.0.0.2 - - [10/Mar/2026:11:00:00 +0000] \"GET /b.html HTTP/1.0\" 200 9000000000000000000\n"));
  RunResult r = RunCli({"-o", "r/index.html", "big.log"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::string page = ReadFile(dir.file("r/index.html"));
  std::string text;
  bool tag = false;
  for (char c : page) {
    if (c == '<') tag = true;
    else if (c == '>') tag = false, text += ' ';
    else if (!tag) text += c;
  }
  const size_t at = text.find("Data sent per day");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string figure = text.substr(at, 60);
  EXPECT_TRUE(Has(figure, "GB")) << figure;
  EXPECT_FALSE(Has(figure, " 0 Bytes")) << figure;
}

// A stop while a log is compressed leaves the log and no archive: the
// archive is written under a temporary name the stop removes. The run is
// held still once that file shows, then stopped.
TEST(StoredFiles, AStopDuringCompressionLeavesNoCutArchive) {
  TempDir dir;
  std::string log;
  uint32_t seed = 12345;
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1103515245u + 12345u;
    log += "10.0." + std::to_string(seed >> 24) + "." + std::to_string((seed >> 16) & 255) +
           " - - [10/Mar/2026:10:00:00 +0000] \"GET /p" + std::to_string(seed % 99991) + ".html?q=" +
           std::to_string(seed) + " HTTP/1.0\" 200 " + std::to_string(seed % 100000) + "\n";
  }
  ASSERT_TRUE(WriteFile(dir.file("big.log"), log));
  const std::string script =
      std::string(XVLTX_BINARY) + " big.log -convert2gzip > out.txt 2>&1 & pid=$!; i=0; "
      "while [ ! -f big.log.gz.tmp ] && [ ! -f big.log.gz ] && [ $i -lt 6000 ]; do sleep 0.005; i=$((i+1)); done; "
      "kill -STOP $pid; kill -TERM $pid; kill -CONT $pid; wait $pid; echo \"status $?\"; cat out.txt";
  RunResult r = RunProgram({"/bin/sh", "-c", script}, dir.path(),
                           {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
  EXPECT_TRUE(Has(r.out, "status 143")) << r.out;
  EXPECT_FALSE(FileExists(dir.file("big.log.gz"))) << r.out;
  EXPECT_FALSE(FileExists(dir.file("big.log.gz.tmp"))) << r.out;
  EXPECT_EQ(ReadFile(dir.file("big.log")), log);

  // Left alone, the archive is made whole under its name.
  RunResult whole = RunCli({"big.log", "-convert2gzip"}, dir.path());
  EXPECT_EQ(whole.exit_code, 0) << whole.out;
  EXPECT_TRUE(FileExists(dir.file("big.log.gz")));
  EXPECT_FALSE(FileExists(dir.file("big.log.gz.tmp")));
}

// A database run whose hits lie more than 90 days ahead adds nothing and
// says so, once.
TEST(StoredRanges, HitsInTheFutureAreToldOnceByADatabaseRun) {
  TempDir dir;
  char ahead[32];
  const time_t later = time(nullptr) + 200 * 86400;
  struct tm parts;
  gmtime_r(&later, &parts);
  strftime(ahead, sizeof ahead, "%d/%b/%Y:10:00:00", &parts);
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Hit("10/Mar/2026:10:00:00", "a.html")));
  ASSERT_TRUE(WriteFile(dir.file("f.log"), Hit(ahead, "b.html") + Hit(ahead, "c.html", 2)));
  ASSERT_EQ(RunCli(WithDatabase("stats", "a.log"), dir.path()).exit_code, 0);
  RunResult r = RunCli(WithDatabase("stats", "f.log"), dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string told = "xvltx: warning: 2 hits dated more than 90 days after now (in the future) not added: stats.vdb";
  EXPECT_TRUE(Has(r.out, told)) << r.out;
  EXPECT_EQ(r.out.find(told), r.out.rfind(told)) << r.out;
  EXPECT_EQ(StoredHits(dir.file("stats.vdb")), 1);
}
