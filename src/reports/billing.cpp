/*
 * Turns each customer's daily byte history into charges per billing period and shows the results
 * as cells of the general table or as a worksheet of its own. ComputeBillingCharges pairs list
 * entries with charge nodes by name, groups the days into periods and overwrites the entry's
 * visitors, pages and bytesIn with total, excess and allowance. It has to run first, because
 * WriteBillingCell and WriteBillingSpreadsheet only format those reused counters and calculate no
 * charge themselves. The column switches, the currency and the output path come from the global
 * settings.
 */
#include "reports/billing.h"
#include "reports/report_utils.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "common/dates.h"
#include "common/numbers.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "reports/basefile.h"
#include "reports/excel_file.h"
#include "settings/column_codes.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

struct DayDate {
  int year;
  int month;  // 0-11
};

// Shifts the month to 0-11, so that year * 12 + month and month / 3 in PeriodKey run on without a
// gap across a year's end.
DayDate DateOfDay(int32_t day) {
  DateParts p = SplitTimeValue(static_cast<TimeValue>(day) * kSecondsPerDay);
  return {p.year, p.month - 1};
}

// The period key of a day: day, week (from Sunday), month, quarter, year.
int64_t PeriodKey(int unit, int32_t day) {
  // Only differences between keys of the same unit mean anything. For weeks, days 0 to 2 give key
  // 0 and days 3 to 9 give key 1. An unknown unit gives 0 for every day, which puts the whole
  // history into one period.
  if (unit == 0) return day;
  if (unit == 1) return (static_cast<int64_t>(day) + 4) / 7;
  const DayDate d = DateOfDay(day);
  if (unit == 2) return static_cast<int64_t>(d.year) * 12 + d.month;
  if (unit == 3) return static_cast<int64_t>(d.year) * 4 + d.month / 3;
  if (unit == 4) return d.year;
  return 0;
}

// Cents of an amount, truncated and kept within the 32-bit counters.
int32_t Cents(double amount) {
  // Truncation drops part cents: 12.349 becomes 1234. The self-comparison below fails only for
  // NaN, which would otherwise pass both range tests and reach an undefined conversion to integer.
  const double cents = std::trunc(amount * 100.0);
  if (!(cents == cents)) return 0;
  if (cents >= 2147483647.0) return 2147483647;
  if (cents <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(cents);
}

// Sums of many entries can pass the 32-bit range even when each entry fits, so they stop at the
// limits instead of wrapping.
int32_t Clamp32(int64_t v) {
  if (v > 2147483647) return 2147483647;
  if (v < -2147483647 - 1) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}



// The byte sizes and amounts of the billing figures, as the worksheet shows them.
void ByteSizeText(int64_t bytes, char* text, size_t size) {
  FormatByteSize(bytes, text, size, 1000);
}
// Takes cents, not whole units: 1234 gives the currency text followed by 12.34. The parameter is a
// double so that averages can carry fractions of a cent.
void MoneyText(double cents, char* text, size_t size) {
  snprintf(text, size, "%s%-.2f", gSettings.billingsetup_currency, cents * 0.01);
}

int32_t MaxConnections(const StatEntry* e) {
  return e->history && e->history->second ? e->history->second->count : 0;
}

}  // namespace

bool IsBillingColumn(uint32_t code) {
  return code == kColumnBillingCustomer || code == kColumnBillingId ||
         code == kColumnBillingMaxConnections || code == kColumnBillingTransferred ||
         code == kColumnBillingAllowance || code == kColumnBillingExcess || code == kColumnBillingTotal;
}

// Codes that are not billing columns give 0, so WriteBillingCell writes nothing for them and its
// last branch is left with just the excess and total columns.
int BillingColumnShown(uint32_t code) {
  const SettingsRecord& s = gSettings;
  if (code == kColumnBillingCustomer) return s.billingsetup_header_name;
  if (code == kColumnBillingId) return s.billingsetup_header_id;
  if (code == kColumnBillingMaxConnections) return s.billingsetup_header_maxconn;
  if (code == kColumnBillingTransferred) return s.billingsetup_header_mbtrans;
  if (code == kColumnBillingAllowance) return s.billingsetup_header_mballow;
  if (code == kColumnBillingExcess) return s.billingsetup_header_xscharge;
  if (code == kColumnBillingTotal) return s.billingsetup_header_totalcharge;
  return 0;
}

void WriteBillingCell(baseFile* w, ReportOutput file, const StatEntry* e, uint32_t code) {
  if (!w || !e || !BillingColumnShown(code)) return;
  char text[256];
  if (code == kColumnBillingCustomer || code == kColumnBillingId) {
    const BillingCharge* node = FindBillingCharge(GetName(e));
    // A customer without a charge node keeps its cell, empty.
    w->WriteTextCell(file, 1, -1, node ? (code == kColumnBillingCustomer ? node->name : node->id) : "");
  } else if (code == kColumnBillingMaxConnections) {
    w->WriteNumberCell(file, MaxConnections(e));
  } else if (code == kColumnBillingTransferred || code == kColumnBillingAllowance) {
    // After the charges are computed, bytes is still the measured traffic while bytesIn holds the
    // allowance over all periods.
    ByteSizeText(code == kColumnBillingTransferred ? e->bytes : e->bytesIn, text, sizeof text);
    w->WriteRightTextCell(file, 1, -1, text);
  } else {
    MoneyText(code == kColumnBillingExcess ? e->pages : e->visitors, text, sizeof text);
    w->WriteRightTextCell(file, 1, -1, text);
  }
}

// The result is never 0, so ComputeBillingCharges can divide a price by it whatever unit number is
// stored.
int64_t BillingUnitBytes(int unit) {
  switch (unit) {
    case 0: return 1000;
    case 1: return 1000000;
    case 2: return 1000000000;
    case 3: return 1000000000000;
    default: return 1;
  }
}

const BillingCharge* FindBillingCharge(const char* name) {
  if (!name) return nullptr;
  for (const BillingCharge* c = gSettings.billingcharges.first; c; c = c->next)
    if (strcmp(c->url, name) == 0) return c;
  return nullptr;
}

// The node comes back writable because ComputeBillingCharges corrects its period length in place.
// When several nodes match, the first in the list wins.
BillingCharge* FindBillingChargeNoCase(const BillingCharges* charges, const char* name) {
  if (!charges || !name) return nullptr;
  for (BillingCharge* c = charges->first; c; c = c->next)
    if (strcasecmp(c->url, name) == 0) return c;
  return nullptr;
}

// Example: 10.00 per period, an allowance of 5 GB, and 2.00 per excess GB with factor 1. Two
// periods with 7 GB and 3 GB give an excess of 4.00 and a total of 2 * 10.00 + 4.00, stored as
// pages 400, visitors 2400 and bytesIn 10 GB.
void ComputeBillingCharges(StatList* list, const SettingsRecord*, BillingCharges* charges) {
  if (!list) return;
  int64_t totalCents = 0;
  int64_t excessCents = 0;
  int64_t allowances = 0;
  const int count = GetStatCount(list);
  for (int i = 0; i < count; ++i) {
    StatEntry* e = GetStatEntry(list, i);
    if (!e) continue;
    BillingCharge* node = FindBillingChargeNoCase(charges, GetName(e));
    const TimeRec* h = e->history;
    if (!node || !h || h->count <= 0 || !h->items) continue;

    // A zero multiple would divide by zero below. The correction is stored in the caller's node
    // and stays there after the call.
    if (node->period_multiple == 0) node->period_multiple = 1;
    const int64_t p = node->period_multiple;
    const int unit = node->period_unit;

    // The first and last days; the items are in day order, but a merged
    // history may not be, so both ends are looked for.
    int32_t d1 = h->items[0].key;
    int32_t d2 = d1;
    for (int k = 1; k < h->count; ++k) {
      if (h->items[k].key < d1) d1 = h->items[k].key;
      if (h->items[k].key > d2) d2 = h->items[k].key;
    }
    // Counts the period steps between the first and last day; the 1 for the first period is added
    // further down. January to March in steps of one month gives 2, so 3 periods are charged; in
    // steps of two months it gives 1, so 2 are.
    int64_t n = 0;
    if (unit >= 0 && unit <= 4) n = (PeriodKey(unit, d2) - PeriodKey(unit, d1)) / p;

    // Buckets are numbered from 1, starting at the period of the first day. A period without
    // traffic has no bucket and so no excess, but it still counts in n and is charged the basic
    // amount.
    std::map<int64_t, int64_t> buckets;
    const int64_t k0 = PeriodKey(unit, d1);
    for (int k = 0; k < h->count; ++k)
      buckets[(PeriodKey(unit, h->items[k].key) - k0) / p + 1] += h->items[k].value;

    const int64_t allowance =
        static_cast<int64_t>(node->allowance) * BillingUnitBytes(node->allowance_unit);
    // Each period is held against the allowance separately, so unused allowance in one does not
    // offset excess in another.
    double excess = 0.0;
    if (node->excess_on && node->excess_factor != 0) {
      const double unitBytes = static_cast<double>(BillingUnitBytes(node->excess_unit));
      for (const auto& [bucket, bytes] : buckets)
        if (bytes > allowance)
          excess += static_cast<double>(bytes - allowance) * node->excess_price / unitBytes *
                    node->excess_factor;
    }

    n += 1;
    const double total = node->charge_per_period * static_cast<double>(n) + excess;
    e->visitors = Cents(total);
    e->pages = Cents(excess);
    e->bytesIn = n * node->allowance * BillingUnitBytes(node->allowance_unit);
    // The sums use the truncated cents stored in the entries, so the list totals agree with the
    // rows unless they reach the 32-bit limit.
    totalCents += e->visitors;
    excessCents += e->pages;
    allowances += e->bytesIn;
  }
  list->visitors = Clamp32(totalCents);
  list->pages = Clamp32(excessCents);
  list->bytesIn = allowances;
  list->sessions = 0;
}

void WriteBillingSpreadsheet(StatList* list) {
  const SettingsRecord& s = gSettings;
  // These checks come before the file is opened, so a run with nothing to bill leaves an existing
  // file untouched. They also ensure a count above zero for the averages.
  if (!s.billingcharges.first || !list || GetStatCount(list) <= 0) return;
  FILE* file = OpenOutputFile(s.billingsetup_outputfile, "wb");
  if (!file) return;
  {
    excelFile w;
    w.BeginDocument(EmptyReportText, file);
    w.BeginRow(file, -1, 1);
    w.WriteCaption(file, 1, 0, s.billingsetup_title);
    w.EndRow(file);

    w.BeginRow(file, -1, 8);
    w.WriteHeaderCell(file, "", 1);
    // Pairs each column's switch with the number of its heading text. The order must match the
    // cells written in the customer rows and in the averages and totals rows, or figures land
    // under the wrong heading.
    const struct {
      uint8_t on;
      int text;
    } columns[] = {{s.billingsetup_header_name, 353},   {s.billingsetup_header_id, 354},
                   {s.billingsetup_header_maxconn, 355}, {s.billingsetup_header_mbtrans, 356},
                   {s.billingsetup_header_mballow, 357}, {s.billingsetup_header_xscharge, 358},
                   {s.billingsetup_header_totalcharge, 359}};
    for (const auto& c : columns)
      if (c.on) w.WriteHeaderCell(file, Lang(c.text), 1);
    w.EndRow(file);

    char text[256];
    // This lambda, moneyCell and the row number share one text buffer, so each text has to be
    // written before the next is formatted.
    auto bytesCell = [&](int64_t bytes) {
      ByteSizeText(bytes, text, sizeof text);
      w.WriteRightTextCell(file, 1, -1, text);
    };
    auto moneyCell = [&](double cents) {
      MoneyText(cents, text, sizeof text);
      w.WriteRightTextCell(file, 1, -1, text);
    };

    const int count = GetStatCount(list);
    w.BeginTableData(count, 0);
    // Counted by hand from zero, because entries without a charge node get no row and count may be
    // higher than the rows written.
    w.tableRowCount = 0;
    for (int i = 0; i < count; ++i) {
      StatEntry* e = GetStatEntry(list, i);
      if (!e) continue;
      const BillingCharge* node = FindBillingChargeNoCase(&gSettings.billingcharges, GetName(e));
      if (!node) continue;
      w.BeginRow(file, -1, 8);
      // The number is the position in the list, not a running row number: if the second entry has
      // no node, the rows read 1, 3.
      snprintf(text, sizeof text, "%d", i + 1);
      w.WriteTextCell(file, 1, -1, text);
      if (s.billingsetup_header_name) w.WriteTextCell(file, 1, -1, node->name);
      if (s.billingsetup_header_id) w.WriteTextCell(file, 1, -1, node->id);
      if (s.billingsetup_header_maxconn)
        w.WriteNumberCell(file, MaxConnections(e));
      if (s.billingsetup_header_mbtrans) bytesCell(e->bytes);
      if (s.billingsetup_header_mballow) bytesCell(e->bytesIn);
      if (s.billingsetup_header_xscharge) moneyCell(e->pages);
      if (s.billingsetup_header_totalcharge) moneyCell(e->visitors);
      w.EndRow(file);
      ++w.tableRowCount;
    }

    // Averages (over every entry of the list) and totals.
    for (int mode : {kTotalsModeAverage, kTotalsModeTotals}) {
      const bool average = mode == kTotalsModeAverage;
      // Byte averages use integer division and drop the remainder, while money is divided as
      // double: 1000 cents over 3 entries shows as 3.33.
      const int64_t divisor = average ? count : 1;
      w.totalsMode = mode;
      w.BeginRow(file, -1, 8);
      w.WriteTextCell(file, 1, -1, "");
      if (s.billingsetup_header_name) w.WriteHeaderCell(file, Lang(average ? 212 : 234), 1);
      // Ids and connection peaks have no meaningful sum, so a dash keeps the later columns in
      // place.
      if (s.billingsetup_header_id) w.WriteRightTextCell(file, 1, -1, "-");
      if (s.billingsetup_header_maxconn) w.WriteRightTextCell(file, 1, -1, "-");
      if (s.billingsetup_header_mbtrans) bytesCell(GetTotalBytes(list) / divisor);
      if (s.billingsetup_header_mballow) bytesCell(GetTotalBytesIn(list) / divisor);
      if (s.billingsetup_header_xscharge)
        moneyCell(static_cast<double>(GetTotalPages(list)) / static_cast<double>(divisor));
      if (s.billingsetup_header_totalcharge)
        moneyCell(static_cast<double>(GetTotalVisitors(list)) / static_cast<double>(divisor));
      w.EndRow(file);
    }
    // The mode goes back to normal before the table is ended, so the closing steps do not run in
    // totals mode.
    w.totalsMode = kTotalsModeNormal;
    w.EndTable(file);
    w.CloseReportFile(nullptr, file, s.billingsetup_outputfile, 0);
  }
}
