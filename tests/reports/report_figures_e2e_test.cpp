// Figures of the written reports that must match what their tables cover,
// read back from the files the real binary writes: the weekday tables'
// totals, the mean of the Mean Path rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "format_runs.h"
#include "support/test_support.h"

namespace {

const std::string kScripts = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/";

// Saturday 7 to Tuesday 10 March 2026: no Wednesday, Thursday or Friday.
// Each day a different number of visitors, each with two sessions.
std::string FourDayLog() {
  std::string log;
  char line[256];
  for (int day = 0; day < 4; ++day)
    for (int v = 0; v < 3 + 2 * day; ++v)
      for (int s = 0; s < 2; ++s)
        for (int h = 0; h < 2; ++h) {
          std::snprintf(line, sizeof line,
                        "10.5.%d.%d - - [%02d/Mar/2026:%02d:%02d:%02d +0000] \"GET /p%d.html HTTP/1.1\" "
                        "200 %d \"-\" \"Mozilla/5.0\"\n",
                        day, v, 7 + day, 8 + 5 * s, v, 10 * h, h, 100 * (v + 1));
          log += line;
        }
  return log;
}

// The rows of the CSV table titled `title`, as fields.
std::vector<std::vector<std::string>> CsvTable(const std::string& csv, const std::string& title) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(csv);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == title;
      continue;
    }
    if (line.empty()) {
      if (!rows.empty()) break;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace

// A weekday's table totals that weekday's own sessions and visitors, as the
// Weekly table counts them; a weekday without hits totals none. Every format
// writes the same rows.
TEST(ReportFigures, WeekdayTablesTotalTheirOwnDay) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("four.log"), FourDayLog()));
  const FormatOutputs o = RunFormats(dir, dir.file("four.log"));
  const std::string csv = testsupport::ReadFile(o.csv);

  // " ,Day,Hits,%,Bytes,%,Sessions,Visitors,Pages,Errors"
  std::map<std::string, std::pair<std::string, std::string>> weekly;
  for (const auto& row : CsvTable(csv, "Weekly"))
    if (row.size() >= 8 && row[0] != " " && row[1] != "Totals") weekly[row[1]] = {row[6], row[7]};
  ASSERT_EQ(weekly.size(), 7u) << csv;
  EXPECT_EQ(weekly["Sunday"], std::make_pair(std::string("10"), std::string("5")));
  EXPECT_EQ(weekly["Thursday"], std::make_pair(std::string("0"), std::string("0")));

  for (const auto& [day, own] : weekly) {
    SCOPED_TRACE(day);
    const auto rows = CsvTable(csv, day + " Transmission");
    ASSERT_FALSE(rows.empty()) << csv;
    const auto& totals = rows.back();
    ASSERT_GE(totals.size(), 8u);
    EXPECT_EQ(totals[1], "Totals");
    EXPECT_EQ(totals[6], own.first);
    EXPECT_EQ(totals[7], own.second);
  }

  for (const char* title : {"Sunday Transmission", "Thursday Transmission"}) {
    SCOPED_TRACE(title);
    const std::string day = std::string(title).substr(0, std::string(title).find(' '));
    testsupport::RunResult compared = testsupport::RunProgram(
        {"/usr/bin/python3", kScripts + "summary_rows.py", title, o.csv, o.xls, o.rtf,
         dir.file("html/" + day + ".html")});
    EXPECT_EQ(compared.exit_code, 0) << "needs python3-xlrd, python3-html5lib and unrtf\n"
                                     << compared.out;
  }
}

// The Mean Path table's Average is the mean of the paths it lists, not of
// every path found: ten rows of 18 and 1 sessions, of 41 paths.
TEST(ReportFigures, MeanPathAverageIsTheMeanOfItsRows) {
  testsupport::TempDir dir;
  std::string log;
  char line[256];
  auto hit = [&](const std::string& ip, int t, const std::string& page) {
    std::snprintf(line, sizeof line,
                  "%s - - [07/Mar/2026:%02d:%02d:%02d +0000] \"GET %s HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n",
                  ip.c_str(), t / 3600, t / 60 % 60, t % 60, page.c_str());
    log += line;
  };
  for (int v = 0; v < 40; ++v) {
    hit("10.3.0." + std::to_string(v), 3600 + v * 60, "/start.html");
    hit("10.3.0." + std::to_string(v), 3600 + v * 60 + 10, "/p" + std::to_string(v) + ".html");
  }
  for (int s = 0; s < 3; ++s)
    for (int v = 0; v < 6; ++v) {
      hit("10.4.0." + std::to_string(v), 7200 + s * 7200 + v * 60, "/start.html");
      hit("10.4.0." + std::to_string(v), 7200 + s * 7200 + v * 60 + 10, "/common.html");
    }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("paths.log"), log));
  ASSERT_TRUE(testsupport::WriteFile(dir.file("ten.txt"),
                                     "#Veltrax Riruzero 5.0.1 settings file, written by xvltx\n\n"
                                     "SettingsVersion: 4.5\n+stat meanpath tableon graphon 2 1 helpon\n"));
  const FormatOutputs o = RunFormats(dir, dir.file("paths.log"), {"-settingsfile", dir.file("ten.txt")});

  // (18 + 9) / 10 = 2, 7.41% of the 27 sessions listed.
  const auto rows = CsvTable(testsupport::ReadFile(o.csv), "Mean Path");
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[11], (std::vector<std::string>{" ", "Average", "2", "7.41%"}));
  const std::string html = testsupport::ReadFile(dir.file("html/MeanPath.html"));
  const size_t cell = html.find("\nAverage</th>");
  ASSERT_NE(cell, std::string::npos) << html;
  EXPECT_NE(html.find("\n2</TD>", cell), std::string::npos);
  EXPECT_EQ(html.find("\n2</TD>", cell), html.find("</TD>", cell) - 2);
  testsupport::RunResult sheet =
      testsupport::RunProgram({"/usr/bin/python3", kScripts + "read_xls.py", o.xls});
  const size_t table = sheet.out.find(" 1 Mean Path\n");
  ASSERT_NE(table, std::string::npos) << sheet.out;
  const size_t average = sheet.out.find(" 1 Average\n", table);
  ASSERT_NE(average, std::string::npos) << sheet.out;
  const std::string row = sheet.out.substr(average, sheet.out.find(" 1 Total Sessions", average) - average);
  EXPECT_NE(row.find(" 2 2\n"), std::string::npos) << row;
}

// The CSV summary block, read by a CSV reader: label and value are two
// fields, the value a plain number as in the tables.
TEST(ReportFigures, CsvSummaryRowsAreLabelAndPlainValue) {
  testsupport::TempDir dir;
  std::string log;
  char line[256];
  for (int i = 0; i < 1234; ++i) {
    std::snprintf(line, sizeof line,
                  "10.6.%d.%d - - [07/Mar/2026:%02d:%02d:%02d +0000] \"GET /p.html HTTP/1.1\" 200 1000 \"-\" "
                  "\"Mozilla/5.0\"\n",
                  i / 250, i % 250, i / 3600, i / 60 % 60, i % 60);
    log += line;
  }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("many.log"), log));
  ASSERT_EQ(testsupport::RunXvltx({dir.file("many.log"), "-reportformat", "comma", "-o", dir.file("r.csv")},
                                  dir.path()).exit_code, 0);
  const char* reader =
      "import csv, sys\n"
      "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
      "    if row and row[0] == 'Hourly': break\n"
      "    if len(row) > 1: print('|'.join(row))\n";
  testsupport::RunResult rows =
      testsupport::RunProgram({"/usr/bin/python3", "-c", reader, dir.file("r.csv")});
  ASSERT_EQ(rows.exit_code, 0) << rows.out;
  for (const char* row : {"\nTotal Hits|1234\n", "\nTotal Sessions|1234\n", "\nAverage Hits/Hour|3602\n",
                          "\nTotal Kilobytes|1205.08\n", "\nAverage Daily Megabytes|1.18\n", "\n|(1 Day)\n"})
    EXPECT_NE(("\n" + rows.out).find(row), std::string::npos) << row << "\n" << rows.out;
  EXPECT_EQ(rows.out.find('\t'), std::string::npos) << rows.out;
}

// A split run's list pages lead to the front page under its real name, in
// every format, and the walk from it meets no dead link.
TEST(ReportFigures, SplitRunsHaveNoDeadLinkWhateverTheFrontPageIsNamed) {
  testsupport::TempDir dir;
  const std::string log = std::string(XVLTX_FIXTURES_DIR) + "/multi_vhosts.log";
  const std::pair<const char*, const char*> runs[] = {
      {"pdf", "report.pdf"}, {"html", "report.html"}, {"htmlframed", "report.html"},
      {"rtf", "report.rtf"}, {"excel", "report.xls"}, {"comma", "report.csv"}};
  for (const auto& [format, name] : runs) {
    SCOPED_TRACE(format);
    const std::string folder = dir.file(format);
    testsupport::RunResult run = testsupport::RunXvltx(
        {log, "-multivhosts", "-reportformat", format, "-o", folder + "/" + name}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::string list = testsupport::ReadFile(folder + "/VirtualHost.html");
    if (!list.empty()) {
      EXPECT_NE(list.find("HREF=\"report.html\""), std::string::npos);
      EXPECT_EQ(list.find("\"index.html\""), std::string::npos);
    }
    testsupport::RunResult walk = testsupport::RunProgram(
        {"/usr/bin/python3", kScripts + "walk_links.py", folder, folder + "/report.html"});
    EXPECT_EQ(walk.out.find("dead "), std::string::npos) << walk.out;
    EXPECT_NE(walk.out.find("pages walked"), std::string::npos) << walk.out;
  }
}

// Log text as logged: an entity-like URL shows its '&' in the HTML table,
// and the PDF graph labels neither read it as markup nor lose the end of a
// name past 2,000 bytes, so two long names keep different labels.
TEST(ReportFigures, LogTextIsShownAsLoggedInTablesAndGraphLabels) {
  testsupport::TempDir dir;
  const std::string one = "/" + std::string(2990, 'a') + "/one.html";
  const std::string two = "/" + std::string(2990, 'a') + "/two.html";
  std::string log;
  int n = 0;
  for (const auto& [url, hits] : std::vector<std::pair<std::string, int>>{
           {one, 5}, {two, 4}, {"/x&gt;y&trade;.html", 3}, {"/plain.html", 2}})
    for (int i = 0; i < hits; ++i, ++n)
      log += "10.7.0." + std::to_string(n) + " - - [07/Mar/2026:10:" + (n < 10 ? "0" : "") +
             std::to_string(n) + ":00 +0000] \"GET " + url + " HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n";
  ASSERT_TRUE(testsupport::WriteFile(dir.file("labels.log"), log));

  ASSERT_EQ(testsupport::RunXvltx({dir.file("labels.log"), "-o", dir.file("html/index.html")}, dir.path())
                .exit_code, 0);
  const std::string page = testsupport::ReadFile(dir.file("html/URLs.html"));
  EXPECT_NE(page.find(">/x&amp;gt;y&amp;trade;.html<"), std::string::npos) << page;
  EXPECT_EQ(page.find(">/x&gt;y"), std::string::npos);

  const std::string pdf = dir.file("r.pdf");
  ASSERT_EQ(testsupport::RunXvltx({dir.file("labels.log"), "-reportformat", "pdf", "-o", pdf}, dir.path())
                .exit_code, 0);
  const std::string text = testsupport::RunProgram({"pdftotext", "-layout", pdf, "-"}).out;
  // The graph labels end their lines; the table rows end with numbers.
  for (const char* label : {"\\.\\.\\.a+/one\\.html", "\\.\\.\\.a+/two\\.html", "/x&gt;y&trade;\\.html"}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(std::regex_search(text, std::regex(std::string("[ \n]") + label + " *\n"))) << text;
  }
}

// The Daily table lists every day of the period, past the row limit of the
// ranked tables: no "Others" row hides the later days.
TEST(ReportFigures, DailyTableListsEveryDay) {
  testsupport::TempDir dir;
  for (int days : {45, 400}) {
    SCOPED_TRACE(days);
    std::string log;
    char line[256];
    for (int d = 0; d < days; ++d) {
      const time_t t = 1735725600 + static_cast<time_t>(d) * 86400;  // 1 Jan 2025, 10:00
      std::tm tm{};
      gmtime_r(&t, &tm);
      char when[64];
      std::strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S", &tm);
      std::snprintf(line, sizeof line,
                    "10.8.0.%d - - [%s +0000] \"GET /p.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n",
                    d % 200, when);
      log += line;
    }
    const std::string name = "days" + std::to_string(days);
    ASSERT_TRUE(testsupport::WriteFile(dir.file(name + ".log"), log));
    ASSERT_EQ(testsupport::RunXvltx({dir.file(name + ".log"), "-reportformat", "comma", "-o",
                                     dir.file(name + ".csv")},
                                    dir.path()).exit_code, 0);
    const auto rows = CsvTable(testsupport::ReadFile(dir.file(name + ".csv")), "Daily");
    ASSERT_EQ(rows.size(), static_cast<size_t>(days) + 3) << "header, days, Average, Totals";
    EXPECT_EQ(rows[1][1], "Wed 01/01/2025");
    EXPECT_EQ(rows[days][0], std::to_string(days));
    EXPECT_EQ(rows[days + 1][1], "Average");
    EXPECT_EQ(rows[days + 2][1], "Totals");
  }
}
