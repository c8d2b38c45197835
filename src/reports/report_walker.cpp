#include "reports/report_walker.h"

#include <cctype>
#include <cstring>

#include "common/catalogue.h"
#include "common/checked_output.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "common/wildcard.h"
#include "engine/diagnostics.h"
#include "engine/statlist.h"
#include "reports/basefile.h"
#include "reports/billing.h"
#include "reports/listing_pool.h"
#include "reports/domain_record.h"
#include "engine/report_domain.h"
#include "reports/report_state.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/report_info.h"
#include "settings/settings_record.h"
#include "engine/run_progress.h"

namespace {

constexpr size_t kReportProgressTextSize = 256;

int Enabled(int id) { return IsReportIdEnabled(id); }

int Count(DomainStats* d, int slot) { return GetDomainTableCount(d, slot); }

StatList* List(DomainStats* d, ReportList list) { return GetDomainList(d, list); }

int HasEntries(DomainStats* d, ReportList list) { return GetStatCount(List(d, list)) > 0; }

int MatchesKeyPage(const StatEntry* e, const KeyPageList& pages) {
  if (!e) return 0;
  const char* name = GetName(e);
  int count = pages.count;
  if (count > kKeyPageSlots) count = kKeyPageSlots;
  for (int i = 0; i < count; ++i)
    if (strncmp(name, pages.slot[i], kKeyPageSlotSize) == 0) return 1;
  return 0;
}

// A report left out by its condition is one report fewer to expect; only a
// report that is on was counted in the first place.
void SkipReport(int id) {
  if (IsReportOn(id)) --ReportsTotal;
}

// The language string that heads each walker group in the outline.
int GroupHeadingLangId(ReportGroup group) {
  switch (group) {
    case kGroupTraffic: return 44;
    case kGroupDiagnostic: return 45;
    case kGroupServer: return 46;
    case kGroupDemographic: return 47;
    case kGroupReferrals: return 48;
    case kGroupMultimedia: return 49;
    case kGroupSystems: return 50;
    case kGroupAdvertising: return 51;
    case kGroupMarketing: return 52;
    case kGroupClustering: return 54;
    default: return 0;
  }
}

void OutlineHeading(baseFile* w, ReportGroup group) {
  const char* text = GetLangString(GroupHeadingLangId(group));
  w->AddOutlineText(std::string(text ? text : ""), 0, 0);
}

}  // namespace

// ---- Flags, progress ----

int IsReportIdEnabled(int id) {
  const ReportFlagWord* word = GetReportFlags(id);
  if (!word) return 0;
  return (*word & kReportFlagOn) && (*word & (kReportFlagTable | kReportFlagGraph)) ? 1 : 0;
}

int ReportProgressPermille() {
  if (ReportsTotal <= 0) return 1000;
  return (ReportsDone * 100 / ReportsTotal) * 10;
}

// ---- Filters ----

int FilterPageEntries(const StatEntry* e, int) { return e && e->kind == 1; }
int FilterEntryPages(const StatEntry* e, int) { return e && e->kind == 1 && e->pages > 0; }
int FilterExitPages(const StatEntry* e, int) { return e && e->kind == 1 && e->lastHit > 0; }
int FilterKeyPagesTo(const StatEntry* e, int) { return MatchesKeyPage(e, gSettings.kpagmap); }
int FilterKeyPagesFrom(const StatEntry* e, int) { return MatchesKeyPage(e, gSettings.kpafmap); }

int IsKeyVisitor(const StatEntry* e, int) {
  if (!e) return 0;
  const char* name = GetName(e);
  char shown[256];
  // Host names are stored with their labels reversed; addresses are not.
  if (name[0] && !isdigit(static_cast<unsigned char>(name[0]))) {
    size_t len = strnlen(name, sizeof shown - 1);
    size_t out = 0;
    size_t end = len;
    while (end > 0) {
      size_t start = end;
      while (start > 0 && name[start - 1] != '.') --start;
      if (out) shown[out++] = '.';
      memcpy(shown + out, name + start, end - start);
      out += end - start;
      end = start ? start - 1 : 0;
    }
    shown[out] = '\0';
  } else {
    snprintf(shown, sizeof shown, "%s", name);
  }
  const PatternList500& map = gSettings.kvismap;
  int count = map.count < kPatternListSlots ? map.count : kPatternListSlots;
  for (int i = 0; i < count; ++i)
    if (map.slot[i][0] && WildcardMatch(shown, map.slot[i], 1)) return 1;
  return 0;
}

void WriteBillingSpreadsheet(DomainStats* d) { WriteBillingSpreadsheet(List(d, kListBilling)); }

// ---- Group predicates ----

int TrafficGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (Count(d, kSlotHour) && (Enabled(kReportHourly) || Enabled(kReportHourlyHistory))) return 1;
  if (Count(d, kSlotDate) && (Enabled(kReportDaily) || Enabled(kReportRecentDaily))) return 1;
  if (Count(d, kSlotWeekdayHours0) && Enabled(kReportWeekly)) return 1;
  for (int i = 1; i < 7; ++i)
    if (Count(d, kSlotWeekdayHours0 + i) && Enabled(kReportWeekdays)) return 1;
  return Count(d, kSlotMonth) && Enabled(kReportMonthly);
}

int DiagnosticGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (Count(d, kSlotServerError) && (Enabled(kReportServerErrors) || Enabled(kReportServerErrorsHistory)))
    return 1;
  if (Count(d, kSlotFailedUrl) && (Enabled(kReportFailedUrls) || Enabled(kReportFailedUrlsHistory))) return 1;
  return Enabled(kReportBrokenLinkPages) && HasEntries(d, kListBrokenLink);
}

int ServerGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (Count(d, kSlotPage) &&
      (Enabled(kReportPages) || Enabled(kReportPagesLeast) || Enabled(kReportPagesHistory) ||
       Enabled(kReportEntryPages) || Enabled(kReportEntryPagesHistory) || Enabled(kReportExitPages) ||
       Enabled(kReportExitPagesHistory)))
    return 1;
  if (Count(d, kSlotDirectory) && Enabled(kReportDirectories)) return 1;
  if (Count(d, kSlotTopDirectory) &&
      (Enabled(kReportTopDirectories) || Enabled(kReportTopDirectoriesHistory)))
    return 1;
  if (Count(d, kSlotUrl) && Enabled(kReportUrls)) return 1;
  if (Count(d, kSlotClickPath) && Enabled(kReportMeanPath)) return 1;
  if (Count(d, kSlotGroup) && (Enabled(kReportContentGroups) || Enabled(kReportContentGroupsHistory)))
    return 1;
  if (Count(d, kSlotDownload) && (Enabled(kReportDownloads) || Enabled(kReportDownloadsHistory))) return 1;
  if (Count(d, kSlotFileType) && Enabled(kReportFileTypes)) return 1;
  if (Count(d, kSlotPage) && Enabled(kReportKeyPagesTo) &&
      AnyStatMatches(List(d, kListPage), FilterKeyPagesTo))
    return 1;
  return Count(d, kSlotPage) && Enabled(kReportKeyPagesFrom) &&
         AnyStatMatches(List(d, kListPage), FilterKeyPagesFrom);
}

int DemographicsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (!Count(d, kSlotClient)) return 0;
  if (Enabled(kReportVisitors) || Enabled(kReportVisitorsUnlisted) || Enabled(kReportVisitorsHistory))
    return 1;
  if (Count(d, kSlotUser) && (Enabled(kReportUsers) || Enabled(kReportUsersHistory))) return 1;
  if (Count(d, kSlotSecondLevel) && Enabled(kReportSecondLevelDomains)) return 1;
  if (Count(d, kSlotCountry) && Enabled(kReportCountries)) return 1;
  if (Count(d, kSlotRegion) && Enabled(kReportRegions)) return 1;
  if (Count(d, kSlotOrganisation) && Enabled(kReportOrganisations)) return 1;
  return Enabled(kReportPagesVisitedUnlisted) || Enabled(kReportKeyVisitors);
}

int ReferralsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (!Count(d, kSlotReferrer) && !Count(d, kSlotSearchEngine) && !Count(d, kSlotSearchTerm))
    return 0;
  if (Count(d, kSlotReferrer) && Enabled(kReportReferralUrls)) return 1;
  if (Count(d, kSlotReferSite) && (Enabled(kReportReferralSites) || Enabled(kReportReferralSitesHistory)))
    return 1;
  if (Count(d, kSlotSearchEngine) && Enabled(kReportSearchEngines)) return 1;
  return Count(d, kSlotSearchTerm) && Enabled(kReportSearchTerms);
}

int StreamingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (!HasEntries(d, kListMediaType) && !HasEntries(d, kListMediaPlayer)) return 0;
  return Enabled(kReportMediaTypes) || Enabled(kReportVideoContent) || Enabled(kReportAudioContent) ||
         Enabled(kReportMediaPlayers);
}

int SystemsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (Count(d, kSlotBrowser) && (Enabled(kReportBrowsers) || Enabled(kReportBrowsersVsOs))) return 1;
  if (Enabled(kReportUnrecognisedAgents) && HasEntries(d, kListUnrecognisedAgent)) return 1;
  if (Count(d, kSlotRobot) && (Enabled(kReportRobots) || Enabled(kReportRobotsHistory))) return 1;
  return Count(d, kSlotOperSys) && Enabled(kReportOperatingSystems);
}

int AdvertisingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  return HasEntries(d, kListAdvert) || HasEntries(d, kListCampaign);
}

int MarketingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  int circulation = Count(d, kSlotCirculation);
  int loyalty = Count(d, kSlotLoyalty);
  int online = Count(d, kSlotTimeOnline);
  if (!circulation && !loyalty && !online) return 0;
  return (circulation && Enabled(kReportCirculation)) || (loyalty && Enabled(kReportLoyalty)) ||
         (online && Enabled(kReportTimeOnline));
}

int ClusteringGroupHasReports(DomainStats* d, const SettingsRecord&) {
  return (Enabled(kReportLoadBalancing) || Enabled(kReportLoadBalancingHistory)) &&
         HasEntries(d, kListCluster);
}

// ---- The walk ----

int baseFile::IsReportEnabled(int id) { return IsReportIdEnabled(id); }

int baseFile::WriteReport(StatList* list, int id) {
  if (GetProcessStatus() != 0) return 0;
  if (PollUserAbort()) {
    SetProcessStatus(7);
    return 0;
  }
  if (!list || !IsReportEnabled(id)) return 0;
  const ReportDefinition* def = FindReportDef(id);
  if (!def || GetProcessStatus() != 0) return 0;

  DomainStats* owner = list->owner;
  char text[kReportProgressTextSize];
  size_t prefix = 0;
  if (owner && GetDomainCount(owner) > 0) {
    int n = snprintf(text, sizeof text, "%d/%d. %s: ", GetDomainIndex(owner),
                     GetDomainCount(owner), ReportDomainName(owner));
    prefix = n < 0 ? 0 : (static_cast<size_t>(n) >= sizeof text ? sizeof text - 1 : n);
  }
  text[prefix] = '\0';
  const char* title = GetLangStringDecoded(def->title);
  const char* writing = GetCatalogString(1027);
  snprintf(text + prefix, sizeof text - prefix, writing ? writing : "Writing %s ...",
           title ? title : "");

  if (AnyStatMatches(list, list->filter)) {
    ShowProgress(ReportProgressPermille(), 0, text, 0.0);
    SetReportStarted(1);
    WriteReportFile(owner, list, id);
    // The next report may sort the lists the listings read.
    WaitForListings();
    SetTableFlag(0);
    ++ReportsDone;
    // The run has a report: its pages may replace the earlier ones.
    if (ReportsDone == 1) ReleaseHeldOutputs();
    const char* done = GetCatalogString(1028);
    // The title is decoded into one shared text; look it up again.
    title = GetLangStringDecoded(def->title);
    snprintf(text + prefix, sizeof text - prefix, done ? done : "Writing %s done.",
             title ? title : "");
    ShowProgress(ReportProgressPermille(), 0, text, 0.0);
  } else {
    ShowProgress(ReportProgressPermille(), 0, text, 0.0);  // the report, not "1 lines ..."
    --ReportsTotal;
  }
  return 1;
}

int baseFile::WriteReportFiltered(StatList* list, int id, StatFilter filter) {
  if (!list) return WriteReport(list, id);
  list->filter = filter;
  int result = WriteReport(list, id);
  list->filter = nullptr;
  return result;
}

int baseFile::WriteAllReports(DomainStats* d) {
  const SettingsRecord& s = gSettings;
  ReportsTotal = CountDefinedReportsOn();
  ReportsDone = 0;
  WriteIconFiles(d);

  if (TrafficGroupHasReports(d, s) || CountGroupReportsOn(gSettings, kReportTrafficGroup) > 0) {
    OutlineHeading(this, kGroupTraffic);
    WriteReport(List(d, kListHour), kReportHourly);
    WriteReport(List(d, kListHour), kReportHourlyHistory);
    WriteReport(List(d, kListDate), kReportDaily);
    if (GetStatCount(List(d, kListDate)) > 31)
      WriteReport(List(d, kListDate), kReportRecentDaily);
    else
      SkipReport(kReportRecentDaily);
    WriteReport(List(d, kListWeekday), kReportWeekly);
    for (int day = 0; day < 7; ++day)
      WriteReport(List(d, static_cast<ReportList>(kListWeekdayHours0 + day)), kReportSunday + day);
    if (GetStatCount(List(d, kListMonth)) > 1)
      WriteReport(List(d, kListMonth), kReportMonthly);
    else
      SkipReport(kReportMonthly);
    WriteReport(List(d, kListTimeSlot), kReportTimeSlot);
  }

  if (DiagnosticGroupHasReports(d, s)) {
    OutlineHeading(this, kGroupDiagnostic);
    WriteReport(List(d, kListServerError), kReportServerErrors);
    WriteReport(List(d, kListServerError), kReportServerErrorsHistory);
    WriteReport(List(d, kListFailedUrl), kReportFailedUrls);
    WriteReport(List(d, kListFailedUrl), kReportFailedUrlsHistory);
    WriteReport(List(d, kListBrokenLink), GetDomainSiteUrl(d) ? 25 : 24);
    if (List(d, kListInternalBrokenLink))
      WriteReport(List(d, kListInternalBrokenLink), kReportInternalBrokenLinkPages);
  }

  if (ServerGroupHasReports(d, s)) {
    OutlineHeading(this, kGroupServer);
    StatList* pages = List(d, kListPage);
    WriteReportFiltered(pages, kReportPages, FilterPageEntries);
    WriteReportFiltered(pages, kReportPagesHistory, FilterPageEntries);
    WriteReportFiltered(pages, kReportPagesLeast, FilterPageEntries);
    WriteReportFiltered(pages, kReportEntryPages, FilterEntryPages);
    WriteReportFiltered(pages, kReportEntryPagesHistory, FilterEntryPages);
    WriteReportFiltered(pages, kReportExitPages, FilterExitPages);
    WriteReportFiltered(pages, kReportExitPagesHistory, FilterExitPages);
    WriteReportFiltered(pages, kReportKeyPagesTo, FilterKeyPagesTo);
    WriteReportFiltered(pages, kReportKeyPagesFrom, FilterKeyPagesFrom);
    WriteReport(List(d, kListDirectory), kReportDirectories);
    WriteReport(List(d, kListTopDirectory), kReportTopDirectories);
    WriteReport(List(d, kListTopDirectory), kReportTopDirectoriesHistory);
    WriteReport(List(d, kListUrl), kReportUrls);
    WriteReport(List(d, kListClient), kReportMeanPath);
    WriteReport(List(d, kListGroup), kReportContentGroups);
    WriteReport(List(d, kListGroup), kReportContentGroupsHistory);
    WriteReport(List(d, kListDownload), kReportDownloads);
    WriteReport(List(d, kListDownload), kReportDownloadsHistory);
    WriteReport(List(d, kListFileType), kReportFileTypes);
  }

  if (StreamingGroupHasReports(d, s)) {
    OutlineHeading(this, kGroupMultimedia);
    WriteReport(List(d, kListAudio), kReportAudioContent);
    WriteReport(List(d, kListAudio), kReportAudioContentHistory);
    WriteReport(List(d, kListVideo), kReportVideoContent);
    WriteReport(List(d, kListVideo), kReportVideoContentHistory);
    WriteReport(List(d, kListMediaType), kReportMediaTypes);
    WriteReport(List(d, kListMediaPlayer), kReportMediaPlayers);
    WriteReport(List(d, kListMediaPlayer), kReportMediaPlayersHistory);
  }

  if (IsReportOn(kReportBilling) && List(d, kListBilling)) {
    WriteReport(List(d, kListBilling), kReportBilling);
    if (gSettings.billingsetup_outputformat == 1) WriteBillingSpreadsheet(d);
  }

  if (DemographicsGroupHasReports(d, s) || CountGroupReportsOn(gSettings, kReportDemographicGroup) > 0) {
    OutlineHeading(this, kGroupDemographic);
    StatList* clients = List(d, kListClient);
    WriteReport(clients, kReportVisitors);
    WriteReport(clients, kReportVisitorsHistory);
    WriteReport(List(d, kListUser), kReportUsers);
    WriteReport(List(d, kListUser), kReportUsersHistory);
    WriteReport(List(d, kListSecondLevel), kReportSecondLevelDomains);
    WriteReport(List(d, kListCountry), kReportCountries);
    WriteReport(List(d, kListRegion), kReportRegions);
    WriteReport(List(d, kListOrganisation), kReportOrganisations);
    WriteReportFiltered(clients, kReportKeyVisitors, IsKeyVisitor);
  }

  if (ReferralsGroupHasReports(d, s)) {
    OutlineHeading(this, kGroupReferrals);
    WriteReport(List(d, kListReferrer), kReportReferralUrls);
    WriteReport(List(d, kListReferSite), kReportReferralSites);
    WriteReport(List(d, kListReferSite), kReportReferralSitesHistory);
    WriteReport(List(d, kListSearchEngine), kReportSearchEngines);
    WriteReport(List(d, kListSearchEngine), kReportSearchEnginesHistory);
    WriteReport(List(d, kListSearchTerm), kReportSearchTerms);
    WriteReport(List(d, kListSearchTerm), kReportSearchTermsHistory);
  }

  if (CountGroupReportsOn(gSettings, kReportRobots) > 0) {
    OutlineHeading(this, kGroupSystems);
    WriteReport(List(d, kListRobot), kReportRobots);
    WriteReport(List(d, kListRobot), kReportRobotsHistory);
    WriteReport(List(d, kListBrowser), kReportBrowsers);
    WriteReport(List(d, kListBrowser), kReportBrowsersHistory);
    WriteReport(List(d, kListBrowser), kReportBrowsersVsOs);
    WriteReport(List(d, kListOperSys), kReportOperatingSystems);
    WriteReport(List(d, kListOperSys), kReportOperatingSystemsHistory);
    WriteReport(List(d, kListUnrecognisedAgent), kReportUnrecognisedAgents);
  }

  if (AdvertisingGroupHasReports(d, s)) {
    OutlineHeading(this, kGroupAdvertising);
    WriteReport(List(d, kListAdvert), kReportImpressions);
    WriteReport(List(d, kListAdvert), kReportImpressionsHistory);
    WriteReport(List(d, kListCampaign), kReportCampaigns);
    WriteReport(List(d, kListCampaign), kReportCampaignsHistory);
  }

  if (MarketingGroupHasReports(d, s)) {
    OutlineHeading(this, kGroupMarketing);
    WriteReport(List(d, kListCirculation), kReportCirculation);
    WriteReport(List(d, kListLoyalty), kReportLoyalty);
    WriteReport(List(d, kListTimeOnline), kReportTimeOnline);
  }

  if (ClusteringGroupHasReports(d, s)) {
    OutlineHeading(this, kGroupClustering);
    WriteReport(List(d, kListCluster), kReportLoadBalancing);
    WriteReport(List(d, kListCluster), kReportLoadBalancingHistory);
  }

  AddOutlineText(EmptyReportText, 0, 0);
  StatusPrintf("%d Reports Done", ReportsDone);
  RemoveIconFiles(d);
  return 1;
}
