/*
 * Creates, finds, empties and deletes the domains that hold a run's statistics. DomainTable owns
 * two views that must agree: slots by index and a name lookup by hash and case mode. CreateDomain
 * enters a domain in both and makes just the lists that the reports switched on and the analysis
 * mode call for, so many list pointers stay null and the helpers accept that. DeleteDomain undoes
 * both entries before the memory goes. Callers keep HighestDomainIndex up to date, since lookups
 * and FreeAllDomains stop there.
 */
#include "engine/lists/domains.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/hash.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "engine/core/diagnostics.h"
#include "engine/core/engine_state.h"
#include "engine/reading/logformat.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/report_info.h"
#include "settings/settings_record.h"

// Never destroyed: domains a query run keeps stay reachable until the end.
DomainSlots& DomainTable = *new DomainSlots;
int32_t HighestDomainIndex = 0;

// Grows the table even on a plain read: index 5 with 3 slots makes 6, the new ones null. Callers
// that must not grow it compare with size() first. A negative index yields a spare pointer that is
// set to null on each such call, so a value written there does not last.
DomainStats*& DomainSlots::operator[](int index) {
  if (index < 0) {
    outside_ = nullptr;
    return outside_;
  }
  if (static_cast<size_t>(index) >= slots_.size()) slots_.resize(static_cast<size_t>(index) + 1, nullptr);
  return slots_[static_cast<size_t>(index)];
}

// Several domains may share one key. Entries above highest, or whose slot no longer holds them,
// are skipped, and the lowest index wins, so the result does not depend on the order inside the
// lookup.
DomainStats* DomainSlots::Find(uint32_t hash, int exactCase, int highest) const {
  DomainStats* best = nullptr;
  auto [from, to] = names_.equal_range(Key(hash, exactCase));
  for (auto it = from; it != to; ++it) {
    DomainStats* d = it->second;
    if (d->index > highest || d->index < 0 || static_cast<size_t>(d->index) >= slots_.size() ||
        slots_[static_cast<size_t>(d->index)] != d)
      continue;
    if (!best || d->index < best->index) best = d;
  }
  return best;
}

// The key comes from nameHash and exactCase, so both must be final before this call and stay
// unchanged until RemoveName, which builds the same key again.
void DomainSlots::AddName(DomainStats* domain) {
  if (domain) names_.emplace(Key(domain->nameHash, domain->exactCase), domain);
}

void DomainSlots::RemoveName(const DomainStats* domain) {
  if (!domain) return;
  auto [from, to] = names_.equal_range(Key(domain->nameHash, domain->exactCase));
  for (auto it = from; it != to; ++it)
    if (it->second == domain) {
      // Erases the entry of this very domain and leaves others with the same key. The return
      // matters, as the iterator is no longer valid.
      names_.erase(it);
      return;
    }
}

// Indexes 24 to 26 give "23" again and index 27 is null.
const char* const HourNames[28] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09",
                                   "10", "11", "12", "13", "14", "15", "16", "17", "18", "19",
                                   "20", "21", "22", "23", "23", "23", "23", nullptr};
const char* const WeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

namespace {

double NowFloatSeconds() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The identity of a domain name: the hash of the name without "www.".
uint32_t DomainNameHash(const char* name, int exactCase) {
  const char* rest = SkipWwwPrefix(name);
  if (!rest) rest = name;
  return exactCase ? Hashit(rest, strlen(rest)) : HashitName(rest, nullptr);
}

// Returns null after reporting when memory runs out. The field then looks like a list no report
// needs, which SetHistory, SetNameMode and FreeList all accept.
StatList* MakeList(DomainStats* owner, int32_t capacity) {
  StatList* list = static_cast<StatList*>(EngineCalloc(1, sizeof(StatList)));
  if (!list) {
    ReportOutOfMemory("Failed alloc stat", sizeof(StatList));
    return nullptr;
  }
  InitStatList(list, owner, capacity);
  return list;
}

// Lists made only in streaming mode, and only outside it.
constexpr uint64_t kNeedStreamingOnly = kNeedForStreamingClients | kNeedForStreamingPages | kNeedVideoCodec |
                                        kNeedAudioCodec | kNeedCpu | kNeedLanguage | kNeedClipProtocol |
                                        kNeedClipPages;
constexpr uint64_t kNeedOutsideStreaming = kNeedVideo | kNeedAudio;

// A list a report needs, with its capacity; a need of 0 is never made.
struct NeededList {
  // May combine several bits; one of them being set in needs is enough.
  uint64_t need;
  StatList* DomainStats::*list;
  int32_t capacity;
};

// Makes, in the order given, each list that a report that is on needs.
void MakeNeededLists(DomainStats* d, uint64_t needs, std::initializer_list<NeededList> lists) {
  for (const NeededList& l : lists)
    if (needs & l.need) d->*l.list = MakeList(d, l.capacity);
}

// Takes the pointer by reference and nulls it, so clearing a domain and later deleting it does not
// free a list twice.
void FreeList(StatList*& list) {
  if (!list) return;
  DeleteStatList(list);
  list = nullptr;
}

// Adds to the flags already there, so a list can collect first and second history from separate
// calls.
void SetHistory(StatList* list, int on, uint8_t flags = kHistoryFirst) {
  if (list && on) list->historyFlags |= flags;
}

void SetNameMode(StatList* list, uint8_t mode) {
  if (list) list->nameMode = mode;
}

}  // namespace

// ---- Names ----

char* MakeSafeDomainName(const char* name, char* out, size_t outSize) {
  // Makes a name usable as a single path component: control characters, slashes, backslashes and
  // colons become underscores, as does each dot at the start. "../a" gives "___a", while "a..b"
  // stays. The length is held to the smaller of outSize and kDomainNameSize, end mark included.
  if (!out || outSize == 0) return out;
  size_t limit = outSize - 1;
  if (limit > kDomainNameSize - 1) limit = kDomainNameSize - 1;
  size_t n = 0;
  bool leading = true;
  for (const char* p = name ? name : ""; *p && n < limit; ++p) {
    // Unsigned, so that bytes from 128 on are not taken for control characters below 32.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') c = '_';
    if (leading && c == '.') c = '_';
    else leading = false;
    out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
  // An empty name becomes "_"; a buffer of one byte has room for the end mark only and stays
  // empty.
  if (n == 0 && limit > 0) {
    out[0] = '_';
    out[1] = 0;
  }
  return out;
}

// ---- Domains ----

DomainStats* FindDomain(const char* name, int exactCase) {
  if (!name) return nullptr;
  // A domain that is not exact-case is known by its lower-cased name.
  char lowered[kDomainNameSize];
  if (!exactCase) {
    StrCopyLowerN(lowered, name, kDomainNameSize - 1);
    name = lowered;
  }
  const uint32_t hash = DomainNameHash(name, exactCase);
  // Hash 0 counts as no name. A match rests on hash and case mode alone; the names themselves are
  // not compared.
  return hash != 0 ? DomainTable.Find(hash, exactCase, HighestDomainIndex) : nullptr;
}

namespace {

// The lists of every mode but the all-rows one, each when a report that is on
// needs it, in the order they are made.
void MakeModeLists(DomainStats* d, uint64_t needs, int mode, bool clipGroupsOn) {
  const TableSizePresets& size = TableSizes;
  auto need = [needs](uint64_t bits) { return (needs & bits) != 0; };
  if (need(kNeedForPages) || need(kNeedForStreamingPages) || clipGroupsOn || AnyReportUsesColumn("Pages")) {
    d->pages = MakeList(d, size.pages);
    // A page list comes with a URL list; CreateDomain may have made that one already, and making
    // it again would lose the first.
    if (!d->url) d->url = MakeList(d, size.urls);
  }
  MakeNeededLists(d, needs, {
      {kNeedBrowser, &DomainStats::browser, size.browsers},
      {kNeedOperSys, &DomainStats::oper, size.operatingSystems},
      {kNeedRobot, &DomainStats::robot, size.robots},
      {kNeedUnrecognisedAgent, &DomainStats::unrecagent, size.agents},
      {kNeedReferrer, &DomainStats::refer, size.referrers},
      {kNeedReferSite, &DomainStats::rsite, size.referrers},
      {kNeedDirectory, &DomainStats::dir, size.folders},
      {kNeedGroups, &DomainStats::groups, size.folders},
      {kNeedTopDirectory, &DomainStats::topdir, size.folders},
      {kNeedFileType, &DomainStats::type, size.types},
      {kNeedServerError, &DomainStats::errtoprefs, size.errorCodes},
      {kNeedFailedUrl, &DomainStats::errurl, size.failedUrls},
      {kNeedBrokenLink, &DomainStats::broklnk, size.errorCodes},
  });
  // Needs both the broken-link list and a site URL. The URL can be the domain's own name, so the
  // name must be set before this runs.
  if (d->broklnk && GetDomainSiteUrl(d)) d->intbroklnk = MakeList(d, size.errorCodes);
  MakeNeededLists(d, needs, {
      {kNeedSearchTerm, &DomainStats::searchstr, size.searches},
      {kNeedSearchEngine, &DomainStats::searchsite, size.searches},
      {kNeedDownload, &DomainStats::down, size.downloads},
      {kNeedUpload, &DomainStats::upload, size.downloads},
      {kNeedAdvert, &DomainStats::advert, size.downloads},
      {kNeedCampaign, &DomainStats::adcamp, size.downloads},
      {kNeedBilling, &DomainStats::billing, size.downloads},
      {kNeedVideoCodec, &DomainStats::vcodec, size.types},
      {kNeedAudioCodec, &DomainStats::acodec, size.types},
      {kNeedCpu, &DomainStats::cpu, size.types},
      {kNeedLanguage, &DomainStats::lang, size.types},
      {kNeedClipProtocol, &DomainStats::clipProtocols, size.types},
      {kNeedVideo, &DomainStats::video, size.downloads},
      {kNeedAudio, &DomainStats::audio, size.downloads},
      {kNeedMediaPlayer, &DomainStats::mplayers, size.downloads},
      {kNeedMediaType, &DomainStats::mtypes, size.downloads},
  });
  if (gSettings.clustering_enabled) d->clusters = MakeList(d, size.downloads);
  d->src = MakeList(d, 1);
  if (mode == kAnalysisModeStreaming || mode == kAnalysisModeFirewall) d->prot = MakeList(d, 10);
}

// Session detail, history flags and name modes of the lists just made.
void SetListHistories(DomainStats* d, uint64_t needs, uint64_t histories, bool streaming) {
  auto need = [needs](uint64_t bits) { return (needs & bits) != 0; };
  if (d->client) {
    const bool sessions = need(kNeedSessions) || AnyReportUsesColumn("Session") == 1 ||
                          AnyReportUsesColumn("Visitors") == 1;
    // This is a global setting, so the latest domain created with a client list decides it.
    gSettings.sessionhistory = sessions ? 1 : 0;
    if (sessions) d->client->detailMode = kDetailSession;
    SetHistory(d->client, (histories & kNeedClient) != 0);
  }
  const struct {
    uint64_t need;
    StatList* list;
  } kHistories[] = {
      {kNeedHour, d->hour},
      {kNeedPages, d->pages},
      {kNeedReferSite, d->rsite},
      {kNeedDownload, d->down},
      {kNeedUpload, d->upload},
      {kNeedFailedUrl, d->errurl},
      {kNeedServerError, d->errtoprefs},
      {kNeedTopDirectory, d->topdir},
      {kNeedGroups, d->groups},
      {kNeedAdvert, d->advert},
      {kNeedCampaign, d->adcamp},
      {kNeedBrowser, d->browser},
      {kNeedOperSys, d->oper},
      {kNeedRobot, d->robot},
      {kNeedSearchTerm, d->searchstr},
      {kNeedSearchEngine, d->searchsite},
      {kNeedMediaPlayer, d->mplayers},
      {kNeedClipPages, d->pages},
      {kNeedVideo, d->video},
      {kNeedAudio, d->audio},
  };
  // A list may stand in the table twice, as pages does for kNeedPages and kNeedClipPages; either
  // need switches its history on.
  for (const auto& h : kHistories) SetHistory(h.list, (histories & h.need) != 0);
  SetHistory(d->clusters, 1);
  SetHistory(d->billing, 1, kHistoryFirst | kHistorySecond);
  if (streaming) {
    SetHistory(d->pages, 1, kHistorySecond);
    if (d->pages) d->pages->detailMode = kDetailClip;
    SetHistory(d->prot, 1, kHistoryFirst | kHistorySecond);
  }
  // Players and browsers get a second history only when there is an operating system list.
  if (d->oper) {
    SetHistory(d->mplayers, 1, kHistorySecond);
    SetHistory(d->browser, 1, kHistorySecond);
  }
  SetHistory(d->searchsite, 1, kHistorySecond);
  if (need(kNeedClickPaths)) ClearPathRecords(&d->clickPaths);
}

}  // namespace

// Builds a domain in the given slot and returns it, or null for a negative index, a null name or
// lack of memory. The table keeps the domain, and DeleteDomain releases it. HighestDomainIndex is
// left alone: until the caller raises it to at least this index, FindDomain does not see the
// domain.
DomainStats* CreateDomain(int index, const char* name, int serverKind, int exactCase, bool nameFromLogData) {
  if (index < 0 || !name) return nullptr;
  // Comes before the lists are made, since their capacities are read from TableSizes; index 0 asks
  // for the presets of 1 domain.
  SetTableSizePresets(index + 1);
  const TableSizePresets& size = TableSizes;

  // Allocated before the old domain is touched, so a failure leaves the slot as it was. Zeroed
  // memory makes each list pointer start as null.
  auto* d = static_cast<DomainStats*>(EngineCalloc(1, sizeof(DomainStats)));
  if (!d) {
    ReportOutOfMemory("Failed alloc domain", sizeof(DomainStats));
    return nullptr;
  }
  // A slot is reused only after its old domain is gone.
  if (DomainTable[index] && DomainTable[index] != d) DeleteDomain(DomainTable[index]);
  DomainTable[index] = d;

  const int mode = gSettings.AnalysisMode;
  const bool streaming = mode == kAnalysisModeStreaming;
  // Streaming mode masks out the video and audio needs, the other modes mask out the
  // streaming-only ones. The same mask is applied to the histories below.
  const uint64_t modeMask = ~(streaming ? kNeedOutsideStreaming : kNeedStreamingOnly);
  const uint64_t needs = ListsOfReportsOn() & modeMask;
  auto need = [needs](uint64_t bits) { return (needs & bits) != 0; };
  // Without memory the map stays null, and the entry map functions then return null or 0.
  if (need(kNeedEntryMap)) d->entryMap = new (std::nothrow) DomainEntryMap();
  d->index = index;
  d->formatCode = LogFormatCode;
  d->serverKind = static_cast<int16_t>(serverKind);

  if (exactCase) StrCopyBounded(d->name, name, kDomainNameSize - 1);
  else StrCopyLowerN(d->name, name, kDomainNameSize - 1);
  // Tokens belong to configured names only; a name from a log stays as it came.
  if (!nameFromLogData && strchr(d->name, '{')) {
    char expanded[kPathTokenBufferSize];
    ExpandPathTokens(d->name, expanded, sizeof expanded);
    StrCopyBounded(d->name, expanded, kDomainNameSize - 1);
  }
  // Hashed only now because token expansion may have changed the name. AddName follows once both
  // parts of its key are set.
  d->nameHash = DomainNameHash(d->name, exactCase);
  d->exactCase = exactCase ? 1 : 0;
  DomainTable.AddName(d);

  const bool clipGroupsOn = streaming && (CountGroupReportsOn(gSettings, kReportVideoClips) > 0 ||
                                          CountGroupReportsOn(gSettings, kReportLiveVideoClips) > 0);
  d->hour = MakeList(d, size.hours);
  d->wkday = MakeList(d, size.weekdays);
  d->date = MakeList(d, size.dates);
  d->countries = MakeList(d, size.countries);
  if (need(kNeedForUrls) || clipGroupsOn) d->url = MakeList(d, size.urls);
  if (need(kNeedForClients) || need(kNeedForStreamingClients) || AnyReportUsesColumn("Visitor") ||
      AnyReportUsesColumn("Session")) {
    d->client = MakeList(d, size.clients);
    SetNameMode(d->client, kNamePackIPv4);
  }
  // The second-level, region and organisation lists are made only beside a client list.
  if (d->client && need(kNeedSecondLevel)) d->secondDomains = MakeList(d, size.organisations);
  if (d->client && need(kNeedRegions)) d->regions = MakeList(d, 8);
  if (d->client && need(kNeedOrganisations) && gSettings.orgmap.count > 0) d->orgs = MakeList(d, size.organisations);
  if (need(kNeedMonth)) d->month = MakeList(d, size.weekdays);
  if (need(kNeedWeekdayHours))
    for (StatList*& w : d->wdays) w = MakeList(d, size.hours);

  // In the all-rows mode the lists made by MakeModeLists stay null.
  if (mode != kAnalysisModeAll) {
    MakeModeLists(d, needs, mode, clipGroupsOn);
    SetListHistories(d, needs, HistoriesOfReportsOn() & modeMask, streaming);
  }

  // Done once the lists exist and before the first rows are added below; null lists are passed
  // over.
  for (StatList* l : {d->hour, d->wkday, d->regions, d->countries, d->oper, d->errtoprefs})
    SetNameMode(l, kNameBorrowFixed);
  for (StatList* w : d->wdays) SetNameMode(w, kNameBorrowFixed);
  for (StatList* l : {d->pages, d->down, d->upload, d->broklnk, d->intbroklnk}) SetNameMode(l, kNameBorrowList);

  // Weekday rows are added in display order: a start of 1 puts Monday first and Sunday last.
  const int start = gSettings.weekstartday % 7;
  for (int day = 0; day < 7; ++day) {
    FindOrAddStat(d->wkday, WeekdayNames[(day + start) % 7]);
    if (d->wdays[day])
      for (int h = 0; h < 24; ++h) FindOrAddStat(d->wdays[day], HourNames[h]);
  }
  // All 24 hours are added in advance, so an hour without hits still has its row, in clock order.
  for (int h = 0; h < 24; ++h) FindOrAddStat(d->hour, HourNames[h]);

  d->startTime = NowFloatSeconds();
  d->processingTime = 0;
  return d;
}

// Empties the domain but keeps the record, its name and its slot. The freed pointers are nulled,
// so a second call finds nothing left to free.
void ClearDomainStats(DomainStats* d) {
  if (!d) return;
  delete d->entryMap;
  d->entryMap = nullptr;
  DebugLog("Clearing hour,weekday,date,domain");
  FreeList(d->hour);
  FreeList(d->wkday);
  FreeList(d->date);
  FreeList(d->timeSlots);
  FreeList(d->countries);
  DebugLog("Clearing URL stats");
  FreeList(d->url);
  DebugLog("Clearing Client stats");
  // The users list shares its records with the client list.
  if (d->users) DetachStatRecords(d->users);
  FreeList(d->users);
  FreeList(d->client);
  DebugLog("Clearing region,dom,org,months Stats");
  FreeList(d->regions);
  FreeList(d->secondDomains);
  FreeList(d->orgs);
  FreeList(d->month);
  DebugLog("Clearing WeekDays Stats");
  for (StatList*& w : d->wdays) FreeList(w);
  ClearPathRecords(&d->clickPaths);
  for (StatList*& l : d->loyalty) FreeList(l);
  DebugLog("Clearing Pages Stats");
  FreeList(d->pages);
  DebugLog("Clearing Directory Stats");
  FreeList(d->dir);
  FreeList(d->topdir);
  DebugLog("Clearing Agent Stats");
  FreeList(d->browser);
  FreeList(d->oper);
  FreeList(d->robot);
  FreeList(d->unrecagent);
  DebugLog("Clearing Referral Stats");
  FreeList(d->refer);
  FreeList(d->rsite);
  DebugLog("Clearing Other Web Stats");
  // Holds the addresses of the fields, so that FreeList nulls the domain's own pointers and not
  // copies of them.
  for (StatList** l : {&d->groups, &d->type, &d->errtoprefs, &d->errurl, &d->broklnk, &d->intbroklnk,
                       &d->searchstr, &d->searchsite, &d->down, &d->upload, &d->advert, &d->adcamp})
    FreeList(*l);
  DebugLog("Clearing MultiMedia Stats");
  for (StatList** l : {&d->video, &d->audio, &d->vcodec, &d->acodec, &d->mtypes, &d->mplayers, &d->cpu, &d->lang,
                       &d->clipProtocols, &d->billing, &d->clusters, &d->src, &d->prot, &d->http, &d->https,
                       &d->mail, &d->ftp, &d->telnet, &d->realAudio, &d->dns, &d->pop3, &d->others})
    FreeList(*l);
}

// Takes the domain out of the lookup and the table before its memory is freed, as RemoveName still
// reads its hash and both would otherwise point at freed memory.
void DeleteDomain(DomainStats* d) {
  if (!d) return;
  ClearDomainStats(d);
  DomainTable.RemoveName(d);
  // The index is checked against size() because the subscript would grow the table. If the slot
  // holds something else, all slots are searched for the pointer.
  if (d->index >= 0 && d->index < DomainTable.size() && DomainTable[d->index] == d) {
    DomainTable[d->index] = nullptr;
  } else {
    for (DomainStats*& slot : DomainTable)
      if (slot == d) slot = nullptr;
  }
  free(d);
}

// Frees the domains up to HighestDomainIndex or the last slot, whichever is lower; an empty table
// gives -1 and no loop. HighestDomainIndex keeps its value, so the caller resets it.
void FreeAllDomains() {
  const int last = HighestDomainIndex < DomainTable.size() ? HighestDomainIndex : DomainTable.size() - 1;
  for (int i = 0; i <= last; ++i) {
    DomainStats* d = DomainTable[i];
    if (!d) continue;
    DebugPrintf("%ld: Cleaning up domain %s", static_cast<long>(NowSeconds()), d->name);
    DeleteDomain(d);
    DomainTable[i] = nullptr;
  }
}

// Recounts from zero, so a list that is gone does not leave its old count behind. Positions are
// fixed: 9, 14 and 39 are not filled here and stay 0, as do 41 to 50 outside firewall mode.
void UpdateDomainTableCounts(DomainStats* d) {
  if (!d) return;
  int32_t* c = d->tableCounts;
  memset(c, 0, sizeof d->tableCounts);
  c[0] = GetStatCount(d->hour);
  c[1] = GetStatCount(d->wkday);
  for (int i = 0; i < 7; ++i) c[2 + i] = GetStatCount(d->wdays[i]);
  c[10] = GetStatCount(d->month);
  c[11] = GetStatCount(d->date);
  c[12] = GetStatCount(d->client);
  c[13] = GetStatCount(d->users);
  c[15] = GetStatCount(d->src);
  c[16] = GetStatCount(d->secondDomains);
  c[17] = GetStatCount(d->countries);
  if (gSettings.orgmap.count > 0) c[18] = GetStatCount(d->orgs);
  c[19] = GetStatCount(d->regions);
  for (int i = 0; i < 3; ++i) c[20 + i] = GetStatCount(d->loyalty[i]);
  c[23] = GetStatCount(d->url);
  c[24] = GetStatCount(d->browser);
  c[25] = GetStatCount(d->oper);
  c[26] = GetStatCount(d->refer);
  c[27] = GetStatCount(d->rsite);
  c[28] = GetStatCount(d->dir);
  c[29] = GetStatCount(d->groups);
  c[30] = GetStatCount(d->topdir);
  c[31] = GetStatCount(d->type);
  c[32] = GetStatCount(d->errtoprefs);
  c[33] = GetStatCount(d->errurl);
  c[34] = GetStatCount(d->pages);
  if (d->pages && IsReportOn(kReportMeanPath)) c[35] = GetPathRecordCount(&d->clickPaths);
  c[36] = GetStatCount(d->searchstr);
  c[37] = GetStatCount(d->searchsite);
  c[38] = GetStatCount(d->down);
  c[40] = GetStatCount(d->robot);
  if (gSettings.AnalysisMode == kAnalysisModeFirewall) {
    c[41] = GetStatCount(d->prot);
    c[42] = GetStatCount(d->http);
    c[43] = GetStatCount(d->https);
    c[44] = GetStatCount(d->mail);
    c[45] = GetStatCount(d->ftp);
    c[46] = GetStatCount(d->telnet);
    c[47] = GetStatCount(d->realAudio);
    c[48] = GetStatCount(d->dns);
    c[49] = GetStatCount(d->pop3);
    c[50] = GetStatCount(d->others);
  }
  // A side effect beyond counting: the click paths are left sorted.
  if (d->pages && GetPathRecordCount(&d->clickPaths) > 0) SortPathRecords(&d->clickPaths);
}

// The domain's name is used only in a multi-report mode, otherwise the configured site URL, or
// null without one. The result points into the domain or the settings and is not the caller's to
// free.
const char* GetDomainSiteUrl(const DomainStats* d) {
  if (gSettings.multireport_mode != kMultiReportNone && d && d->name[0]) return d->name;
  if (gSettings.siteurl[0]) return gSettings.siteurl;
  return nullptr;
}

// ---- Entry map ----

ClientCounterMap* GetClientCounters(DomainStats* domain, const StatEntry* entry) {
  // Adds an empty counter map when the entry has none yet, so asking for it changes the domain.
  // GetClientCounterValue looks up without adding.
  if (!domain || !entry || !domain->entryMap) return nullptr;
  return &(*domain->entryMap)[entry->hash];
}

int32_t GetClientCounterValue(const DomainStats* domain, const StatEntry* entry) {
  if (!domain || !entry || !domain->entryMap) return 0;
  auto it = domain->entryMap->find(entry->hash);
  return it == domain->entryMap->end() ? 0 : static_cast<int32_t>(it->second.size());
}

// Counts distinct values across the records: {1, 2} and {2, 3} give 3.
int32_t CountClientValues(const ClientCounterMap* map) {
  if (!map) return 0;
  std::set<uint32_t> all;
  for (const auto& [key, record] : *map) all.insert(record.values.begin(), record.values.end());
  return static_cast<int32_t>(all.size());
}

// Turns the counters into rows of target, taking each row's name from the entry in names with that
// hash; keys without one are skipped. Row values are overwritten but list totals are added to, so
// filling the same target twice doubles its totals.
void FillStatsFromClientMap(const ClientCounterMap* map, StatList* target, StatList* names) {
  if (!map || !target) return;
  for (const auto& [key, record] : *map) {
    StatEntry* source = FindStatByHash(names, key);
    if (!source) continue;
    char packed[16];
    StatEntry* e = FindOrAddStat(target, GetNameInto(source, packed));
    if (!e) continue;
    e->errors = record.count;
    e->visitors = static_cast<int32_t>(record.values.size());
    target->errors += record.count;
    // A sum over rows, not a distinct count: {1, 2} and {2, 3} add up to 4 here, where
    // CountClientValues gives 3.
    target->visitors += e->visitors;
  }
}
