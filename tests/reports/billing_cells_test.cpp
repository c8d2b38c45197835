// The billing columns of the generic table: the figures of the charge
// computation per customer row, each column only when its switch is on, and
// summary rows that keep the columns of the header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "report_tables_recorder.h"
#include "reports/billing.h"

namespace {

constexpr uint32_t Code(const char (&s)[5]) { return static_cast<uint32_t>(FourCC(s)); }
constexpr int32_t kDay = 20500;

// The cells of every row, one vector per row (header rows included).
std::vector<std::vector<std::string>> Rows(const CellRecorder& w) {
  std::vector<std::vector<std::string>> rows;
  bool open = false;
  for (const std::string& s : w.out) {
    if (s.rfind("row:", 0) == 0) {
      rows.emplace_back();
      open = true;
    } else if (s == "end") {
      open = false;
    } else if (open && s.rfind("comment:", 0) != 0) {
      rows.back().push_back(s);
    }
  }
  return rows;
}

class BillingCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsRecord& s = gSettings;
    s.billingsetup_header_name = s.billingsetup_header_id = s.billingsetup_header_maxconn = 1;
    s.billingsetup_header_mbtrans = s.billingsetup_header_mballow = 1;
    s.billingsetup_header_xscharge = s.billingsetup_header_totalcharge = 1;
    snprintf(s.billingsetup_currency, sizeof s.billingsetup_currency, "EUR ");
    BillingCharge node{};
    snprintf(node.url, sizeof node.url, "/shop/");
    snprintf(node.name, sizeof node.name, "Shop <Ltd>");
    snprintf(node.id, sizeof node.id, "C-7");
    node.charge_per_period = 10.0;
    node.period_unit = 2;  // months
    node.allowance = 1;
    node.allowance_unit = 1;  // 1,000,000 bytes
    node.excess_on = 1;
    node.excess_price = 2.0;
    node.excess_unit = 1;
    node.excess_factor = 1;
    AddBillingCharge(&s, node);

    list_ = domain_.AddList(kListBilling, 0);
    list_->historyFlags = kHistoryFirst;
    AddStatHit(list_, 2500000, 0, "/shop/", kDay * 86400 + 3600, 0, -1);
    AddStatHit(list_, 1000, 0, "/walk-in/", kDay * 86400 + 3600, 0, -1);
    ComputeBillingCharges(list_, &gSettings, &gSettings.billingcharges);
  }
  void Table(CellRecorder& w) {
    w.WriteReportTable(domain_.get(), list_, nullptr, "Billing", "Billing", "Billing", 95,
                       Code("bill"), 0, 10, 0);
  }

  TableSettingsScope settings_;
  TableDomain domain_;
  StatList* list_ = nullptr;
};

TEST_F(BillingCellsTest, CustomerRowsShowTheComputedCharges) {
  CellRecorder w(kFormatHtml);
  Table(w);
  auto rows = Rows(w);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{
                         "hdr: ", "hdr:Customer Name", "hdr:Customer ID", "hdr:Max Connections",
                         "hdr:Bytes Transferred", "hdr:Byte Allowance", "hdr:Excess Charge",
                         "hdr:Total Charge"}));
  // 2.5 MB against an allowance of 1 MB at 2.00 per MB: 3.00 excess on 10.00.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"right:1", "text:Shop <Ltd>", "text:C-7", "num:0",
                                               "right:2.50 mb", "right:1.00 mb",
                                               "right:EUR 3.00", "right:EUR 13.00"}));
  // A customer without a charge node keeps its cells, with no name or charge.
  EXPECT_EQ(rows[3], (std::vector<std::string>{"right:2", "text:", "text:", "num:0",
                                               "right:1.00 kb", "right:0.00 b ",
                                               "right:EUR 0.00", "right:EUR 0.00"}));
}

TEST_F(BillingCellsTest, SwitchedOffColumnsLeaveEveryRowAligned) {
  gSettings.billingsetup_header_id = 0;
  gSettings.billingsetup_header_maxconn = 0;
  gSettings.billingsetup_header_mballow = 0;
  CellRecorder w(kFormatHtml);
  Table(w);
  auto rows = Rows(w);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"hdr: ", "hdr:Customer Name",
                                               "hdr:Bytes Transferred", "hdr:Excess Charge",
                                               "hdr:Total Charge"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"right:1", "text:Shop <Ltd>", "right:2.50 mb",
                                               "right:EUR 3.00", "right:EUR 13.00"}));
  // Data rows, the average and the totals rows: as many cells as the header.
  for (size_t r = 2; r < rows.size(); ++r) EXPECT_EQ(rows[r].size(), rows[1].size()) << r;
}

}  // namespace
