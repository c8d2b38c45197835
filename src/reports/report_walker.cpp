/*
 * Walks the report table once for a domain and hands the reports whose group and conditions hold
 * to the writer, keeping two progress counters on the way. WriteAllReports takes ReportInfoTable
 * row by row, finds the row's group in kWalkerGroups and its list, filter and condition in
 * kWalkerSteps, and calls WriteReport directly or through WriteReportFiltered. ReportsTotal must
 * be set and ReportsDone cleared before the first report, because WriteReport and SkipReport only
 * adjust them. The group predicates read counts, lists and flags and the filters judge one entry
 * at a time, so both can also be used outside the walk.
 */
#include "reports/report_walker.h"

#include <cctype>
#include <cstring>

#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "common/wildcard.h"
#include "engine/core/diagnostics.h"
#include "engine/lists/statlist.h"
#include "reports/basefile.h"
#include "reports/billing.h"
#include "reports/listing_pool.h"
#include "reports/domain_record.h"
#include "engine/lists/report_domain.h"
#include "reports/report_state.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/report_info.h"
#include "settings/settings_record.h"
#include "engine/run/run_progress.h"

namespace {

// Holds the domain prefix and the report message together; WriteReport cuts a longer text to fit.
constexpr size_t kReportProgressTextSize = 256;

// Covers the on bit and the table or graph bit in one answer, so the predicates below need no
// second flag test.
int Enabled(int id) { return IsReportIdEnabled(id); }

int Count(DomainStats* d, int slot) { return GetDomainTableCount(d, slot); }

StatList* List(DomainStats* d, ReportList list) { return GetDomainList(d, list); }

int HasEntries(DomainStats* d, ReportList list) { return GetStatCount(List(d, list)) > 0; }

// The comparison takes in the whole slot, so a page matches by its complete name and not by a
// prefix: a slot with /shop/ does not match /shop/cart. A missing entry matches nothing.
int MatchesKeyPage(const StatEntry* e, const KeyPageList& pages) {
  if (!e) return 0;
  const char* name = GetName(e);
  // The count comes from the settings and is capped at the array size before it bounds the loop.
  // Zero or less means no pass and the result 0.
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

void OutlineHeading(baseFile* w, int langId) {
  // A missing string gives an empty heading; building a std::string from a null pointer is
  // undefined, hence the test below.
  const char* text = GetLangString(langId);
  w->typesetting->AddOutlineText(std::string(text ? text : ""), 0, 0);
}

}  // namespace

// ---- Flags, progress ----

int IsReportIdEnabled(int id) {
  // An id without a flag word counts as switched off.
  const ReportFlagWord* word = GetReportFlags(id);
  if (!word) return 0;
  // Both halves are needed: a report that is on but shows neither table nor graph counts as off,
  // and so does one with those bits but without the on bit.
  return (*word & kReportFlagOn) && (*word & (kReportFlagTable | kReportFlagGraph)) ? 1 : 0;
}

int ReportProgressPermille() {
  // Nothing is left to expect when the total is zero or less; the test also keeps the division
  // below away from zero.
  if (ReportsTotal <= 0) return 1000;
  // Whole percents times ten, rounded down: 1 report of 3 gives 100 / 3 = 33 and so 330. The
  // multiplication has to come first, since 1 / 3 alone would be 0.
  return (ReportsDone * 100 / ReportsTotal) * 10;
}

// ---- Filters ----

int FilterPageEntries(const StatEntry* e, int) { return e && e->kind == kKindPage; }
// An entry page is a page entry with a pages value above zero; the exit filter below tests lastHit
// in the same way.
int FilterEntryPages(const StatEntry* e, int) { return e && e->kind == kKindPage && e->pages > 0; }
int FilterExitPages(const StatEntry* e, int) { return e && e->kind == kKindPage && e->lastHit > 0; }
// The two key-page filters differ in the settings list they read. Unlike the filters above they do
// not look at the entry's kind.
int FilterKeyPagesTo(const StatEntry* e, int) { return MatchesKeyPage(e, gSettings.kpagmap); }
int FilterKeyPagesFrom(const StatEntry* e, int) { return MatchesKeyPage(e, gSettings.kpafmap); }

// Brings the name into its usual order in a local buffer, so the entry is not changed, and then
// tries the patterns until the first one matches.
int IsKeyVisitor(const StatEntry* e, int) {
  if (!e) return 0;
  const char* name = GetName(e);
  char shown[256];
  // Host names are stored with their labels reversed; addresses are not.
  if (name[0] && !isdigit(static_cast<unsigned char>(name[0]))) {
    // At most 255 characters are taken. The reordered text never has more dots than the piece it
    // comes from, so it fits the same buffer together with its closing zero.
    size_t len = strnlen(name, sizeof shown - 1);
    size_t out = 0;
    size_t end = len;
    while (end > 0) {
      size_t start = end;
      while (start > 0 && name[start - 1] != '.') --start;
      // No dot goes before the first label, so an empty last label, left by a trailing dot in the
      // stored name, leaves no trace.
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
  // Capped at the array size for the same reason as in MatchesKeyPage. Empty slots are stepped
  // over, so the list may have gaps.
  int count = map.count < kPatternListSlots ? map.count : kPatternListSlots;
  for (int i = 0; i < count; ++i)
    if (map.slot[i][0] && WildcardMatch(shown, map.slot[i], 1)) return 1;
  return 0;
}

void WriteBillingSpreadsheet(DomainStats* d) { WriteBillingSpreadsheet(List(d, kListBilling)); }

// ---- Group predicates ----

int TrafficGroupHasReports(DomainStats* d, const SettingsRecord&) {
  // Each test pairs a filled table with a report that shows it; a filled table with its reports
  // off, or an enabled report with an empty table, does not count.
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
  // This test reads the list itself, where those above read a table count. The flag comes first,
  // so the list is fetched only for an enabled report.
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
  // An enabled key-page report is not enough, as some page must also match its list. These two
  // tests come last because they go through page entries, while the earlier ones read only counts
  // and flags.
  if (Count(d, kSlotPage) && Enabled(kReportKeyPagesTo) &&
      AnyStatMatches(List(d, kListPage), FilterKeyPagesTo))
    return 1;
  return Count(d, kSlotPage) && Enabled(kReportKeyPagesFrom) &&
         AnyStatMatches(List(d, kListPage), FilterKeyPagesFrom);
}

int DemographicsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  // Without clients the whole group is off, even if the user, country or region tables hold rows.
  if (!Count(d, kSlotClient)) return 0;
  if (Enabled(kReportVisitors) || Enabled(kReportVisitorsUnlisted) || Enabled(kReportVisitorsHistory))
    return 1;
  if (Count(d, kSlotUser) && (Enabled(kReportUsers) || Enabled(kReportUsersHistory))) return 1;
  if (Count(d, kSlotSecondLevel) && Enabled(kReportSecondLevelDomains)) return 1;
  if (Count(d, kSlotCountry) && Enabled(kReportCountries)) return 1;
  if (Count(d, kSlotRegion) && Enabled(kReportRegions)) return 1;
  if (Count(d, kSlotOrganisation) && Enabled(kReportOrganisations)) return 1;
  // The client count is already known to be non-zero here, so for these two reports the flag alone
  // decides.
  return Enabled(kReportPagesVisitedUnlisted) || Enabled(kReportKeyVisitors);
}

int ReferralsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  // The referring-site table is not among the three that open the group, so a count there alone
  // still gives 0.
  if (!Count(d, kSlotReferrer) && !Count(d, kSlotSearchEngine) && !Count(d, kSlotSearchTerm))
    return 0;
  if (Count(d, kSlotReferrer) && Enabled(kReportReferralUrls)) return 1;
  if (Count(d, kSlotReferSite) && (Enabled(kReportReferralSites) || Enabled(kReportReferralSitesHistory)))
    return 1;
  if (Count(d, kSlotSearchEngine) && Enabled(kReportSearchEngines)) return 1;
  return Count(d, kSlotSearchTerm) && Enabled(kReportSearchTerms);
}

int StreamingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  // One filled list of the two is enough, and it need not belong to the report that is enabled.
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
  // Looks at the lists and not at any flag; whether a report of this group is on is tested later,
  // in WriteReport.
  return HasEntries(d, kListAdvert) || HasEntries(d, kListCampaign);
}

int MarketingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  int circulation = Count(d, kSlotCirculation);
  int loyalty = Count(d, kSlotLoyalty);
  int online = Count(d, kSlotTimeOnline);
  if (!circulation && !loyalty && !online) return 0;
  // Each report needs its own table: a circulation count does not let an enabled loyalty report
  // through.
  return (circulation && Enabled(kReportCirculation)) || (loyalty && Enabled(kReportLoyalty)) ||
         (online && Enabled(kReportTimeOnline));
}

int ClusteringGroupHasReports(DomainStats* d, const SettingsRecord&) {
  return (Enabled(kReportLoadBalancing) || Enabled(kReportLoadBalancingHistory)) &&
         HasEntries(d, kListCluster);
}

// ---- The walk ----

namespace {

// How the walker writes one report: the list it reads, the filter its
// entries pass (nullptr: all), and a condition (nullptr: always). A report
// its condition leaves out is one fewer to expect where skipCounts says so.
// The order and the groups are ReportInfoTable's.
struct WalkerStep {
  // The lookup key. FindWalkerStep returns the first row with the id, so a second row for the same
  // report would have no effect.
  ReportId id;
  // Several reports read the same list, which is why a filter must not stay on it after its
  // report.
  ReportList list;
  StatFilter filter;
  // Asked after the group has been found on and before the list is fetched.
  int (*when)(DomainStats*);
  bool skipCounts;
};

// With 31 days or fewer the recent-days report is left out; the 32nd day brings it in.
int MoreThanAMonthOfDays(DomainStats* d) { return GetStatCount(List(d, kListDate)) > 31; }
int MoreThanOneMonth(DomainStats* d) { return GetStatCount(List(d, kListMonth)) > 1; }
int WithoutSiteUrl(DomainStats* d) { return GetDomainSiteUrl(d) ? 0 : 1; }
int WithSiteUrl(DomainStats* d) { return GetDomainSiteUrl(d) ? 1 : 0; }
// Asks whether the list exists, not whether it holds entries. An empty one goes on to WriteReport,
// which takes an enabled report out of the total again.
int HasInternalBrokenLinks(DomainStats* d) { return List(d, kListInternalBrokenLink) != nullptr; }

// Depends on the seven weekday lists having consecutive values from kListWeekdayHours0 on; day
// runs from 0 for Sunday to 6 for Saturday.
constexpr ReportList WeekdayHours(int day) { return static_cast<ReportList>(kListWeekdayHours0 + day); }

// Rows are found by id, so their order here does not affect the output. A report that
// ReportInfoTable names but this table lacks is passed over without a message, so a new report
// needs a row in both.
const WalkerStep kWalkerSteps[] = {
    {kReportHourly, kListHour, nullptr, nullptr, false},
    {kReportHourlyHistory, kListHour, nullptr, nullptr, false},
    {kReportDaily, kListDate, nullptr, nullptr, false},
    {kReportRecentDaily, kListDate, nullptr, MoreThanAMonthOfDays, true},
    {kReportWeekly, kListWeekday, nullptr, nullptr, false},
    {kReportSunday, WeekdayHours(0), nullptr, nullptr, false},
    {kReportMonday, WeekdayHours(1), nullptr, nullptr, false},
    {kReportTuesday, WeekdayHours(2), nullptr, nullptr, false},
    {kReportWednesday, WeekdayHours(3), nullptr, nullptr, false},
    {kReportThursday, WeekdayHours(4), nullptr, nullptr, false},
    {kReportFriday, WeekdayHours(5), nullptr, nullptr, false},
    {kReportSaturday, WeekdayHours(6), nullptr, nullptr, false},
    {kReportMonthly, kListMonth, nullptr, MoreThanOneMonth, true},
    {kReportTimeSlot, kListTimeSlot, nullptr, nullptr, false},

    {kReportServerErrors, kListServerError, nullptr, nullptr, false},
    {kReportServerErrorsHistory, kListServerError, nullptr, nullptr, false},
    {kReportFailedUrls, kListFailedUrl, nullptr, nullptr, false},
    {kReportFailedUrlsHistory, kListFailedUrl, nullptr, nullptr, false},
    // One broken-link report: the external one when the site's URL is known.
    {kReportBrokenLinkPages, kListBrokenLink, nullptr, WithoutSiteUrl, false},
    {kReportExternalBrokenLinkPages, kListBrokenLink, nullptr, WithSiteUrl, false},
    {kReportInternalBrokenLinkPages, kListInternalBrokenLink, nullptr, HasInternalBrokenLinks, false},

    {kReportPages, kListPage, FilterPageEntries, nullptr, false},
    {kReportPagesHistory, kListPage, FilterPageEntries, nullptr, false},
    {kReportPagesLeast, kListPage, FilterPageEntries, nullptr, false},
    {kReportEntryPages, kListPage, FilterEntryPages, nullptr, false},
    {kReportEntryPagesHistory, kListPage, FilterEntryPages, nullptr, false},
    {kReportExitPages, kListPage, FilterExitPages, nullptr, false},
    {kReportExitPagesHistory, kListPage, FilterExitPages, nullptr, false},
    {kReportKeyPagesTo, kListPage, FilterKeyPagesTo, nullptr, false},
    {kReportKeyPagesFrom, kListPage, FilterKeyPagesFrom, nullptr, false},
    {kReportDirectories, kListDirectory, nullptr, nullptr, false},
    {kReportTopDirectories, kListTopDirectory, nullptr, nullptr, false},
    {kReportTopDirectoriesHistory, kListTopDirectory, nullptr, nullptr, false},
    {kReportUrls, kListUrl, nullptr, nullptr, false},
    {kReportMeanPath, kListClient, nullptr, nullptr, false},
    {kReportContentGroups, kListGroup, nullptr, nullptr, false},
    {kReportContentGroupsHistory, kListGroup, nullptr, nullptr, false},
    {kReportDownloads, kListDownload, nullptr, nullptr, false},
    {kReportDownloadsHistory, kListDownload, nullptr, nullptr, false},
    {kReportFileTypes, kListFileType, nullptr, nullptr, false},

    {kReportAudioContent, kListAudio, nullptr, nullptr, false},
    {kReportAudioContentHistory, kListAudio, nullptr, nullptr, false},
    {kReportVideoContent, kListVideo, nullptr, nullptr, false},
    {kReportVideoContentHistory, kListVideo, nullptr, nullptr, false},
    {kReportMediaTypes, kListMediaType, nullptr, nullptr, false},
    {kReportMediaPlayers, kListMediaPlayer, nullptr, nullptr, false},
    {kReportMediaPlayersHistory, kListMediaPlayer, nullptr, nullptr, false},

    {kReportBilling, kListBilling, nullptr, nullptr, false},

    {kReportVisitors, kListClient, nullptr, nullptr, false},
    {kReportVisitorsHistory, kListClient, nullptr, nullptr, false},
    {kReportUsers, kListUser, nullptr, nullptr, false},
    {kReportUsersHistory, kListUser, nullptr, nullptr, false},
    {kReportSecondLevelDomains, kListSecondLevel, nullptr, nullptr, false},
    {kReportCountries, kListCountry, nullptr, nullptr, false},
    {kReportRegions, kListRegion, nullptr, nullptr, false},
    {kReportOrganisations, kListOrganisation, nullptr, nullptr, false},
    {kReportKeyVisitors, kListClient, IsKeyVisitor, nullptr, false},

    {kReportReferralUrls, kListReferrer, nullptr, nullptr, false},
    {kReportReferralSites, kListReferSite, nullptr, nullptr, false},
    {kReportReferralSitesHistory, kListReferSite, nullptr, nullptr, false},
    {kReportSearchEngines, kListSearchEngine, nullptr, nullptr, false},
    {kReportSearchEnginesHistory, kListSearchEngine, nullptr, nullptr, false},
    {kReportSearchTerms, kListSearchTerm, nullptr, nullptr, false},
    {kReportSearchTermsHistory, kListSearchTerm, nullptr, nullptr, false},

    {kReportRobots, kListRobot, nullptr, nullptr, false},
    {kReportRobotsHistory, kListRobot, nullptr, nullptr, false},
    {kReportBrowsers, kListBrowser, nullptr, nullptr, false},
    {kReportBrowsersHistory, kListBrowser, nullptr, nullptr, false},
    {kReportBrowsersVsOs, kListBrowser, nullptr, nullptr, false},
    {kReportOperatingSystems, kListOperSys, nullptr, nullptr, false},
    {kReportOperatingSystemsHistory, kListOperSys, nullptr, nullptr, false},
    {kReportUnrecognisedAgents, kListUnrecognisedAgent, nullptr, nullptr, false},

    {kReportImpressions, kListAdvert, nullptr, nullptr, false},
    {kReportImpressionsHistory, kListAdvert, nullptr, nullptr, false},
    {kReportCampaigns, kListCampaign, nullptr, nullptr, false},
    {kReportCampaignsHistory, kListCampaign, nullptr, nullptr, false},

    {kReportCirculation, kListCirculation, nullptr, nullptr, false},
    {kReportLoyalty, kListLoyalty, nullptr, nullptr, false},
    {kReportTimeOnline, kListTimeOnline, nullptr, nullptr, false},

    {kReportLoadBalancing, kListCluster, nullptr, nullptr, false},
    {kReportLoadBalancingHistory, kListCluster, nullptr, nullptr, false},
};

// When a walker group is written, the language string of its outline
// heading (0: none) and what follows its last report.
struct WalkerGroup {
  ReportGroup group;
  // Asked once, at the group's first row; the answer then holds for the rows that follow in the
  // group.
  int (*has)(DomainStats*, const SettingsRecord&);
  int headingLangId;
  // Called when the walk leaves the group, provided the group was on; nullptr when there is
  // nothing to do.
  void (*finish)(DomainStats*);
};

// Wider than the shared predicate, which does not look at every report of the walk, the time-slot
// report for one. A count of switched-on reports above zero also opens the group, and WriteReport
// then sorts out the single reports.
int TrafficGroupIsWritten(DomainStats* d, const SettingsRecord& s) {
  return TrafficGroupHasReports(d, s) || CountGroupReportsOn(gSettings, kReportTrafficGroup) > 0;
}
// Opens the group in the same two ways as the traffic group, so a client count of zero does not by
// itself keep it closed.
int DemographicGroupIsWritten(DomainStats* d, const SettingsRecord& s) {
  return DemographicsGroupHasReports(d, s) || CountGroupReportsOn(gSettings, kReportDemographicGroup) > 0;
}
// Needs the billing list to exist as well as the report to be on; FinishBillingGroup therefore
// runs with a list to export.
int BillingGroupIsWritten(DomainStats* d, const SettingsRecord&) {
  return IsReportOn(kReportBilling) && List(d, kListBilling);
}
// The systems reports from the robots on, whatever the lists hold.
int SystemsGroupIsWritten(DomainStats*, const SettingsRecord&) {
  return CountGroupReportsOn(gSettings, kReportRobots) > 0;
}
void FinishBillingGroup(DomainStats* d) {
  // Runs after the billing report itself, so the spreadsheet is an addition to it and not a
  // replacement.
  if (gSettings.billingsetup_outputformat == kBillingSpreadsheet) WriteBillingSpreadsheet(d);
}

// Found by group, so the order of these rows does not matter either. A group without a row here is
// not written at all.
const WalkerGroup kWalkerGroups[] = {
    {kGroupTraffic, TrafficGroupIsWritten, 44, nullptr},
    {kGroupDiagnostic, DiagnosticGroupHasReports, 45, nullptr},
    {kGroupServer, ServerGroupHasReports, 46, nullptr},
    {kGroupMultimedia, StreamingGroupHasReports, 49, nullptr},
    {kGroupBilling, BillingGroupIsWritten, 0, FinishBillingGroup},
    {kGroupDemographic, DemographicGroupIsWritten, 47, nullptr},
    {kGroupReferrals, ReferralsGroupHasReports, 48, nullptr},
    {kGroupSystems, SystemsGroupIsWritten, 50, nullptr},
    {kGroupAdvertising, AdvertisingGroupHasReports, 51, nullptr},
    {kGroupMarketing, MarketingGroupHasReports, 52, nullptr},
    {kGroupClustering, ClusteringGroupHasReports, 54, nullptr},
};

// Gives nullptr for an id without a row, and the walk then moves on to the next report.
const WalkerStep* FindWalkerStep(int id) {
  for (const WalkerStep& step : kWalkerSteps)
    if (step.id == id) return &step;
  return nullptr;
}

const WalkerGroup* FindWalkerGroup(ReportGroup group) {
  for (const WalkerGroup& g : kWalkerGroups)
    if (g.group == group) return &g;
  return nullptr;
}

}  // namespace


int baseFile::IsReportEnabled(int id) { return IsReportIdEnabled(id); }

// Writes one report with its progress lines and settles the counters. It returns 0, with the
// counters untouched, when the process status is not OK, the list is missing, the report is off or
// it has no definition. Otherwise it returns 1, even if no entry matched and nothing was written.
int baseFile::WriteReport(StatList* list, int id) {
  if (GetProcessStatus() != kStatusOk) return 0;
  if (!list || !IsReportEnabled(id)) return 0;
  const ReportDefinition* def = FindReportDef(id);
  if (!def || GetProcessStatus() != kStatusOk) return 0;

  DomainStats* owner = list->owner;
  char text[kReportProgressTextSize];
  size_t prefix = 0;
  // With a domain the line starts in the form 2/5. name: and the message follows; without one
  // prefix stays 0 and the message starts the buffer.
  if (owner && GetDomainCount(owner) > 0) {
    int n = snprintf(text, sizeof text, "%d/%d. %s: ", GetDomainIndex(owner),
                     GetDomainCount(owner), ReportDomainName(owner));
    // snprintf returns the length it wanted, not the length it wrote. A cut prefix is therefore
    // taken as 255, the place of the closing zero, and an error as 0, which keeps text + prefix
    // and the remaining size inside the buffer.
    prefix = n < 0 ? 0 : (static_cast<size_t>(n) >= sizeof text ? sizeof text - 1 : n);
  }
  text[prefix] = '\0';
  const char* title = GetLangStringDecoded(def->title);
  const char* writing = GetCatalogString(1027);
  snprintf(text + prefix, sizeof text - prefix, writing ? writing : "Writing %s ...",
           title ? title : "");

  // The filter is the one WriteReportFiltered has put on the list, so a list with entries of which
  // none passes counts as empty here.
  if (AnyStatMatches(list, list->filter)) {
    ShowProgress(ReportProgressPermille(), 0, text, 0.0);
    typesetting->SetReportStarted(1);
    WriteReportFile(owner, list, id);
    // The next report may sort the lists the listings read.
    WaitForListings();
    typesetting->SetTableFlag(0);
    // Counted before the closing progress line, so that line includes this report: if 4 of 10 were
    // done before, it shows 500.
    ++ReportsDone;
    const char* done = GetCatalogString(1028);
    // The title is decoded into one shared text; look it up again.
    title = GetLangStringDecoded(def->title);
    // Overwrites the message from the prefix on, so the domain part need not be built again.
    snprintf(text + prefix, sizeof text - prefix, done ? done : "Writing %s done.",
             title ? title : "");
    ShowProgress(ReportProgressPermille(), 0, text, 0.0);
  } else {
    ShowProgress(ReportProgressPermille(), 0, text, 0.0);  // the report, not "1 lines ..."
    // A report with nothing to show leaves the total instead of counting as done: 4 of 10 becomes
    // 4 of 9, and the value rises from 400 to 440.
    --ReportsTotal;
  }
  return 1;
}

int baseFile::WriteReportFiltered(StatList* list, int id, StatFilter filter) {
  if (!list) return WriteReport(list, id);
  // WriteReport has no filter argument, so the filter travels on the list. A missing list is sent
  // on above, and WriteReport answers it with 0.
  list->filter = filter;
  int result = WriteReport(list, id);
  // Reset to none, not to an earlier value, so that the next report on this shared list sees its
  // entries unfiltered. A report that was written has already passed WaitForListings by now.
  list->filter = nullptr;
  return result;
}

int baseFile::WriteAllReports(DomainStats* d) {
  // The counters start afresh for each domain, before any step below can change them.
  ReportsTotal = CountDefinedReportsOn();
  ReportsDone = 0;
  // The icon files are made before the first report and removed after the last, so they are there
  // during the whole walk.
  WriteIconFiles(d);

  // The rows come in walker order: a group's heading, then its reports.
  const WalkerGroup* group = nullptr;
  bool groupOn = false;
  for (int i = 0; i < kReportInfoCount; ++i) {
    const ReportInfo& row = ReportInfoTable[i];
    // Such a row is passed over without ending the current group.
    if (row.group == kGroupNone) continue;
    // A change of group finishes the old one and decides on the new one. The rows of a group must
    // stand together: a group that came back later would get a second heading and a second finish
    // call.
    if (!group || row.group != group->group) {
      // groupOn is true only when a group was found, so group needs no null test of its own here
      // or after the loop.
      if (groupOn && group->finish) group->finish(d);
      group = FindWalkerGroup(row.group);
      groupOn = group && group->has(d, gSettings);
      if (groupOn && group->headingLangId) OutlineHeading(this, group->headingLangId);
    }
    if (!groupOn) continue;
    const WalkerStep* step = FindWalkerStep(row.id);
    if (!step) continue;
    if (step->when && !step->when(d)) {
      if (step->skipCounts) SkipReport(step->id);
      continue;
    }
    // The list may be missing and the report may be off; WriteReport tests both.
    StatList* list = List(d, step->list);
    if (step->filter)
      WriteReportFiltered(list, step->id, step->filter);
    else
      WriteReport(list, step->id);
  }
  // The loop finishes a group when the next one begins. The last group has no successor, so it is
  // finished here.
  if (groupOn && group->finish) group->finish(d);

  typesetting->AddOutlineText(EmptyReportText, 0, 0);
  StatusPrintf("%d Reports Done", ReportsDone);
  RemoveIconFiles(d);
  return 1;
}
