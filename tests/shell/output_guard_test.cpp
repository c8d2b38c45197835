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

namespace {

// A log in a layout of the user's own (comma-separated, ISO dates), and the
// options that describe it.
const char kCsvLines[] =
    "2026-03-01,10:00:00,10.0.0.1,\"GET /a.html HTTP/1.0\",512\n"
    "2026-03-02,11:00:00,10.0.0.2,\"GET /b.html HTTP/1.0\",300\n";
const std::vector<std::string> kUserLayout = {
    "-usecustomformat", "-custom_seperator", "44",  "-custom_dateformat", "5", "-custom_timeformat", "1",
    "-custom_dataIndex", "0", "1", "-custom_dataIndex", "1", "2", "-custom_dataIndex", "3", "3",
    "-custom_dataIndex", "5", "4", "-custom_dataIndex", "7", "5"};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// The guard refuses real logs only: a run in the user's layout, with the DNS
// cache on, repeats daily into the same folder (the layout takes any line,
// so it never decides what is a log), and the program's own pages, graphs
// and cache are no logs even where a line of theirs looks like one.
TEST(OutputsSpareInputs, ARunInTheUserLayoutRepeatsOverItsOwnFiles) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("site.csv"), kCsvLines));
  const std::vector<std::string> daily =
      Joined(kUserLayout, {"-q", "-dnson", "-dnrfile", dir.file("dns.txt"), "-o", "r/index.html", "site.csv"});
  for (int day = 0; day < 3; ++day) {
    Output r = RunOn(daily, dir.path());
    EXPECT_EQ(r.status, 0) << day << r.err;
    EXPECT_EQ(r.err, "") << day;
  }
  ASSERT_TRUE(FileExists(dir.file("dns.txt")));
  for (const char* own : {"r/Weekly.html", "r/Daily.html", "r/Daily.gif", "dns.txt"}) {
    ASSERT_TRUE(FileExists(dir.file(own))) << own;
    Output r = RunOn({"-q", "-o", own, "site.csv"}, dir.path());
    EXPECT_EQ(r.err.find("would replace a log"), std::string::npos) << own << r.err;
  }
}

// A page or graph the run would write over a log that is no input is
// refused before any work, naming both files; the log stays.
TEST(OutputsSpareInputs, APageOverAnExistingLogIsRefused) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(dir.file("copy.log"), kLines));
  ASSERT_TRUE(WriteFile(dir.file("sub/Countries.log"), kLines));
  ASSERT_EQ(mkdir(dir.file("pics").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(dir.file("pics/Daily.gif"), kLines));
  struct Case {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      {{"-out", "sub/index.log", "copy.log"},
       "xvltx: the report would replace a log: sub/index.log: its pages would replace the log sub/Countries.log\n"},
      {{"-o", "pics/", "copy.log"},
       "xvltx: the report would replace a log: pics/index.html: its pages would replace the log pics/Daily.gif\n"},
  };
  for (const Case& c : cases) {
    Output r = RunOn(c.args, dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, c.told);
    EXPECT_EQ(r.out.find("Processing Log"), std::string::npos) << r.out;
  }
  EXPECT_EQ(ReadFile(dir.file("sub/Countries.log")), kLines);
  EXPECT_EQ(ReadFile(dir.file("pics/Daily.gif")), kLines);
  EXPECT_FALSE(FileExists(dir.file("sub/index.log")));
}

// -o is read as a user means it, before any work and whatever the order of
// the options: a folder takes the front page, an extension picks the
// format, a name contradicting -reportformat is refused naming both.
TEST(OutputsSpareInputs, TheReportNameIsSettledBeforeAnyWork) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), kLines));
  ASSERT_EQ(mkdir(dir.file("there").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> args;
    const char* front;  // the front page written
    const char* head;   // its first bytes
  } cases[] = {
      {{"-o", "there"}, "there/index.html", "<!DOCTYPE"},
      {{"-o", "made/"}, "made/index.html", "<!DOCTYPE"},
      {{"-o", "stats"}, "stats/index.html", "<!DOCTYPE"},
      {{"-o", "report.pdf"}, "report.pdf", "%PDF-"},
      {{"-o", "r.csv"}, "r.csv", ""},
      {{"-o", "d/r.rtf"}, "d/r.rtf", "{\\rtf"},
      {{"-reportformat", "pdf", "-o", "p1/"}, "p1/report.pdf", "%PDF-"},
      {{"-o", "p2/", "-reportformat", "pdf"}, "p2/report.pdf", "%PDF-"},
      {{"-reportformat", "pdf", "-o", "p3/doc.pdf"}, "p3/doc.pdf", "%PDF-"},
      {{"-o", "p4/doc.pdf", "-reportformat", "pdf"}, "p4/doc.pdf", "%PDF-"},
  };
  for (const Case& c : cases) {
    Output r = RunOn(Joined(c.args, {"-q", "a.log"}), dir.path());
    EXPECT_EQ(r.status, 0) << c.front << r.err;
    EXPECT_EQ(ReadFile(dir.file(c.front)).rfind(c.head, 0), 0u) << c.front;
  }
  // Nothing but the reports came into the current folder (no pages spread there).
  for (const char* stray : {"Daily.html", "Countries.html", "index.html"}) EXPECT_FALSE(FileExists(dir.file(stray)));
  EXPECT_NE(ReadFile(dir.file("r.csv")).find("Log Processing Time"), std::string::npos);

  const std::string refused =
      "xvltx: the report name does not fit -reportformat pdf: b/report.html: .html names a report of format html; "
      "name it .pdf or leave -reportformat out\n";
  for (const auto& args : {std::vector<std::string>{"-reportformat", "pdf", "-o", "b/report.html"},
                           std::vector<std::string>{"-o", "b/report.html", "-reportformat", "pdf"}}) {
    Output r = RunOn(Joined(args, {"a.log"}), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, refused);
    EXPECT_EQ(r.out.find("Processing Log"), std::string::npos) << r.out;
    EXPECT_FALSE(FileExists(dir.file("b")));
  }
  // An option where another wants its value is no value: no report named "-q".
  for (const char* option : {"-o", "-dns_server"}) {
    Output r = RunOn({option, "-q", "a.log"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("xvltx: option ") + option + " takes a value, not the option: -q: give " + option +
                         " its value (see xvltx -h)\n");
    EXPECT_FALSE(FileExists(dir.file("-q")));
  }
}

// Every page's title links to the front page actually written.
TEST(OutputsSpareInputs, PagesLinkTheirTitleToTheFrontPage) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), kLines));
  for (const char* front : {"site/stats.html", "home/index.html"}) {
    ASSERT_EQ(RunOn({"-q", "-o", front, "a.log"}, dir.path()).status, 0) << front;
    const std::string folder = std::string(front).substr(0, std::string(front).find('/'));
    const std::string name = std::string(front).substr(folder.size() + 1);
    for (const char* page : {"Daily.html", "Countries.html"}) {
      const std::string text = ReadFile(dir.file(folder + "/" + page));
      EXPECT_NE(text.find("<A HREF=\"" + name + "\">"), std::string::npos) << front << " " << page;
      if (name != "index.html") {
        EXPECT_EQ(text.find("HREF=\"index.html\""), std::string::npos) << page;
      }
    }
  }
}
