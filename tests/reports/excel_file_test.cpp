// The worksheet writer: number encoding, record bytes, label limits, the
// totals formulas, and a real run read back with xlrd.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reports/excel_file.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

namespace {

const std::string kReader = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/read_xls.py";

std::vector<uint8_t> Encode(double v) {
  std::vector<uint8_t> digits(kXlsDigitCount);
  uint8_t bits[64];
  uint8_t out[8];
  EncodeIeeeDouble(v, digits.data(), bits, out);
  return std::vector<uint8_t>(out, out + 8);
}

// The machine's own pattern, most significant byte first.
std::vector<uint8_t> Native(double v) {
  uint64_t u = std::bit_cast<uint64_t>(v);
  std::vector<uint8_t> out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
  return out;
}

struct Record {
  uint16_t number;
  std::string body;
};

std::vector<Record> Records(const std::string& bytes) {
  std::vector<Record> out;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
    const uint16_t number = static_cast<uint16_t>(p[0] | (p[1] << 8));
    const uint16_t length = static_cast<uint16_t>(p[2] | (p[3] << 8));
    out.push_back({number, bytes.substr(pos + 4, length)});
    pos += 4 + length;
  }
  EXPECT_EQ(pos, bytes.size());
  return out;
}

std::string Hex(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// Runs `write` on a fresh writer over a temp file and returns its records
// after the file head.
template <typename F>
std::vector<Record> WriteSheet(F write) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.xls");
  FILE* file = fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  {
    excelFile w;
    EXPECT_EQ(w.BeginDocument(EmptyReportText, file), 1);
    write(w, file);
    w.CloseReportFile(nullptr, file, path.c_str(), 0);
  }
  std::vector<Record> all = Records(testsupport::ReadFile(path));
  EXPECT_GE(all.size(), 9u);
  return std::vector<Record>(all.begin() + 8, all.end());
}

}  // namespace

TEST(ExcelNumbers, EncoderMatchesBinary64) {
  EXPECT_EQ(Encode(1.0), (std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Encode(0.0), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(Encode(-2.5), (std::vector<uint8_t>{0xC0, 0x04, 0, 0, 0, 0, 0, 0}));
  for (double v : {0.1, 1.0 / 3.0, 123456789.125, 4.1625, 1e300, -7e-310, 5e-324,
                   DBL_MIN, DBL_MAX, 2147483648.0, 1e15 + 0.5, HUGE_VAL, -HUGE_VAL})
    EXPECT_EQ(Encode(v), Native(v)) << v;
  EXPECT_EQ(Encode(std::nan("")), std::vector<uint8_t>(8, 0));
}

TEST(ExcelRecords, FileHeadAndEndAreExact) {
  testsupport::TempDir dir;
  const std::string path = dir.file("head.xls");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  {
    excelFile w;
    EXPECT_EQ(w.BeginDocument(EmptyReportText, nullptr), 0);
    w.BeginDocument(EmptyReportText, file);
    w.CloseReportFile(nullptr, file, path.c_str(), 0);
  }
  const std::string bytes = testsupport::ReadFile(path);
  const std::string font = std::string("\x0F") + "Times New Roman";
  const std::string expected =
      std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8) +
      std::string("\x42\x00\x02\x00\xE4\x04", 6) +  // CODEPAGE 1252 for ISO-8859-1
      std::string("\x15\x00\x07\x00\x06Report", 11) +
      std::string("\x24\x00\x04\x00\x00\x02\xFF\x16", 8) +
      std::string("\x24\x00\x04\x00\x03\x0A\xFF\x0B", 8) +
      std::string("\x31\x00\x14\x00\xC8\x00\x00\x00", 8) + font +
      std::string("\x31\x00\x14\x00\xF0\x00\x01\x00", 8) + font +
      std::string("\x31\x00\x14\x00\x18\x01\x01\x00", 8) + font +
      std::string("\x0A\x00\x00\x00", 4);
  EXPECT_EQ(Hex(bytes), Hex(expected));
}

TEST(ExcelRecords, LabelsAreDecodedAndCutAt255) {
  const std::string longText(300, 'x');
  std::vector<Record> r = WriteSheet([&](excelFile& w, FILE* f) {
    w.BeginRow(f, -1, 3);
    w.WriteTextCell(f, 1, -1, longText.c_str());
    w.WriteTextCell(f, 1, -1, "a &quot; b");
    w.WriteTextCell(f, 1, -1, nullptr);
    w.WriteRightTextCell(f, 1, -1, "=HYPERLINK(\"x\")");
  });
  ASSERT_EQ(r.size(), 5u);
  // row 0, column 1, boxed left, length 255.
  EXPECT_EQ(r[0].number, kXlsLabel);
  EXPECT_EQ(r[0].body.size(), 8u + 255u);
  EXPECT_EQ(Hex(r[0].body.substr(0, 8)), "00 00 01 00 00 00 19 FF ");
  EXPECT_EQ(r[1].body.substr(7), std::string("\x05") + "a \" b");
  EXPECT_EQ(Hex(r[1].body.substr(0, 4)), "00 00 02 00 ");
  EXPECT_EQ(Hex(r[2].body), "00 00 03 00 00 00 19 00 ");
  // A label is text to a spreadsheet, formula-like or not; right text is boxed right.
  EXPECT_EQ(Hex(r[3].body.substr(4, 3)), "00 00 1B ");
  EXPECT_EQ(r[3].body.substr(8), "=HYPERLINK(\"x\")");
  EXPECT_EQ(r[4].number, kXlsEof);
}

TEST(ExcelRecords, TotalsAndAveragesBecomeFormulasOverTheDataRows) {
  std::vector<Record> r = WriteSheet([](excelFile& w, FILE* f) {
    w.row = 12;
    w.BeginTableData(0, 0);
    // Data rows 12-16 of column 3: 3, -1.25, -0.75 (and two rows of text).
    for (double v : {3.0, -1.25, -0.75}) {
      w.column = 3;
      w.WriteValueCell(f, v);
      ++w.row;
    }
    w.row = 17;
    w.column = 3;
    w.tableRowCount = 5;
    // The average waits for the column's total, then follows it.
    w.totalsMode = kTotalsModeAverage;
    w.WriteValueCell(f, 1.0 / 3.0);
    w.column = 3;
    w.totalsMode = kTotalsModeTotals;
    w.WriteValueCell(f, 1.0);
    w.totalsMode = kTotalsModeNormal;
    w.WriteCountPercentCell(f, 7, 250.0);
    w.WriteBytesShareCell(f, 50, 0);
    // A totals row under no data rows holds plain numbers.
    w.tableRowCount = 0;
    w.totalsMode = kTotalsModeTotals;
    w.WriteNumberCell(f, 9);
  });
  ASSERT_EQ(r.size(), 11u);
  r.erase(r.begin(), r.begin() + 3);
  EXPECT_EQ(r[0].number, kXlsFormula);
  EXPECT_EQ(Hex(r[0].body),
            "11 00 03 00 00 00 1B 00 00 00 00 00 00 F0 3F 01 0A "
            "25 0C 00 10 00 03 03 19 10 00 ");
  EXPECT_EQ(r[1].number, kXlsFormula);
  EXPECT_EQ(Hex(r[1].body.substr(15)), "01 0A 25 0C 00 10 00 03 03 22 01 05 ");
  double cached = 0;
  std::string bytes = r[1].body.substr(7, 8);
  memcpy(&cached, bytes.data(), 8);
  EXPECT_EQ(cached, (3.0 - 1.25 - 0.75) / 3);  // exactly what AVERAGE gives
  // Count 7 and a share capped at 100, in columns 4 and 5.
  EXPECT_EQ(r[2].number, kXlsNumber);
  EXPECT_EQ(Hex(r[2].body), "11 00 04 00 00 00 1B 00 00 00 00 00 00 1C 40 ");
  EXPECT_EQ(Hex(r[3].body.substr(7)), "00 00 00 00 00 00 59 40 ");
  EXPECT_EQ(Hex(r[5].body.substr(7)), "00 00 00 00 00 00 00 00 ");  // share of a 0 total
  EXPECT_EQ(r[6].number, kXlsNumber);
  EXPECT_EQ(Hex(r[6].body.substr(0, 4)), "11 00 08 00 ");
}

TEST(ExcelRecords, TotalsThatAreNotTheSumOfTheRowsAreNumbers) {
  std::vector<Record> r = WriteSheet([](excelFile& w, FILE* f) {
    w.row = 4;
    w.BeginTableData(0, 0);
    // Two days: visitors 6 and 1 (one visitor came on both), hits 6 and 1.
    for (double v : {6.0, 1.0}) {
      w.column = 2;
      w.WriteValueCell(f, v);
      w.WriteValueCell(f, v);
      ++w.row;
    }
    w.tableRowCount = 2;
    // Averages in whole numbers: 6 / 2 visitors, 7 / 2 hits.
    w.column = 2;
    w.totalsMode = kTotalsModeAverage;
    w.WriteValueCell(f, 3.0);
    w.WriteValueCell(f, 3.0);
    ++w.row;
    w.column = 2;
    w.totalsMode = kTotalsModeTotals;
    w.WriteValueCell(f, 6.0);
    w.WriteValueCell(f, 7.0);
    w.WriteValueCell(f, 5.0);  // a column without numbers above
    w.totalsMode = kTotalsModeNormal;
  });
  ASSERT_EQ(r.size(), 10u);
  // Visitors: the total 6 is no sum of the rows, so both it and the average are numbers.
  EXPECT_EQ(r[4].number, kXlsNumber);
  EXPECT_EQ(Hex(r[4].body), "07 00 02 00 00 00 1B 00 00 00 00 00 00 18 40 ");
  EXPECT_EQ(r[5].number, kXlsNumber);
  EXPECT_EQ(Hex(r[5].body), "06 00 02 00 00 00 1B 00 00 00 00 00 00 08 40 ");
  // Hits: the total is the sum, a formula; the average formula would give
  // 3.5 where the other formats show 3, so it is the number 3.
  EXPECT_EQ(r[6].number, kXlsFormula);
  EXPECT_EQ(r[7].number, kXlsNumber);
  EXPECT_EQ(Hex(r[7].body.substr(0, 15)), "06 00 03 00 00 00 1B 00 00 00 00 00 00 08 40 ");
  EXPECT_EQ(r[8].number, kXlsNumber);
}

TEST(ExcelRecords, LabelsShowControlCharactersAndSuitTheirCodePage) {
  EXPECT_EQ(ExcelCodePage("ISO-8859-1"), 1252);
  EXPECT_EQ(ExcelCodePage("windows-1251"), 1251);
  EXPECT_EQ(ExcelCodePage("utf-8"), 65001);
  EXPECT_EQ(ExcelCodePage(nullptr), 1252);
  std::vector<Record> r = WriteSheet([](excelFile& w, FILE* f) {
    w.WriteTextCell(f, 1, -1, "a\tb\x1b[31m\x7f");
    w.WriteTextCell(f, 1, -1, "caf\xC3\xA9 \xC3\x81 \xE2\x82\xAC \xD0\xBB\xD0\xB8 \xD1!");
  });
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].body.substr(8), "a\\x09b\\x1b[31m\\x7f");
  // UTF-8 in code page 1252: what the page lacks is its code point, a stray
  // byte is shown.
  EXPECT_EQ(r[1].body.substr(8), "caf\xE9 \xC1 \x80 \\u043B\\u0438 \\xd1!");
}

// CJK names stay different in code page 1252, and a label cut at 255 bytes
// never splits a fallback.
TEST(ExcelRecords, CharactersOutsideTheCodePageKeepTheirCodePoints) {
  const std::string cut = std::string(250, 'a') + "\xE4\xB8\xAD";  // 250 + 6 bytes shown
  std::vector<Record> r = WriteSheet([&](excelFile& w, FILE* f) {
    w.WriteTextCell(f, 1, -1, "/\xE4\xB8\xAD\xE6\x96\x87.html");  // 中文
    w.WriteTextCell(f, 1, -1, "/\xE6\x96\x87\xE7\xAB\xA0.html");  // 文章
    w.WriteTextCell(f, 1, -1, "\xF0\x9F\x98\x80");
    w.WriteTextCell(f, 1, -1, cut.c_str());
  });
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].body.substr(8), "/\\u4E2D\\u6587.html");
  EXPECT_EQ(r[1].body.substr(8), "/\\u6587\\u7AE0.html");
  EXPECT_EQ(r[2].body.substr(8), "\\U01F600");
  EXPECT_EQ(r[3].body.substr(8), std::string(250, 'a'));
  EXPECT_EQ(static_cast<unsigned char>(r[3].body[7]), 250);
}

TEST(ExcelRecords, CellsPastTheSheetAreDroppedNotWrapped) {
  std::vector<Record> r = WriteSheet([](excelFile& w, FILE* f) {
    w.row = kXlsMaxRows - 1;
    w.WriteBoldLine(f, "past the last row");
    w.EndRow(f);
    w.EndRow(f);
    w.BeginRow(f, -1, 1);
    for (int i = 0; i < 300; ++i) w.WriteNumberCell(f, i);
  });
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].number, kXlsEof);
}

TEST(ExcelEndToEnd, RealRunReadsBackWithFormulas) {
  testsupport::TempDir dir;
  const std::string out = dir.file("report.xls");
  testsupport::RunResult run = testsupport::RunXvltx(
      {std::string(XVLTX_FIXTURES_DIR) + "/html_hostile.log", "-reportformat", "excel", "-o", out},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  testsupport::RunResult read = testsupport::RunProgram({"/usr/bin/python3", kReader, out});
  ASSERT_EQ(read.exit_code, 0) << read.out;

  std::map<std::pair<int, int>, std::string> cells;
  std::vector<std::string> formulas;
  std::istringstream lines(read.out);
  std::string line;
  while (std::getline(lines, line)) {
    int r = 0, c = 0, n = 0;
    if (sscanf(line.c_str(), "cell %d %d %n", &r, &c, &n) == 2 && n > 0)
      cells[{r, c}] = line.substr(static_cast<size_t>(n));
    else if (line.rfind("formula ", 0) == 0)
      formulas.push_back(line);
  }
  int daily = -1;
  for (const auto& [at, value] : cells)
    if (at.second == 1 && value == "Daily") {
      daily = at.first;
      break;
    }
  ASSERT_GE(daily, 0) << read.out;
  auto rowText = [&](int r) {
    std::string s;
    for (int c = 1; c <= 10; ++c) s += (cells.count({r, c}) ? cells[{r, c}] : "") + "|";
    return s;
  };
  EXPECT_EQ(rowText(daily + 2), "|Date|Hits|%|Bytes|%|Sessions|Visitors|Pages|Errors|");
  EXPECT_EQ(rowText(daily + 3), "1|Mon 11/02/2026|7|87.5|7000|87.5|6|6|7|1|");
  EXPECT_EQ(rowText(daily + 4), "2|Tue 11/03/2026|1|12.5|1000|12.5|1|1|1|0|");
  // Sessions 6 + 1 and errors 1 + 0: the averages are 3 and 0 in whole
  // numbers, as in the other formats, so no AVERAGE formula (3.5, 0.5)
  // stands there; visitors (6, not 6 + 1) stay numbers.
  EXPECT_EQ(rowText(daily + 5), "|Average|4|50|4000|50|3|3|4|0|");
  EXPECT_EQ(rowText(daily + 6), "2|Totals|8|100|8000|100|7|6|8|1|");
  const int first = daily + 3, last = daily + 4;
  char expected[128];
  snprintf(expected, sizeof expected, "formula %d 3 %d %d 3 3 AVERAGE 4", daily + 5, first, last);
  EXPECT_NE(std::find(formulas.begin(), formulas.end(), expected), formulas.end()) << read.out;
  snprintf(expected, sizeof expected, "formula %d 5 %d %d 5 5 SUM 8000", daily + 6, first, last);
  EXPECT_NE(std::find(formulas.begin(), formulas.end(), expected), formulas.end()) << read.out;
}
