/*
 * Turns a domain's counters into rows of label and value for the period, session and bandwidth
 * figures, and draws the box frame that BeginBox opens and EndBox closes. The block methods read
 * the DomainStats record and its client, page and download lists and hand their figures to a
 * RowWriter, which formats them and passes them to WriteLabelValue of the format's own writer.
 * WriteSessionsBlock calls WriteBandwidthBlock inside the layout table it has open, so that method
 * writes a subtitle and rows but opens no table itself. Averages rest on divisors checked
 * beforehand: elapsed seconds from DomainPeriodSeconds, or calendar days, with 0 shown when there
 * are none.
 */
#include "reports/summary_blocks.h"
#include "reports/report_utils.h"

#include <cinttypes>
#include <cstdio>

#include "common/dates.h"
#include "common/numbers.h"
#include "engine/lists/statlist.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "engine/lists/report_domain.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {


constexpr size_t kValueSize = 128;

// Writes label and value rows in alternating colours.
class RowWriter {
 public:
  RowWriter(baseFile* writer, ReportOutput file, int fontSize)
      : writer_(writer), file_(file), fontSize_(fontSize) {}
  void Restart() { row_ = 0; }
  // Rows 0, 2, 4 take the first colour and the others the second. The count runs on across
  // subtitles until Restart is called.
  void Row(const char* label, const char* value) {
    writer_->WriteLabelValue(file_, label, value,
                             row_ % 2 == 0 ? kSummaryRowColour1 : kSummaryRowColour2, fontSize_);
    ++row_;
  }
  // Numbers are grouped for reading, plain in CSV as in its tables.
  void Int(int label, int64_t value) {
    char text[kNumberTextSize];
    if (writer_->outputType == kFormatComma)
      snprintf(text, sizeof text, "%" PRId64, value);
    else
      FormatInt64Grouped(value, text);
    Row(Lang(label), text);
  }
  void Real(int label, double value) {
    char text[kNumberTextSize];
    if (writer_->outputType == kFormatComma)
      snprintf(text, sizeof text, "%.2f", value);
    else
      FormatRealGrouped(value, text);
    Row(Lang(label), text);
  }

 private:
  baseFile* writer_;
  ReportOutput file_;
  int fontSize_;
  int row_ = 0;
};

struct LineClass {
  // In bits per second, the unit of the rate it is compared with.
  double capacity;
  const char* format;  // "%s" takes the "kbps" text
};

// Must stay in ascending order: WriteBandwidthBlock takes the first class whose capacity is above
// the measured rate.
const LineClass kLineClasses[] = {
    {64000.0, "64 %s"},       {128000.0, "128 %s"},   {256000.0, "256 %s"},
    {384000.0, "384 %s"},     {512000.0, "512 %s"},   {768000.0, "768 %s"},
    {1536000.0, "T1"},        {36864000.0, "T3"},     {155000000.0, "OC3"},
    {655000000.0, "OC12"},
};

}  // namespace

int CountRepeatVisitors(StatList* list) {
  int n = 0;
  const int32_t count = GetStatCount(list);
  for (int32_t i = 0; i < count; ++i)
    if (GetStatSessions(list, i) > 1) ++n;
  return n;
}

int64_t DomainPeriodSeconds(const DomainStats* d) {
  if (!d) return 1;
  // Widened before the subtraction, so that two distant 32-bit times cannot overflow.
  const int64_t seconds = static_cast<int64_t>(d->lastDay) - d->firstDay;
  return seconds > 0 ? seconds : 1;
}

// Leaves two nested tables open, with the outer row still unfinished; the entries go into the
// inner one, at 80% of the width (500 gives 400). EndBox has to follow to close them.
void baseFile::BeginBox(ReportOutput file, int width, const char* title, int style) {
  boxEntryCount = 0;
  BeginLayoutTable(file, width, style);
  int columnWidth = 10;
  if (style == 1) {
    WriteLayoutTitle(file, title, 0xD0003C);
    columnWidth = 20;
  } else {
    WriteSectionHeading(file, title);
  }
  BeginLayoutColumn(file, columnWidth);
  EndDataColumn(file);
  BeginLayoutColumn(file, 0);
  BeginLayoutTable(file, static_cast<int>(width * 0.8), style);
}

void baseFile::EndBox(ReportOutput file) {
  // Entries stand two to a row, so an odd count means that the last row is still open. The rest
  // closes in the reverse order of BeginBox: inner table, outer row, outer table.
  if (boxEntryCount % 2 != 0) EndLayoutRow(file);
  EndLayoutTable(file);
  EndLayoutRow(file);
  EndLayoutTable(file);
}

void baseFile::WriteBandwidthBlock(ReportOutput file, const char* title, int64_t bytes,
                                   int fontSize, double days, double seconds) {
  RowWriter rows(this, file, fontSize);
  WriteLayoutSubtitle(file, title);
  const double b64 = static_cast<double>(bytes);
  const double m = b64 / 1048576.0;
  // Small amounts are shown in units of 1024 bytes under another label: 5242880 bytes make m 5.0
  // and are written as 5120.
  if (m < 10.0)
    rows.Real(35, b64 / 1024.0);
  else
    rows.Real(29, m);
  if (gSettings.dollar != 0) {
    char text[kValueSize];
    // The price applies to 1000 units of 1048576 bytes: with dollar at 2, an amount of 5000 such
    // units costs $10.00.
    snprintf(text, sizeof text, "$%.2f", gSettings.dollar * b64 / 1048576.0 / 1000.0);
    rows.Row(Lang(243), text);
  }
  // No days: the averages read 0 rather than dividing by zero.
  const bool haveDays = days > 0.0;
  const double a = haveDays ? m / days : 0.0;
  if (a < 1.0)
    rows.Real(36, haveDays ? b64 / 1024.0 / days : 0.0);
  else
    rows.Real(30, a);
  // Without an elapsed time the rate is taken over whole days; when there are no days either, it
  // is 0.
  if (seconds <= 0.0) seconds = days * 86400.0;
  const double bits = seconds > 0.0 ? b64 * 8.0 / seconds : 0.0;
  rows.Real(31, bits);

  char classText[kValueSize];
  double capacity = 0.0;
  if (gSettings.server_bandwidth != 0) {
    snprintf(classText, sizeof classText, "%d %s", gSettings.server_bandwidth, Lang(289));
    capacity = gSettings.server_bandwidth * 1000.0;
  } else {
    // Above the fastest class the share is shown against that class.
    const LineClass* chosen = &kLineClasses[sizeof kLineClasses / sizeof kLineClasses[0] - 1];
    for (const LineClass& c : kLineClasses) {
      // The comparison is strict: 100000 bits per second falls in the 128 class, and so does a
      // rate of exactly 64000.
      if (c.capacity > bits) {
        chosen = &c;
        break;
      }
    }
    // Formats without "%s", such as "T1", ignore the extra argument, which printf allows.
    snprintf(classText, sizeof classText, chosen->format, Lang(289));
    capacity = chosen->capacity;
  }
  char label[kValueSize * 2];
  snprintf(label, sizeof label, "%s %s", Lang(32), classText);
  char value[kValueSize];
  // For 96000 bits per second in the 128000 class this gives 75.00%. The share can pass 100% when
  // the configured bandwidth or the fastest class is exceeded.
  snprintf(value, sizeof value, "%.2f%%", capacity > 0.0 ? bits / capacity * 100.0 : 0.0);
  rows.Row(label, value);
}

void baseFile::WritePeriodBlock(DomainStats* d, ReportOutput file, int, int width, int fontSize) {
  if (!d) return;
  const int64_t period = DomainPeriodSeconds(d);
  RowWriter rows(this, file, fontSize);
  char text[kValueSize * 2];
  char clock[kValueSize / 2];

  BeginLayoutTable(file, width, fontSize);
  WriteLayoutSubtitle(file, Lang(40));
  FormatClock(static_cast<int32_t>(period), clock, sizeof clock);
  // "h:mm:ss" over an hour reads as hours, not minutes.
  snprintf(text, sizeof text, "%s %s", clock, period >= 3600 ? "hours" : Lang(427));
  rows.Row(Lang(5), text);
  snprintf(text, sizeof text, "(%ld %s)", static_cast<long>(d->days),
           d->days <= 1 ? Lang(408) : Lang(409));
  rows.Row("", text);
  FormatDateTimeNamed(d->firstDay, text, sizeof text);
  rows.Row(Lang(6), text);
  FormatDateTimeNamed(d->lastDay, text, sizeof text);
  rows.Row(Lang(7), text);

  WriteLayoutSubtitle(file, Lang(4));
  const double hits = d->hits;
  rows.Int(8, d->hits);
  rows.Int(9, d->cachedHits);
  rows.Int(10, d->errors);
  rows.Int(11, d->badLines);
  // Per day means over the calendar days of the period, as in the Daily
  // report's Average row; per hour over the hours elapsed.
  const int64_t days = d->days > 0 ? d->days : 0;
  rows.Int(12, days ? d->hits / days : 0);
  // 7200 hits over 86400 seconds give 300 per hour; the fraction is cut off.
  rows.Int(13, static_cast<int64_t>(hits * 3600.0 / period));

  WriteLayoutSubtitle(file, Lang(14));
  if (StatList* clients = GetDomainList(d, kListClient)) {
    // Keeps the first visitor row on the first colour however many rows stand above it.
    rows.Restart();
    const int64_t total = GetTotalSessions(clients);
    const int64_t unique = GetStatCount(clients);
    const int64_t repeat = CountRepeatVisitors(clients);
    // Stands in as divisor when there are no sessions, so that the means per visit need no further
    // check.
    const int64_t s = total != 0 ? total : 1;
    rows.Int(15, total);
    rows.Int(16, unique);
    rows.Int(17, repeat);
    // The visitors with no second session, since CountRepeatVisitors counts those with more than
    // one.
    rows.Int(18, unique - repeat);
    rows.Int(19, days ? total / days : 0);
    FormatClock(static_cast<int32_t>(GetTotalDuration(clients) / s), clock, sizeof clock);
    rows.Row(Lang(20), clock);
    snprintf(text, sizeof text, "%.2f",
             static_cast<double>(static_cast<uint32_t>(GetTotalPages(clients))) / s);
    rows.Row(Lang(21), text);
    snprintf(text, sizeof text, "%.2f", hits / s);
    rows.Row(Lang(22), text);
  }
  EndLayoutTable(file);
}

void baseFile::WriteSessionsBlock(DomainStats* d, ReportOutput file, int, int width, int fontSize) {
  if (!d) return;
  RowWriter rows(this, file, fontSize);
  BeginLayoutTable(file, width, fontSize);
  WriteLayoutSubtitle(file, Lang(23));
  if (StatList* pages = GetDomainList(d, kListPage)) {
    const uint32_t total = GetTotalHits(pages);
    rows.Int(24, total);
    // A domain without days has no daily average: 0.
    rows.Int(25, d->days > 0 ? total / static_cast<uint32_t>(d->days) : 0);
  }
  StatList* downloads = GetDomainList(d, kListDownload);
  if (downloads && GetTotalHits(downloads) != 0) {
    // Widened first, so that more errors than hits would give a negative number and not a wrapped
    // one.
    rows.Int(26, static_cast<int64_t>(GetTotalHits(downloads)) - GetTotalErrors(downloads));
    rows.Real(27, static_cast<double>(GetTotalBytes(downloads)) / 1048576.0);
  }
  if (gSettings.bandwidth) {
    // Per day over the calendar days, as every other per-day figure; the
    // line speed over the time elapsed.
    const double days = d->days > 0 ? static_cast<double>(d->days) : 0.0;
    const double seconds = static_cast<double>(DomainPeriodSeconds(d));
    WriteBandwidthBlock(file, Lang(28), d->bytes, fontSize, days, seconds);
    WriteBandwidthBlock(file, Lang(34), d->bytesIn, fontSize, days, seconds);
  }
  EndLayoutTable(file);
}
