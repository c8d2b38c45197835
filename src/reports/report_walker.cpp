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
#include "reports/domain_record.h"
#include "engine/report_domain.h"
#include "reports/report_state.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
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

void OutlineHeading(baseFile* w, int langId) {
  const char* text = GetLangString(langId);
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
  if (Count(d, kSlotHour) && (Enabled(3) || Enabled(4))) return 1;
  if (Count(d, kSlotDate) && (Enabled(5) || Enabled(6))) return 1;
  if (Count(d, kSlotWeekdayHours0) && Enabled(7)) return 1;
  for (int i = 1; i < 7; ++i)
    if (Count(d, kSlotWeekdayHours0 + i) && Enabled(8)) return 1;
  return Count(d, kSlotMonth) && Enabled(16);
}

int DiagnosticGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (Count(d, kSlotServerError) && (Enabled(20) || Enabled(21))) return 1;
  if (Count(d, kSlotFailedUrl) && (Enabled(22) || Enabled(23))) return 1;
  return Enabled(24) && HasEntries(d, kListBrokenLink);
}

int ServerGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (Count(d, kSlotPage) && (Enabled(70) || Enabled(72) || Enabled(71) || Enabled(73) ||
                               Enabled(74) || Enabled(75) || Enabled(76)))
    return 1;
  if (Count(d, kSlotDirectory) && Enabled(78)) return 1;
  if (Count(d, kSlotTopDirectory) && (Enabled(79) || Enabled(80))) return 1;
  if (Count(d, kSlotUrl) && Enabled(81)) return 1;
  if (Count(d, kSlotClickPath) && Enabled(82)) return 1;
  if (Count(d, kSlotGroup) && (Enabled(85) || Enabled(86))) return 1;
  if (Count(d, kSlotDownload) && (Enabled(89) || Enabled(90))) return 1;
  if (Count(d, kSlotFileType) && Enabled(91)) return 1;
  if (Count(d, kSlotPage) && Enabled(83) && AnyStatMatches(List(d, kListPage), FilterKeyPagesTo))
    return 1;
  return Count(d, kSlotPage) && Enabled(84) &&
         AnyStatMatches(List(d, kListPage), FilterKeyPagesFrom);
}

int DemographicsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (!Count(d, kSlotClient)) return 0;
  if (Enabled(97) || Enabled(98) || Enabled(99)) return 1;
  if (Count(d, kSlotUser) && (Enabled(100) || Enabled(101))) return 1;
  if (Count(d, kSlotSecondLevel) && Enabled(103)) return 1;
  if (Count(d, kSlotCountry) && Enabled(104)) return 1;
  if (Count(d, kSlotRegion) && Enabled(105)) return 1;
  if (Count(d, kSlotOrganisation) && Enabled(106)) return 1;
  return Enabled(107) || Enabled(108);
}

int ReferralsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (!Count(d, kSlotReferrer) && !Count(d, kSlotSearchEngine) && !Count(d, kSlotSearchTerm))
    return 0;
  if (Count(d, kSlotReferrer) && Enabled(110)) return 1;
  if (Count(d, kSlotReferSite) && (Enabled(111) || Enabled(112))) return 1;
  if (Count(d, kSlotSearchEngine) && Enabled(113)) return 1;
  return Count(d, kSlotSearchTerm) && Enabled(115);
}

int StreamingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (!HasEntries(d, kListMediaType) && !HasEntries(d, kListMediaPlayer)) return 0;
  return Enabled(92) || Enabled(120) || Enabled(118) || Enabled(123);
}

int SystemsGroupHasReports(DomainStats* d, const SettingsRecord&) {
  if (Count(d, kSlotBrowser) && (Enabled(128) || Enabled(130))) return 1;
  if (Enabled(135) && HasEntries(d, kListUnrecognisedAgent)) return 1;
  if (Count(d, kSlotRobot) && (Enabled(133) || Enabled(134))) return 1;
  return Count(d, kSlotOperSys) && Enabled(131);
}

int AdvertisingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  return HasEntries(d, kListAdvert) || HasEntries(d, kListCampaign);
}

int MarketingGroupHasReports(DomainStats* d, const SettingsRecord&) {
  int circulation = Count(d, kSlotCirculation);
  int loyalty = Count(d, kSlotLoyalty);
  int online = Count(d, kSlotTimeOnline);
  if (!circulation && !loyalty && !online) return 0;
  return (circulation && Enabled(142)) || (loyalty && Enabled(143)) || (online && Enabled(144));
}

int ClusteringGroupHasReports(DomainStats* d, const SettingsRecord&) {
  return (Enabled(146) || Enabled(147)) && HasEntries(d, kListCluster);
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

  if (TrafficGroupHasReports(d, s) || CountGroupReportsOn(gSettings, 2) > 0) {
    OutlineHeading(this, 44);
    WriteReport(List(d, kListHour), 3);
    WriteReport(List(d, kListHour), 4);
    WriteReport(List(d, kListDate), 5);
    if (GetStatCount(List(d, kListDate)) > 31)
      WriteReport(List(d, kListDate), 6);
    else
      SkipReport(6);
    WriteReport(List(d, kListWeekday), 7);
    for (int day = 0; day < 7; ++day)
      WriteReport(List(d, static_cast<ReportList>(kListWeekdayHours0 + day)), 9 + day);
    if (GetStatCount(List(d, kListMonth)) > 1)
      WriteReport(List(d, kListMonth), 16);
    else
      SkipReport(16);
    WriteReport(List(d, kListTimeSlot), 17);
  }

  if (DiagnosticGroupHasReports(d, s)) {
    OutlineHeading(this, 45);
    WriteReport(List(d, kListServerError), 20);
    WriteReport(List(d, kListServerError), 21);
    WriteReport(List(d, kListFailedUrl), 22);
    WriteReport(List(d, kListFailedUrl), 23);
    WriteReport(List(d, kListBrokenLink), GetDomainSiteUrl(d) ? 25 : 24);
    if (List(d, kListInternalBrokenLink)) WriteReport(List(d, kListInternalBrokenLink), 26);
  }

  if (ServerGroupHasReports(d, s)) {
    OutlineHeading(this, 46);
    StatList* pages = List(d, kListPage);
    WriteReportFiltered(pages, 70, FilterPageEntries);
    WriteReportFiltered(pages, 71, FilterPageEntries);
    WriteReportFiltered(pages, 72, FilterPageEntries);
    WriteReportFiltered(pages, 73, FilterEntryPages);
    WriteReportFiltered(pages, 74, FilterEntryPages);
    WriteReportFiltered(pages, 75, FilterExitPages);
    WriteReportFiltered(pages, 76, FilterExitPages);
    WriteReportFiltered(pages, 83, FilterKeyPagesTo);
    WriteReportFiltered(pages, 84, FilterKeyPagesFrom);
    WriteReport(List(d, kListDirectory), 78);
    WriteReport(List(d, kListTopDirectory), 79);
    WriteReport(List(d, kListTopDirectory), 80);
    WriteReport(List(d, kListUrl), 81);
    WriteReport(List(d, kListClient), 82);
    WriteReport(List(d, kListGroup), 85);
    WriteReport(List(d, kListGroup), 86);
    WriteReport(List(d, kListDownload), 89);
    WriteReport(List(d, kListDownload), 90);
    WriteReport(List(d, kListFileType), 91);
  }

  if (StreamingGroupHasReports(d, s)) {
    OutlineHeading(this, 49);
    WriteReport(List(d, kListAudio), 118);
    WriteReport(List(d, kListAudio), 119);
    WriteReport(List(d, kListVideo), 120);
    WriteReport(List(d, kListVideo), 121);
    WriteReport(List(d, kListMediaType), 92);
    WriteReport(List(d, kListMediaPlayer), 123);
    WriteReport(List(d, kListMediaPlayer), 124);
  }

  if (IsReportOn(95) && List(d, kListBilling)) {
    WriteReport(List(d, kListBilling), 95);
    if (gSettings.billingsetup_outputformat == 1) WriteBillingSpreadsheet(d);
  }

  if (DemographicsGroupHasReports(d, s) || CountGroupReportsOn(gSettings, 96) > 0) {
    OutlineHeading(this, 47);
    StatList* clients = List(d, kListClient);
    WriteReport(clients, 97);
    WriteReport(clients, 99);
    WriteReport(List(d, kListUser), 100);
    WriteReport(List(d, kListUser), 101);
    WriteReport(List(d, kListSecondLevel), 103);
    WriteReport(List(d, kListCountry), 104);
    WriteReport(List(d, kListRegion), 105);
    WriteReport(List(d, kListOrganisation), 106);
    WriteReportFiltered(clients, 108, IsKeyVisitor);
  }

  if (ReferralsGroupHasReports(d, s)) {
    OutlineHeading(this, 48);
    WriteReport(List(d, kListReferrer), 110);
    WriteReport(List(d, kListReferSite), 111);
    WriteReport(List(d, kListReferSite), 112);
    WriteReport(List(d, kListSearchEngine), 113);
    WriteReport(List(d, kListSearchEngine), 114);
    WriteReport(List(d, kListSearchTerm), 115);
    WriteReport(List(d, kListSearchTerm), 116);
  }

  if (CountGroupReportsOn(gSettings, 133) > 0) {
    OutlineHeading(this, 50);
    WriteReport(List(d, kListRobot), 133);
    WriteReport(List(d, kListRobot), 134);
    WriteReport(List(d, kListBrowser), 128);
    WriteReport(List(d, kListBrowser), 129);
    WriteReport(List(d, kListBrowser), 130);
    WriteReport(List(d, kListOperSys), 131);
    WriteReport(List(d, kListOperSys), 132);
    WriteReport(List(d, kListUnrecognisedAgent), 135);
  }

  if (AdvertisingGroupHasReports(d, s)) {
    OutlineHeading(this, 51);
    WriteReport(List(d, kListAdvert), 137);
    WriteReport(List(d, kListAdvert), 138);
    WriteReport(List(d, kListCampaign), 139);
    WriteReport(List(d, kListCampaign), 140);
  }

  if (MarketingGroupHasReports(d, s)) {
    OutlineHeading(this, 52);
    WriteReport(List(d, kListCirculation), 142);
    WriteReport(List(d, kListLoyalty), 143);
    WriteReport(List(d, kListTimeOnline), 144);
  }

  if (ClusteringGroupHasReports(d, s)) {
    OutlineHeading(this, 54);
    WriteReport(List(d, kListCluster), 146);
    WriteReport(List(d, kListCluster), 147);
  }

  AddOutlineText(EmptyReportText, 0, 0);
  StatusPrintf("%d Reports Done", ReportsDone);
  RemoveIconFiles(d);
  return 1;
}
