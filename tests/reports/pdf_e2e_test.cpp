// The real binary writes PDF reports: one document that qpdf accepts, whose
// text, bookmarks and rendered graph pages are there, that log text cannot
// break, and that zipping and uploading after the run send.
#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/net_peers.h"
#include "support/test_support.h"

namespace {

using testsupport::FilesIn;

// Filled from one OUTLINE line of the checker. Levels start at 0, and the tests take a page number
// above 0 to mean that the bookmark has a target.
struct OutlineItem {
  int level;
  int page;
  std::string title;
};

// What tests/reports/check_pdf.py reports of a PDF.
struct PdfFacts {
  // Stays -1 when the checker prints no CHECK line, so a test that expects 0 also fails when the
  // script or its tools did not run.
  int check = -1;
  std::string qpdf;
  std::vector<OutlineItem> outline;
  // Sets, because the tests ask only whether a name occurs; repeats and order are lost.
  std::set<std::string> actions;
  std::set<std::string> keys;
  std::vector<std::pair<double, double>> pages;  // ink, colour
  std::string text;
  // The checker's whole output, kept so that a failing test can print it.
  std::string raw;
};

// Runs the checker and sorts its "TAG value" lines into the fields by tag. Its exit status is not
// looked at: a failed run shows up as fields left at their defaults. Lines with other tags are
// skipped.
PdfFacts ReadPdf(const std::string& path) {
  PdfFacts f;
  testsupport::RunResult r = testsupport::RunProgram(
      {"/usr/bin/python3", std::string(XVLTX_SOURCE_DIR) + "/tests/reports/check_pdf.py", path});
  f.raw = r.out;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    // Tested before the tags are split off, because all that follows this line is the document's
    // own text and may hold lines that look like tags. The rest of the stream is taken in one
    // piece and the loop ends, so TEXT has to be the last section.
    if (line.rfind("TEXT ", 0) == 0) {
      std::stringstream rest;
      rest << in.rdbuf();
      f.text = rest.str();
      break;
    }
    const size_t space = line.find(' ');
    const std::string tag = line.substr(0, space);
    // Without a space the whole line is the tag. The test for npos is needed because npos + 1
    // wraps to 0, which would make the whole line the value too.
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (tag == "CHECK") {
      f.check = std::stoi(value);
    } else if (tag == "QPDF") {
      f.qpdf += value + "\n";
    } else if (tag == "OUTLINE") {
      // The fields are split at tabs, not blanks, and the title is read last up to the end of the
      // line, so it may hold blanks and even tabs. "1", tab, "5", tab, "Two words" gives level 1,
      // page 5 and the title "Two words".
      std::istringstream fields(value);
      OutlineItem item;
      std::string level, page;
      std::getline(fields, level, '\t');
      std::getline(fields, page, '\t');
      std::getline(fields, item.title);
      item.level = std::stoi(level);
      item.page = std::stoi(page);
      f.outline.push_back(item);
    } else if (tag == "ACTION") {
      f.actions.insert(value);
    } else if (tag == "KEY") {
      f.keys.insert(value);
    } else if (tag == "PAGE") {
      // The page number is read only to get past it: pages are kept in the order of the lines.
      std::istringstream fields(value);
      int n;
      double ink, colour;
      fields >> n >> ink >> colour;
      f.pages.emplace_back(ink, colour);
    }
  }
  return f;
}

// Lists the entry names in archive order. A file that is missing or is no zip gives an empty list,
// so callers check the size before they use an entry.
std::vector<std::string> ZipEntries(const std::string& path) {
  std::vector<std::string> names;
  unzFile zip = unzOpen(path.c_str());
  if (!zip) return names;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
      names.push_back(name);
  }
  unzClose(zip);
  return names;
}

// The run output is one long status line: only its end is shown.
std::string Tail(const std::string& out) {
  return out.size() > 2000 ? out.substr(out.size() - 2000) : out;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::string kSampleLog = std::string(XVLTX_SOURCE_DIR) + "/examples/access.log";

// One PDF run over the week-long sample log, shared by the tests that only
// read its result.
class PdfReport : public testing::Test {
 protected:
  // Runs once before the first test of the suite. The results are static because gtest makes a new
  // fixture object for each test. The order matters: the run writes into the directory, then the
  // PDF is read from it. The exit status is not checked here but in the first test.
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir;
    run_ = new testsupport::RunResult(testsupport::RunXvltx(
        {kSampleLog, "-reportformat", "pdf", "-o", dir_->file("report.pdf")}, dir_->path()));
    facts_ = new PdfFacts(ReadPdf(dir_->file("report.pdf")));
  }
  static void TearDownTestSuite() {
    delete facts_;
    delete run_;
    delete dir_;
  }
  static testsupport::TempDir* dir_;
  static testsupport::RunResult* run_;
  static PdfFacts* facts_;
};
testsupport::TempDir* PdfReport::dir_ = nullptr;
testsupport::RunResult* PdfReport::run_ = nullptr;
PdfFacts* PdfReport::facts_ = nullptr;

}  // namespace

TEST_F(PdfReport, OneValidDocumentAndNothingElse) {
  ASSERT_EQ(run_->exit_code, 0) << Tail(run_->out);
  // The icons and the world map image were removed after use.
  std::vector<std::string> files = FilesIn(dir_->path());
  // The log file may be there or not. Whatever else is left in the directory stays in the list and
  // fails the comparison with the single expected name.
  files.erase(std::remove(files.begin(), files.end(), "debug_log.txt"), files.end());
  EXPECT_EQ(files, std::vector<std::string>{"report.pdf"});
  EXPECT_EQ(facts_->check, 0) << "qpdf (Debian package qpdf) must be installed\n" << facts_->qpdf;
  EXPECT_EQ(testsupport::ReadFile(dir_->file("report.pdf")).substr(0, 8), "%PDF-1.3");
}

TEST_F(PdfReport, TextHoldsTitlesRowsAndListings) {
  const std::string& text = facts_->text;
  ASSERT_FALSE(text.empty()) << "pdftotext (Debian package poppler-utils) must be installed\n"
                             << facts_->raw;
  for (const char* part : {"Server Load Statistics", "Hourly", "Weekly", "Visitors",
                           "/news/page20.html", "Referral:", "Session listing for 75.8.0.66",
                           "Total Hits", "Totals"})
    EXPECT_TRUE(Has(text, part)) << part;
}

TEST_F(PdfReport, OutlineListsSummaryGroupsReportsAndVisitors) {
  const auto& outline = facts_->outline;
  ASSERT_FALSE(outline.empty()) << facts_->raw;
  EXPECT_EQ(outline[0].title, "Summary");
  EXPECT_EQ(outline[0].level, 0);
  int levels[3] = {};
  std::string parent;
  for (const OutlineItem& item : outline) {
    // Has to be an ASSERT: it leaves the test before a level of 3 or more would index past the end
    // of the array.
    ASSERT_LE(item.level, 2) << item.title;
    ++levels[item.level];
    // Each bookmark leads to a page and carries its own text only.
    EXPECT_GT(item.page, 0) << item.title;
    EXPECT_FALSE(item.title.empty());
    EXPECT_FALSE(Has(item.title, "<LINK")) << item.title;
    // Compares addresses to tell the first bookmark from the others, which works only while the
    // loop takes the items by reference. A copy would have another address, and the real Summary
    // would fail.
    EXPECT_FALSE(Has(item.title, "Summary") && &item != &outline[0]) << item.title;
    // A report's table adds no second bookmark under its graph's.
    if (item.level == 1) parent = item.title;
    // The outline is in document order, so the last level 1 title seen is the parent of this item.
    if (item.level == 2) {
      EXPECT_NE(item.title, parent);
    }
  }
  EXPECT_GE(levels[0], 3);   // Summary and the report groups
  EXPECT_GE(levels[1], 10);  // the reports
  EXPECT_GE(levels[2], 3);   // weekday reports and visitors
}

TEST_F(PdfReport, GraphPagesShowColouredBarsAndPies) {
  const auto& pages = facts_->pages;
  ASSERT_GT(pages.size(), 5u) << facts_->raw;
  int coloured = 0;
  for (const auto& page : pages) {
    EXPECT_GT(page.first, 0.0);  // no blank page
    // A page with little colour is no failure, it is just not counted; only a page without ink
    // fails.
    if (page.second > 0.02) ++coloured;
  }
  EXPECT_GE(coloured, 8);
}

TEST(PdfHostile, LogTextStaysTextAndTheFileStaysClean) {
  testsupport::TempDir dir;
  // 20006 characters in all. It is not among the texts looked for below: the run and the qpdf
  // check only have to get through it.
  const std::string longPath = "/" + std::string(20000, 'x') + ".html";
  const std::string agent = "Mozilla/5.0 (X11; Linux) x\\y /JavaScript (app.alert(1))";
  std::string log;
  const char* const paths[] = {"/p(1).html", "/back\\slash.html", "/JavaScript/x(.html",
                               "/a)b(c\\).html", "/caf\xe9.html", "/ctl\x01\x1b[31m.html",
                               "/utf\xc3\xa9\xe2\x82\xac\xe4\xb8\xad.html", longPath.c_str(),
                               "/%28pct%29.html", "/index.html"};
  int second = 0;
  for (int day = 2; day <= 4; ++day)
    for (const char* path : paths) {
      // Holds just the fixed-size head of the line. The path is appended to the string afterwards,
      // since the long one would not fit here.
      char line[256];
      snprintf(line, sizeof line, "10.0.%d.%d - - [0%d/Nov/2026:10:%02d:%02d +0000] \"GET ", day,
               second % 7, day, second / 60 % 60, second % 60);
      log += line;
      log += path;
      log += " HTTP/1.1\" 200 1000 \"http://ref.example/q=(x)\\\\y/JavaScript\" \"" + agent +
             "\"\n";
      second += 13;
    }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("hostile.log"), log));
  testsupport::RunResult run = testsupport::RunXvltx(
      {dir.file("hostile.log"), "-reportformat", "pdf", "-o", dir.file("report.pdf")}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  PdfFacts f = ReadPdf(dir.file("report.pdf"));
  EXPECT_EQ(f.check, 0) << f.qpdf;
  for (const char* part : {"/p(1).html", "/back\\slash.html", "/JavaScript/x(.html",
                           "/a)b(c\\).html", "/caf\\xe9.html", "/ctl\\x01\\x1b[31m.html",
                           // UTF-8 that WinAnsi has comes out as itself,
                           // the rest escaped.
                           "/utf\xc3\xa9\xe2\x82\xac\\u4e2d.html",
                           "http://ref.example/q=(x)\\\\y/JavaScript"})
    EXPECT_TRUE(Has(f.text, part)) << part;
  // No key or action of log text's making.
  for (const char* key : {"/JS", "/JavaScript", "/Launch", "/AA", "/OpenAction", "/EmbeddedFile"})
    EXPECT_EQ(f.keys.count(key), 0u) << key;
  // Lists what is allowed, so an action of a kind not thought of here fails as well.
  for (const std::string& action : f.actions)
    EXPECT_TRUE(action == "/URI" || action == "/GoTo") << action;
}

// Reports whose rows are all zero (a one-line log: six of seven weekdays)
// are written as the HTML writer writes them: each report there, with its
// zero rows.
TEST(PdfZeroRows, ReportsMatchTheHtmlReport) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(
      dir.file("one.log"),
      "10.0.0.1 - - [02/Nov/2026:10:00:00 +0000] \"GET /index.html HTTP/1.1\" 200 1000 \"-\" "
      "\"Mozilla/5.0\"\n"));
  // The same log is written as HTML first, and those pages are the measure for the PDF below.
  ASSERT_EQ(testsupport::RunXvltx({dir.file("one.log"), "-o", dir.file("h/index.html")},
                                  dir.path()).exit_code, 0);
  ASSERT_EQ(testsupport::RunXvltx({dir.file("one.log"), "-reportformat", "pdf", "-o",
                                   dir.file("r.pdf")}, dir.path()).exit_code, 0);
  const PdfFacts f = ReadPdf(dir.file("r.pdf"));
  for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                          "Saturday"}) {
    const std::string html = testsupport::ReadFile(dir.file(std::string("h/") + day + ".html"));
    // The title has to match in full, so another bookmark that merely names the day does not
    // count.
    const bool inPdf = std::any_of(f.outline.begin(), f.outline.end(), [&](const OutlineItem& o) {
      return o.title == std::string(day) + " Transmission";
    });
    EXPECT_EQ(inPdf, !html.empty()) << day;
    // Also rules out that both reports lack the day: an empty page would satisfy the comparison
    // above but has no such row.
    EXPECT_TRUE(Has(html, "23:00 - 23:59")) << day;
  }
  // Every hour row of every weekday table, zero or not, as in the HTML.
  size_t rows = 0;
  // Counts the tables by their last hour row, which stands once in each hourly table.
  for (size_t at = f.text.find("23:00 - 23:59"); at != std::string::npos;
       at = f.text.find("23:00 - 23:59", at + 1))
    ++rows;
  EXPECT_GE(rows, 8u) << f.raw.substr(0, 2000);  // seven weekdays and Hourly
}

TEST(PdfPostProcess, ZipAndUploadSendThePdf) {
  if (!testpeers::HasPythonModule("pyftpdlib"))
    GTEST_SKIP() << "python3-pyftpdlib (Debian package) is needed";
  testsupport::TempDir server;
  ASSERT_EQ(mkdir(server.file("zipped").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(server.file("plain").c_str(), 0700), 0);
  // Declared after the directory it serves, so it is destroyed first.
  testpeers::Peer peer("ftp_peer.py", {server.path()});
  ASSERT_GT(peer.port(), 0);
  // The password holds an at sign itself, so the host begins after the last one, not the first.
  const std::string site = "ftp://u:p@ss@127.0.0.1:" + std::to_string(peer.port()) + "/";
  struct Case {
    const char* folder;
    bool zip;
    const char* sent;
  };
  for (const Case c : {Case{"zipped", true, "report.zip"}, Case{"plain", false, "report.pdf"}}) {
    SCOPED_TRACE(c.folder);
    // A new directory for each round, so the second run cannot pick up the report of the first.
    testsupport::TempDir dir;
    std::vector<std::string> args = {kSampleLog, "-reportformat", "pdf", "-o",
                                     dir.file("report.pdf"), "-post_upreport",
                                     "-post_reportloc", site + c.folder + "/"};
    if (c.zip) args.insert(args.end(), {"-postproc_rarchive"});
    testsupport::RunResult run = testsupport::RunXvltx(args, dir.path());
    ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
    // Only the PDF is sent: the icon files, removed after the run, are not
    // asked for.
    EXPECT_EQ(FilesIn(server.file(c.folder)), std::vector<std::string>{c.sent}) << Tail(run.out);
    if (c.zip) {
      const std::vector<std::string> entries = ZipEntries(server.file("zipped/report.zip"));
      ASSERT_EQ(entries.size(), 1u);
      // The last 11 characters are the slash and the file name, so the entry is expected to carry
      // a folder before the name.
      EXPECT_EQ(entries[0].substr(entries[0].size() - 11), "/report.pdf");
    } else {
      // Compared byte for byte, so a transfer that changed line ends or cut the file short would
      // show.
      EXPECT_EQ(testsupport::ReadFile(server.file("plain/report.pdf")),
                testsupport::ReadFile(dir.file("report.pdf")));
    }
  }
}
