// Which reports of a domain are written, and in which order; the report
// counters and progress lines; the group predicates that the index pages
// share; the item filters of the filtered reports.
#pragma once

#include <cstdint>

struct DomainStats;
struct SettingsRecord;
struct StatEntry;

// 1 when the report's flag word exists and has the on bit and the table or
// graph bit.
int IsReportIdEnabled(int id);

// The per-mille value of ReportsDone against ReportsTotal (1000 when the
// total has run out).
int ReportProgressPermille();

// Group predicates (1 or 0).
int TrafficGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int DiagnosticGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int ServerGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int DemographicsGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int ReferralsGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int StreamingGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int SystemsGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int AdvertisingGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int MarketingGroupHasReports(DomainStats* domain, const SettingsRecord& settings);
int ClusteringGroupHasReports(DomainStats* domain, const SettingsRecord& settings);

// Item filters of the page and visitor lists.
int FilterPageEntries(const StatEntry* entry, int position);
int FilterEntryPages(const StatEntry* entry, int position);
int FilterExitPages(const StatEntry* entry, int position);
int FilterKeyPagesTo(const StatEntry* entry, int position);    // key-page list 1
int FilterKeyPagesFrom(const StatEntry* entry, int position);  // key-page list 2
// True when the visitor's name (labels put back in order when stored
// reversed) matches one of the key-visitor patterns.
int IsKeyVisitor(const StatEntry* entry, int position = 0);

// The billing spreadsheet export; nothing until the billing report exists.
void WriteBillingSpreadsheet(DomainStats* domain);
