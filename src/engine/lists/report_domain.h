// How report generation reads a domain: its statistics lists by role, its
// table-count summary and the few fields the driver and walker use. Only
// report_domain.cpp touches the domain record's layout.
#pragma once

#include <cstddef>
#include <cstdint>

struct DomainStats;
struct StatList;

enum ReportList : int {
  kListHour,
  kListWeekday,
  kListWeekdayHours0,  // seven lists, from the week's first day on
  kListMonth = kListWeekdayHours0 + 7,
  kListDate,
  kListTimeSlot,
  kListClient,
  kListUser,
  kListSecondLevel,
  kListCountry,
  kListRegion,
  kListOrganisation,
  kListCirculation,
  kListLoyalty,
  kListTimeOnline,
  kListUrl,
  kListPage,
  kListDownload,
  kListUpload,
  kListBrowser,
  kListOperSys,
  kListReferrer,
  kListReferSite,
  kListDirectory,
  kListGroup,
  kListTopDirectory,
  kListFileType,
  kListServerError,
  kListFailedUrl,
  kListSearchTerm,
  kListSearchEngine,
  kListAdvert,
  kListCampaign,
  kListRobot,
  kListMediaPlayer,
  kListAudio,
  kListVideo,
  kListMediaType,
  kListCluster,
  kListBrokenLink,
  kListInternalBrokenLink,
  kListUnrecognisedAgent,
  kListBilling,
  kReportListCount
};

// Slots of the table-count summary.
enum ReportTableCount : int {
  kSlotHour = 0,
  kSlotWeekday = 1,
  kSlotWeekdayHours0 = 2,  // 2 to 8
  kSlotMonth = 10,
  kSlotDate = 11,
  kSlotClient = 12,
  kSlotUser = 13,
  kSlotSecondLevel = 16,
  kSlotCountry = 17,
  kSlotOrganisation = 18,
  kSlotRegion = 19,
  kSlotCirculation = 20,
  kSlotLoyalty = 21,
  kSlotTimeOnline = 22,
  kSlotUrl = 23,
  kSlotBrowser = 24,
  kSlotOperSys = 25,
  kSlotReferrer = 26,
  kSlotReferSite = 27,
  kSlotDirectory = 28,
  kSlotGroup = 29,
  kSlotTopDirectory = 30,
  kSlotFileType = 31,
  kSlotServerError = 32,
  kSlotFailedUrl = 33,
  kSlotPage = 34,
  kSlotClickPath = 35,
  kSlotSearchTerm = 36,
  kSlotSearchEngine = 37,
  kSlotDownload = 38,
  kSlotRobot = 40,
  kTableCountSlots = 51
};

// The list of a role, nullptr when the domain has none.
StatList* GetDomainList(DomainStats* domain, ReportList list);
// Where the domain keeps the list of a role (tests install lists there).
StatList** GetDomainListSlot(DomainStats* domain, ReportList list);
int32_t GetDomainTableCount(const DomainStats* domain, int slot);

int GetDomainIndex(const DomainStats* domain);
const char* ReportDomainName(const DomainStats* domain);
int32_t GetDomainHits(const DomainStats* domain);
// The highest domain index, stored for every domain of a multi-domain run
// by the virtual-domain index (0 otherwise); ClearDomainCounts forgets them.
int GetDomainCount(const DomainStats* domain);
void SetDomainCount(DomainStats* domain, int count);
void ClearDomainCounts();

// The display name when set, else the name.
const char* ReportDomainDisplayName(const DomainStats* domain);
// The domain's report folder: the folder of `path`, the display name and
// '/', path tokens expanded, into `out`. Returns 1 when a virtual-host path
// entry for the display name gave the folder instead, else 0.
int MakeReportDomainPath(DomainStats* domain, const char* path, char* out, size_t outSize);
// The path of a file `name` in the domain's report folder (the output path
// setting's folder); 0 when it does not fit.
int MakeDomainFilePath(DomainStats* domain, const char* name, char* out, size_t outSize);
// The domain's folder name below the output folder: one path component.
void MakeDomainFolderName(const DomainStats* domain, char* out, size_t outSize);
// True when the run writes one report folder per domain: every option that
// splits a run into domains (log files, webcasts, virtual hosts, folders,
// clients, periods).
bool IsMultiDomainSplit();

// The run's domain output count: the highest domain index, stored by the
// report driver; the processing run resets it.
extern int ReportDomainCount;

// Domain table of the run.
int GetHighestDomainIndex();
DomainStats* GetRunDomain(int index);

// Before a domain's reports: its elapsed time when still 0, the month and
// day entries renamed to dates with month names, and its day count.
void PrepareDomainForReport(DomainStats* domain);

// The site's base address into `out` (`outSize` bytes).
char* MakeHostLink(DomainStats* domain, char* out, size_t outSize);

