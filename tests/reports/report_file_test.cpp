/*
 * Checks the decoding of row limits and sorting keys, and what reaches a report page: title, table
 * rows and the log files line. Tests prepare the global gSettings and a report's flag word, call
 * the writer, then read the texts a CellRecorder kept. TableSettingsScope must open before any
 * setting is changed, because opening it resets gSettings.
 */
#include <gtest/gtest.h>

#include "reports/report_file.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "support/test_support.h"
#include "report_tables_recorder.h"

namespace {

using testsupport::FileExists;
using testsupport::TempDir;

TEST(ReportFile, RowLimitsAndSortingKeys) {
  const std::pair<int, int> limits[] = {{0, 0}, {1, 10}, {5, 50}, {6, 100}, {10, 500}, {11, 0}};
  for (auto [code, rows] : limits) EXPECT_EQ(ReportRowLimit(code), rows) << code;
  // The key is read from the top six bits: all six set give -1, and the low 16 bits set beside a 2
  // leave it 2.
  EXPECT_EQ(ReportSortingKey(0xFC000000u), -1);
  EXPECT_EQ(ReportSortingKey(2u << 26 | 0xFFFF), 2);
}

TEST(ReportFile, WritesTheFileWithTitleAndTableThenMarksIt) {
  TableSettingsScope scope;
  TempDir dir;
  snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", dir.path().c_str());
  gSettings.html_quickindex = 0;
  // This points at the live flag word, so the same pointer later shows the written mark.
  ReportFlagWord* flags = GetReportFlags(3);  // Hourly
  ASSERT_NE(flags, nullptr);
  *flags = kReportFlagOn | kReportFlagTable | (1u << kReportTableSizeShift);
  TableDomain d;
  d->days = 3;
  StatList* hours = d.AddList(kListHour, 24);
  CellRecorder w(kFormatHtml);
  w.extension = ".html";
  w.WriteReportFile(d.get(), hours, 3);

  EXPECT_TRUE(*flags & kReportFlagWritten);
  EXPECT_EQ(w.currentFileName, std::string(GetReportFileName(3)) + ".html");
  EXPECT_TRUE(FileExists(dir.file(w.currentFileName)));
  EXPECT_EQ(w.With("title:").front(), "title:site  Hourly");
  // Table size code 1: ten rows of the 24, then the summary rows.
  EXPECT_TRUE(w.Has("head:Subtotals"));
  // The hourly layout turns the entry name e0 into a range of minutes. Entry e10 would be the
  // eleventh row, one past the limit.
  EXPECT_TRUE(w.Has("text:e0:00 - e0:59"));
  EXPECT_FALSE(w.Has("text:e10:00 - e10:59"));
}

TEST(ReportFile, RecentDaysOfAShortPeriodHaveNoTable) {
  TableSettingsScope scope;
  TempDir dir;
  snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", dir.path().c_str());
  const ReportDefinition* def = nullptr;
  // The report is found by its layout tag, so the test does not depend on its number. Ids without
  // a definition are skipped.
  for (int id = 0; id < 200 && !def; ++id) {
    const ReportDefinition* r = FindReportDef(id);
    if (r && FourCharCode(r->layout_tag) == static_cast<uint32_t>(FourCC("rday"))) def = r;
  }
  ASSERT_NE(def, nullptr);
  ReportFlagWord* flags = GetReportFlags(def->report_id);
  ASSERT_NE(flags, nullptr);
  *flags = kReportFlagOn | kReportFlagTable | kReportFlagGraph | (5u << kReportTableSizeShift);
  TableDomain d;
  // Table and graph are switched on and the list holds 40 entries, yet 30 days yield a page head
  // and no row.
  d->days = 30;
  StatList* days = d.AddList(kListDate, 40);
  CellRecorder w(kFormatHtml);
  w.WriteReportFile(d.get(), days, def->report_id);
  EXPECT_EQ(w.With("title:").size(), 1u);
  EXPECT_TRUE(w.With("row:").empty());
}

TEST(ReportFile, LogFilesLineForms) {
  TableSettingsScope scope;
  CellRecorder w;
  gSettings.headtitle = 0;
  w.WriteLogFilesLine(nullptr, 3, "site");
  EXPECT_EQ(w.logFilesText, "Server Load Statistics");
  gSettings.headtitle = 1;
  gSettings.multireport_mode = 0;
  // With no site URL the line falls back to the name passed in, and a count above one is added in
  // brackets. A URL replaces both.
  gSettings.siteurl[0] = '\0';
  w.WriteLogFilesLine(nullptr, 1, "site");
  EXPECT_EQ(w.logFilesText, "Server Load Statistics: site");
  w.WriteLogFilesLine(nullptr, 3, "site");
  EXPECT_EQ(w.logFilesText, "Server Load Statistics: site (3 log files)");
  snprintf(gSettings.siteurl, sizeof gSettings.siteurl, "http://example.test");
  w.WriteLogFilesLine(nullptr, 3, "site");
  EXPECT_EQ(w.logFilesText, "Server Load Statistics: http://example.test");
}

}  // namespace
