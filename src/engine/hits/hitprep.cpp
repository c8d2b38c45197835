#include "engine/hits/hitprep.h"
#include "common/run_failures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/dateformats.h"
#include "common/dateranges.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/numbers.h"
#include "common/paths.h"
#include "common/status.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/hits/addhit.h"
#include "engine/hits/block_tally.h"
#include "engine/classify/client_key.h"
#include "engine/classify/classify.h"
#include "engine/dns/dns_resolver.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/classify/filters.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/core/run_state.h"
#include "engine/hits/run_context.h"
#include "engine/core/run_phases.h"
#include "settings/vhost_map.h"
#include "engine/export/w3c_export.h"
#include "settings/settings_record.h"

namespace {

constexpr int64_t kFutureLimit = 7776000;  // 90 days
constexpr int32_t kDaySeconds = 86400;
// Dates are read from 1970 to the year 9999; a hit is kept only when its
// time fits the statistics' 32-bit times, which the database stores and
// its loader checks: 1970-01-01 to 2038-01-19 03:14:07.
constexpr int kFirstLogYear = 1970;
constexpr int kLastLogYear = 9999;
constexpr int64_t kLastHitTime = INT32_MAX;
constexpr const char* kRootLevel = "root-level";

bool StartsWithNoCase(const char* text, const char* prefix) {
  // Most texts differ in the first or second byte already, under either case
  // (no prefix starts with a blank, so a text whose first byte matched has a
  // second one).
  if (!text || (text[0] | 0x20) != (prefix[0] | 0x20)) return false;
  if (prefix[1] && (text[1] | 0x20) != (prefix[1] | 0x20)) return false;
  return StrNICompare(text, prefix, strlen(prefix)) == 0;
}

// The memo of the day of a date text, worked out when the text is not the
// memo's: whether it is a day of the run's years, and its first second.
const LogDayMemo& LogDayOf(LogDayMemo& memo, const char* date) {
  const size_t n = strnlen(date, sizeof memo.text);
  if (n < sizeof memo.text && memcmp(memo.text, date, n + 1) == 0) return memo;
  std::tm when{};
  memo.valid = ParseDateText(date, &when, kDateOrderMDY) && when.tm_year >= kFirstLogYear - 1900 &&
               when.tm_year <= kLastLogYear - 1900;
  if (memo.valid) memo.start = TmToSeconds64(&when);
  memo.day = when;
  if (n < sizeof memo.text) memcpy(memo.text, date, n + 1);
  else memo.text[0] = 0;
  return memo;
}

// Steps 8: the user, player id, cookie or URL session value as the visitor.
void ChooseVisitor(RunContext& ctx, LogEntry* e) {
  const SettingsRecord& s = gSettings;
  if (e->user && e->user[0] && e->user[0] != '-' && !s.ignoreusernames && !StartsWithNoCase(e->user, "anonymous"))
    e->client = e->user;
  if (!e->user && s.useplayerGUID && e->player_id && e->player_id[0] != '-') e->client = e->player_id;
  if (e->cookie && e->cookie[0] && e->cookie[0] != '-' && s.cookievar[0]) {
    if (strcmp(s.cookievar, "*") == 0) {
      e->client = e->cookie;
    } else if (char* at = strstr(e->cookie, s.cookievar)) {
      if (char* semi = strchr(at, ';')) *semi = 0;
      char* eq = strrchr(at, '=');
      e->client = eq ? eq + 1 : nullptr;
    }
  }
  if (!e->cookie && e->url && e->url[0] && s.urlsessionvar[0]) {
    if (const char* at = strstr(e->url, s.urlsessionvar)) {
      char* out = ctx.scratch.sessionValue;
      size_t n = 0;
      bool found = false;
      for (const char* p = at; *p; ++p) {
        if (*p == '=') {
          found = true;
          n = 0;
          continue;
        }
        if (!found) continue;
        if (*p == ';' || *p == '&' || *p == '|' || n >= sizeof ctx.scratch.sessionValue - 1) break;
        out[n++] = *p;
      }
      out[n] = 0;
      if (found) e->client = out;
    }
  }
}

// A new domain for a name of the run, linked behind the last one made.
DomainStats* FindOrMakeDomain(const char* name, int exactCase, bool fromLog) {
  if (DomainStats* d = FindDomain(name, exactCase)) return d;
  AssertRunThread();
  DomainStats* d = CreateDomain(HighestDomainIndex + 1, name, ServerKind, exactCase, fromLog);
  if (!d) return nullptr;
  ++HighestDomainIndex;
  if (HitPrep.lastCreated && HitPrep.lastCreated != d) HitPrep.lastCreated->next = d;
  HitPrep.lastCreated = d;
  return d;
}

// A name taken from log data as a safe domain name, then the domain.
DomainStats* DomainOfLogName(const char* name, int exactCase) {
  char safe[kDomainNameSize];
  MakeSafeDomainName(name, safe, sizeof safe);
  return FindOrMakeDomain(safe, exactCase, true);
}

// Step 10: the domain of the hit by the multi-domain mode. Sets *drop for a
// line that must be dropped.
DomainStats* ChooseDomain(RunContext& ctx, DomainStats* current, LogEntry* e, const std::tm& when, bool* drop) {
  const SettingsRecord& s = gSettings;
  const int mode = MultiReportModeOf(s.multireport_mode);
  char* name = ctx.scratch.name;
  const size_t nameSize = sizeof ctx.scratch.name;
  PatternItems vhostmap = s.vhostmap.slot;
  const int mapCount = s.vhostmap.count;
  if (mode == kMultiReportVirtualHost) {
    char* host = e->vhost;
    if (host)
      if (char* colon = strrchr(host, ':')) *colon = 0;
    if (!host || !host[0] || (s.ignoreipvhosts && host[0] <= '9')) {
      StrCopyBounded(ctx.scratch.unknownHost, "Unknown Host", sizeof ctx.scratch.unknownHost - 1);
      host = ctx.scratch.unknownHost;
    }
    e->vhost = host;
    const char* unit = host;
    if (mapCount > 0)
      if (const char* mapped = MapHostPathPattern(host, e->url, vhostmap, mapCount, 1)) unit = mapped;
    if (HitPrep.vhostPathCount > 0 && !VhostPathListMatches(s.vhostpath.first, unit)) {
      *drop = true;
      return current;
    }
    GetLogDomainName(unit, name, nameSize, 0);
    if (HasControlCharacter(name)) {
      // Such a name may find a domain but never makes one.
      char safe[kDomainNameSize];
      DomainStats* found = FindDomain(MakeSafeDomainName(name, safe, sizeof safe), 0);
      if (!found) *drop = true;
      return found ? found : current;
    }
    return DomainOfLogName(name, 0);
  }
  if (mode >= kMultiReportTopFolder && mode <= kMultiReportCustomFolder) {
    char unit[1024];
    FolderUnitOfUrl(&e->url, mode, unit, sizeof unit);
    const char* chosen = unit;
    if (mapCount > 0)
      if (const char* mapped = MapByPattern(unit, vhostmap, mapCount, 1)) chosen = mapped;
    if (HitPrep.vhostPathCount > 0 && !VhostPathListMatches(s.vhostpath.first, chosen)) {
      *drop = true;
      return current;
    }
    GetLogDomainName(chosen, name, nameSize, 1);
    UrlDecodeToFileName(name);
    return DomainOfLogName(name, 0);
  }
  if (mode == kMultiReportClient) {
    if (!e->client) return current;
    return DomainOfLogName(e->client, 1);
  }
  if (mode == kMultiReportNone && e->date && s.multi_period == kMultiPeriodMonth) {
    if (strlen(e->date) < 10) return current;
    snprintf(name, nameSize, "%.2s-%.4s", e->date, e->date + 6);
    return DomainOfLogName(name, 0);
  }
  if (mode == kMultiReportNone && e->date && s.multi_period == kMultiPeriodWeek) {
    const int back = (when.tm_wday - s.weekstartday % 7 + 7) % 7;
    std::tm first{};
    SecondsToTm(ctx.hitTime - back * kDaySeconds, &first, 1);
    strftime(name, nameSize, "Week %d %b %Y", &first);
    return DomainOfLogName(name, 1);
  }
  return current;
}

// Step 11: hits inside a webcast's time and URL pattern count there too.
void CountWebcasts(RunContext& ctx, LogEntry* e, const std::tm& when, int status) {
  const SettingsRecord& s = gSettings;
  if (!s.webcast || !e->url || ctx.hitTime == 0) return;
  for (const WebcastEntry& w : *s.webcast) {
    if (ctx.hitTime < w.start || ctx.hitTime > w.end) continue;
    if (!WildcardMatch(e->url, w.url_pattern.c_str(), 1)) continue;
    DomainStats* d = FindDomain(w.name.c_str(), 1);
    if (!d) {
      d = FindOrMakeDomain(w.name.c_str(), 1, false);
      if (!d) continue;
      d->webcast = 1;
    }
    if (int64_t{ctx.hitTime} > HitPrep.runNow + kFutureLimit || ApplyAdvancedFilters(d, e, ctx.clientKey)) {
      ++d->ignoredHits;
      continue;
    }
    AddHit(ctx, d, e, &when, status, HitPrep.indexFlag, HitPrep.indexNames, HitPrep.lowerSiteUrl);
  }
}

}  // namespace

// ---- Pieces of the preparation ----

int HitStatusCode(const char* status) {
  // Nearly every status is a number: none of the texts below starts with a digit.
  if (status && status[0] >= '0' && status[0] <= '9') {
    // Three digits alone, the usual status, are read in place.
    if (status[1] >= '0' && status[1] <= '9' && status[2] >= '0' && status[2] <= '9' && status[3] == '\0')
      return (status[0] - '0') * 100 + (status[1] - '0') * 10 + (status[2] - '0');
    return ParseDecimal(status);
  }
  if (!status || StartsWithNoCase(status, "OK") || status[0] == '-') return 200;
  if (StartsWithNoCase(status, "ER")) return 404;
  return ParseDecimal(status);
}

char* CleanHitUrl(HitScratchBuffers& scratch, char* url) {
  const SettingsRecord& s = gSettings;
  if (!url) return nullptr;
  const char* site = s.siteurl;
  if (site[0] && (site[0] == ':' || site[0] == '/') && StrPrefixCompareNoCase(site, url) == 0) {
    const size_t length = strlen(site);
    url = strlen(url) >= length ? strchr(url + length, site[0]) : nullptr;
    if (!url) return nullptr;
  }
  if (!url[0] || url[0] == ' ') {
    scratch.rootUrl[0] = '/';
    scratch.rootUrl[1] = 0;
    return scratch.rootUrl;
  }
  bool proxy = false;
  if (s.AnalysisMode == kAnalysisModeWeb && StartsWithNoCase(url, "http://")) {
    url += 7;
    proxy = true;
  }
  size_t start = 0;
  if (StartsWithNoCase(url, "/%7E")) {
    url += 2;
    url[0] = '/';
    url[1] = '~';
    start = 2;
  }
  if (proxy || !s.usecgi || url[start] == ':') {
    // Only these characters change the URL; the rest is passed over at once.
    const char* const stops = s.usecgi ? ":" : "=?:";
    for (size_t i = start; url[i];) {
      i += strcspn(url + i, stops);
      if (!url[i]) break;
      const char c = url[i];
      if ((c == '=' || c == '?') && !s.usecgi) {
        url[i] = 0;
        break;
      }
      if (c != ':') {
        ++i;
        continue;
      }
      if (!url[i + 1]) {
        url[i] = 0;
        break;
      }
      if (url[i + 1] == '/') {
        ++i;
        continue;
      }
      if (char* slash = strchr(url + i + 1, '/')) {
        memmove(url + i, slash, strlen(slash) + 1);
      } else {
        url[i] = '/';
        url[i + 1] = 0;
        break;
      }
    }
  }
  if (s.searchfor[0]) {
    // Replacing may lengthen the URL, so it is rebuilt in the run's own buffer.
    char find[sizeof s.searchfor];
    find[0] = 0;
    if (strchr(s.searchfor, '*')) {
      const int matched = WildcardMatchCore(url, s.searchfor, 1) & 0xFFFF;
      if (matched > 0)
        snprintf(find, sizeof find, "%.*s", matched, url);
    } else {
      StrCopyBounded(find, s.searchfor, sizeof find - 1);
    }
    if (find[0] && ReplaceAll(url, scratch.url, find, s.replacewith, 0, sizeof scratch.url) > 0)
      url = scratch.url;
  }
  return url;
}

char* FolderUnitOfUrl(char** urlRef, int mode, char* out, size_t outSize) {
  char source[1024];
  char* url = urlRef ? *urlRef : nullptr;
  source[0] = 0;
  if (url && StartsWithNoCase(url, "http://")) {
    char* colon = strchr(url + 7, ':');
    char* slash = strchr(colon ? colon : url + 7, '/');
    const size_t hostLength = colon ? static_cast<size_t>(colon - url) : 0;
    if (colon) snprintf(source, sizeof source, "%.*s/", static_cast<int>(hostLength), url);
    else snprintf(source, sizeof source, "%s", url);
    *urlRef = slash;
  } else if (url) {
    snprintf(source, sizeof source, "%s", url);
  }
  const char* from = source;
  if (strncmp(from, "/..", 3) == 0) from += 3;
  char folder[sizeof source + 1];  // a folder name gains a '/'
  PathAsDirectory(from, folder);
  char* unit = folder;
  bool root = folder[0] == 0;
  if (!root && mode == kMultiReportCustomFolder) {
    const char* prefix = gSettings.multireport_path;
    if (prefix[0] && StrPrefixOrderNoCase(prefix, folder) == 0) {
      unit = folder + strlen(prefix);
      root = !unit[0] || CutAtNthChar(unit, unit[0], 2) < 2;
    } else {
      root = true;
    }
  } else if (!root) {
    const char sep = folder[0] == ':' ? ':' : '/';
    const int cutAt = mode == kMultiReportTopFolder ? 2 : 3;
    if (CutAtNthChar(folder, sep, cutAt) < cutAt) {
      root = true;
    } else if (mode == kMultiReportSecondFolder) {
      if (char* first = strchr(folder, sep))
        if (char* second = strchr(first + 1, sep)) *second = '.';
    }
  }
  if (!root && unit[0] == '/') ++unit;
  if (root || !unit[0]) unit = const_cast<char*>(kRootLevel);
  StrCopyBounded(out, unit, outSize - 1);
  return out;
}

// ---- The run ----

void StartHitPreparation() {
  const SettingsRecord& s = gSettings;
  ClaimOwnerThread(RunThreadId);
  NoClientLines = 0;
  // Domains a previous (query) run kept are freed before their slots are reused.
  for (int i = 0; i < DomainTable.size(); ++i)
    if (DomainTable[i]) DeleteDomain(DomainTable[i]);
  HighestDomainIndex = 0;
  HitPrep.lastCreated = nullptr;

  if (s.date == 0) {
    RangeStart = s.start_date;
    RangeEnd = s.end_date;
  } else {
    int32_t start = 0, end = 0;
    ResolveDateRangeIndex(s.date, &start, &end);
    RangeStart = start;
    RangeEnd = end;
  }

  StrCopyBounded(HitPrep.indexFiles, s.indexfile, sizeof HitPrep.indexFiles - 1);
  HitPrep.indexFlag = static_cast<int32_t>(strlen(s.indexfile));
  int names = 0;
  for (char* p = HitPrep.indexFiles; *p && names < kMaxIndexFileNames;) {
    HitPrep.indexNames[names++] = p;
    char* comma = strchr(p, ',');
    if (!comma) break;
    *comma = 0;
    p = comma + 1;
    if (*p == ' ') ++p;
  }
  HitPrep.indexNames[names] = nullptr;

  LowerUrlAfterScheme(s.siteurl, HitPrep.lowerSiteUrl, sizeof HitPrep.lowerSiteUrl);
  HitPrep.vhostPathCount = VhostPathCount(s.vhostpath.first);
  std::tm now{};
  GetLocalNow(&now);
  HitPrep.runNow = TmToSeconds64(&now);
  ResetLookupTables();
}

namespace {

// Step 3: the hit's time, from its date and clock text or else the last
// one. False for a line that goes no further (rejected, or a day the
// database already holds); `d` is the domain that counts a bad line.
inline bool TakeHitTime(RunContext& ctx, DomainStats* d, LogEntry* e, std::tm& when) {
  const SettingsRecord& s = gSettings;
  HitTally* const tally = ctx.tally;
  // A line whose time the statistics cannot hold (before 1970, after the
  // 32-bit times end) is rejected and counted; it never reaches a list.
  auto rejectTime = [&](bool notADay) {
    if (tally) {
      ++tally->unrecognised;
      if (!notADay) ++tally->timeOutOfRange;
      if (d) ++tally->badLines;
    } else {
      ++gRunCounters.unrecognised_lines;
      if (!notADay) ++gRunCounters.times_out_of_range;
      CountDomainBadLine(d);
    }
    return false;
  };
  if (e->date && e->date[0]) {
    // A day the calendar does not have is a bad line: it never borrows the
    // previous line's time nor rolls into another day. (Impossible clocks
    // are refused when the line is parsed.)
    const LogDayMemo& day = LogDayOf(ctx.day, e->date);
    // A year outside 1970-9999 is read as a date too, just not kept.
    if (!day.valid) return rejectTime(day.day.tm_mday == 0);
    when = day.day;
    if (e->time) ParseClockText(e->time, &when);
    // What TmToSeconds gives: the clock fields added to the day's start.
    int64_t seconds = day.start + 3600LL * when.tm_hour + 60LL * when.tm_min + when.tm_sec;
    seconds += s.time_adjust;
    if (seconds < 0 || seconds > kLastHitTime) return rejectTime(false);
    ctx.hitTime = static_cast<int32_t>(seconds);
    if (s.time_adjust != 0) {
      SecondsToTm(ctx.hitTime, &when, 1);
      FormatDateMDY(&when, e->date_buffer, sizeof e->date_buffer, 1);
      e->date = e->date_buffer;
    }
    e->hit_time = ctx.hitTime;
    int32_t& first = tally ? tally->logFirstTime : gRunCounters.log_first_time;
    int32_t& last = tally ? tally->logLastTime : gRunCounters.log_last_time;
    if (ctx.hitTime < first) first = ctx.hitTime;
    if (ctx.hitTime > last) last = ctx.hitTime;
    if (tally) {
      tally->timed = true;
      tally->lastTime = ctx.hitTime;
    }
    // The database already holds these days.
    if (gRunCounters.db_range_active && gRunCounters.db_last_day > 0 &&
        ctx.hitTime >= gRunCounters.db_first_day && ctx.hitTime <= gRunCounters.db_last_day) {
      ++(tally ? tally->dbRangeSkips : gRunCounters.db_range_skips);
      return false;
    }
    return true;
  }
  if (ctx.hitTime < 0) return rejectTime(false);
  SecondsToTm(ctx.hitTime, &when, 1);
  FormatDate(ctx.hitTime, e->date_buffer, sizeof e->date_buffer, kDateOrderMDY, '/', 1, 1);
  e->date = e->date_buffer;
  e->hit_time = ctx.hitTime;
  return true;
}

// Step 12: the skip rules. True for a hit that is passed over (counted as
// ignored in `d`).
inline bool SkipHit(RunContext& ctx, DomainStats* d, LogEntry* e) {
  const SettingsRecord& s = gSettings;
  HitTally* const tally = ctx.tally;
  int32_t& ignored = tally ? tally->ignored : d->ignoredHits;
  if (IgnoreZeroByteHits() && e->bytes == 0) {
    ++ignored;
    ++(tally ? tally->zeroByteSkips : gRunCounters.zero_byte_skips);
    return true;
  }
  if (s.ignorerobots && e->agent) {
    int number = 0;
    if (FindRobotAgent(ctx.classify, e->agent, &number)) {
      ++ignored;
      return true;
    }
  }
  const bool future = ctx.hitTime != 0 && int64_t{ctx.hitTime} > HitPrep.runNow + kFutureLimit;
  if (future || (ctx.hitTime != 0 && s.date != 1 &&
                 (ctx.hitTime < RangeStart ||
                  static_cast<int64_t>(ctx.hitTime) >= static_cast<int64_t>(RangeEnd) + kDaySeconds))) {
    ++ignored;
    ++(tally ? tally->dateRangeSkips : gRunCounters.date_range_skips);
    if (future) ++(tally ? tally->futureSkips : gRunCounters.future_skips);
    return true;
  }
  if (ApplyAdvancedFilters(d, e, ctx.clientKey)) {
    ++ignored;
    ++(tally ? tally->filterSkips : gRunCounters.filter_skips);
    return true;
  }
  return false;
}

}  // namespace

DomainStats* PrepareHit(RunContext& ctx, DomainStats* domain, LogEntry* e, int w3cExport) {
  if (!e) return nullptr;
  ctx.AssertOwner();
  const SettingsRecord& s = gSettings;
  DomainStats* d = domain;

  // 1, 2. Bytes and clients.
  if (e->bytes == -1) e->bytes = 0;
  // Without a block's tally the run's own counters are written: the run's
  // thread alone may do that.
  HitTally* const tally = ctx.tally;
  if (!tally) AssertRunThread();
  if (!e->client && d && d->client) {
    if (tally) ++tally->noClientLines;
    else ++NoClientLines;
  }

  // 3. Time.
  std::tm when{};
  if (!TakeHitTime(ctx, d, e, when)) return nullptr;

  // 4 - 6. Status and URL.
  const int status = HitStatusCode(e->status);
  e->url = CleanHitUrl(ctx.scratch, e->url);

  // 7. W3C export: the hit is written out, not counted.
  if (w3cExport == 1) {
    if (ExportW3CHit(e, status)) ++gRunTotals.hits;
    return nullptr;
  }

  // 8, 9. Visitor.
  ChooseVisitor(ctx, e);
  NormalizeClientName(e, ctx.clientKey, sizeof ctx.clientKey);

  // 10. Domain.
  bool drop = false;
  d = ChooseDomain(ctx, d, e, when, &drop);
  if (drop || !d) return nullptr;

  // 11. Webcasts.
  if (s.multireport_mode == kMultiReportNone && s.multi_period == kMultiPeriodNone && s.multiwebcasts)
    CountWebcasts(ctx, e, when, status);

  // 12. Skip rules.
  if (SkipHit(ctx, d, e)) return nullptr;

  // 13. Count it.
  SetThreadPhase(kPhaseClassify);
  AddHit(ctx, d, e, &when, status, HitPrep.indexFlag, HitPrep.indexNames, HitPrep.lowerSiteUrl);
  return d;
}

// ---- The run's domain steps ----

DomainStats* CreateLogDomain(const char* logName) {
  const SettingsRecord& s = gSettings;
  char name[kDomainNameSize];
  if (s.siteurl[0]) {
    char lowered[256];
    LowerUrlAfterScheme(s.siteurl, lowered, sizeof lowered);
    GetLogDomainName(lowered, name, sizeof name, 0);
  } else {
    StrCopyBounded(name, PathFileName(logName ? logName : ""), sizeof name - 1);
  }
  DomainStats* d = CreateDomain(HighestDomainIndex, name, ServerKind, 0);
  if (!d) return nullptr;
  HitPrep.lastCreated = d;
  if (s.multidomains == 0 && s.multiwebcasts) {
    d->webcast = 1;
    if (DomainStats* second = CreateDomain(HighestDomainIndex + 1, name, ServerKind, 0)) {
      ++HighestDomainIndex;
      second->webcast = 1;
      d->next = second;
      HitPrep.lastCreated = second;
      return second;
    }
  }
  return d;
}

void FinishDomainLog(DomainStats* domain, int64_t position) {
  if (!domain) return;
  // The whole 64-bit position counts: a log of more than 4 GB is no rarity.
  if (gSettings.multidomains > 0) domain->bytesRead = position;
  else domain->bytesRead += position;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  domain->processingTime = seconds - domain->startTime;
  if (domain->processingTime == 0) domain->processingTime = 1.0;
}

void CountDomainBadLine(DomainStats* domain) {
  AssertRunThread();
  if (domain) ++domain->badLines;
}

void PrepareAndAddHit(RunContext& ctx, DomainStats* domain, LogEntry* entry, ProcessParams* params) {
  ctx.TakeLogFormat();
  PrepareHit(ctx, domain, entry, params ? params->w3c_export : 0);
}

void FreeRunDomains() {
  FreeAllDomains();
}
