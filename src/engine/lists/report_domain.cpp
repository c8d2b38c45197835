/*
 * Gives report generation its view of a domain: it finds statistics lists by role, names the
 * domain and its folder, and builds the paths and links its reports use. Paths are built in
 * layers: a file path asks for the folder path, which comes either from a virtual-host entry or
 * from the configured folder plus a cleaned domain name. Functions that read from a domain accept
 * null and answer 0, an empty string or null. The stored count per domain lives outside the
 * record, in a vector keyed by domain index, and stays until it is cleared.
 */
#include "engine/reading/logformat.h"
#include "engine/lists/report_domain.h"

#include <cstdio>
#include <cstring>

#include "common/dates.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/system.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"
#include "settings/vhost_map.h"

int ReportDomainCount = 0;

namespace {

// Keyed by the domain's index and grown on demand. Gaps are filled with 0, so a domain whose count
// was never stored reads the same as one past the end.
std::vector<int> DomainCounts;

// "MM/DD/YYYY" and "MM/YYYY" names read as dates with month names; other
// names stay as they are.
const char* MonthNameDateName(const char* old, char* buffer, size_t size) {
  // Emptied first, so a formatter that writes nothing leaves an empty string. That is answered
  // with null, meaning there is no new name.
  buffer[0] = '\0';
  if (!old) return nullptr;
  FormatMonthNameDate(old, buffer, size, 1);
  return buffer[0] ? buffer : nullptr;
}

}  // namespace

StatList* GetDomainList(DomainStats* d, ReportList list) {
  StatList** slot = GetDomainListSlot(d, list);
  return slot ? *slot : nullptr;
}

StatList** GetDomainListSlot(DomainStats* d, ReportList list) {
  if (!d) return nullptr;
  // The seven weekday-hour roles are a range of the enum, not single cases: kListWeekdayHours0 + 3
  // gives wdays[3]. The address of the field is returned, so a caller can install a list where the
  // domain has none yet.
  if (list >= kListWeekdayHours0 && list < kListWeekdayHours0 + 7)
    return &d->wdays[list - kListWeekdayHours0];
  switch (list) {
    case kListHour: return &d->hour;
    case kListWeekday: return &d->wkday;
    case kListMonth: return &d->month;
    case kListDate: return &d->date;
    case kListTimeSlot: return &d->timeSlots;
    case kListClient: return &d->client;
    case kListUser: return &d->users;
    case kListSecondLevel: return &d->secondDomains;
    case kListCountry: return &d->countries;
    case kListRegion: return &d->regions;
    case kListOrganisation: return &d->orgs;
    // Three roles share the loyalty array, so the order of its elements matters here: 0
    // circulation, 1 loyalty, 2 time online.
    case kListCirculation: return &d->loyalty[0];
    case kListLoyalty: return &d->loyalty[1];
    case kListTimeOnline: return &d->loyalty[2];
    case kListUrl: return &d->url;
    case kListPage: return &d->pages;
    case kListDownload: return &d->down;
    case kListUpload: return &d->upload;
    case kListBrowser: return &d->browser;
    case kListOperSys: return &d->oper;
    case kListReferrer: return &d->refer;
    case kListReferSite: return &d->rsite;
    case kListDirectory: return &d->dir;
    case kListGroup: return &d->groups;
    case kListTopDirectory: return &d->topdir;
    case kListFileType: return &d->type;
    case kListServerError: return &d->errtoprefs;
    case kListFailedUrl: return &d->errurl;
    case kListSearchTerm: return &d->searchstr;
    case kListSearchEngine: return &d->searchsite;
    case kListAdvert: return &d->advert;
    case kListCampaign: return &d->adcamp;
    case kListRobot: return &d->robot;
    case kListMediaPlayer: return &d->mplayers;
    case kListAudio: return &d->audio;
    case kListVideo: return &d->video;
    case kListMediaType: return &d->mtypes;
    case kListCluster: return &d->clusters;
    case kListBrokenLink: return &d->broklnk;
    case kListInternalBrokenLink: return &d->intbroklnk;
    case kListUnrecognisedAgent: return &d->unrecagent;
    case kListBilling: return &d->billing;
    default: return nullptr;
  }
}

int32_t GetDomainTableCount(const DomainStats* d, int slot) {
  if (!d || slot < 0 || slot >= kTableCountSlots) return 0;
  return d->tableCounts[slot];
}

int GetDomainIndex(const DomainStats* d) { return d ? d->index : 0; }
const char* ReportDomainName(const DomainStats* d) { return d ? d->name : ""; }
int32_t GetDomainHits(const DomainStats* d) { return d ? d->hits : 0; }

int GetDomainCount(const DomainStats* d) {
  if (!d || d->index < 0 || d->index >= static_cast<int>(DomainCounts.size())) return 0;
  return DomainCounts[d->index];
}

void SetDomainCount(DomainStats* d, int count) {
  if (!d || d->index < 0) return;
  // Storing index 4 into an empty vector makes five elements, the first four 0.
  if (d->index >= static_cast<int>(DomainCounts.size())) DomainCounts.resize(d->index + 1, 0);
  DomainCounts[d->index] = count;
}

void ClearDomainCounts() { DomainCounts.clear(); }

int GetHighestDomainIndex() { return HighestDomainIndex; }

DomainStats* GetRunDomain(int index) {
  if (index < 0 || index >= DomainTable.size()) return nullptr;
  return DomainTable[index];
}

const char* ReportDomainDisplayName(const DomainStats* d) {
  if (!d) return "";
  return d->displayName[0] ? d->displayName : d->name;
}

bool IsMultiDomainSplit() {
  return gSettings.multidomains != 0 || gSettings.multiwebcasts != 0 ||
         MultiReportModeOf(gSettings.multireport_mode) != kMultiReportNone || gSettings.multi_period != kMultiPeriodNone;
}

void MakeDomainFolderName(const DomainStats* d, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  MakeSafeDomainName(ReportDomainDisplayName(d), out, outSize);
  // Every written path has its tokens expanded once more when it is opened:
  // a brace from a host name must not move the file out of its folder.
  for (char* p = out; *p; ++p)
    if (*p == '{' || *p == '}') *p = '_';
}

// The result tells the caller how `out` ends: with 0 it ends in '/', with 1 it is the mapped path
// as configured, with no slash added. Nothing is put between the configured folder and the domain
// name, so the folder part has to bring its own separator.
int MakeReportDomainPath(DomainStats* d, const char* path, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  const char* shown = ReportDomainDisplayName(d);
  // A virtual-host path entry names the folder itself (a configured text,
  // so its tokens are expanded).
  char mapped[kPathTokenBufferSize];
  mapped[0] = '\0';
  if (GetVirtualHostPath(shown, mapped, sizeof mapped)) {
    char expanded[kPathTokenBufferSize];
    ExpandPathTokens(mapped, expanded, sizeof expanded);
    snprintf(out, outSize, "%s", expanded);
    return 1;
  }
  // Tokens are expanded in the configured folder only: the domain's name may
  // come from log data and is used as it stands (one safe path component).
  char folder[kPathTokenBufferSize];
  PathDirPart(path ? path : "", folder);
  char expanded[kPathTokenBufferSize];
  ExpandPathTokens(folder, expanded, sizeof expanded);
  char safe[kDomainNameSize];
  MakeDomainFolderName(d, safe, sizeof safe);
  if (snprintf(out, outSize, "%s%s/", expanded, safe) >= static_cast<int>(outSize))
    out[outSize - 1] = '\0';
  return 0;
}

int MakeDomainFilePath(DomainStats* d, const char* name, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  char folder[kPathTokenBufferSize];
  // A mapped folder gets its separator here, the default one already has it: a mapped "/www/a" and
  // "index.html" give "/www/a/index.html".
  const int overridden = MakeReportDomainPath(d, gSettings.out, folder, sizeof folder);
  // snprintf returns the length it needed without the terminator, so with 20 bytes a path of 19
  // characters fits and one of 20 is refused.
  if (snprintf(out, outSize, "%s%s%s", folder, overridden ? "/" : "", name ? name : "") >=
      static_cast<int>(outSize)) {
    // A path that was cut short would name some other file, so it is emptied.
    out[0] = '\0';
    return 0;
  }
  return 1;
}

void PrepareDomainForReport(DomainStats* d) {
  if (!d) return;
  // Only a time still at 0 is set, so preparing the domain again keeps the first measurement.
  if (d->processingTime == 0.0) d->processingTime = NowFloatSeconds() - d->startTime;
  RenameStats(d->month, MonthNameDateName);
  if (d->date) RenameStats(d->date, MonthNameDateName);
  // Both ends are cut to whole days before subtracting, and both days count: 86399 and 86400 are
  // one second apart but give 1 - 0 + 1 = 2 days.
  d->days = d->lastDay / 86400 - d->firstDay / 86400 + 1;
}

char* MakeHostLink(DomainStats* d, char* out, size_t outSize) {
  if (!out || outSize == 0) return out;
  const char* site = gSettings.siteurl;
  const char* name = d ? d->name : "";
  // The domain's own name replaces the configured address only in virtual-host mode, and not when
  // it starts with '-'.
  bool useName = gSettings.multireport_mode == kMultiReportVirtualHost && name[0] != '-';
  // For this log format a configured address that names a host wins over the domain's name; an
  // empty one, or one starting with '/' or ':', does not.
  if (useName && d && d->formatCode == kFormatWebstar)
    useName = site[0] == '\0' || site[0] == '/' || site[0] == ':';
  if (!useName) {
    snprintf(out, outSize, "%s", site);
  } else if (!strstr(name, "http")) {
    snprintf(out, outSize, "http://%s", name);
  } else {
    snprintf(out, outSize, "%s", name);
  }
  return out;
}
