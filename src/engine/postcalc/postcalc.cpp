#include "engine/postcalc/postcalc.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "common/dates.h"
#include "common/http_status.h"
#include "common/hash.h"
#include "common/numbers.h"
#include "common/status.h"
#include "common/strings.h"
#include "engine/classify/classify.h"
#include "engine/classify/client_key.h"
#include "engine/core/diagnostics.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/classify/filters.h"
#include "engine/records/session_spill.h"
#include "engine/lists/statlist.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"

// Declared with the engine's state (engine_state.h).
CompiledGroupPatterns OrgPatterns;

namespace {

constexpr int32_t kSessionPadSeconds = 30;
// Events dated before this (3,650 days after 1970) add nothing to the time lists.
constexpr int32_t kEarliestEventTime = 315360000;
constexpr int32_t kDaySeconds = 86400;

const char* const kFrequencyNames[kFrequencyBucketCount] = {
    "Many Times a day", "Twice a day", "Once a day",  "Twice a week", "Once a week",
    "Every 2 weeks",    "Once a month", "Rarely",     "Once Only"};

// State of one post-calculation pass over a domain; only the thread that
// walks the clients' sessions touches it after PrepareDerivedLists.
struct PostCalcPass {
  const DomainStats* domain = nullptr;
  // "Processing session" on the status line; off while the walks run on a
  // thread of their own.
  bool sessionProgress = true;
  // Entries of the time lists, looked up once per pass (nothing is added
  // to these lists while a pass runs, so the entries stay where they are).
  StatEntry* hourEntries[24] = {};
  StatEntry* weekdayHourEntries[7][24] = {};
  StatEntry* weekdayEntries[7] = {};
  // Per weekday: its hour list and that list's walk number.
  StatList* weekdayHourLists[7] = {};
  int weekdayHourIds[7] = {};
  bool timeSlotsOn = false;
};
PostCalcPass Pass;

// The lists a walk adds to, by number.
enum WalkList { kWalkHour, kWalkWeekdayHour, kWalkWeekday = kWalkWeekdayHour + 7, kWalkDate, kWalkMonth,
                kWalkPages, kWalkDown, kWalkSlots, kWalkListCount };

// What a walk adds to one entry (and to its list's totals).
struct WalkDelta {
  uint32_t hits = 0;
  int32_t visitors = 0;
  int32_t sessions = 0;
  int32_t pages = 0;
  int32_t errors = 0;
  int32_t lastHit = 0;  // entry only
  int64_t duration = 0;  // never negative
};

}  // namespace

// State of the walks of one run of clients. The pass's own walks write to
// the lists at once; a tallied walk keeps its sums per entry position, to be
// added when it ends. Every sum is a count or a non-negative duration held
// at the int32 top, so the lists end the same in whatever order runs add.
struct WalkTally {
  bool tallied = false;
  // Page-visit key per entry position of the pages and downloads lists:
  // (client index + 1) * 4096 + session number modulo 4096.
  std::vector<int64_t> pageKeys;
  std::vector<int64_t> downKeys;
  struct DayEntries {
    int64_t day = -1;
    int64_t month = 0;  // year * 12 + month
    StatEntry* date = nullptr;
    StatEntry* monthEntry = nullptr;
  };
  DayEntries lastDay;
  std::unordered_map<int64_t, DayEntries> days;
  // Time-slot state, reset for every client.
  int64_t lastSlot = -1;
  int32_t lastSlotSession = -1;
  int32_t lastSlotPage = 0;
  std::vector<WalkDelta> deltas[kWalkListCount];
};

namespace {

WalkTally DirectWalk;
// Tallied walks look up days and pages one at a time where a look-up moves
// a list's current entry.
std::mutex LookUpLock;

// Whether a client's events may hold sessions an earlier pass closed (see
// SetSessionsClosedBefore).
bool SessionsClosedBefore = true;

StatList*& FrequencyListOf(DomainStats* d) { return d->loyalty[kFrequencyList]; }
StatList*& LoyaltyListOf(DomainStats* d) { return d->loyalty[kLoyaltyList]; }
StatList*& TimeOnlineListOf(DomainStats* d) { return d->loyalty[kTimeOnlineList]; }

bool ReportOn(int id) { return IsReportOn(id) != 0; }

// A list made fresh for this pass: an existing list is emptied, a missing
// one made when `wanted`.
void FreshList(DomainStats* d, StatList*& list, bool wanted, int32_t capacity) {
  if (list) {
    list = ResetStatList(d, list, capacity);
  } else if (wanted) {
    list = ResetStatList(d, nullptr, capacity);
  }
}

// Adds the client to the group entry `name` (of HashitName `hash`): one
// visitor, its bytes, and its remaining hits, sessions, pages, errors and
// duration.
StatEntry* AddClientToGroup(StatList* list, const char* name, uint32_t hash, const StatEntry* client) {
  if (!list || !name || !list->entries) return nullptr;
  StatEntry* e =
      AddStatHitWithHash(list, client->bytes, client->bytesIn, name, hash, client->lastHit, kCountVisitor, -1);
  if (!e) return nullptr;
  const int32_t moreHits = client->hits > 0 ? static_cast<int32_t>(client->hits) - 1 : 0;
  e->hits += moreHits;
  list->hits += moreHits;
  e->sessions += client->sessions;
  list->sessions += client->sessions;
  e->pages += client->pages;
  list->pages += client->pages;
  e->errors += client->errors;
  list->errors += client->errors;
  e->duration = AddClamped32(e->duration, client->duration);
  list->duration = AddClamped32(list->duration, client->duration);
  return e;
}

StatEntry* AddClientToGroup(StatList* list, const char* name, const StatEntry* client) {
  if (!list || !name) return nullptr;
  return AddClientToGroup(list, name, HashitName(name, nullptr), client);
}

void ZeroVisitorsAndSessions(StatList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->used; ++i) {
    list->entries[i].visitors = 0;
    list->entries[i].sessions = 0;
  }
  list->visitors = 0;
  list->sessions = 0;
}

// Page lists: visitors, sessions and time on page come from here only, and
// the last-hit field of a page counts the sessions that ended on it.
void ZeroPageCounts(StatList* list, bool exits) {
  if (!list) return;
  ZeroVisitorsAndSessions(list);
  for (int32_t i = 0; i < list->used; ++i) {
    list->entries[i].duration = 0;
    if (exits) list->entries[i].lastHit = 0;
  }
  list->duration = 0;
}

void FillBuckets(StatList* list, int count, const char* (*label)(int)) {
  if (!list || list->used > 0) return;
  for (int i = 0; i < count; ++i) FindOrAddStat(list, label(i));
}

const char* FrequencyName(int i) { return kFrequencyNames[i]; }

// Adds the client to bucket `bucket` of a list filled with every bucket.
StatEntry* AddClientToBucket(StatList* list, int bucket, const StatEntry* client) {
  StatEntry* e = GetStatEntry(list, bucket);
  if (!e) return nullptr;
  return AddClientToGroup(list, GetName(e), e->hash, client);
}

// The client's name in normal label order: its address text, or its key
// turned back.
const char* ClientDisplayName(const StatEntry* client, char* out, size_t outSize) {
  char address[16];
  const char* name = GetNameInto(client, address);
  if (IsAddressClient(client)) {
    // As snprintf "%s" would, without its cost for every address client.
    const size_t length = strnlen(name, outSize - 1);
    memcpy(out, name, length);
    out[length] = '\0';
  } else {
    ReverseDottedName(name, out, outSize);
  }
  return out;
}

// ---- The session walk ----

struct TimeMarks {
  int64_t hour = -1;
  int64_t day = -1;
  int64_t month = -1;
};

void AddToEntry(StatList* list, StatEntry* e, const WalkDelta& add) {
  e->hits += add.hits;
  list->hits += add.hits;
  e->visitors += add.visitors;
  list->visitors += add.visitors;
  e->sessions += add.sessions;
  list->sessions += add.sessions;
  e->pages += add.pages;
  list->pages += add.pages;
  e->errors += add.errors;
  list->errors += add.errors;
  e->lastHit += add.lastHit;
  if (add.duration) {
    e->duration = AddClamped32(e->duration, add.duration);
    list->duration = AddClamped32(list->duration, add.duration);
  }
}

void Bump(WalkTally& w, int id, StatList* list, StatEntry* e, const WalkDelta& add) {
  if (!list || !e) return;
  if (!w.tallied) {
    AddToEntry(list, e, add);
    return;
  }
  const size_t position = static_cast<size_t>(e - list->entries);
  std::vector<WalkDelta>& at = w.deltas[id];
  if (at.size() <= position) at.resize(position + 1);
  WalkDelta& d = at[position];
  d.hits += add.hits;
  d.visitors += add.visitors;
  d.sessions += add.sessions;
  d.pages += add.pages;
  d.errors += add.errors;
  d.lastHit += add.lastHit;
  d.duration += add.duration;
}

void TallyCount(WalkTally& w, int id, const StatList* list, const StatEntry* e, int32_t visitors,
                int32_t sessions) {
  const size_t position = static_cast<size_t>(e - list->entries);
  std::vector<WalkDelta>& at = w.deltas[id];
  if (at.size() <= position) at.resize(position + 1);
  at[position].visitors += visitors;
  at[position].sessions += sessions;
}

// A visitor and a session only: the walk's most frequent step, kept small
// enough to be inlined where it is called.
inline void Count(WalkTally& w, int id, StatList* list, StatEntry* e, bool visitor, bool session) {
  if ((!visitor && !session) || !list || !e) return;
  if (w.tallied) {
    TallyCount(w, id, list, e, visitor, session);
    return;
  }
  e->visitors += visitor;
  list->visitors += visitor;
  e->sessions += session;
  list->sessions += session;
}

int WeekdayHourListIndex(int wday) { return (wday - gSettings.weekstartday % 7 + 7) % 7; }

StatList* WeekdayHourList(DomainStats* d, int wday) {
  if (wday < 0 || wday > 6) return nullptr;
  return d->wdays[WeekdayHourListIndex(wday)];
}

void LookUpTimeEntries(DomainStats* d) {
  for (int h = 0; h < 24; ++h) {
    Pass.hourEntries[h] = d->hour ? FindStat(d->hour, HourNames[h]) : nullptr;
    for (int w = 0; w < 7; ++w) {
      StatList* list = WeekdayHourList(d, w);
      Pass.weekdayHourEntries[w][h] = list ? FindStat(list, HourNames[h]) : nullptr;
    }
  }
  for (int w = 0; w < 7; ++w) {
    Pass.weekdayEntries[w] = d->wkday ? FindStat(d->wkday, WeekdayNames[w]) : nullptr;
    Pass.weekdayHourLists[w] = WeekdayHourList(d, w);
    Pass.weekdayHourIds[w] = kWalkWeekdayHour + WeekdayHourListIndex(w);
  }
}

// DayOf for a day other than the last one asked.
const WalkTally::DayEntries& LookUpDay(WalkTally& w, DomainStats* d, int32_t v, int64_t day) {
  auto known = w.days.find(day);
  if (known != w.days.end()) {
    w.lastDay = known->second;
  } else {
    std::unique_lock<std::mutex> hold(LookUpLock, std::defer_lock);
    if (w.tallied) hold.lock();
    std::tm t{};
    SecondsToTm(v, &t, 0);
    WalkTally::DayEntries& e = w.lastDay;
    e.day = day;
    e.month = static_cast<int64_t>(t.tm_year) * 12 + t.tm_mon;
    char name[40];
    snprintf(name, sizeof name, "%02d/%02d/%04d", t.tm_mon + 1, t.tm_mday, t.tm_year);
    e.date = d->date ? FindStat(d->date, name) : nullptr;
    snprintf(name, sizeof name, "%02d/%04d", t.tm_mon + 1, t.tm_year);
    e.monthEntry = d->month ? FindStat(d->month, name) : nullptr;
    w.days.emplace(day, e);
  }
  return w.lastDay;
}

// The date and month entries of a day (the last day asked is kept: a
// client's events come in time order).
inline const WalkTally::DayEntries& DayOf(WalkTally& w, DomainStats* d, int32_t v) {
  const int64_t day = v / kDaySeconds;
  if (w.lastDay.day == day) return w.lastDay;
  return LookUpDay(w, d, v, day);
}

// One visitor and one session (as asked) on the hour lists, and likewise per
// day and month, for time v (whose day entries are `day`).
void CountTimeLists(WalkTally& w, DomainStats* d, int32_t v, const WalkTally::DayEntries& day, bool hourVisitor,
                    bool dayVisitor, bool monthVisitor, bool hourSession, bool daySession, bool monthSession) {
  const int hour = (v % kDaySeconds) / 3600;
  const int wday = static_cast<int>((v / kDaySeconds + 4) % 7);  // 1 January 1970 was a Thursday
  Count(w, kWalkHour, d->hour, Pass.hourEntries[hour], hourVisitor, hourSession);
  Count(w, Pass.weekdayHourIds[wday], Pass.weekdayHourLists[wday], Pass.weekdayHourEntries[wday][hour],
        hourVisitor, hourSession);
  Count(w, kWalkWeekday, d->wkday, Pass.weekdayEntries[wday], dayVisitor, daySession);
  Count(w, kWalkDate, d->date, day.date, dayVisitor, daySession);
  Count(w, kWalkMonth, d->month, day.monthEntry, monthVisitor, monthSession);
}

// A page or download entry by name hash. A look-up moves the list's current
// entry, so tallied walks read the index as it stands (built before they
// start) and take the lock only where there is none.
StatEntry* FindPage(const WalkTally& w, StatList* list, uint32_t hash) {
  if (!w.tallied) return FindStatByHash(list, hash);
  if (!list || !list->entries) return nullptr;
  if (list->index && !list->rebuild) return const_cast<StatEntry*>(PeekStatByHash(list, hash));
  std::lock_guard<std::mutex> hold(LookUpLock);
  return FindStatByHash(list, hash);
}

void CountPageVisit(WalkTally& w, int id, StatList* list, std::vector<int64_t>& keys, StatEntry* e, int64_t key) {
  const int32_t position = static_cast<int32_t>(e - list->entries);
  if (position < 0 || position >= list->used) return;
  if (keys.size() < static_cast<size_t>(list->used)) keys.resize(static_cast<size_t>(list->used), 0);
  int64_t& kept = keys[static_cast<size_t>(position)];
  if (kept == key) return;
  Count(w, id, list, e, (kept >> 12) != (key >> 12), true);
  kept = key;
}

// A page event's entry in the pages list, else in the downloads list.
struct PageEntries {
  StatEntry* page = nullptr;
  StatEntry* down = nullptr;
};

PageEntries FindPageEntries(const WalkTally& w, DomainStats* d, int32_t pageCode) {
  PageEntries found;
  found.page = FindPage(w, d->pages, static_cast<uint32_t>(pageCode));
  if (!found.page) found.down = FindPage(w, d->down, static_cast<uint32_t>(pageCode));
  return found;
}

void AddPageTime(WalkTally& w, DomainStats* d, const PageEntries& at, int32_t seconds) {
  WalkDelta add;
  add.duration = seconds;
  if (at.page) Bump(w, kWalkPages, d->pages, at.page, add);
  else Bump(w, kWalkDown, d->down, at.down, add);
}

// The time-slot list, made with all its slots on first use.
StatList* TimeSlotList(DomainStats* d) {
  if (!d->timeSlots) {
    const int32_t minutes = TimeSlotMinutes();
    const int32_t length = minutes * 60;
    d->timeSlots = ResetStatList(d, nullptr, kDaySeconds / length + 1);
    if (!d->timeSlots) return nullptr;
    for (int32_t start = 0; start < kDaySeconds; start += length) {
      char name[32];
      FormatTimeSlotName(start, minutes, name, sizeof name);
      if (StatEntry* e = FindOrAddStat(d->timeSlots, name)) e->lastHit = start;
    }
  }
  return d->timeSlots;
}

void AddTimeSlotHit(WalkTally& w, DomainStats* d, int32_t v, int32_t pageCode, int32_t session,
                    int32_t errorStatus) {
  if (!Pass.timeSlotsOn) return;
  const int32_t length = TimeSlotMinutes() * 60;
  const int32_t position = (v % kDaySeconds) / length;
  const int64_t slot = v / length;
  WalkDelta add;
  add.hits = 1;
  if (slot != w.lastSlot) add.visitors = 1;
  if (session != w.lastSlotSession) add.sessions = 1;
  if (pageCode != w.lastSlotPage) {
    if (errorStatus > kHttpNoStatus) add.errors = 1;
    else add.pages = 1;
  }
  if (w.tallied) {
    // The list is made when the tally is added (the slots are its positions).
    std::vector<WalkDelta>& at = w.deltas[kWalkSlots];
    const size_t slots = static_cast<size_t>(kDaySeconds / length + 1);
    if (at.size() < slots) at.resize(slots);
    if (position >= 0 && static_cast<size_t>(position) < slots) {
      WalkDelta& d2 = at[static_cast<size_t>(position)];
      d2.hits += add.hits;
      d2.visitors += add.visitors;
      d2.sessions += add.sessions;
      d2.pages += add.pages;
      d2.errors += add.errors;
    }
  } else if (StatList* list = TimeSlotList(d)) {
    if (StatEntry* e = GetStatEntry(list, position)) AddToEntry(list, e, add);
  }
  w.lastSlot = slot;
  w.lastSlotSession = session;
  w.lastSlotPage = pageCode;
}

// Takes back a close made by an earlier pass: the events 2, 6 and 3 with
// equal end and next times (a real session end has a later next time) and
// the duration they added. Nothing to look for where no pass came before.
void ReopenClosedSessions(StatList* clients, StatEntry* client, SessionRec* rec) {
  if (!SessionsClosedBefore || !rec || !clients) return;
  int32_t n = rec->eventCount;
  int32_t start = 0;
  int32_t write = 0;
  for (int32_t i = 0; i < n; ++i) {
    const SessionEvent& ev = rec->events[i];
    if (ev.code == kEventSessionStart) start = ev.value;
    if (ev.code == kEventBytes && i + 2 < n && rec->events[i + 1].code == kEventSessionEnd &&
        rec->events[i + 2].code == kEventNextSessionTime &&
        rec->events[i + 1].value == rec->events[i + 2].value) {
      int64_t length = static_cast<int64_t>(rec->events[i + 1].value) - start;
      if (length < 0) length = -length;
      client->duration = AddClamped32(client->duration, -length);
      clients->duration = AddClamped32(clients->duration, -length);
      i += 2;
      continue;
    }
    rec->events[write++] = ev;
  }
  rec->eventCount = write;
}

}  // namespace

// ---- Buckets and labels ----

int TimeOnlineBucket(int32_t seconds) {
  static const int32_t bounds[] = {60, 240, 540, 1740, 2640, 3540};
  for (int i = 0; i < 6; ++i)
    if (seconds < bounds[i]) return i;
  return 6;
}

int LoyaltyBucket(int32_t sessions) {
  // The last bucket is labelled "100+": it starts at 100 sessions.
  static const int32_t bounds[] = {2, 5, 10, 25, 50, 100};
  for (int i = 0; i < 6; ++i)
    if (sessions < bounds[i]) return i;
  return 6;
}

int FrequencyBucket(int32_t meanGap) {
  if (meanGap == 0) return 8;
  static const int32_t bounds[] = {43200, 86400, 172800, 302400, 604800, 907200, 2678400};
  for (int i = 0; i < 7; ++i)
    if (meanGap < bounds[i]) return i;
  return 7;
}

const char* FrequencyLabel(int bucket) {
  if (bucket < 0 || bucket >= kFrequencyBucketCount) return "";
  const char* text = GetLangString(418 + bucket);
  return text ? text : kFrequencyNames[bucket];
}

int TimeSlotMinutes() {
  const int m = gSettings.timeslot;
  if (m <= 0) return 5;
  return m > 60 ? 60 : m;
}

void FormatTimeSlotName(int32_t start, int32_t lengthMinutes, char* out, size_t outSize) {
  const int32_t end = (start + lengthMinutes * 60) % kDaySeconds;
  snprintf(out, outSize, "%d:%02d - %d:%02d", start / 3600, (start / 60) % 60, end / 3600, (end / 60) % 60);
}

int IsAddressClient(const StatEntry* client) {
  if (!client) return 0;
  if (client->nameLength == kNamePackedAddress) return 1;
  const char* name = client->name;
  if (!name) return 0;
  if (strchr(name, ':')) return 1;  // an IPv6 address
  // A dotted IPv4 text kept as text.
  int dots = 0, digits = 0;
  for (const char* p = name; *p; ++p) {
    if (*p == '.') {
      if (digits == 0) return 0;
      ++dots;
      digits = 0;
    } else if (*p >= '0' && *p <= '9') {
      if (++digits > 3) return 0;
    } else {
      return 0;
    }
  }
  return dots == 3 && digits > 0;
}

void SecondLevelGroupName(const char* k, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  if (!k) return;
  const int dots = CountChar(k, '.');
  static const char* const generic[] = {"com.", "edu.", "gov.", "mil.", "net.", "org.",
                                        "COM.", "EDU.", "GOV.", "MIL.", "NET.", "ORG."};
  bool isGeneric = false;
  for (const char* g : generic)
    if (strncmp(k, g, 4) == 0) isGeneric = true;
  int keep;
  if (isGeneric) {
    if (dots < 2) {
      snprintf(out, outSize, "%s", kGroupOthers);
      return;
    }
    keep = 2;
  } else {
    keep = dots >= 3 ? 3 : dots;
  }
  // Up to and including the keep-th '.'.
  const char* p = k;
  for (int seen = 0; *p; ++p) {
    if (*p == '.' && ++seen == keep) {
      ++p;
      break;
    }
  }
  snprintf(out, outSize, "%.*s", static_cast<int>(p - k), k);
}

// ---- Derived lists ----

void PrepareDerivedLists(DomainStats* d) {
  if (!d) return;
  const TableSizePresets& size = TableSizes;
  // The users entries share the client records; they are the client's.
  if (d->users) DetachStatRecords(d->users);
  FreshList(d, d->users, true, size.users);
  if (d->users) {
    d->users->historyFlags = 0;
    d->users->detailMode = 0;
  }
  FreshList(d, d->orgs, false, size.organisations);
  if (gSettings.orgmap.count > 0)
    CompileGroupPatterns(&OrgPatterns, gSettings.orgmap.slot, gSettings.orgmap.count, gSettings.ignorecase);
  FreshList(d, d->secondDomains, ReportOn(kReportSecondLevelDomains) != 0, size.organisations);
  FreshList(d, d->countries, ReportOn(kReportCountries) != 0, size.countries);
  if (d->countries) {
    d->countries->historyFlags = 0;
    d->countries->detailMode = 0;
  }
  FreshList(d, d->regions, ReportOn(kReportRegions) != 0, 8);
  FreshList(d, FrequencyListOf(d), ReportOn(kReportCirculation) != 0, 10);
  FreshList(d, LoyaltyListOf(d), ReportOn(kReportLoyalty) != 0, 10);
  FreshList(d, TimeOnlineListOf(d), ReportOn(kReportTimeOnline) != 0, 10);
  if (TimeOnlineListOf(d)) TimeOnlineListOf(d)->nameCallback = GetTimeOnlineName;
  if (FrequencyListOf(d)) FrequencyListOf(d)->nameCallback = FrequencyLabel;
  if (d->timeSlots) {
    DeleteStatList(d->timeSlots);
    d->timeSlots = nullptr;  // made again on first use
  }
  d->repeatVisitors = 0;

  // What an earlier pass added to the lists that reading fills.
  ZeroVisitorsAndSessions(d->hour);
  for (StatList* w : d->wdays) ZeroVisitorsAndSessions(w);
  ZeroVisitorsAndSessions(d->wkday);
  ZeroVisitorsAndSessions(d->date);
  ZeroVisitorsAndSessions(d->month);
  ZeroPageCounts(d->pages, true);
  ZeroPageCounts(d->down, false);

  Pass.domain = d;
  Pass.sessionProgress = true;
  Pass.timeSlotsOn = ReportOn(kReportTimeSlot);
  LookUpTimeEntries(d);
  DirectWalk = WalkTally();
  DirectWalk.pageKeys.assign(static_cast<size_t>(GetStatCount(d->pages)), 0);
  DirectWalk.downKeys.assign(static_cast<size_t>(GetStatCount(d->down)), 0);
}

void AddAuthenticatedUser(DomainStats* d, const StatEntry* client) {
  if (!d->users || client->nameLength <= 0 || !client->name || strchr(client->name, '.')) return;
  if (IsAddressClient(client)) return;
  StatEntry* e = FindOrAddStat(d->users, client->name);
  if (!e) return;
  MergeStatEntry(d->users, e, client, true);
  // A client's visitors field remembers its last agent entry; a user is one visitor.
  const int32_t fix = 1 - client->visitors;
  e->visitors += fix;
  d->users->visitors += fix;
}

namespace {

struct OrgMatchTarget {
  StatList* list;
  const StatEntry* client;
  bool matched;
};

void AddClientToOrg(void* context, const char* org, uint32_t hash) {
  auto* target = static_cast<OrgMatchTarget*>(context);
  target->matched = true;
  AddClientToGroup(target->list, org, hash, target->client);
}

}  // namespace

void AddClientToOrgMap(DomainStats* d, const StatEntry* client) {
  if (!d->orgs || gSettings.orgmap.count <= 0) return;
  char name[1024];
  ClientDisplayName(client, name, sizeof name);
  if (OrgPatterns.items != gSettings.orgmap.slot || OrgPatterns.count != gSettings.orgmap.count ||
      OrgPatterns.ignoreCase != gSettings.ignorecase)
    CompileGroupPatterns(&OrgPatterns, gSettings.orgmap.slot, gSettings.orgmap.count, gSettings.ignorecase);
  OrgMatchTarget target{d->orgs, client, false};
  ForEachCompiledGroupMatch(name, &OrgPatterns, AddClientToOrg, &target);
  if (!target.matched) AddClientToGroup(d->orgs, IsAddressClient(client) ? kGroupUnresolved : kGroupOthers, client);
}

void AddClientToSecondLevel(DomainStats* d, const StatEntry* client) {
  if (!d->secondDomains) return;
  char group[1024];
  if (IsAddressClient(client)) {
    snprintf(group, sizeof group, "%s", kGroupUnresolved);
  } else {
    char key[16];
    const char* k = GetNameInto(client, key);
    if (!strchr(k, '.')) snprintf(group, sizeof group, "%s", kGroupAuthUsers);
    else SecondLevelGroupName(k, group, sizeof group);
  }
  AddClientToGroup(d->secondDomains, group, client);
}

void AddClientToCountry(DomainStats* d, const StatEntry* client) {
  if (!d->countries) return;
  char key[16];
  const char* k = GetNameInto(client, key);
  const char* country;
  int region = -1;  // none
  if (IsAddressClient(client)) {
    country = kGroupUnresolved;
  } else if (!strchr(k, '.')) {
    country = kGroupAuthUsers;
  } else {
    char tld[8] = "";
    const char* dot = strchr(k, '.');
    if (static_cast<size_t>(dot - k) < sizeof tld) snprintf(tld, sizeof tld, "%.*s", static_cast<int>(dot - k), k);
    country = tld[0] ? GetCountryName(tld, &region) : nullptr;
    if (!country) {
      country = kGroupOthers;
      region = 0;
    }
  }
  if (StatEntry* e = AddClientToGroup(d->countries, country, client))
    e->kind = region < 0 ? kKindUnset : static_cast<uint8_t>(region);
  d->countries->historyFlags = 0;
  d->countries->detailMode = 0;
  AddClientToRegion(d, client, region, country);
}

void AddClientToRegion(DomainStats* d, const StatEntry* client, int region, const char* countryName) {
  if (!d->regions) return;
  const char* name = region >= 0 && region < kRegionCount ? RegionNames[region] : countryName;
  if (StatEntry* e = AddClientToGroup(d->regions, name, client))
    e->kind = static_cast<uint8_t>(region > 0 ? region : 0);
}

void AddClientToFrequency(DomainStats* d, StatEntry* client, int32_t meanGap) {
  StatList* list = FrequencyListOf(d);
  if (!list) return;
  FillBuckets(list, kFrequencyBucketCount, FrequencyName);
  AddClientToBucket(list, FrequencyBucket(meanGap), client);
}

void AddClientToLoyalty(DomainStats* d, const StatEntry* client) {
  StatList* list = LoyaltyListOf(d);
  if (!list) return;
  FillBuckets(list, kBucketCount, GetVisitCountBucketLabel);
  const int bucket = LoyaltyBucket(client->sessions);
  AddClientToBucket(list, bucket, client);
  if (bucket > 0) ++d->repeatVisitors;
}

void AddClientToTimeOnline(DomainStats* d, const StatEntry* client) {
  StatList* list = TimeOnlineListOf(d);
  if (!list) return;
  FillBuckets(list, kBucketCount, GetTimeOnlineBucketLabel);
  AddClientToBucket(list, TimeOnlineBucket(client->duration), client);
}

void CloseLastSession(DomainStats* d, StatEntry* client) {
  if (!client->session || !d->client) return;
  ReopenClosedSessions(d->client, client, client->session);
  CloseStatSession(d->client, client, client->lastHit);
}

void ShowSessionProgress(int32_t event, int32_t count) {
  if (count <= 0) return;
  char text[64];
  snprintf(text, sizeof text, "Processing session %d/%d ...", event, count);
  ShowProgressStatus(static_cast<int>(static_cast<int64_t>(event) * 100 / count), text);
}

int32_t WalkClientSessions(DomainStats* d, StatEntry* client, int32_t clientIndex) {
  return WalkClientSessionsInto(d, client, clientIndex, &DirectWalk);
}

int32_t WalkClientSessionsInto(DomainStats* d, StatEntry* client, int32_t clientIndex, WalkTally* tally) {
  WalkTally& w = *tally;
  w.lastSlot = -1;
  w.lastSlotSession = -1;
  w.lastSlotPage = 0;
  // Closed sessions may be in the spill file: the walk reads them all.
  thread_local std::vector<SessionEvent> spilled;
  SessionRec view;
  const SessionRec* rec = client->session ? ViewSessionEvents(client->session, &view, &spilled) : nullptr;
  const int32_t count = rec ? rec->eventCount : 0;
  if (count == 0) {
    if (client->sessionStart > kEarliestEventTime)
      CountTimeLists(w, d, client->sessionStart, DayOf(w, d, client->sessionStart), true, true, false, false, false,
                     false);
    return 0;
  }
  int32_t s = 0, c = 0, f = 0;
  PageEntries lastPage;  // of the page event whose code c and f hold
  int32_t cTime = 0, prevCode = 0, prevEventTime = 0;
  int32_t prevCounted = client->lastHit;
  int32_t errorStatus = 0;
  int64_t mean = 0;
  int32_t prevSessionStart = 0;
  bool first = true;
  int64_t lastVisitorMonth = -1;
  TimeMarks marks;
  for (int32_t i = 0; i < count; ++i) {
    if (count > 500 && i % 1000 == 0 && Pass.sessionProgress && !w.tallied) ShowSessionProgress(i, count);
    const int32_t code = rec->events[i].code;
    const int32_t v = rec->events[i].value;
    if (code == kEventSessionStart) {
      ++s;
      c = 0;
      marks = TimeMarks();
      if (s > 1) {
        const int64_t gap = static_cast<int64_t>(v) - prevSessionStart;
        mean = mean == 0 ? gap : (mean + gap) / 2;
      }
      prevSessionStart = v;
    } else if (code == kEventBytes) {
      // f, like c, is the last page event's code while it is not 0.
      if (f && d->pages) {
        WalkDelta add;
        add.lastHit = 1;
        Bump(w, kWalkPages, d->pages, lastPage.page, add);
      }
    } else if (code == kEventErrorStatus) {
      errorStatus = v;
    } else if (!IsPageEventCode(code)) {
      c = 0;
      f = 0;
    } else {
      const int64_t key = (static_cast<int64_t>(clientIndex) + 1) * 4096 + (s % 4096);
      const PageEntries page = FindPageEntries(w, d, code);
      if (page.page) {
        CountPageVisit(w, kWalkPages, d->pages, w.pageKeys, page.page, key);
      } else if (page.down) {
        CountPageVisit(w, kWalkDown, d->down, w.downKeys, page.down, key);
      }
      if (c) {
        int64_t spent;
        if (prevCode == kEventPlayEnd) spent = static_cast<int64_t>(prevEventTime) - cTime;
        else if (prevCode == kEventErrorStatus) spent = kSessionPadSeconds;
        else spent = static_cast<int64_t>(v) - cTime + kSessionPadSeconds;
        if (spent < 0) spent = kSessionPadSeconds;
        AddPageTime(w, d, lastPage, static_cast<int32_t>(spent));
      }
      c = f = code;
      lastPage = page;
      cTime = v;
    }
    if ((code < kEventBytes || code > kEventErrorStatus) && v > kEarliestEventTime) {
      const WalkTally::DayEntries& dayEntries = DayOf(w, d, v);
      const int64_t hour = v / 3600, day = v / kDaySeconds, month = dayEntries.month;
      const bool newHour = first || hour > prevCounted / 3600;
      const bool newDay = first || day > prevCounted / kDaySeconds;
      const bool newMonth = month != lastVisitorMonth;
      const bool sessionHour = hour != marks.hour, sessionDay = day != marks.day,
                 sessionMonth = month != marks.month;
      CountTimeLists(w, d, v, dayEntries, newHour, newHour && newDay, newMonth, sessionHour, sessionDay,
                     sessionMonth);
      if (newMonth) lastVisitorMonth = month;
      marks.hour = hour;
      marks.day = day;
      marks.month = month;
      first = false;
      if (IsPageEventCode(code)) AddTimeSlotHit(w, d, v, f, s, errorStatus);
      errorStatus = 0;
      prevCounted = v;
    }
    prevEventTime = v;
    prevCode = code;
  }
  return s == 1 ? 0 : static_cast<int32_t>(mean);
}

// The client's own steps, then the walk of its sessions: the walk reads the
// client only after its sessions are closed and writes none of the lists the
// steps write, so each list sees its clients in the same order with the same
// values whether the two run one after the other or on two threads.
void PostCalcSessions(DomainStats* d, StatEntry* client, int32_t clientIndex) {
  PostCalcClientSteps(d, client);
  PostCalcClientWalk(d, client, clientIndex);
}

void PostCalcClientSteps(DomainStats* d, StatEntry* client) {
  if (!d || !client) return;
  const int32_t open = CloseClientSessions(d, client);
  PostCalcClientListSteps(d, client, open);
  PostCalcClientGroups(d, client, open);
}

int32_t CloseClientSessions(DomainStats* d, StatEntry* client) {
  if (!d || !client) return 0;
  // A session closed by an earlier pass is open again before anything reads
  // the client's duration.
  ReopenClosedSessions(d->client, client, client->session);
  const int32_t open = client->duration;
  if (gSettings.sessionhistory) CloseLastSession(d, client);
  return open;
}

void PostCalcClientListSteps(DomainStats* d, const StatEntry* client, int32_t openDuration) {
  if (!d || !client) return;
  if (d->users) {
    StatEntry open = *client;
    open.duration = openDuration;
    AddAuthenticatedUser(d, &open);
  }
  if (LoyaltyListOf(d)) AddClientToLoyalty(d, client);
  if (TimeOnlineListOf(d)) AddClientToTimeOnline(d, client);
}

bool PostCalcGroupsWanted(const DomainStats* d, int which) {
  if (!d) return false;
  return ((which & kOrgGroups) && d->orgs) || ((which & kPlaceGroups) && (d->secondDomains || d->countries));
}

void PostCalcClientGroups(DomainStats* d, const StatEntry* client, int32_t openDuration, int which) {
  if (!PostCalcGroupsWanted(d, which) || !client) return;
  // The groups count the client as it was before its last session closed.
  StatEntry open = *client;
  open.duration = openDuration;
  if (which & kOrgGroups) AddClientToOrgMap(d, &open);
  if (which & kPlaceGroups) {
    AddClientToSecondLevel(d, &open);
    if (d->countries) AddClientToCountry(d, &open);
  }
}

void PostCalcClientWalk(DomainStats* d, StatEntry* client, int32_t clientIndex) {
  if (!d || !client || !gSettings.sessionhistory) return;
  const int32_t mean = WalkClientSessions(d, client, clientIndex);
  if (FrequencyListOf(d)) AddClientToFrequency(d, client, mean);
}

WalkTally* MakeWalkTally(DomainStats* d) {
  // Built indexes let tallied walks look pages up without moving anything.
  if (d->pages) FindStatByHash(d->pages, 0);
  if (d->down) FindStatByHash(d->down, 0);
  auto* w = new WalkTally();
  w->tallied = true;
  return w;
}

void AddWalkTally(DomainStats* d, WalkTally* w) {
  if (!w) return;
  StatList* lists[kWalkListCount] = {d->hour};
  for (int i = 0; i < 7; ++i) lists[kWalkWeekdayHour + i] = d->wdays[i];
  lists[kWalkWeekday] = d->wkday;
  lists[kWalkDate] = d->date;
  lists[kWalkMonth] = d->month;
  lists[kWalkPages] = d->pages;
  lists[kWalkDown] = d->down;
  if (!w->deltas[kWalkSlots].empty()) lists[kWalkSlots] = TimeSlotList(d);
  for (int id = 0; id < kWalkListCount; ++id) {
    StatList* list = lists[id];
    if (!list) continue;
    const std::vector<WalkDelta>& at = w->deltas[id];
    for (size_t i = 0; i < at.size() && i < static_cast<size_t>(list->used); ++i)
      AddToEntry(list, &list->entries[i], at[i]);
  }
  delete w;
}

void SetSessionProgressShown(bool shown) { Pass.sessionProgress = shown; }

void SetSessionsClosedBefore(bool closed) { SessionsClosedBefore = closed; }

namespace {

constexpr const char* kTimeOnlineLabels[7] = {"1 ",     "2-4 ",   "5-9 ", "10-29 ",
                                              "30-44 ", "45-59 ", "60+ "};
constexpr const char* kVisitCountLabels[7] = {"1 ",     "2-4 ",   "5-9 ", "10-24 ",
                                              "25-49 ", "50-99 ", "100+ "};

char TimeOnlineNames[7][16];

}  // namespace

const char* GetTimeOnlineBucketLabel(int index) {
  return index >= 0 && index < 7 ? kTimeOnlineLabels[index] : "";
}

const char* GetVisitCountBucketLabel(int index) {
  return index >= 0 && index < 7 ? kVisitCountLabels[index] : "";
}

const char* GetTimeOnlineName(int index) {
  if (index < 0 || index >= 7) return "";
  const char* unit = GetLangString(index == 0 ? 405 : 427);
  snprintf(TimeOnlineNames[index], sizeof TimeOnlineNames[index], "%s%s",
           kTimeOnlineLabels[index], unit ? unit : "");
  return TimeOnlineNames[index];
}

