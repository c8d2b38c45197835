#include "engine/hits/addhit.h"

#include "engine/hits/block_tally.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/hash.h"
#include "common/http_status.h"
#include "common/paths.h"
#include "common/settings_access.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/classify/classify.h"
#include "engine/dns/dns_resolver.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/core/run_threads.h"
#include "engine/hits/hit_pipeline.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/core/run_state.h"
#include "engine/hits/run_context.h"
#include "engine/records/session_spill.h"

namespace {

constexpr int kMaxBillingUrl = 511;

// Copies at most `length` bytes of text into a buffer of `size`, cut to fit
// and terminated; the per-hit copies use it instead of formatted output.
void CopyPiece(char* out, size_t size, const char* text, size_t length) {
  if (length > size - 1) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

// "URL (status)" in a buffer of `size`, cut to fit as formatted output is.
void ErrorUrlName(char* out, size_t size, const char* url, const char* status) {
  size_t n = 0;
  auto put = [out, size, &n](const char* text, size_t length) {
    if (length > size - 1 - n) length = size - 1 - n;
    memcpy(out + n, text, length);
    n += length;
  };
  put(url, strlen(url));
  put(" (", 2);
  put(status, strlen(status));
  put(")", 1);
  out[n] = 0;
}

// Room for one built name; the pieces of a hit never need more.
struct NameBuffer {
  char text[1024];
};

// Trailing '\' runs go, with the '/' before them, but the first '/' stays.
void TrimBackslashes(char* url) {
  size_t n = strlen(url);
  if (n == 0 || url[n - 1] != '\\') return;
  while (n > 1 && (url[n - 1] == '\\' || url[n - 1] == '/')) {
    if (url[n - 1] == '/' && (n < 2 || (url[n - 2] != '\\' && url[n - 2] != '/'))) break;
    url[--n] = 0;
  }
}

// The name's HashitName, from the memo slot while it holds the same text
// under the same ignore-case setting (the hit's, taken once).
uint32_t MemoNameHash(HitNameMemo& m, const char* name, int32_t ignoreCase) {
  m.fixed = nullptr;
  // The slot's text is always shorter than the slot, so equal texts fit.
  if (m.filled && m.ignoreCase == ignoreCase && strcmp(m.text, name) == 0) return m.hash;
  const size_t n = strnlen(name, sizeof m.text);
  if (n == sizeof m.text) return HashitName(name, nullptr);
  memcpy(m.text, name, n + 1);
  m.ignoreCase = ignoreCase;
  m.hash = HashitNameOfLength(name, n, ignoreCase != 0);
  m.filled = true;
  return m.hash;
}

// The same for a name that is a constant text (an hour or weekday name, a
// bracketed referrer): the same address is the same text.
uint32_t MemoFixedNameHash(HitNameMemo& m, const char* name, int32_t ignoreCase) {
  if (m.filled && m.fixed == name && m.ignoreCase == ignoreCase) return m.hash;
  const uint32_t hash = MemoNameHash(m, name, ignoreCase);
  if (strnlen(name, sizeof m.text) < sizeof m.text) m.fixed = name;  // the slot holds it
  return hash;
}

// MemoNameHash of a name that fills its buffer (no NUL before its end):
// compared with the slot as one fixed-size block.
template <size_t kSize>
inline uint32_t MemoShortNameHash(HitNameMemo& m, const char (&name)[kSize], int32_t ignoreCase) {
  constexpr size_t kLength = kSize - 1;
  static_assert(kSize <= sizeof m.text);
  m.fixed = nullptr;
  // Equal blocks mean the slot's text ends where the name does.
  if (m.filled && m.ignoreCase == ignoreCase && memcmp(m.text, name, kLength + 1) == 0) return m.hash;
  memcpy(m.text, name, kLength + 1);
  m.ignoreCase = ignoreCase;
  m.hash = HashitNameOfLength(name, kLength, ignoreCase != 0);
  m.filled = true;
  return m.hash;
}

// False when the hour is out of range, which ends the hit.
bool ApplyTimeLists(RunContext& ctx, DomainStats* d, LogEntry* e, const std::tm* when, int64_t bytes,
                    int64_t bytesIn, int32_t t, int mask, int32_t ignoreCase) {
  HitNameMemo* const memos = ctx.memos;
  mask &= ~kCountNewSession;
  const int hour = when ? when->tm_hour : -1;
  if (hour < 0 || hour > 23) return false;
  const uint32_t hourHash = MemoFixedNameHash(memos[kMemoHour], HourNames[hour], ignoreCase);
  CountListUpdate({.how = kDeferAddHitWithHash, .list = d->hour, .name = HourNames[hour], .hash = hourHash},
                  {bytes, bytesIn, t, mask});
  const int wday = when->tm_wday;
  if (wday >= 0 && wday <= 6) {
    CountListUpdate({.how = kDeferAddWithHash,
                     .list = d->wkday,
                     .name = WeekdayNames[wday],
                     .hash = MemoFixedNameHash(memos[kMemoWeekday], WeekdayNames[wday], ignoreCase)},
                    {bytes, bytesIn, t, mask});
    // wday is 0-6 and the start day's remainder too: one wrap at most.
    const int shifted = wday - ctx.settings->weekstartday % 7;
    const int list = shifted < 0 ? shifted + 7 : shifted;
    CountListUpdate({.how = kDeferAddWithHash, .list = d->wdays[list], .name = HourNames[hour], .hash = hourHash},
                    {bytes, bytesIn, t, mask});
  }
  if (e->date) {
    CountListUpdate(
        {.how = kDeferAddWithHash,
         .list = d->date,
         .name = e->date,
         .hash = MemoNameHash(memos[kMemoDate], e->date, ignoreCase),
         .repeats = true},
        {bytes, bytesIn, t, mask});
    if (d->month && strlen(e->date) >= 10) {
      char month[8];
      memcpy(month, e->date, 2);
      month[2] = '/';
      memcpy(month + 3, e->date + 6, 4);
      month[7] = 0;
      CountListUpdate(
          {.how = kDeferAddWithHash,
           .list = d->month,
           .name = month,
           .hash = MemoShortNameHash(memos[kMemoMonth], month, ignoreCase),
           .repeats = true},
          {bytes, bytesIn, t, mask});
    }
  }
  return true;
}

// How the referrer lists name a hit's referrer. It is worked out as the hit
// starts, so that the referrer list's lookup can begin before the URL's.
struct ReferrerName {
  const char* referrer;  // after the referral map
  NameBuffer text;       // the referrer, cut at '?' unless CGI parameters are kept
  const char* name;      // what the referrer list counts: the text, or its path
  uint32_t hash;         // HashitName of name when counted and not a bookmark
  bool internal;
  bool counted;
  bool bookmark;
};

void NameReferrer(const SettingsRecord& s, const LogEntry* e, const char* ownHost, bool referralsCounted,
                  int32_t ignoreCase, ReferrerName* r) {
  const char* referrer = e->referrer;
  if (referrer && s.referralmap.count > 0)
    if (const char* mapped = MapByPattern(referrer, s.referralmap.slot, s.referralmap.count, 1)) referrer = mapped;
  r->referrer = referrer;
  r->name = nullptr;
  r->hash = 0;
  r->internal = false;
  r->counted = false;
  r->bookmark = false;
  if (!referralsCounted || !referrer || !referrer[0]) return;
  CopyPiece(r->text.text, sizeof r->text.text, referrer, strlen(referrer));
  if (!s.usecgi) CutAtNthChar(r->text.text, '?', 1);
  const char* own = ownHost ? ownHost : "";
  if (s.multireport_mode >= kMultiReportVirtualHost && s.multireport_mode <= kMultiReportClient && e->vhost) own = e->vhost;
  r->counted = true;
  r->name = r->text.text;
  if (own[0] && StrFindNoCase(r->text.text, own)) {
    r->internal = true;
    if (s.ignoreself) r->counted = false;
    const char* scheme = strstr(r->text.text, "//");
    const char* path = scheme ? strchr(scheme + 2, '/') : strchr(r->text.text, '/');
    if (path) r->name = path;
  }
  r->bookmark = StrFind(r->text.text, "file:") != nullptr;
  if (r->bookmark && s.ignorebookmark) r->counted = false;
  if (r->counted && !r->bookmark) r->hash = HashitNameOfLength(r->name, strlen(r->name), ignoreCase != 0);
}

}  // namespace

// ---- Extension lists ----

namespace {

uint32_t ExtensionSlotOf(uint32_t hash) { return (hash * 0x9E3779B1u) >> 22; }
static_assert(kExtensionSetSlots == 1u << 10);

// The set of the table's hashes, up to the first zero one as the list walk
// sees them.
void MakeExtensionSet(ExtensionLookupTable& table) {
  memset(table.set, 0, sizeof table.set);
  for (int i = 0; i < kExtensionTableSlots && table.hashes[i]; ++i) {
    uint32_t s = ExtensionSlotOf(table.hashes[i]);
    while (table.set[s] && table.set[s] != table.hashes[i]) s = (s + 1) & (kExtensionSetSlots - 1);
    table.set[s] = table.hashes[i];
  }
  table.setMade = true;
}

}  // namespace

void ResetLookupTables() {
  ++ExtensionTablesGeneration;
  const ExtensionList* lists[4] = {&gSettings.page_ext, &gSettings.download_ext, &gSettings.audio_ext,
                                   &gSettings.video_ext};
  for (int l = 0; l < 4; ++l) {
    ExtensionLookupTable& table = ExtensionLookupTables[l];
    memset(&table, 0, sizeof table);
    int n = 0;
    for (int s = 0; s < kExtensionSlots && lists[l]->slot[s][0]; ++s) table.entries[n++] = lists[l]->slot[s];
    // Hashed now, not on first use: block workers look the tables up at once.
    for (int i = 0; i < kExtensionTableSlots - 1 && table.entries[i]; ++i)
      table.hashes[i] = Hashit(table.entries[i], kExtensionSlotSize);
    MakeExtensionSet(table);
  }
}

uint32_t ExtensionListHash(const SettingsRecord& s, const char* extension) {
  if (!extension) return 0;
  size_t length = strlen(extension);
  if (s.usecgi) {
    const char* q = static_cast<const char*>(memchr(extension, '?', length));
    if (q) length = static_cast<size_t>(q - extension);
  }
  return Hashit(extension, length);
}

int MatchExtensionListHash(const char* extension, uint32_t hash, ExtensionLookupTable* table) {
  if (!extension || !extension[0] || !table) return 1;
  if (table->hashes[0] == 0) {
    for (int i = 0; i < kExtensionTableSlots - 1 && table->entries[i]; ++i)
      table->hashes[i] = Hashit(table->entries[i], kExtensionSlotSize);
    if (table->hashes[0]) table->setMade = false;
  }
  if (!table->setMade) MakeExtensionSet(*table);
  if (hash == 0) return 1;
  for (uint32_t s = ExtensionSlotOf(hash); table->set[s]; s = (s + 1) & (kExtensionSetSlots - 1))
    if (table->set[s] == hash) return 0;
  return 1;
}

int RetainQueryVariables(const SettingsRecord& s, char* query, int urlLength) {
  if (!query) return 0;
  char kept[kHitNameBufferSize];
  size_t keptLength = 0;
  int count = 0;
  const char* list = s.retain_varlist;
  while (*list) {
    const char* comma = strchr(list, ',');
    const size_t nameLength = comma ? static_cast<size_t>(comma - list) : strlen(list);
    char key[sizeof s.retain_varlist + 1];
    if (nameLength > 0 && nameLength < sizeof key - 1) {
      memcpy(key, list, nameLength);
      key[nameLength] = '=';
      key[nameLength + 1] = 0;
      const char* at = strstr(query, key);
      if (at && (at == query || at[-1] == '&')) {
        const size_t pieceLength = strcspn(at, "&");
        if (keptLength + pieceLength + 2 < sizeof kept) {
          if (keptLength) kept[keptLength++] = '&';
          memcpy(kept + keptLength, at, pieceLength);
          keptLength += pieceLength;
          ++count;
        }
      }
    }
    if (!comma) break;
    list = comma + 1;
  }
  if (count > 0) {
    kept[keptLength] = 0;
    // The kept parameters are a part of the query, so they always fit.
    memcpy(query, kept, keptLength + 1);
  }
  (void)urlLength;
  return count;
}

const char* MatchClusterDefinition(const char* address, const char* logFile, PatternItems definitions, int count,
                                   char* out, size_t outSize) {
  if (!definitions || !out || outSize == 0) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = definitions[i];
    const char* c1 = strchr(item, ',');
    const char* c2 = c1 ? strchr(c1 + 1, ',') : nullptr;
    if (!c2 || !c2[1]) continue;
    char addressPattern[kPatternSlotSize], pathPattern[kPatternSlotSize];
    snprintf(addressPattern, sizeof addressPattern, "%.*s", static_cast<int>(c1 - item), item);
    snprintf(pathPattern, sizeof pathPattern, "%.*s", static_cast<int>(c2 - c1 - 1), c1 + 1);
    auto usable = [](const char* p) { return p[0] && strcmp(p, "-") != 0; };
    if ((usable(addressPattern) && address && WildcardMatch(address, addressPattern, 1)) ||
        (usable(pathPattern) && logFile && WildcardMatch(logFile, pathPattern, 1))) {
      StrCopyBounded(out, c2 + 1, outSize - 1);
      return out;
    }
  }
  return nullptr;
}

// ---- AddHit ----

// Here, next to its one caller on the hit path, so that it is inlined there.
void NoteHitDay(DomainStats* d, int32_t t) {
  AssertRunThread();
  if (d->firstDay == 0) {
    d->firstDay = t;
    if (gRunTotals.first_day == 0) gRunTotals.first_day = gRunTotals.last_day = t;
  }
  if (t < d->firstDay) d->firstDay = t;
  if (t > d->lastDay) d->lastDay = t;
  if (t != 0) {
    if (t < gRunTotals.first_day || gRunTotals.first_day == 0) gRunTotals.first_day = t;
    if (t > gRunTotals.last_day) gRunTotals.last_day = t;
  }
}

namespace {

// Hits and bytes of the domain and of the run; the bytes of the hit come back.
inline void CountHitTotals(DomainStats* d, const LogEntry* e, HitTally* tally, int32_t t, bool streaming,
                           int64_t& bytes, int64_t& bytesIn) {
  if (tally) {
    tally->hitTimes.push_back(t);
    ++tally->hits;
  } else {
    NoteHitDay(d, t);
    ++gRunTotals.hits;
    ++d->hits;
  }
  bytes = e->bytes;
  if (streaming && bytes < 0) bytes = 0;
  bytesIn = static_cast<int64_t>(e->bytes_in);
  if (bytesIn == 0 && e->url) bytesIn = static_cast<int64_t>(strlen(e->url));
  if (streaming)
    bytesIn = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(e->packets_received)) << 32) |
                                   static_cast<uint32_t>(e->packets_sent));
  if (tally) {
    tally->bytes = AddSaturated64(tally->bytes, bytes);
    tally->bytesIn = AddSaturated64(tally->bytesIn, bytesIn);
  } else {
    gRunTotals.bytes = AddSaturated64(gRunTotals.bytes, bytes);
    gRunTotals.bytes_in = AddSaturated64(gRunTotals.bytes_in, bytesIn);
    d->bytes = AddSaturated64(d->bytes, bytes);
    d->bytesIn = AddSaturated64(d->bytesIn, bytesIn);
  }
}

// The status of the hit; tells whether it is an error.
inline bool CountHitStatus(RunContext& ctx, DomainStats* d, const LogEntry* e, int status, int64_t bytes,
                           int64_t bytesIn, int32_t t, int& mask) {
  HitTally* const tally = ctx.tally;
  const bool isError = e->status && status >= kHttpClientError;
  if (e->status) {
    if (status == kHttpNotModified) {
      if (tally) {
        ++tally->notModified;
      } else {
        ++d->cachedHits;
        ++gRunTotals.not_modified;
      }
    } else if (status == kHttpTemporaryRedirect) {
      if (tally) {
        ++tally->temporaryRedirects;
      } else {
        ++d->temporaryRedirects;
        ++gRunTotals.temporary_redirects;
      }
    } else if (status == kHttpNotFound) {
      if (tally) {
        ++tally->notFound;
      } else {
        ++d->notFound;
        ++gRunTotals.not_found;
      }
    }
    if (isError) {
      mask |= kCountError;
      if (d->errurl) {
        ErrorUrlName(ctx.nameBuffer, sizeof ctx.nameBuffer, e->url ? e->url : "", e->status);
        CountListUpdate({.how = kDeferAddHit, .list = d->errurl, .name = ctx.nameBuffer}, {bytes, bytesIn, t, mask});
      }
      if (tally) {
        ++tally->errors;
      } else {
        ++gRunTotals.errors;
        ++d->errors;
      }
    }
  }
  return isError;
}

// Works out the folder, top folder and type names of a URL of `urlLength`
// bytes and their hashes.
void FillUrlGroupNames(const SettingsRecord& s, const char* url, size_t urlLength, const char* extension,
                       UrlGroupNames& g) {
  NameBuffer folder;
  // A folder name may gain a '/': it needs room for that and its end.
  g.folderLength = static_cast<int16_t>(urlLength + 1 < sizeof folder.text ? PathAsDirectory(url, folder.text) : 0);
  g.topFrom = 0;
  g.topLength = 0;
  g.folderHash = 0;
  g.topHash = 0;
  if (g.folderLength > 0) {
    g.folderHash = HashitName(folder.text, nullptr);
    const char* from = folder.text;
    int depth = 2;
    if (s.multireport_mode == kMultiReportTopFolder) depth = 3;
    else if (s.multireport_mode == kMultiReportSecondFolder) depth = 4;
    else if (s.multireport_mode == kMultiReportCustomFolder && s.multireport_path[0] &&
             StrPrefixOrderNoCase(s.multireport_path, from) == 0)
      from += strlen(s.multireport_path);
    // The folder up to its depth-th '/', that '/' kept.
    const char* cut = strchr(from, '/');
    for (int seen = 1; cut && seen < depth; ++seen) cut = strchr(cut + 1, '/');
    if (cut) {
      NameBuffer top;
      CopyPiece(top.text, sizeof top.text, from, static_cast<size_t>(cut - from) + 1);
      g.topFrom = static_cast<int16_t>(from - folder.text);
      g.topLength = static_cast<int16_t>(cut - from + 1);
      g.topHash = HashitName(top.text, nullptr);
    }
  }
  g.type[0] = 0;
  g.typeHash = 0;
  if (extension[0]) {
    CopyPiece(g.type, sizeof g.type, extension, strcspn(extension + 1, "/\\?&%") + 1);
    if (!g.type[1]) CopyPiece(g.type, sizeof g.type, "[UNKNOWN]", 9);
    g.typeHash = HashitName(g.type, nullptr);
  }
}

// The group names of the URL: from the context's memo while it holds them,
// else worked out (into `own` for a URL too long to keep).
const UrlGroupNames* UrlGroupNamesOf(RunContext& ctx, const SettingsRecord& s, const char* url, size_t urlLength,
                                     uint32_t urlHash, const char* extension, int32_t ignoreCase,
                                     UrlGroupNames& own) {
  if (urlLength >= sizeof own.url) {
    FillUrlGroupNames(s, url, urlLength, extension, own);
    return &own;
  }
  if (ctx.urlGroups.empty()) {
    // The threads of a run share the memory the memo may take.
    const size_t threads = static_cast<size_t>(std::max(1, RunThreadCount()));
    ctx.urlGroups.assign(std::bit_floor(std::max(kUrlGroupMemoSlots / threads, kUrlGroupMemoLeast)), UrlGroupNames{});
  }
  UrlGroupNames& g = ctx.urlGroups[(urlHash * 0x9E3779B1u) & (ctx.urlGroups.size() - 1)];
  const size_t extensionLength = strnlen(extension, sizeof g.extension - 1);
  if (g.url[0] && g.ignoreCase == ignoreCase && memcmp(g.url, url, urlLength + 1) == 0 &&
      memcmp(g.extension, extension, extensionLength + 1) == 0)
    return &g;
  FillUrlGroupNames(s, url, urlLength, extension, g);
  memcpy(g.url, url, urlLength + 1);
  CopyPiece(g.extension, sizeof g.extension, extension, extensionLength);
  g.ignoreCase = ignoreCase;
  return &g;
}

// The lists a counted URL is grouped into besides its own; `names` are the
// URL's group names.
inline void CountUrlGroupings(DomainStats* d, const LogEntry* e, const SettingsRecord& s, char* url,
                              size_t urlLength, const char* extension, const UrlGroupNames* names,
                              int64_t bytes, int64_t bytesIn, int32_t t, int mask) {
  // Adverts and campaigns.
  if (d->advert && s.advert.count > 0) {
    int adKind = kAdvertImpression;
    if (const char* item = MatchAdvertPattern(url, s.advert.slot, &adKind, s.advert.count, 1)) {
      NameBuffer name;
      snprintf(name.text, sizeof name.text, "%.*s", static_cast<int>(strcspn(item, ",")), item);
      CountListUpdate({.how = kDeferAddHit, .list = d->advert, .name = name.text},
                      {bytes, bytesIn, t, mask | (adKind == kAdvertClick ? kCountPage : 0)});
    }
  }
  if (d->adcamp && e->referrer && s.advertcampaign.count > 0) {
    int number = 0;
    if (const char* item =
            MatchCampaignPattern(e->referrer, s.advertcampaign.slot, &number, s.advertcampaign.count, 1)) {
      NameBuffer name;
      snprintf(name.text, sizeof name.text, "%.*s", static_cast<int>(strcspn(item, ",")), item);
      CountListUpdate({.how = kDeferAdCampaign, .list = d->adcamp, .name = name.text, .extra = number},
                      {bytes, bytesIn, t, mask});
    }
  }

  // Folders.
  if (d->dir || d->topdir) {
    const UrlGroupNames& g = *names;
    if (g.folderLength > 0) {
      NameBuffer folder;
      const size_t copied = std::min(static_cast<size_t>(g.folderLength), urlLength);
      memcpy(folder.text, url, copied);
      if (copied < static_cast<size_t>(g.folderLength)) folder.text[copied] = '/';
      folder.text[g.folderLength] = 0;
      CountListUpdate({.how = kDeferAddHitWithHash, .list = d->dir, .name = folder.text, .hash = g.folderHash},
                      {bytes, bytesIn, t, mask});
      if (d->topdir && g.topLength > 0) {
        NameBuffer top;
        CopyPiece(top.text, sizeof top.text, folder.text + g.topFrom, static_cast<size_t>(g.topLength));
        CountListUpdate({.how = kDeferAddHitWithHash, .list = d->topdir, .name = top.text, .hash = g.topHash},
                        {bytes, bytesIn, t, mask});
      }
    }
  }

  // Content groups.
  if (d->groups && s.groups.count > 0) {
    int position = 0;
    while (const char* group = NextGroupMatch(url, s.groups.slot, &position, s.groups.count, 1))
      CountListUpdate({.how = kDeferAddHit, .list = d->groups, .name = group}, {bytes, bytesIn, t, mask});
  }

  // Billing: the first customer whose URL begins the decoded request.
  if (d->billing && s.billingcharges.first) {
    char decoded[kMaxBillingUrl + 1];
    snprintf(decoded, sizeof decoded, "%s", url);
    UrlDecode(decoded, decoded, sizeof decoded);
    for (const BillingCharge* c = s.billingcharges.first; c; c = c->next) {
      if (!c->url[0] || StrPrefixOrderNoCase(c->url, decoded) != 0) continue;
      CountListUpdate({.how = kDeferBilling, .list = d->billing, .name = c->url, .extra = e->duration},
                      {bytes, bytesIn, t, 0});
      break;
    }
  }

  // File types.
  if (extension[0] && d->type)
    CountListUpdate({.how = kDeferAddWithHash, .list = d->type, .name = names->type, .hash = names->typeHash},
                    {bytes, bytesIn, t, mask});
}

// Cuts the URL in place as counted (a query kept or dropped, trailing
// backslashes, a default document's name) and copies its extension, '.'
// and all, into `extension`. True when the URL alone makes the hit a page:
// a query counted apart, or no extension.
bool CutHitUrl(const SettingsRecord& s, char* url, int indexFlag, const char* const* indexNames,
               char (&extension)[16]) {
  bool isPage = false;
  if (s.usecgi) {
    if (char* q = strchr(url, '?')) {
      isPage = true;
      if (s.retain_variable && RetainQueryVariables(s, q + 1, static_cast<int>(strlen(url))) == 0) {
        if (q == url) {
          url[0] = '/';
          url[1] = 0;
        } else {
          *q = 0;
        }
      }
    }
  }
  char* end = url + strlen(url);
  if (s.usecgi) {
    if (char* q = strchr(url, '?')) end = q;
  }
  char* slash = StrFindCharBackward(url, end > url ? end - 1 : url, '/');
  char* file = slash ? slash + 1 : url;
  char* dot = static_cast<char*>(memrchr(file, '.', static_cast<size_t>(end - file)));
  if (!dot) {
    TrimBackslashes(url);
    return true;
  }
  CopyPiece(extension, sizeof extension, dot, static_cast<size_t>(end - dot));
  if (indexFlag && indexNames && slash && StrPrefixListCompare(file, indexNames) == 0) slash[1] = 0;
  return isPage;
}

// The extensions a thread looked up last, and the lists each is in (a bit
// for each ExtensionListId): the URLs of a log share a few extensions.
// Good only under the tables' generation and the "usecgi" they were taken
// under. A slot's text is the whole zero-padded buffer; an empty slot's is
// zero, which no looked-up extension is (it starts with its '.').
constexpr int kExtensionMemoSlots = 64;
struct ExtensionMemo {
  struct Slot {
    uint64_t text[2];
    unsigned lists;
  };
  Slot slots[kExtensionMemoSlots];
  uint32_t generation;
  int32_t usecgi;
};
thread_local ExtensionMemo LastExtensions{};

// The extension lists the extension (a zero-padded buffer) is in.
unsigned ExtensionListsOf(const SettingsRecord& s, const char (&extension)[16]) {
  if (!extension[0]) return 0;
  ExtensionMemo& m = LastExtensions;
  if (m.generation != ExtensionTablesGeneration || m.usecgi != s.usecgi) {
    memset(m.slots, 0, sizeof m.slots);
    m.generation = ExtensionTablesGeneration;
    m.usecgi = s.usecgi;
  }
  uint64_t text[2];
  static_assert(sizeof text == sizeof extension);
  memcpy(text, extension, sizeof text);
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  ExtensionMemo::Slot& slot = m.slots[((text[0] ^ text[1] * kMul) * kMul) >> 58];
  static_assert(kExtensionMemoSlots == 1 << 6);
  if (slot.text[0] == text[0] && slot.text[1] == text[1]) return slot.lists;
  const uint32_t hash = ExtensionListHash(s, extension);
  unsigned lists = 0;
  for (int table = 0; table < 4; ++table)
    if (MatchExtensionListHash(extension, hash, &ExtensionLookupTables[table]) == 0) lists |= 1u << table;
  slot = {{text[0], text[1]}, lists};
  return lists;
}

// The URL, its extension lists and what the hit counts as. Gives the hit's
// URL side as its URL makes it: the URL as counted (none when the hit
// counts none), its hash, kind and page list, whether it is a page, and in
// the client side whether it is a clip and the hit's mask from here on
// (kCountPage for a page).
inline HitUrlSide CountHitUrl(RunContext& ctx, DomainStats* d, LogEntry* e, int indexFlag,
                              const char* const* indexNames, int32_t ignoreCase, HitAmounts a) {
  const SettingsRecord& s = *ctx.settings;
  const int64_t bytes = a.bytes, bytesIn = a.bytesIn;
  const int32_t t = a.time;
  HitUrlSide r{};
  r.client.mask = a.mask;
  char* url = e->url ? e->url : e->destination;
  if (ctx.serverKind == kServerUnknown || !url) return r;
  char extension[16] = "";
  r.isPage = CutHitUrl(s, url, indexFlag, indexNames, extension);
  if (s.AnalysisMode == kAnalysisModeStreaming) {
    if (e->audio_codec)
      CountListUpdate({.how = kDeferAdd, .list = d->acodec, .name = e->audio_codec}, {bytes, bytesIn, t, a.mask});
    if (e->video_codec)
      CountListUpdate({.how = kDeferAdd, .list = d->vcodec, .name = e->video_codec}, {bytes, bytesIn, t, a.mask});
  }

  // The URL and its extension are each hashed once for every list they go to.
  const size_t urlLength = strlen(url);
  r.url = url;
  r.urlHash = HashitNameOfLength(url, urlLength, ignoreCase != 0);
  r.urlMask = a.mask;
  if (!d->url) return r;
  const unsigned lists = ExtensionListsOf(s, extension);
  auto listed = [lists](int table) { return (lists >> table) & 1; };
  int kind = 0;
  if (listed(kAudioExtensions)) {
    kind = kKindAudio;
    CountListUpdate({.how = kDeferAddHitWithHash, .list = d->audio, .name = url, .hash = r.urlHash},
                    {bytes, bytesIn, t, a.mask});
  } else if (listed(kVideoExtensions)) {
    kind = kKindVideo;
    CountListUpdate({.how = kDeferAddHitWithHash, .list = d->video, .name = url, .hash = r.urlHash},
                    {bytes, bytesIn, t, a.mask});
  }
  if (kind) {
    r.client.isMedia = true;
    CountListUpdate({.how = kDeferAdd, .list = d->mtypes, .name = extension}, {bytes, bytesIn, t, a.mask});
  } else if (r.isPage || listed(kPageExtensions)) {
    kind = kKindPage;
    r.isPage = true;
    r.pageList = d->pages;
    r.client.mask |= kCountPage;
  } else if (listed(kDownloadExtensions)) {
    const bool upload = ctx.serverKind == kServerFirewall && e->bytes_in >= 1;
    kind = upload ? kKindUpload : kKindDownload;
    r.pageList = upload ? d->upload : d->down;
  }
  r.kind = static_cast<uint8_t>(kind);
  UrlGroupNames own;
  const UrlGroupNames* names = nullptr;
  if (d->dir || d->topdir || (extension[0] && d->type))
    names = UrlGroupNamesOf(ctx, s, url, urlLength, r.urlHash, extension, ignoreCase, own);
  CountUrlGroupings(d, e, s, url, urlLength, extension, names, bytes, bytesIn, t, r.client.mask);
  return r;
}

// The search phrase and site of a referrer that carries a query.
inline void CountSearchPhrase(ClassificationMemo& memo, DomainStats* d, const char* referrer, int64_t bytes,
                              int64_t bytesIn, int32_t t, int mask) {
  if (strchr(referrer, '?') && (d->searchstr || d->searchsite)) {
    NameBuffer phrase;
    if (ExtractSearchPhrase(memo, phrase.text, sizeof phrase.text, referrer, strchr(referrer, '?') + 1)) {
      // The engine's second history is keyed by the phrase's hash, under
      // which its phrase table finds the phrase in the searchstr list.
      const uint32_t phraseHash = HashitName(phrase.text, nullptr);
      CountListUpdate({.how = kDeferAddHitWithHash, .list = d->searchstr, .name = phrase.text, .hash = phraseHash},
                      {bytes, bytesIn, t, mask});
      NameBuffer host;
      GetUrlHostName(host.text, sizeof host.text, referrer);
      if (!isdigit(static_cast<unsigned char>(host.text[0])))
        CountListUpdate({.how = kDeferAddHit, .list = d->searchsite, .name = host.text,
                         .key = static_cast<int32_t>(phraseHash)},
                        {bytes, bytesIn, t, mask});
    }
  }
}

// What the client side needs of the agent.
inline void SortClientAgent(ClassificationMemo& memo, HitClientSide& client, const LogEntry* e, int32_t ignoreCase) {
  if (e->agent && e->agent[0] != '-') {
    const AgentClass* c = ClassifyAgentCached(memo, e->agent, ignoreCase);
    client.os = c->osName;
    client.osHash = c->osHash;
    client.osCode = c->osCode;
    if (c->isBrowser) {
      client.agentKind = kAgentBrowser;
      client.agentName = c->browser;
      client.agentHash = c->browserHash;
    } else if (c->robot) {
      client.agentKind = kAgentRobot;
      client.agentName = c->robot;
      client.agentHash = c->robotHash;
    } else if (c->isPlayer) {
      client.agentKind = kAgentPlayer;
      client.agentName = c->player;
      client.agentHash = c->playerHash;
    } else {
      client.agentKind = kAgentUnrecognised;
      client.agentName = e->agent[0] ? e->agent : "Anonymous Agent";
      client.agentHash = HashitName(client.agentName, nullptr);
    }
    client.agentCode = c->osCode;
  }
}

// How the referrer lists name the hit's referrer, for the URL side that
// counts them and the client side that keeps a new session's.
void SortReferrer(RunContext& ctx, const SettingsRecord& s, const ReferrerName& ref, int32_t ignoreCase,
                  HitUrlSide& side, NameBuffer& site) {
  HitClientSide& client = side.client;
  const char* referrer = ref.referrer;
  uint8_t referKind = kReferNone;
  bool external = false;
  bool missing = !referrer;
  if (referrer && !referrer[0]) missing = !s.ignorebookmark;
  if (referrer && referrer[0] && ref.counted) {
    external = !ref.internal;
    referKind = ref.bookmark ? kReferBookmark : kReferNamed;
  }
  if (missing) {
    referKind = kReferMissing;
    external = true;
  }
  side.referralsCounted = true;
  side.external = external;
  client.referKind = referKind;
  if (referKind == kReferNamed) {
    client.referName = ref.name;
    client.referHash = ref.hash;
    if (client.domain->rsite) {
      const int siteLength = CopyUntilNthChar(site.text, ref.text.text, '/', 3);
      client.referSite = site.text;
      client.referSiteHash = HashitNameOfLength(site.text, static_cast<size_t>(siteLength), ignoreCase != 0);
    }
  } else if (referKind == kReferBookmark) {
    client.referHash = MemoFixedNameHash(ctx.memos[kMemoBookmarked], "[BOOKMARKED]", ignoreCase);
  } else if (referKind == kReferMissing) {
    client.referHash = MemoFixedNameHash(ctx.memos[kMemoNoReferral], "[NO REFERRAL]", ignoreCase);
  }
}

// The lists counted after the client side, with the mask its session left:
// clusters and the background reverse lookups. The settings that turn them
// on keep the client side on the reading thread (ClientSideMayRunApart).
void CountAfterClientSide(const SettingsRecord& s, DomainStats* d, const LogEntry* e, const HitClientSide& h,
                          int mask) {
  if (s.clustering_enabled && s.defineCluster.count > 0 && d->clusters && e->file) {
    NameBuffer cluster;
    if (MatchClusterDefinition(e->vhost, e->file, s.defineCluster.slot, s.defineCluster.count, cluster.text,
                               sizeof cluster.text))
      CountListUpdate({.how = kDeferAddHit, .list = d->clusters, .name = cluster.text},
                      {h.bytes, h.bytesIn, h.time, mask | (h.status == kHttpNotModified ? kCountVisitor : 0)});
  }
  if ((s.dnr & 1) && (s.dnr & 4)) ResolveNewClients(d);
}

}  // namespace

void AddHit(RunContext& ctx, DomainStats* d, LogEntry* e, const std::tm* when, int status, int indexFlag,
            const char* const* indexNames, const char* ownHost) {
  if (!d || !e) return;
  ctx.AssertOwner();
  const SettingsRecord& s = *ctx.settings;
  const bool streaming = s.AnalysisMode == kAnalysisModeStreaming;
  const int32_t t = e->hit_time;
  const int32_t ignoreCase = SettingIgnoreCase();
  int mask = 0;

  // The client's entry is wanted only at the end of the hit: its lookup is
  // started now and goes on a step at a time (index slot, entry, records,
  // items) while the hit is worked out, so that its cache misses overlap
  // that work (unless another thread counts the clients).
  const bool clientsApart = ClientSideCountedApart();
  StatList* const clients = ctx.clientKey[0] ? d->client : nullptr;
  const uint32_t clientHash = clients ? HashitNameOfLength(ctx.clientKey, strlen(ctx.clientKey), ignoreCase != 0) : 0;
  StatList* const prefetchClients = clientsApart ? nullptr : clients;
  PrefetchStatSlot(prefetchClients, clientHash);
  const int format = ctx.logFormat;
  const bool referralsCounted = format <= kFormatStreamingLast || format == kFormatCompactDatabase ||
                                format == kFormatCustom;
  ReferrerName ref;
  NameReferrer(s, e, ownHost, referralsCounted, ignoreCase, &ref);
  StatList* const prefetchRefer = clientsApart ? nullptr : d->refer;
  if (ref.hash) PrefetchStatSlot(prefetchRefer, ref.hash);

  // 1, 2. Time range, hits and bytes of the domain and of the run (a block
  // worker tallies them for the run's thread).
  int64_t bytes = 0, bytesIn = 0;
  CountHitTotals(d, e, ctx.tally, t, streaming, bytes, bytesIn);

  // 3. Status.
  const bool isError = CountHitStatus(ctx, d, e, status, bytes, bytesIn, t, mask);

  // 4. URL. The URL lists are counted by the URL side, which may be on a
  // thread of its own; what a hit counts as comes from its text alone.
  PrefetchStatEntry(prefetchClients, clientHash);
  HitUrlSide side = CountHitUrl(ctx, d, e, indexFlag, indexNames, ignoreCase, {bytes, bytesIn, t, mask});
  HitClientSide& client = side.client;
  mask = client.mask;
  client.domain = d;

  // 5. Referrer: its search phrase now; its lists with the URL side, and
  // kept by the client side for a new session.
  if (e->referrer) CountSearchPhrase(ctx.classify, d, e->referrer, bytes, bytesIn, t, mask);
  NameBuffer site;
  if (referralsCounted) SortReferrer(ctx, s, ref, ignoreCase, side, site);
  client.referInternal = ref.internal;

  // 6. What the client side needs; the time lists do not wait for it.
  client.entry = clientsApart ? nullptr : e;
  client.bytes = bytes;
  client.bytesIn = bytesIn;
  client.time = t;
  client.status = status;
  client.errorStatus = isError ? status : 0;
  client.sessionTimeout = client.isMedia ? e->duration : 0;
  client.tracksClip = streaming && client.isMedia;
  client.logFormat = ctx.logFormat;
  client.clientKey = clients ? ctx.clientKey : nullptr;
  client.clientHash = clientHash;
  client.destination = e->destination;
  client.protocol = e->protocol && e->protocol[0] ? e->protocol : nullptr;
  SortClientAgent(ctx.classify, client, e, ignoreCase);

  // 7. Time lists (a hit's new session never counts in them).
  PrefetchStatRecords(prefetchClients, clientHash);
  client.tail = t == 0 || ApplyTimeLists(ctx, d, e, when, bytes, bytesIn, t, mask, ignoreCase);

  // 8. The two sides, on the threads kCountingTable names for them.
  if (UrlSideCountedApart()) {
    HandUrlSide(side);
    return;
  }
  PrefetchStatItems(prefetchClients, clientHash);
  if (ref.hash) PrefetchStatEntry(prefetchRefer, ref.hash);
  CountHitUrlLists(side);
  if (clientsApart) {
    HandClientSide(client);
    return;
  }
  const int counted = CountHitClientSide(client);
  if (client.tail) CountAfterClientSide(s, d, e, client, counted);
}
