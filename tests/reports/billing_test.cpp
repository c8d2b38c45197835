// Billing charges per customer and the billing worksheet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/dates.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "reports/billing.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

namespace {

const std::string kReader = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/read_xls.py";

// Gives a whole day number, the same form as the small literal days, such as 100, in the cases
// below.
int32_t Day(int year, int month, int day) {
  return static_cast<int32_t>(MakeTimeValue(year, month, day) / 86400);
}

struct Traffic {
  int32_t day;
  int64_t bytes;
};

// A billing list as the analysis fills it: daily traffic history per customer.
struct BillingList {
  StatList list;
  BillingList() {
    InitStatList(&list, nullptr, 16);
    list.historyFlags = kHistoryFirst | kHistorySecond;
  }
  ~BillingList() { DestroyStatList(&list); }
  void Add(const char* name, std::initializer_list<Traffic> traffic) {
    // Each hit falls one hour into its day. The seconds are worked out in 32 bits, so day numbers
    // must not pass 24855.
    for (const Traffic& t : traffic)
      AddStatHit(&list, t.bytes, 0, name, t.day * 86400 + 3600, 0, -1);
  }
};

// Fields not set here stay zero, so a plain node has no allowance and no excess charge. As the
// cases show, unit 0 means days, 1 weeks, 2 months and 3 quarters. The charge is given in whole
// currency units, while the results come back in cents.
BillingCharge Node(const char* url, double charge, int unit, int multiple) {
  BillingCharge c{};
  snprintf(c.url, sizeof c.url, "%s", url);
  c.charge_per_period = charge;
  c.period_unit = static_cast<int8_t>(unit);
  c.period_multiple = multiple;
  return c;
}

}  // namespace

// Started periods count in full, and so do those without traffic between the first and last day:
// days 100 to 130 are 31 days, which makes 5 periods of 7 days and 500 cents at 1.00 each.
TEST(BillingCharges, PeriodsExcessAndCents) {
  struct Case {
    const char* what;
    BillingCharge node;
    std::initializer_list<Traffic> traffic;
    int32_t totalCents;
    int32_t excessCents;
    int64_t allowance;
  };
  BillingCharge excess = Node("/c/", 10.0, 3, 1);
  excess.allowance = 5;
  excess.allowance_unit = 1;
  excess.excess_on = 1;
  excess.excess_price = 2.0;
  excess.excess_unit = 1;
  excess.excess_factor = 1;
  BillingCharge noFactor = excess;
  noFactor.excess_factor = 0;
  // In the quarters case two periods cost 2 * 10.00 and the excess is (1 + 2) * 2.00, so 2000 +
  // 600 cents, with an allowance of 2 * 5,000,000 bytes. 7 November 2026 is a Saturday, so the day
  // after it opens a second week.
  const Case cases[] = {
      {"one day, monthly", Node("/c/", 10.0, 2, 1), {{Day(2026, 3, 5), 100}}, 1000, 0, 0},
      {"days 100 to 130 in weeks of days", Node("/c/", 1.0, 0, 7),
       {{100, 1}, {130, 1}}, 500, 0, 0},
      {"multiple 0 counts as 1", Node("/c/", 1.0, 0, 0), {{100, 1}, {102, 1}}, 300, 0, 0},
      // February and March share a quarter (6 MB, 1 over), April alone (7 MB, 2 over).
      {"quarters with excess", excess,
       {{Day(2026, 2, 10), 3000000}, {Day(2026, 3, 10), 3000000}, {Day(2026, 4, 10), 7000000}},
       2000 + 600, 600, 10000000},
      {"factor 0 charges no excess", noFactor,
       {{Day(2026, 2, 10), 3000000}, {Day(2026, 4, 10), 7000000}}, 2000, 0, 10000000},
      {"truncated, not rounded", Node("/c/", 12.349, 2, 1), {{100, 1}}, 1234, 0, 0},
      {"weeks begin on Sunday", Node("/c/", 1.0, 1, 1),
       {{Day(2026, 11, 7), 1}, {Day(2026, 11, 8), 1}}, 200, 0, 0},
  };
  for (const Case& c : cases) {
    BillingCharges charges{};
    // The computation raises a multiple of 0 to 1 in the node itself, so it gets a copy of the
    // const case.
    BillingCharge node = c.node;
    charges.first = &node;
    BillingList b;
    b.Add("/C/", c.traffic);  // matched without regard to case
    ComputeBillingCharges(&b.list, &gSettings, &charges);
    StatEntry* e = GetStatEntry(&b.list, 0);
    ASSERT_NE(e, nullptr);
    // The results overwrite the entry's counters: visitors holds the total in cents, pages the
    // excess in cents and bytesIn the allowance in bytes.
    EXPECT_EQ(e->visitors, c.totalCents) << c.what;
    EXPECT_EQ(e->pages, c.excessCents) << c.what;
    EXPECT_EQ(e->bytesIn, c.allowance) << c.what;
    EXPECT_EQ(b.list.visitors, c.totalCents) << c.what;
    EXPECT_EQ(b.list.sessions, 0) << c.what;
    EXPECT_GE(node.period_multiple, 1) << c.what;
  }
}

TEST(BillingCharges, CustomersWithoutANodeKeepTheirCounters) {
  BillingCharges charges{};
  BillingCharge node = Node("/shop/", 5.0, 2, 1);
  charges.first = &node;
  BillingList b;
  b.Add("/other/", {{100, 10}});
  GetStatEntry(&b.list, 0)->visitors = 3;
  ComputeBillingCharges(&b.list, &gSettings, &charges);
  // Without a matching node visitors stays a plain count, and it is not added to the list's total
  // of charges.
  EXPECT_EQ(GetStatEntry(&b.list, 0)->visitors, 3);
  EXPECT_EQ(b.list.visitors, 0);
}

TEST(BillingSheet, WorksheetRowsReadBack) {
  SetDefaultSettings(&gSettings, 1);
  testsupport::TempDir dir;
  const std::string path = dir.file("Billing.xls");
  snprintf(gSettings.billingsetup_outputfile, sizeof gSettings.billingsetup_outputfile, "%s",
           path.c_str());
  gSettings.billingsetup_header_name = gSettings.billingsetup_header_id = 1;
  gSettings.billingsetup_header_maxconn = gSettings.billingsetup_header_mbtrans = 1;
  gSettings.billingsetup_header_mballow = gSettings.billingsetup_header_xscharge = 1;
  gSettings.billingsetup_header_totalcharge = 1;
  BillingCharge node = Node("/shop/", 10.0, 2, 1);
  snprintf(node.name, sizeof node.name, "Shop, \"Ltd\"");
  snprintf(node.id, sizeof node.id, "C-7");
  node.allowance = 1;
  node.allowance_unit = 1;
  node.excess_on = 1;
  node.excess_price = 1.0;
  node.excess_unit = 1;
  node.excess_factor = 1;
  AddBillingCharge(&gSettings, node);

  {
    BillingList b;
    b.Add("/shop/", {{Day(2026, 3, 1), 1500000}, {Day(2026, 3, 2), 1000000}});
    b.Add("/other/", {{Day(2026, 3, 1), 500000}});
    ComputeBillingCharges(&b.list, &gSettings, &gSettings.billingcharges);
    WriteBillingSpreadsheet(&b.list);
  }
  testsupport::RunResult read = testsupport::RunProgram({"/usr/bin/python3", kReader, path});
  EXPECT_EQ(read.exit_code, 0) << read.out;
  // The customer without a node gets no row, yet its 500,000 bytes are in the totals and it counts
  // in the averages: 3.00 mb / 2 = 1.50 mb and $11.50 / 2 = $5.75. The shop is 1.5 mb over its
  // allowance at 1.00 per mb, hence $1.50.
  const std::string expected =
      "cell 2 1 Customer Billing\n"
      "cell 4 2 Customer Name\ncell 4 3 Customer ID\ncell 4 4 Max Connections\n"
      "cell 4 5 Bytes Transferred\ncell 4 6 Byte Allowance\ncell 4 7 Excess Charge\n"
      "cell 4 8 Total Charge\n"
      "cell 5 1 1\ncell 5 2 Shop, \"Ltd\"\ncell 5 3 C-7\ncell 5 4 0\ncell 5 5 2.50 mb\n"
      "cell 5 6 1.00 mb\ncell 5 7 $1.50\ncell 5 8 $11.50\n"
      "cell 6 2 Average\ncell 6 3 -\ncell 6 4 -\ncell 6 5 1.50 mb\ncell 6 6 500.00 kb\n"
      "cell 6 7 $0.75\ncell 6 8 $5.75\n"
      "cell 7 2 Totals\ncell 7 3 -\ncell 7 4 -\ncell 7 5 3.00 mb\ncell 7 6 1.00 mb\n"
      "cell 7 7 $1.50\ncell 7 8 $11.50\n";
  EXPECT_EQ(read.out, expected);

  // The nodes hang on global settings that other tests share, so they are freed before the
  // defaults go back. The checks above do not return early, so this runs even when one fails.
  FreeBillingCharges(&gSettings.billingcharges);
  SetDefaultSettings(&gSettings, 1);
}

TEST(BillingSheet, NothingWithoutChargesOrEntries) {
  SetDefaultSettings(&gSettings, 1);
  testsupport::TempDir dir;
  const std::string path = dir.file("Billing.xls");
  snprintf(gSettings.billingsetup_outputfile, sizeof gSettings.billingsetup_outputfile, "%s",
           path.c_str());
  BillingList b;
  b.Add("/shop/", {{100, 1}});
  WriteBillingSpreadsheet(&b.list);  // no charge nodes
  EXPECT_FALSE(testsupport::FileExists(path));
  AddBillingCharge(&gSettings, Node("/shop/", 1.0, 2, 1));
  // Now there is a charge node but no entry, which must leave no file either.
  BillingList empty;
  WriteBillingSpreadsheet(&empty.list);
  EXPECT_FALSE(testsupport::FileExists(path));
  FreeBillingCharges(&gSettings.billingcharges);
  SetDefaultSettings(&gSettings, 1);
}
