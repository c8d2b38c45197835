/*
 * Runs the table logic of baseFile against a CellRecorder and checks the recorded texts: which
 * rows and columns appear, their order and colours, and the figures in the summary rows. Tests
 * open a TableSettingsScope, change settings, fill lists through TableDomain where needed, and
 * then call the writer. RowStarts and RowCells regroup the flat record into rows.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/lists/statentry.h"
#include "reports/report_tables.h"
#include "report_tables_recorder.h"

namespace {

// The array reference of five accepts only four-character literals with their terminator, so a tag
// of the wrong length does not compile.
constexpr uint32_t Code(const char (&s)[5]) { return static_cast<uint32_t>(FourCC(s)); }

// The first cell of every row after the header rows, with the row colour.
std::vector<std::string> RowStarts(const CellRecorder& w) {
  // Every row entry is paired with the entry after it, caption and column header rows included, so
  // data rows begin at index 2. The bound i + 1 keeps the look ahead inside the vector, also when
  // it is empty.
  std::vector<std::string> r;
  for (size_t i = 0; i + 1 < w.out.size(); ++i)
    if (w.out[i].rfind("row:", 0) == 0) r.push_back(w.out[i] + " " + w.out[i + 1]);
  return r;
}

TEST(ReportTables, TwelveEntriesTenRowsThenSummaryRowsInOrder) {
  TableSettingsScope scope;
  // Each kind of row gets its own colour, so the recorded number tells which kind was written: 4
  // for subtotals and others, 5 for the average, 6 for the totals.
  gSettings.rgb[3] = 0x808080;
  gSettings.rgb[4] = 4;
  gSettings.rgb[5] = 5;
  gSettings.rgb[6] = 6;
  gSettings.row_oddlevel = 50;
  gSettings.headingonleft = 0;
  TableDomain d;
  StatList* list = d.AddList(kListUrl, 12);
  CellRecorder w;
  w.WriteReportTable(d.get(), list, nullptr, "Norm", "Title", "Key", 0, Code("norm"), 0, 10, 0);

  const auto rows = RowStarts(w);
  // Caption and column header, ten data rows, then subtotals, others, average and totals.
  ASSERT_EQ(rows.size(), 2u + 10u + 4u);
  EXPECT_EQ(rows[0].substr(rows[0].find(' ') + 1), "caption:Title");
  EXPECT_EQ(rows[1].substr(rows[1].find(' ') + 1), "hdr: ");
  // Data rows: odd rows shaded by row_oddlevel.
  EXPECT_EQ(rows[2], "row:8421504:6 right:1");
  // A level of 50 halves each channel of 0x808080, giving 0x404040, which is 4210752. The shading
  // falls on the second, fourth and further even rows counted from 1.
  EXPECT_EQ(rows[3], "row:4210752:6 right:2");
  EXPECT_EQ(rows[11], "row:4210752:6 right:10");
  EXPECT_EQ(rows[12], "row:4:6 head: ");           // subtotals
  EXPECT_EQ(rows[13], "row:4:6 num:2");            // others: 12 - 10 entries
  EXPECT_EQ(rows[14], "row:5:6 head: ");           // average
  EXPECT_EQ(rows[15], "row:6:6 num:12");           // totals
  EXPECT_EQ(w.tableRowCount, 10);

  // Hits 12..1 (78 in all); the ten shown hold 75.
  EXPECT_TRUE(w.Has("split:12|15.4%"));
  EXPECT_TRUE(w.Has("split:75|96.2%"));
  EXPECT_TRUE(w.Has("split:3|3.85%"));
  // The mean 6.5 is cut to 6 before the percentage is taken: 6 / 78 is 7.69%, while 6.5 would give
  // 8.33%.
  EXPECT_TRUE(w.Has("split:6|7.69%"));  // average 78 / 12
  EXPECT_TRUE(w.Has("split:78|100%"));
  EXPECT_TRUE(w.Has("head:Subtotals"));
  EXPECT_TRUE(w.Has("head:Others"));
  EXPECT_TRUE(w.Has("head:Average"));
  EXPECT_TRUE(w.Has("head:Totals"));
  EXPECT_TRUE(w.Has("text:e0"));
  EXPECT_FALSE(w.Has("text:e10"));
}

TEST(ReportTables, SummaryRowsFollowTheTableKindAndFormat) {
  TableSettingsScope scope;
  TableDomain d;
  StatList* list = d.AddList(kListUrl, 12);
  // With 12 entries a limit of 10 leaves two over, so subtotals and others appear, except for the
  // kind "kvis". A limit of 12 leaves nothing to split off, and a limit of 1 drops the average.
  struct Case {
    int type;
    uint32_t kind;
    int rowLimit;
    bool split, average;
  } cases[] = {
      {kFormatRtf, Code("norm"), 10, true, true},
      {kFormatExcel, Code("norm"), 10, true, true},  // the rows of every format
      {kFormatRtf, Code("kvis"), 10, false, true},
      {kFormatRtf, Code("norm"), 1, true, false},
      {kFormatRtf, Code("norm"), 12, false, true},
  };
  for (const Case& c : cases) {
    CellRecorder w(c.type);
    w.WriteReportTable(d.get(), list, nullptr, "x", "T", "K", 0, c.kind, 0, c.rowLimit, 0);
    SCOPED_TRACE(c.kind);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(w.Has("head:Subtotals") || w.Has("head:Others"), c.split);
    EXPECT_EQ(w.Has("head:Average"), c.average);
  }
}

TEST(ReportTables, ColumnLayoutFollowsSettings) {
  TableSettingsScope scope;
  TableDomain d;
  CellRecorder w;
  // The extra element leaves room for the zero that ends the codes, which is checked below with
  // all optional columns on.
  uint32_t codes[kMaxTableCodes + 1] = {};
  int cells = 0, columns = 0;
  uint32_t key = 0;

  gSettings.sessionhistory = 0;
  gSettings.dollar = 0;
  gSettings.headingonleft = 0;
  w.ParseColumnLayout(d.get(), codes, &cells, &columns, &key, Code("days"));
  std::vector<uint32_t> got(codes, codes + columns);
  EXPECT_EQ(got, (std::vector<uint32_t>{Code("indx"), Code("requ"), Code("byte"), Code("page"),
                                        Code("erro"), Code("date")}));
  EXPECT_EQ(cells, 8);  // hits and bytes take two cells each

  // Session history adds "uses" and "uvis", a nonzero dollar adds "cost", and headingonleft moves
  // the key column "date" from the end to just after the index.
  gSettings.sessionhistory = 1;
  gSettings.dollar = 1000;
  gSettings.headingonleft = 1;
  w.ParseColumnLayout(d.get(), codes, &cells, &columns, &key, Code("days"));
  got.assign(codes, codes + columns);
  EXPECT_EQ(got, (std::vector<uint32_t>{Code("indx"), Code("date"), Code("requ"), Code("byte"),
                                        Code("uses"), Code("uvis"), Code("page"), Code("erro"),
                                        Code("cost")}));
  EXPECT_EQ(key, Code("date"));
  EXPECT_EQ(codes[columns], 0u);

  // Error classes the server-error list does not hold are dropped.
  w.ParseColumnLayout(d.get(), codes, &cells, &columns, &key, Code("cmce"));
  got.assign(codes, codes + columns);
  EXPECT_EQ(got, (std::vector<uint32_t>{Code("indx"), Code("urlp"), Code("%err"), Code("cost")}));
  EXPECT_EQ(cells, 5);
}

TEST(ReportTables, HeaderCellsPerCode) {
  TableSettingsScope scope;
  CellRecorder w;
  gSettings.dollar = 0;
  // The return value is the number of cells written: 0 for a column that is left out, 2 for hits
  // with their percentage, 1 for the key. The recorded list at the end confirms that a 0 wrote
  // nothing.
  EXPECT_EQ(w.WriteColumnHeaderCell(nullptr, Code("cost"), Code("days"), 0, "K"), 0);
  EXPECT_EQ(w.WriteColumnHeaderCell(nullptr, Code("requ"), Code("pcbl"), 0, "K"), 2);
  EXPECT_EQ(w.WriteColumnHeaderCell(nullptr, Code("name"), Code("days"), 0, "Key"), 1);
  EXPECT_EQ(w.WriteColumnHeaderCell(nullptr, Code("cnt4"), Code("norm"), 0, "K"), 0);
  EXPECT_EQ(w.out, (std::vector<std::string>{"hdr:Total Hits", "hdr:%", "hdr:Key"}));
}

TEST(ReportTables, EmptyFilteredTableDividesByNothing) {
  TableSettingsScope scope;
  TableDomain d;
  StatList* list = d.AddList(kListUrl, 3);
  // The filter rejects every entry, so the sums over the shown rows are zero. A floating-point 0 /
  // 0 would put "nan" into a cell, yet the average row must still appear.
  list->filter = [](const StatEntry*, int) { return 0; };
  CellRecorder w;
  w.WriteReportTable(d.get(), list, nullptr, "x", "T", "K", 0, Code("kvis"), 0, 3, 0);
  list->filter = nullptr;
  EXPECT_EQ(w.tableRowCount, 0);
  EXPECT_TRUE(w.Has("head:Average"));
  for (const auto& s : w.out) EXPECT_EQ(s.find("nan"), std::string::npos) << s;
}

TEST(ReportTables, HistoryIndexColoursStopAfterFiftyRows) {
  TableSettingsScope scope;
  gSettings.corporate_look = 0;
  TableDomain d;
  StatList* list = d.AddList(kListDate, 52);
  CellRecorder w;
  w.WriteReportTable(d.get(), list, nullptr, "DailyHist", "T", "K", 0, Code("norm"), 0, 52, 0);
  // 16711680 is 0xFF0000 and 16751052 is 0xFF99CC. Row 51 must match without a suffix, which the
  // recorder leaves off only for colour -1.
  EXPECT_TRUE(w.Has("right:1@16711680"));  // first bar colour
  EXPECT_TRUE(w.Has("right:50@16751052"));  // tenth bar colour
  EXPECT_TRUE(w.Has("right:51"));
}

TEST(ReportTables, VisitorKeyColumnsShowReadableNames) {
  TableSettingsScope scope;
  TableDomain d;
  StatList* list = d.AddList(kReportListCount, 0);
  // Host names are stored with their parts reversed and turned round for display, while an address
  // keeps its order. In names the escape %20 becomes a space.
  FindOrAddStat(list, "com.example.www")->hits = 2;
  FindOrAddStat(list, "10.0.0.1")->hits = 1;
  FindOrAddStat(list, "ann%20lee")->hits = 1;
  struct Case {
    uint32_t tag;
    const char* cell;
  } cases[] = {
      {Code("clis"), "text:www.example.com"},  // visitor hosts read like domains
      {Code("clis"), "text:10.0.0.1"},
      {Code("usrs"), "text:ann lee"},          // visitor names read like names
      {Code("clie"), "text:www.example.com"},
  };
  for (const Case& c : cases) {
    CellRecorder w;
    w.WriteReportTable(d.get(), list, nullptr, "x", "T", "K", 0, c.tag, 0, 3, 0);
    EXPECT_TRUE(w.Has(c.cell)) << c.cell;
  }
}

}  // namespace

namespace {

// The cells of each row after the header rows: a split cell counts twice.
std::vector<std::vector<std::string>> RowCells(const CellRecorder& w) {
  // Only entries between a row's start and its "end" are kept. Header rows are included, so
  // rows[2] is the first data row here too.
  std::vector<std::vector<std::string>> rows;
  bool open = false;
  for (const std::string& s : w.out) {
    if (s.rfind("row:", 0) == 0) {
      rows.emplace_back();
      open = true;
    } else if (s == "end") {
      open = false;
    } else if (open && s != "cells") {
      rows.back().push_back(s);
      if (s.rfind("split:", 0) == 0) rows.back().push_back("");
    }
  }
  return rows;
}

}  // namespace

// Summary rows: the label in the key column only, a value of the column's
// kind or a blank elsewhere, as many cells as a data row; a mean time is
// the row's time over the row's sessions, never a sum of means.
TEST(ReportTables, SummaryCellsHoldValuesOfTheirColumn) {
  const char* const kLabels[] = {"Subtotals", "Others", "Average", "Totals"};
  for (uint32_t kind : {Code("page"), Code("days"), Code("clus"), Code("adds"), Code("bros"),
                        Code("regs"), Code("pcbl")}) {
    SCOPED_TRACE(kind);
    // Opened inside the loop, so each table kind starts from default settings.
    TableSettingsScope scope;
    gSettings.sessionhistory = 1;
    TableDomain d;
    StatList* list = d.AddList(kListUrl, 12);
    d.AddList(kListClient, 3);
    for (int i = 0; i < 12; ++i) {
      StatEntry* e = GetStatEntry(list, i);
      // Sessions run from 1 to 12 and durations grow with the square, so rows have different means
      // and weights. A plain mean of the row means would be 6:30, while 39,000 s over 78 sessions
      // is 500 s, or 08:20; the two methods cannot be confused.
      e->sessions = i + 1;
      e->duration = 60 * (i + 1) * (i + 1);  // a mean of i + 1 minutes
      e->visitors = 1;
      list->sessions += e->sessions;
      list->duration += e->duration;
      list->visitors += 1;
    }
    CellRecorder w(kFormatRtf);
    w.WriteReportTable(d.get(), list, nullptr, "x", "T", "K", 0, kind, 0, 10, 0);
    const auto rows = RowCells(w);
    ASSERT_EQ(rows.size(), 2u + 10u + 4u);
    // Index 12 is the first row after two header and ten data rows, so the loop visits the four
    // summary rows.
    for (size_t r = 12; r < rows.size(); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(rows[r].size(), rows[2].size());
      int labels = 0;
      for (const std::string& cell : rows[r]) {
        for (const char* label : kLabels)
          if (cell.find(label) != std::string::npos) ++labels;
        EXPECT_EQ(cell.find("(null)"), std::string::npos);
      }
      // Exactly one label in each row catches both a missing label and one repeated in another
      // column.
      EXPECT_EQ(labels, 1);
    }
    if (kind == Code("page")) {
      // Sessions and their mean times: 55 sessions and 23,100 s shown,
      // 23 and 15,900 s left out, 78 and 39,000 s in all.
      EXPECT_TRUE(w.Has("right:07:00"));
      // 15,900 s over 23 sessions is 691.3 s, shown as 11:31 with the fraction dropped.
      EXPECT_TRUE(w.Has("right:11:31"));
      // Data rows have means of whole minutes, so none of them can add to this count.
      EXPECT_EQ(std::count(w.out.begin(), w.out.end(), "right:08:20"), 2);  // average, totals
      EXPECT_TRUE(w.Has("num:6"));  // 78 sessions / 12 entries on the average row
    }
  }
}
