/*
 * Turns counts, byte totals and ratios into short cell texts and hands them to the writer's cell
 * operations. The free functions choose notation and rounding, while the baseFile methods add
 * outputType, the price from gSettings and a local buffer. The share methods run through
 * ReportShare and the percent methods, ending in WriteSplitCell with amount and share together.
 * Cells come out in call order, so a caller must follow its header's order.
 */
#include "reports/value_cells.h"
#include "reports/report_utils.h"

#include "graphics/graph_renderer.h"

#include <cinttypes>
#include <cstdio>

#include "common/dates.h"
#include "common/numbers.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "reports/basefile.h"
#include "engine/lists/report_domain.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {

// A NaN or infinite share reads as 0 so that no "nan" reaches a report.
double Finite(double x) { return (x == x && x - x == 0.0) ? x : 0.0; }

// The same text in every format: the HTML writer escapes it like any other.
const char* LessThanOne(int) { return "<1%"; }

}  // namespace

// Works in double throughout, so no integer division cuts the result: 1 of 8 gives 1 / 0.08 =
// 12.5. A count above its total gives more than 100; capping is left to the text functions.
double ReportShare(int64_t count, int64_t total) {
  if (count <= 0 || total <= 0) return 0.0;
  return static_cast<double>(count) / (static_cast<double>(total) * 0.01);
}

void FormatCountText(int64_t count, int outputType, char* out, size_t size) {
  if (!out || size == 0) return;
  if (outputType == kFormatComma) {
    // Digits stay ungrouped here, because a comma between thousands could be taken for a field
    // break.
    snprintf(out, size, "%" PRId64, count);
    return;
  }
  // The grouped text is built in a buffer of its own, then snprintf cuts it to the caller's size
  // and ends it with a terminator.
  char grouped[kNumberTextSize];
  FormatInt64Grouped(count, grouped);
  snprintf(out, size, "%s", grouped);
}

void FormatByteSizeText(int64_t bytes, int outputType, char* out, size_t size) {
  if (!out || size == 0) return;
  if (outputType == kFormatComma)
    snprintf(out, size, "%" PRId64, bytes);
  else
    FormatValueWithUnits(1, out, size, bytes);
}

// The step is chosen before rounding, so 99.96 passes the 100 test and prints as "100.0%", and
// 9.999 prints as "10.00%". Negative values end in the last branch.
void FormatSharePercentText(double x, int outputType, char* out, size_t size) {
  if (!out || size == 0) return;
  x = Finite(x);
  if (x >= 100.0)
    snprintf(out, size, "100%%");
  else if (x == 0.0)
    snprintf(out, size, "0%%");
  else if (x >= 10.0)
    snprintf(out, size, "%3.1f%%", x);
  else if (x >= 1.0)
    snprintf(out, size, "%3.2f%%", x);
  else
    snprintf(out, size, "%s", LessThanOne(outputType));
}

// Shares above 100 keep their value here: 250 prints as "250.0%".
void FormatPercentCellText(double x, int outputType, char* out, size_t size) {
  if (!out || size == 0) return;
  x = Finite(x);
  if (x == 0.0)
    snprintf(out, size, "0%%");
  else if (x >= 10.0)
    snprintf(out, size, "%3.1f%%", x);
  else if (x < 1.0)
    snprintf(out, size, "%s", LessThanOne(outputType));
  else
    snprintf(out, size, "%3.2f%%", x);
}

// At a price of 1500, 5,242,880 bytes become 5120, then 7,680,000, then 7500, which is 7.50. Less
// than 1,024 bytes costs nothing.
double ReportCostOf(int64_t bytes, int32_t dollar) {
  const int64_t cost = ((bytes >> 10) * dollar) >> 10;
  return static_cast<double>(cost) * 0.001;
}

// ---- The value-cell operations ----

void baseFile::WriteCostCell(ReportOutput file, int64_t bytes) {
  // Without a price no cell is written at all, so the table must leave out the cost heading and
  // count one column less.
  if (gSettings.dollar == 0) return;
  char text[kCellTextSize];
  snprintf(text, sizeof text, "%s%.2f", Lang(215), ReportCostOf(bytes, gSettings.dollar));
  WriteRightTextCell(file, 1, -1, text);
}

void baseFile::WriteAverageTimeCell(ReportOutput file, int64_t total, int64_t count) {
  char text[kCellTextSize];
  // A count of 0 gives a time of 0 instead of a division by zero; the average drops fractions, so
  // 100 over 3 is 33.
  const int64_t seconds = count != 0 ? total / count : 0;
  FormatClock(static_cast<int32_t>(seconds), text, sizeof text);
  WriteRightValueText(file, 1, -1, text);
}

void baseFile::WritePercentCell(ReportOutput file, double percent) {
  char text[kCellTextSize];
  FormatPercentCellText(percent, outputType, text, sizeof text);
  WriteRightValueText(file, 1, -1, text);
}

void baseFile::WriteCountPercentCell(ReportOutput file, int64_t count, double percent) {
  char number[kCellTextSize];
  char share[kCellTextSize];
  FormatCountText(count, outputType, number, sizeof number);
  FormatSharePercentText(percent, outputType, share, sizeof share);
  WriteSplitCell(file, number, share);
}

void baseFile::WriteByteSizeCell(ReportOutput file, int64_t bytes) {
  char text[kCellTextSize];
  FormatByteSizeText(bytes, outputType, text, sizeof text);
  WriteRightValueText(file, 1, -1, text);
}

void baseFile::WriteBytesPercentCell(ReportOutput file, int64_t bytes, double percent) {
  char size[kCellTextSize];
  char share[kCellTextSize];
  FormatByteSizeText(bytes, outputType, size, sizeof size);
  FormatSharePercentText(percent, outputType, share, sizeof share);
  WriteSplitCell(file, size, share);
}

void baseFile::WriteCountBytesCells(ReportOutput file, int64_t count, double countPercent,
                                    int64_t bytes, double bytesPercent) {
  WriteCountPercentCell(file, count, countPercent);
  WriteBytesPercentCell(file, bytes, bytesPercent);
}

void baseFile::WriteCountBytesShareCells(ReportOutput file, int64_t count, int64_t countTotal,
                                         int64_t bytes, int64_t bytesTotal) {
  WriteCountBytesCells(file, count, ReportShare(count, countTotal), bytes,
                       ReportShare(bytes, bytesTotal));
}

void baseFile::WriteCountShareCell(ReportOutput file, int64_t count, int64_t total) {
  WriteCountPercentCell(file, count, ReportShare(count, total));
}

void baseFile::WriteBytesShareCell(ReportOutput file, int64_t bytes, int64_t total) {
  // A byte count of 0 or less has no share, like a count.
  WriteBytesPercentCell(file, bytes, ReportShare(bytes, total));
}

void baseFile::WriteHitsHeaderPair(ReportOutput file) {
  WriteHeaderCellPair(file, Lang(207), Lang(292));
}

void baseFile::WriteBytesHeaderPair(ReportOutput file) {
  WriteHeaderCellPair(file, Lang(230), Lang(292));
}

void baseFile::WritePercentOfCell(ReportOutput file, double a, double b) {
  char text[kCellTextSize];
  a = Finite(a);
  b = Finite(b);
  if (b == 0.0) {
    snprintf(text, sizeof text, "%3.2f%%", 0.0);
  } else {
    const double d = a * 100.0 / b;
    // The exact "100%" depends on equal inputs, not on the rounded ratio: 8 of 8 prints "100%",
    // 999,999 of 1,000,000 prints "100.00%", and 3 of 8 prints "37.50%".
    if (d < 1.0)
      snprintf(text, sizeof text, "<1%%");
    else if (a == b)
      snprintf(text, sizeof text, "100%%");
    else
      snprintf(text, sizeof text, "%3.2f%%", d);
  }
  WriteRightTextCell(file, 1, -1, text);
}
