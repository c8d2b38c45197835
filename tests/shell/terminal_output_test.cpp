// What the program prints where it runs: a pipe (cron, a log file) gets
// plain lines, a terminal the line updated in place; failures go to
// standard error once; -q prints nothing but errors; every run ends with one
// summary line.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/split_run.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Hits(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char line[200];
    snprintf(line, sizeof line,
             "10.0.%d.%d - - [%02d/Mar/2026:10:%02d:%02d +0000] \"GET /p%d.html HTTP/1.0\" 200 %d\n",
             i / 250, i % 250 + 1, 1 + i / 3600, (i / 60) % 60, i % 60, i % 7, 100 + i);
    text += line;
  }
  return text;
}

// Splits at line feeds without keeping them. Empty text gives no lines, an empty line in the
// middle is kept, and a last piece with no line feed still counts as a line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The size test has to come first: with a longer end the subtraction would wrap round and compare
// would throw.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// rfind with position 0 can match only at the very start, so each comparison adds 1 or 0 and a
// prefix found later in a line is not counted.
size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

// Only printable text and line ends.
bool Plain(const std::string& text) {
  // Read as unsigned, bytes above 0x7f are not taken for negative control codes, so UTF-8 text
  // passes while CR, tab and escape fail.
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
  return true;
}

// Gives each test a fresh folder with two readable logs and one that matches no log format. The
// expected totals depend on these sizes: 3000 and 40 lines make the 3,040 of the two-log summary.
class TerminalOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFile(dir.file("a.log"), Hits(3000)));
    ASSERT_TRUE(WriteFile(dir.file("b.log"), Hits(40)));
    ASSERT_TRUE(WriteFile(dir.file("garbage.log"), "this is no log line\nnor is this\n"));
  }
  // Passed to RunOn as the folder of the run, which is why the tests can name logs and reports by
  // relative paths.
  TempDir dir;
};

}  // namespace

TEST_F(TerminalOutput, PipeGetsAtMostALinePerLogAndDomainThenTheSummary) {
  Output r = RunOn({"a.log", "b.log", "-multidomains", "-o", "r/index.html"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Plain(r.out)) << r.out;
  ASSERT_EQ(r.out.back(), '\n');
  std::vector<std::string> lines = Lines(r.out);
  // Two logs, two domains and one summary make five, so one extra progress line fails here. It is
  // an ASSERT because lines.back() below needs a line to exist.
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(CountPrefix(lines, "Processing Log "), 2u) << r.out;
  EXPECT_EQ(CountPrefix(lines, "Writing Domain "), 2u) << r.out;
  const std::string& summary = lines.back();
  EXPECT_EQ(summary.rfind("Read 2 of 2 logs, 3,040 lines: 3,040 hits counted, 0 lines rejected, ", 0), 0u)
      << summary;
  EXPECT_TRUE(EndsWith(summary, " s; report: r/index.html")) << summary;
}

TEST_F(TerminalOutput, TerminalLineUpdatesInPlaceAndEndsOnTheSummary) {
  // The third argument of RunOn asks for a terminal in place of a pipe.
  Output r = RunOn({"a.log", "-o", "r/index.html"}, dir.path(), true);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // Each update blanks the one before it and returns to the line's start.
  EXPECT_NE(r.out.find("\rProcessing Log 1. 'a.log'\r"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\rWriting Domain 1 of 1 : 'a.log'...\r"), std::string::npos) << r.out;
  // 25 is the length of "Processing Log 1. 'a.log'", the text these blanks must wipe. A longer run
  // of blanks also matches, as the search needs only its last 25.
  EXPECT_NE(r.out.find(std::string(25, ' ') + "\r"), std::string::npos) << r.out;
  // The summary ends the output on a line of its own (the terminal adds CR).
  const size_t summary = r.out.rfind("\rRead 1 of 1 logs, 3,000 lines: 3,000 hits counted");
  ASSERT_NE(summary, std::string::npos) << r.out;
  EXPECT_TRUE(EndsWith(r.out, " s; report: r/index.html\r\n")) << r.out;
}

TEST_F(TerminalOutput, StatusLineIsCutToTheTerminalWidth) {
  // The name alone is more than twice as wide as the 40 columns given to the run below, so the
  // status line cannot fit uncut.
  const std::string name = "a-log-with-a-name-much-wider-than-the-terminal-is-" + std::string(60, 'x') + ".log";
  ASSERT_TRUE(WriteFile(dir.file(name), Hits(300)));
  Output r = RunOn({name, "-o", "r/index.html"}, dir.path(), true, "", 40);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Every status line stays within 39 columns; only the summary line, which
  // ends the output with a line feed, may be longer.
  const std::string status = r.out.substr(0, r.out.rfind("\rRead 1 of 1 logs"));
  size_t start = 0;
  // Each piece between two carriage returns is one state of the line, so its length is the number
  // of columns used, blanking included.
  for (size_t end = status.find('\r'); end != std::string::npos; end = status.find('\r', start)) {
    EXPECT_LE(end - start, 39u) << status.substr(start, end - start);
    start = end + 1;
  }
  // The text before the name takes 19 columns, quote included, which leaves 20 of the 39 for the
  // name: it stops after "mu" and the closing quote is lost.
  EXPECT_NE(status.find("\rProcessing Log 1. 'a-log-with-a-name-mu\r"), std::string::npos) << status;
}

// Runs every case with and without -q. The error text and exit status must be the same both times;
// only standard output differs.
TEST_F(TerminalOutput, EachFailureIsToldOnceOnStandardError) {
  // An ordinary file where a folder is wanted makes creating plainfile/sub fail whoever runs the
  // test, which a permission bit would not do for root.
  ASSERT_TRUE(WriteFile(dir.file("plainfile"), "x"));
  struct Case {
    std::vector<std::string> args;
    // In these cases 2 stands for trouble with the logs and 3 for an output folder that cannot be
    // made.
    int status;
    std::string error;  // the one line on standard error
    const char* folder;  // made for the run, gone again
  } cases[] = {
      {{"missing.log", "-o", "r1/sub/index.html"}, 2,
       "xvltx: cannot open log: missing.log: No such file or directory\n", "r1"},
      {{"garbage.log", "-o", "r2/index.html"}, 2,
       "xvltx: log format not recognised: garbage.log: no line matched a known format; describe the "
       "layout with -usecustomformat and the custom_ options (see -h); no report written\n",
       "r2"},
      {{"-o", "r3/index.html"}, 2, "xvltx: no log given\n", "r3"},
      {{"a.log", "-o", "plainfile/sub/index.html"}, 3,
       "xvltx: cannot make the output folder: plainfile/sub: Not a directory\n", nullptr},
  };
  for (const Case& c : cases) {
    for (bool quiet : {false, true}) {
      std::vector<std::string> args = c.args;
      if (quiet) args.push_back("-q");
      Output r = RunOn(args, dir.path());
      EXPECT_EQ(r.status, c.status) << c.error;
      // The whole stream is compared, so a message told twice or any added line fails.
      EXPECT_EQ(r.err, c.error);
      // The last case has no folder to look for: plainfile was there before the run and is not the
      // run's to remove.
      if (c.folder) {
        EXPECT_FALSE(FileExists(dir.file(c.folder))) << c.folder;
      }
      if (quiet) {
        EXPECT_EQ(r.out, "") << c.error;
        continue;
      }
      EXPECT_TRUE(Plain(r.out)) << r.out;
      // Pieces of error wording that must not turn up on standard output as well, where the
      // failure would be told a second time.
      for (const char* prose : {"Cannot", "cant", "No such file", "0%,", "stopped", "Stopped"})
        EXPECT_EQ(r.out.find(prose), std::string::npos) << prose << "\n" << r.out;
      std::vector<std::string> lines = Lines(r.out);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().rfind("Read ", 0), 0u) << r.out;
      // The summary still closes a failed run and names the status, as in "; no report (exit
      // status 2: ".
      EXPECT_NE(lines.back().find("; no report (exit status " + std::to_string(c.status) + ": "),
                std::string::npos)
          << r.out;
    }
  }
}

// -q silences standard output altogether and -q1 leaves the summary alone, on a pipe and on a
// terminal alike.
TEST_F(TerminalOutput, QuietLevels) {
  struct Case {
    const char* option;
    bool terminal;
    size_t lines;  // lines on standard output
  } cases[] = {{"-q", false, 0}, {"-q", true, 0}, {"-q1", false, 1}, {"-q1", true, 1}};
  for (const Case& c : cases) {
    Output r = RunOn({"a.log", c.option, "-o", "r/index.html"}, dir.path(), c.terminal);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    // Carriage returns are allowed on a terminal only; this reads as "no CR, or a terminal".
    EXPECT_EQ(r.out.find('\r') == std::string::npos || c.terminal, true) << r.out;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), c.lines) << c.option << " " << c.terminal << "\n" << r.out;
    if (c.lines) {
      // The match at position 0 shows that nothing, not even a carriage return, comes before the
      // summary. On a terminal the line may still end in CR, since Lines splits at the line feed
      // alone.
      EXPECT_EQ(lines[0].rfind("Read 1 of 1 logs, 3,000 lines", 0), 0u) << r.out;
    }
  }
}

// -q leaves only errors: no settings-file warning (also from a file read
// before the -q), no warning of a rotation overlap that cron would mail.
TEST_F(TerminalOutput, QuietKeepsWarningsToo) {
  ASSERT_TRUE(WriteFile(dir.file("s.vxs"), "#Veltrax settings\nbogus_option 1\nweekstartday 9\n"));
  const std::vector<std::string> database = {"-database_active", "-database_file", "stats", "-o", "r/index.html"};
  std::vector<std::string> args = {"-r", "s.vxs", "b.log"};
  args.insert(args.end(), database.begin(), database.end());
  // This run also fills the database with the 40 hits of b.log, so both quiet runs and the last
  // one below meet hits that are already stored. The order of the runs matters.
  Output loud = RunOn(args, dir.path());
  EXPECT_EQ(loud.status, 0) << loud.err;
  // Warnings go to standard error with the program's prefix, the file and line.
  EXPECT_EQ(loud.err,
            "xvltx: warning: s.vxs:2: unknown option: bogus_option\n"
            "xvltx: warning: s.vxs:3: value out of range, line ignored: weekstartday 9\n");
  EXPECT_EQ(loud.out.find("s.vxs"), std::string::npos) << loud.out;
  // Added at the end, so -r has named its settings file before -q is seen.
  args.push_back("-q");
  for (int day = 0; day < 2; ++day) {  // the second day reads the same log again
    Output quiet = RunOn(args, dir.path());
    EXPECT_EQ(quiet.status, 0) << day;
    EXPECT_EQ(quiet.out, "") << day;
    EXPECT_EQ(quiet.err, "") << day;
  }
  // Without -q the overlap is told.
  Output told = RunOn({"b.log", "-database_active", "-database_file", "stats", "-o", "r/index.html"}, dir.path());
  EXPECT_NE(told.err.find("xvltx: warning: 40 hits at or before the database's last time"), std::string::npos)
      << told.err;
  // All 40 hits are at or before the last stored time: none is counted again, yet none is rejected
  // as a bad line, and the database stays at 40.
  EXPECT_NE(told.out.find("0 hits counted, 0 lines rejected"), std::string::npos) << told.out;
  EXPECT_NE(told.out.find("; database: 40 hits\n"), std::string::npos) << told.out;
}

TEST_F(TerminalOutput, TheHintGoesToStandardError) {
  Output r = RunOn({}, dir.path());
  EXPECT_EQ(r.status, 2);
  // The exact comparison fixes the order too: the hint first, then the error.
  EXPECT_EQ(r.err, std::string("try ") + XVLTX_BINARY + " -h\nxvltx: no log given\n");
  EXPECT_EQ(r.out.find("try"), std::string::npos) << r.out;
}

// A name without an extension gets .vdb, while .vxdb and .vdb stay as given. The folders do not
// exist beforehand, and db2/deep needs two levels made.
TEST_F(TerminalOutput, DatabaseFolderIsMadeAndItsNameKept) {
  struct Case {
    const char* given;
    const char* file;
  } cases[] = {{"db1/site.vxdb", "db1/site.vxdb"}, {"db2/deep/stats", "db2/deep/stats.vdb"},
               {"db3/old.vdb", "db3/old.vdb"}};
  for (const Case& c : cases) {
    Output r = RunOn({"b.log", "-database_active", "-database_file", c.given, "-o", "r/index.html"}, dir.path());
    EXPECT_EQ(r.status, 0) << c.given << "\n" << r.out << r.err;
    EXPECT_TRUE(FileExists(dir.file(c.file))) << c.file;
    // Catches an extension added to a name that already has one, such as old.vdb.vdb.
    EXPECT_FALSE(FileExists(dir.file(std::string(c.file) + ".vdb"))) << c.file;
  }
}

// The three spellings must act alike, and succeed although no log is given.
TEST_F(TerminalOutput, VersionOptions) {
  for (const char* option : {"-V", "--version", "-ver"}) {
    Output r = RunOn({option}, dir.path());
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.err, "") << option;
    EXPECT_EQ(r.out.rfind("Product information              Version 5.0.1\n", 0), 0u) << option << r.out;
  }
}
