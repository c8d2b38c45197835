// What a run saves, the next run loads; the database keeps its place, mode
// and owner; every log line is read as it was written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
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

// The hit total of the first domain block of a statistics database.
long StoredHits(const std::string& path) {
  gzFile stream = gzopen(path.c_str(), "rb");
  if (!stream) return -1;
  unsigned char head[8 + 400];
  const int got = gzread(stream, head, sizeof head);
  gzclose(stream);
  if (got != static_cast<int>(sizeof head)) return -1;
  const unsigned char* p = head + 8 + 364;
  return (long{p[0]} << 24) | (long{p[1]} << 16) | (long{p[2]} << 8) | long{p[3]};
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
