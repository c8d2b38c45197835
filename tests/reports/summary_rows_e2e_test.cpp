// The rows under the report tables, written by the real binary in every
// format: the same rows with the same values, a number or a blank in every
// value cell, means that are means; per-day figures over calendar days; and
// a doctype and UTF-8 on every page of a report set.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "format_runs.h"
#include "support/test_support.h"

namespace {

const std::string kFixtures = XVLTX_FIXTURES_DIR;
const std::string kScripts = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/";

// Pages and URLs tables of ten rows, so that 14 pages give Subtotals and
// Others rows.
const char kTenRows[] =
    "#Veltrax Riruzero 5.0.1 settings file, written by xvltx\n\n"
    "SettingsVersion: 4.5\n"
    "+stat pages tableon graphon 2 1 helpon\n";

std::vector<std::string> HtmlPagesIn(const std::string& folder) {
  std::vector<std::string> pages;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
        pages.push_back(folder + "/" + name);
      else if (name[0] != '.' && e->d_type == DT_DIR)
        for (const std::string& p : HtmlPagesIn(folder + "/" + name)) pages.push_back(p);
    }
    closedir(d);
  }
  return pages;
}

}  // namespace

TEST(SummaryRowsEndToEnd, EveryFormatWritesTheSameSoundRows) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("ten.txt"), kTenRows));
  const FormatOutputs o = RunFormats(dir, kFixtures + "/summary_rows.log",
                               {"-settingsfile", dir.file("ten.txt")});

  // The CSV rows of the Pages table: the sessions of the Average row are a
  // number; Mean Time is the row's time over its sessions (3,030 s / 17,
  // 600 s / 4, 3,630 s / 21), not the sum of the rows' means.
  const std::string csv = testsupport::ReadFile(o.csv);
  for (const char* row : {" ,Subtotals,18,81.8%,32250,85.9%,17,02:58,16,1\n",
                          "4,Others,4,18.2%,5300,14.1%,4,02:30,4,0\n",
                          " ,Average,1,4.55%,2682,7.14%,1,02:52,1,0\n",
                          "14,Totals,22,100%,37550,100%,21,02:52,20,1\n"})
    EXPECT_NE(csv.find(row), std::string::npos) << row;

  // The PDF writes the same rows from the same logic.
  const std::string pdf = dir.file("report.pdf");
  testsupport::RunResult run = testsupport::RunXvltx(
      {kFixtures + "/summary_rows.log", "-settingsfile", dir.file("ten.txt"), "-reportformat", "pdf",
       "-o", pdf},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  testsupport::RunResult text = testsupport::RunProgram({"pdftotext", "-layout", pdf, "-"});
  ASSERT_EQ(text.exit_code, 0) << "needs poppler-utils";
  std::string lines;  // blanks runs made one
  for (char c : text.out)
    if (c != ' ' || lines.empty() || lines.back() != ' ') lines += c;
  for (const char* row : {" Subtotals 18 81.8% 31.5kB 85.9% 17 02:58 16 1\n",
                          "4 Others 4 18.2% 5.2kB 14.1% 4 02:30 4 0\n",
                          " Average 1 4.55% 2.6kB 7.14% 1 02:52 1 0\n",
                          "14 Totals 22 100% 36.7kB 100% 21 02:52 20 1\n"})
    EXPECT_NE(lines.find(row), std::string::npos) << row;

  const std::pair<const char*, const char*> tables[] = {
      {"Pages", "Pages.html"},
      {"Pages History", "PagesHistory.html"},
      {"Pages Least Visited", "Pages(LeastVisited).html"},
      {"URLs", "URLs.html"},
      {"Daily", "Daily.html"},
      {"Authenticated Users", "AuthenticatedUsers.html"},
  };
  for (const auto& [title, page] : tables) {
    SCOPED_TRACE(title);
    testsupport::RunResult compared = testsupport::RunProgram(
        {"/usr/bin/python3", kScripts + "summary_rows.py", title, o.csv, o.xls, o.rtf,
         dir.file(std::string("html/") + page)});
    EXPECT_EQ(compared.exit_code, 0)
        << "needs python3-xlrd, python3-html5lib and unrtf\n" << compared.out;
  }
}

// Two days with hits and one without between them, 28 hours from the first
// hit to the last: every per-day figure is over the three calendar days.
TEST(SummaryRowsEndToEnd, PerDayFiguresAreOverCalendarDaysEverywhere) {
  testsupport::TempDir dir;
  const FormatOutputs o = RunFormats(dir, kFixtures + "/per_day_gap.log");
  // 12 hits and 3,600,000 bytes over 3 days.
  const std::string csv = testsupport::ReadFile(o.csv);
  EXPECT_NE(csv.find("Average Daily Hits,4\n"), std::string::npos);
  EXPECT_NE(csv.find("Average Daily Megabytes,1.14\n"), std::string::npos);
  EXPECT_NE(csv.find(" ,Average,4,33.3%,1200000,33.3%,"), std::string::npos);
  const std::string front = testsupport::ReadFile(o.html);
  EXPECT_NE(front.find("<td>Average hits per day</td><td align=\"right\">4</td>"),
            std::string::npos);
  EXPECT_NE(front.find("<td>Data sent per day</td><td align=\"right\">1.14 MB</td>"),
            std::string::npos);
}

// Every page of a set starts with a doctype and declares UTF-8: report
// pages, visitor and user listings, frames and list pages of a split run.
TEST(SummaryRowsEndToEnd, EveryPageHasADoctypeAndDeclaresUtf8) {
  testsupport::TempDir dir;
  const std::vector<std::vector<std::string>> runs = {
      {kFixtures + "/summary_rows.log", "-o", dir.file("users/index.html")},
      {kFixtures + "/summary_rows.log", "-reportformat", "htmlframed", "-o",
       dir.file("framed/index.html")},
      {kFixtures + "/multi_vhosts.log", "-multivhosts", "-o", dir.file("hosts/index.html")},
  };
  for (const auto& args : runs) {
    testsupport::RunResult run = testsupport::RunXvltx(args, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.out;
  }
  std::vector<std::string> pages = HtmlPagesIn(dir.path());
  std::vector<std::string> argv = {"/usr/bin/python3", kScripts + "check_html.py"};
  int listings = 0, frames = 0;
  for (const std::string& p : pages) {
    if (p.find("/AuthenticatedUsers-") != std::string::npos ||
        p.find("/VisitorsHistory-") != std::string::npos)
      ++listings;
    if (testsupport::ReadFile(p).find("<frameset") != std::string::npos) ++frames;
    argv.push_back(p);
  }
  EXPECT_GT(pages.size(), 200u);
  EXPECT_GE(listings, 4);
  EXPECT_GE(frames, 2);
  testsupport::RunResult checked = testsupport::RunProgram(argv);
  EXPECT_EQ(checked.exit_code, 0) << checked.out;
}
