/*
 * Checks the texts that value cells show for shares, counts, sizes, costs and times, and what they
 * show when a total is zero. The cell methods write into a recorder, which keeps each cell as a
 * layout word and its text. The cost cells read gSettings.dollar, so it is set before they are
 * called.
 */
#include <gtest/gtest.h>

#include "graphics/graph_renderer.h"
#include "reports/value_cells.h"
#include "report_tables_recorder.h"

namespace {

TEST(ValueCells, PercentTextsPerFormat) {
  TableSettingsScope scope;
  // The two formatters differ here only at exactly 100, where a share drops the decimal; 99.96
  // merely rounds up to "100.0%" in both.
  struct Case {
    double x;
    int type;
    const char* share;
    const char* plain;
  } cases[] = {
      {99.96, kFormatRtf, "100.0%", "100.0%"}, {100.0, kFormatRtf, "100%", "100.0%"},
      {0.0, kFormatRtf, "0%", "0%"},           {0.5, kFormatHtml, "<1%", "<1%"},
      {0.5, kFormatComma, "<1%", "<1%"},       {5.0, kFormatPdf, "5.00%", "5.00%"},
      {12.34, kFormatRtf, "12.3%", "12.3%"},
  };
  for (const Case& c : cases) {
    char a[kCellTextSize], b[kCellTextSize];
    FormatSharePercentText(c.x, c.type, a, sizeof a);
    FormatPercentCellText(c.x, c.type, b, sizeof b);
    EXPECT_STREQ(a, c.share) << c.x;
    EXPECT_STREQ(b, c.plain) << c.x;
  }
}

TEST(ValueCells, CountByteAndCostCells) {
  TableSettingsScope scope;
  // At 1000 a megabyte costs $1.00: 2097152 bytes give $2.00, and 1024 bytes round down to $0.00.
  gSettings.dollar = 1000;
  CellRecorder rtf;
  rtf.WriteCountShareCell(nullptr, 1234567, 2469134);
  rtf.WriteBytesShareCell(nullptr, 2097152, 0);
  rtf.WriteByteSizeCell(nullptr, 1023);
  rtf.WriteByteSizeCell(nullptr, int64_t{1} << 30);
  rtf.WriteCostCell(nullptr, 2097152);
  rtf.WriteCostCell(nullptr, 1024);
  rtf.WriteAverageTimeCell(nullptr, 100, 0);
  rtf.WritePercentOfCell(nullptr, 1, 0);
  rtf.WritePercentOfCell(nullptr, 3, 3);
  EXPECT_EQ(rtf.out, (std::vector<std::string>{
                         "split:1,234,567|50.0%", "split:2.0MB|0%", "right:1023",
                         "right:1.00GB", "right:$2.00", "right:$0.00", "right:00:00",
                         "right:0.00%", "right:100%"}));

  // Comma format writes bare digits, with no thousands separators and no size units.
  CellRecorder comma(kFormatComma);
  comma.WriteCountShareCell(nullptr, 1234567, 0);
  comma.WriteByteSizeCell(nullptr, 2097152);
  EXPECT_EQ(comma.out, (std::vector<std::string>{"split:1234567|0%", "right:2097152"}));

  // With no price the cost cell is left out entirely, not written empty.
  gSettings.dollar = 0;
  CellRecorder none;
  none.WriteCostCell(nullptr, 1 << 30);
  EXPECT_TRUE(none.out.empty());
}

TEST(ValueCells, SharesAndShadesAreGuarded) {
  EXPECT_EQ(ReportShare(5, 0), 0.0);
  EXPECT_EQ(ReportShare(0, 5), 0.0);
  EXPECT_DOUBLE_EQ(ReportShare(1, 4), 25.0);
  // Each channel is scaled by itself: half of FF, 80 and 10 is 7F, 40 and 08.
  EXPECT_EQ(ShadeColor(50, 0xFF8010), 0x7F4008);
  EXPECT_EQ(ShadeColor(150, 0x808080), 0xC0C0C0);
}

}  // namespace
