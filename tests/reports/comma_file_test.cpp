// The comma-separated writer: rows and cells, quoting of log texts, the
// formula guard, and a real run parsed back with Python's csv module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/comma_file.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

namespace {

// Parses a file with csv.reader and prints each row as "N:f1|f2|..." (N the
// field count).
const char* const kParse =
    "import csv, sys\n"
    "for row in csv.reader(open(sys.argv[1], newline='')):\n"
    "    print('%d:%s' % (len(row), '|'.join(row)))\n";

// The writer closes the file through CloseReportFile before the text is read back; otherwise
// buffered output could be missing from the result.
template <typename F>
std::string WriteCsv(F write) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.csv");
  FILE* file = fopen(path.c_str(), "w");
  // This has to be EXPECT, because ASSERT only works in functions that return void.
  EXPECT_NE(file, nullptr);
  {
    commaFile w;
    write(w, file);
    w.CloseReportFile(nullptr, file, path.c_str(), 0);
  }
  return testsupport::ReadFile(path);
}

std::string Parse(const std::string& path) {
  testsupport::RunResult r = testsupport::RunProgram({"/usr/bin/python3", "-c", kParse, path});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return r.out;
}

}  // namespace

TEST(CommaCells, RowsFollowTheHeaderCount) {
  std::string text = WriteCsv([](commaFile& w, FILE* f) {
    w.WriteHeaderCell(f, "Page", 1);
    w.WriteHeaderCell(f, "Hits", 1);
    w.EndRow(f);
    w.WriteTextCell(f, 1, -1, "/a");
    w.WriteNumberCell(f, 10);
    w.EndRow(f);
    w.WriteLinkCell(f, 1, -1, "http://x/b", "/b");
    w.WriteRealCell(f, 2.5);
    w.EndRow(f);
    // The value is beyond the 32-bit range. The row has one cell of two and no EndRow, yet it ends
    // with a newline and is not padded with a comma.
    w.WriteNumberCell(f, -5000000000);
    w.EndTable(f);
  });
  EXPECT_EQ(text, "Page,Hits\n/a,10\n/b,2.50\n-5000000000\n");
}

// Numbered links do not open a cell each: they are joined into one until the row ends. The comma
// in the second text then puts quotes around the whole joined cell.
TEST(CommaCells, NumberedLinksShareOneCell) {
  std::string text = WriteCsv([](commaFile& w, FILE* f) {
    w.WriteHeaderCell(f, "Rank", 1);
    w.WriteHeaderCell(f, "Paths", 1);
    w.EndRow(f);
    w.WriteNumberCell(f, 1);
    w.WriteNumberedLink(f, 1, "/a", "/a");
    w.WriteNumberedLink(f, 2, "/b", "/b,c");
    w.WriteNumberedLink(f, 3, "/d", "/d");
    w.EndRow(f);
  });
  EXPECT_EQ(text, "Rank,Paths\n1,\"1.  /a  2.  /b,c  3.  /d\"\n");
}

TEST(CommaCells, LogTextsStayOneFieldAndInert) {
  struct Case {
    const char* in;
    const char* field;  // as a CSV reader gives it back
  };
  // A text that starts with =, +, - or @ gets an apostrophe in front, so that a spreadsheet does
  // not run it as a formula. A lone minus and negative numbers, even with thousands separators,
  // stay as they are.
  const Case cases[] = {
      {"/a,b", "/a,b"},
      {"say \"hi\"", "say \"hi\""},
      {"line\nbreak\r\x1b", "line\\x0abreak\\x0d\\x1b"},  // control characters shown
      {"&quot;,&quot;", "\",\""},  // entities decoded before quoting
      {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
      {"+1+2", "'+1+2"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"-", "-"},
      {"-12", "-12"},
      {"-1,234.5", "-1,234.5"},
      {"<1%", "<1%"},
  };
  // The file is written here and not through WriteCsv, since Parse needs the file on disk and not
  // its text.
  testsupport::TempDir dir;
  const std::string path = dir.file("fields.csv");
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  {
    commaFile w;
    w.WriteHeaderCell(file, "Name", 1);
    w.WriteHeaderCell(file, "Hits", 1);
    w.EndRow(file);
    for (const Case& c : cases) {
      w.WriteTextCell(file, 1, -1, c.in);
      w.WriteNumberCell(file, 1);
      w.EndRow(file);
    }
    w.CloseReportFile(nullptr, file, path.c_str(), 0);
  }
  // The leading 2 is the field count, so a comma or line break that split a cell would show up as
  // a wrong count or an extra row.
  std::string expected = "2:Name|Hits\n";
  for (const Case& c : cases) expected += std::string("2:") + c.field + "|1\n";
  EXPECT_EQ(Parse(path), expected);
}

TEST(CommaEndToEnd, RealRunParsesRowByRow) {
  testsupport::TempDir dir;
  const std::string out = dir.file("report.csv");
  testsupport::RunResult run = testsupport::RunXvltx(
      {std::string(XVLTX_FIXTURES_DIR) + "/html_hostile.log", "-reportformat", "comma", "-o", out},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string rows = Parse(out);
  // The averages are truncated: 7 sessions over 2 days give 3, and 1 error gives 0. Visitors total
  // 6 although the days show 6 and 1, so that total is not the sum of its rows.
  EXPECT_NE(rows.find("1:Daily\n0:\n10: |Date|Hits|%|Bytes|%|Sessions|Visitors|Pages|Errors\n"
                      "10:1|Mon 11/02/2026|7|87.5%|7000|87.5%|6|6|7|1\n"
                      "10:2|Tue 11/03/2026|1|12.5%|1000|12.5%|1|1|1|0\n"
                      "10: |Average|4|50.0%|4000|50.0%|3|3|4|0\n"
                      "10:2|Totals|8|100%|8000|100%|7|6|8|1\n"),
            std::string::npos)
      << rows;
  // A page name with quotes and markup from the log is one field of its row.
  EXPECT_NE(rows.find("10:3|/\"><img src|1|12.5%|200|2.50%|1|00:00|1|1\n"), std::string::npos)
      << rows;
}
