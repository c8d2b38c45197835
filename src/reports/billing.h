// The billing report: charges per customer over the analysed period, worked
// out from each customer's daily traffic and charge settings, shown as the
// columns of the billing table and, when asked, as a worksheet of its own.
#pragma once

#include <cstdint>
#include <cstdio>

#include "reports/report_output.h"

class baseFile;
struct StatEntry;
struct StatList;
struct SettingsRecord;
struct BillingCharge;
struct BillingCharges;

// Bytes of an allowance or excess unit: 0 kB, 1 MB, 2 GB, 3 TB (powers of
// 1000); any other value 1 byte.
int64_t BillingUnitBytes(int unit);

// The first charge node whose match text equals `name` exactly; null when
// none (or no name).
const BillingCharge* FindBillingCharge(const char* name);
// The same search without regard to letter case, in the given list.
BillingCharge* FindBillingChargeNoCase(const BillingCharges* charges, const char* name);

// Stores per customer entry: visitors = total charge in cents, pages = excess
// charge in cents, bytesIn = the allowance of all periods; and their sums in
// the list totals (sessions 0). Entries without a charge node or without
// traffic history keep their counters. `setup` is not read: the periods come
// from each customer's node.
void ComputeBillingCharges(StatList* list, const SettingsRecord* setup, BillingCharges* charges);

// Writes the billing worksheet (BIFF2) to the billing output file: one row
// per customer with a charge node, then the averages and totals rows.
// Nothing when there are no charge nodes, no entries or the file cannot be
// opened.
void WriteBillingSpreadsheet(StatList* list);

// The billing columns of the generic table ('bCus', 'bCID', 'bMax', 'bMBt',
// 'bMBa', 'bExc', 'bTot'), and whether the settings switch one on.
bool IsBillingColumn(uint32_t code);
int BillingColumnShown(uint32_t code);

// One billing cell of a customer row, written only when its column is on:
// the customer's name and id from its charge node (empty without one), the
// most connections, the bytes and the allowance, the excess and the total
// charge in the currency of the set-up. Works on the figures that
// ComputeBillingCharges left in the entry.
void WriteBillingCell(baseFile* writer, ReportOutput file, const StatEntry* entry, uint32_t code);
