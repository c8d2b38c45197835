/*
 * Holds the table of the run's domains and hands out their lists, counts, names and hit totals.
 * The accessors take a null domain and answer with null, zero or an empty string, so report code
 * can chain them without checks of its own. The domain table, its count refresh and the name and
 * path helpers are compiled only where "engine/domains.h" cannot be found. In the report run
 * UpdateDomainTableCounts goes over the domains first, and PrepareDomainForReport then runs on
 * each one just before its pages are written.
 */
#include "reports/report_domain.h"

#include <cstdio>
#include <cstring>

#include "common/dates.h"
#include "common/paths.h"
#include "common/system.h"
#include "engine/statlist.h"
#include "reports/domain_record.h"
#include "settings/settings_record.h"

#if !__has_include("engine/domains.h")

DomainStats* DomainTable[kDomainTableSize] = {};
int HighestDomainIndex = 0;

// The counts are a snapshot: they are cleared and read again from the lists, so a list that
// changes later needs another call.
void UpdateDomainTableCounts(DomainStats* d) {
  if (!d) return;
  static const struct {
    int slot;
    ReportList list;
  } kSlots[] = {
      {kSlotHour, kListHour},           {kSlotWeekday, kListWeekday},
      {kSlotMonth, kListMonth},         {kSlotDate, kListDate},
      {kSlotClient, kListClient},       {kSlotUser, kListUser},
      {kSlotSecondLevel, kListSecondLevel}, {kSlotCountry, kListCountry},
      {kSlotOrganisation, kListOrganisation}, {kSlotRegion, kListRegion},
      {kSlotCirculation, kListCirculation}, {kSlotLoyalty, kListLoyalty},
      {kSlotTimeOnline, kListTimeOnline}, {kSlotUrl, kListUrl},
      {kSlotBrowser, kListBrowser},     {kSlotOperSys, kListOperSys},
      {kSlotReferrer, kListReferrer},   {kSlotReferSite, kListReferSite},
      {kSlotDirectory, kListDirectory}, {kSlotGroup, kListGroup},
      {kSlotTopDirectory, kListTopDirectory}, {kSlotFileType, kListFileType},
      {kSlotServerError, kListServerError}, {kSlotFailedUrl, kListFailedUrl},
      {kSlotPage, kListPage},           {kSlotSearchTerm, kListSearchTerm},
      {kSlotSearchEngine, kListSearchEngine}, {kSlotDownload, kListDownload},
      {kSlotRobot, kListRobot},
  };
  memset(d->tableCounts, 0, sizeof d->tableCounts);
  for (const auto& s : kSlots) d->tableCounts[s.slot] = GetStatCount(d->lists[s.list]);
  // Adds the loop index to both enums, so the seven weekday-hour slots and the seven weekday-hour
  // lists must each stay consecutive and in the same order.
  for (int i = 0; i < 7; ++i)
    d->tableCounts[kSlotWeekdayHours0 + i] = GetStatCount(d->lists[kListWeekdayHours0 + i]);
}

const char* GetDomainSiteUrl(DomainStats* d) {
  if (d && gSettings.multireport_mode != 0 && d->name[0]) return d->name;
  return gSettings.siteurl[0] ? gSettings.siteurl : nullptr;
}

const char* GetDomainDisplayName(DomainStats* d) {
  if (!d) return "";
  return d->displayName[0] ? d->displayName : d->name;
}

// Needs 1024 bytes at out. A folder part "out/" and a domain "shop" give "out/shop/". The result
// is 0 in every case, so it tells nothing about success.
int MakeDomainReportPath(DomainStats* d, const char* path, char* out) {
  char folder[1024];
  PathDirPart(path ? path : "", folder);
  if (snprintf(out, 1024, "%s%s/", folder, d ? d->name : "") < 0) out[0] = '\0';
  return 0;
}

#endif

StatList* GetDomainList(DomainStats* d, ReportList list) {
  StatList** slot = GetDomainListSlot(d, list);
  return slot ? *slot : nullptr;
}

// Gives the address of the domain's list pointer, so a caller can replace the list itself;
// GetDomainList reads through it.
StatList** GetDomainListSlot(DomainStats* d, ReportList list) {
  if (!d || list < 0 || list >= kReportListCount) return nullptr;
  return &d->lists[list];
}

int32_t GetDomainTableCount(const DomainStats* d, int slot) {
  if (!d || slot < 0 || slot >= kTableCountSlots) return 0;
  return d->tableCounts[slot];
}

int GetDomainIndex(const DomainStats* d) { return d ? d->index : 0; }
const char* ReportDomainName(const DomainStats* d) { return d ? d->name : ""; }
int32_t GetDomainHits(const DomainStats* d) { return d ? d->hits : 0; }
int GetDomainCount(const DomainStats* d) { return d ? d->domainCount : 0; }
void SetDomainCount(DomainStats* d, int count) {
  if (d) d->domainCount = count;
}

int GetHighestDomainIndex() { return HighestDomainIndex; }
// An index in range can still yield null for an empty table entry, so loops up to the highest
// index must test each result.
DomainStats* GetRunDomain(int index) {
  if (index < 0 || index >= kDomainTableSize) return nullptr;
  return DomainTable[index];
}

namespace {

// "MM/DD/YYYY" and "MM/YYYY" names read as dates with month names; other
// names stay as they are.
const char* MonthNameDateName(const char* old) {
  // One buffer serves every call, so a returned name holds only until the next one.
  static char buffer[64];
  buffer[0] = '\0';
  if (!old) return nullptr;
  FormatMonthNameDate(old, buffer, sizeof buffer, 1);
  return buffer[0] ? buffer : nullptr;
}

}  // namespace

void PrepareDomainForReport(DomainStats* d) {
  if (!d) return;
  // Set only while still zero, so a second call keeps the first measured time.
  if (d->processingTime == 0.0) d->processingTime = NowFloatSeconds() - d->startTime;
  RenameStats(d->lists[kListMonth], MonthNameDateName);
  if (d->lists[kListDate]) RenameStats(d->lists[kListDate], MonthNameDateName);
  // Divides before subtracting, so calendar days are counted with both ends included: seconds
  // 86399 and 86400 fall on days 0 and 1 and give 2.
  d->days = d->lastDay / 86400 - d->firstDay / 86400 + 1;
}
