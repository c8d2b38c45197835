/*
 * Counts one parsed log hit into the statistics lists of its domain and into the run's totals. The
 * work goes through three stages: AddHit takes the totals, the status, the URL text, the
 * referrer's name, the agent and the time lists; CountHitUrlLists then counts the URL, page, error
 * and referrer lists; CountHitClientSide ends with the client, its session and what depends on
 * them. The stages pass a HitUrlSide with a HitClientSide inside, and the URL stage must come
 * first, because it fills in the entry positions and flags that the client stage reads. Either
 * later stage may be handed to another thread. A block worker collects its totals in a HitTally,
 * which AddHitTally later adds to the domain and the run on the run's thread.
 */
#include "engine/addhit.h"

#include "engine/block_tally.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/hash.h"
#include "common/paths.h"
#include "common/settings_access.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/classify.h"
#include "engine/dns_resolver.h"
#include "engine/domains.h"
#include "engine/engine_state.h"
#include "engine/hit_pipeline.h"
#include "engine/logentry.h"
#include "engine/logformat.h"
#include "engine/process.h"
#include "engine/run_context.h"
#include "engine/session_spill.h"

namespace {

// Longest part of a request that is compared with the billing URLs; the buffer in
// CountUrlGroupings adds one byte for the terminator.
constexpr int kMaxBillingUrl = 511;

// The first kind given to an entry stays, whatever later hits bring. A null entry is accepted, so
// CountHitUrlLists can pass the page entry without testing it.
void SetKindOnce(StatEntry* e, int kind) {
  if (e && e->kind == kKindUnset) e->kind = static_cast<uint8_t>(kind);
}

// Copies at most `length` bytes of text into a buffer of `size`, cut to fit
// and terminated; the per-hit copies use it instead of formatted output.
void CopyPiece(char* out, size_t size, const char* text, size_t length) {
  // The size must be at least 1, since size - 1 is unsigned and would wrap at 0.
  if (length > size - 1) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

// "URL (status)" in a buffer of `size`, cut to fit as formatted output is.
void ErrorUrlName(char* out, size_t size, const char* url, const char* status) {
  size_t n = 0;
  // Each piece is cut to the room left before the terminator, so n stays at or below size - 1 and
  // the final write fits. With a size of 10, "/abcdef" and " (" fill the nine usable bytes, and
  // the status and ")" then add nothing.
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
    // A '/' goes only while another '/' or '\' stands before it. "/a//\" loses the '\', then one
    // '/', and stops at "/a/", where an 'a' precedes the slash. "/\" ends as "/" because the loop
    // keeps the first character.
    if (url[n - 1] == '/' && (n < 2 || (url[n - 2] != '\\' && url[n - 2] != '/'))) break;
    url[--n] = 0;
  }
}

// The name's HashitName, from the memo slot while it holds the same text
// under the same ignore-case setting.
uint32_t MemoNameHash(HitNameMemo& m, const char* name) {
  const int32_t ignoreCase = SettingIgnoreCase();
  const size_t n = strnlen(name, sizeof m.text);
  // The slot may be about to take another text, so the remembered address no longer vouches for
  // it; MemoFixedNameHash sets it again when the text was stored.
  m.fixed = nullptr;
  // A name without a terminator within the slot's size cannot be kept there, so it is hashed each
  // time and the slot's text and hash stay as they were.
  if (n == sizeof m.text) return HashitName(name, nullptr);
  // The comparison includes the terminator, so a stored "abc" does not pass for the name "ab".
  if (m.filled && m.ignoreCase == ignoreCase && memcmp(m.text, name, n + 1) == 0) return m.hash;
  memcpy(m.text, name, n + 1);
  m.ignoreCase = ignoreCase;
  m.hash = HashitName(name, nullptr);
  m.filled = true;
  return m.hash;
}

// The same for a name that is a constant text (an hour or weekday name, a
// bracketed referrer): the same address is the same text.
uint32_t MemoFixedNameHash(HitNameMemo& m, const char* name) {
  // The address test spares even the text comparison. It holds only for texts that stay unchanged
  // at their address; a name built in a reused buffer has to go through MemoNameHash.
  if (m.filled && m.fixed == name && m.ignoreCase == SettingIgnoreCase()) return m.hash;
  const uint32_t hash = MemoNameHash(m, name);
  if (strnlen(name, sizeof m.text) < sizeof m.text) m.fixed = name;  // the slot holds it
  return hash;
}

// False when the hour is out of range, which ends the hit.
bool ApplyTimeLists(HitNameMemo* memos, DomainStats* d, LogEntry* e, const std::tm* when, int64_t bytes,
                    int64_t bytesIn, int32_t t, int mask) {
  // A session that begins with this hit is kept out of the time lists by dropping its flag from
  // the local copy of the mask; the caller's mask is untouched.
  mask &= ~kCountNewSession;
  const int hour = when ? when->tm_hour : -1;
  // A null time gives hour -1 and ends here too. The false result becomes client.tail, which makes
  // CountHitClientSide stop before its cluster and lookup steps.
  if (hour < 0 || hour > 23) return false;
  const uint32_t hourHash = MemoFixedNameHash(memos[kMemoHour], HourNames[hour]);
  CountListUpdate({.how = kDeferAddHitWithHash, .list = d->hour, .name = HourNames[hour], .hash = hourHash},
                  {bytes, bytesIn, t, mask});
  const int wday = when->tm_wday;
  if (wday >= 0 && wday <= 6) {
    CountListUpdate({.how = kDeferAddWithHash,
                     .list = d->wkday,
                     .name = WeekdayNames[wday],
                     .hash = MemoFixedNameHash(memos[kMemoWeekday], WeekdayNames[wday])},
                    {bytes, bytesIn, t, mask});
    // Turns the weekday into its place in a week that starts on weekstartday; the added 7 keeps
    // the value from going negative. With a start of 1, weekday 1 gives list 0 and weekday 0 gives
    // (0 - 1 + 7) % 7 = 6.
    const int list = (wday - gSettings.weekstartday % 7 + 7) % 7;
    CountListUpdate({.how = kDeferAddWithHash, .list = d->wdays[list], .name = HourNames[hour], .hash = hourHash},
                    {bytes, bytesIn, t, mask});
  }
  if (e->date) {
    CountListUpdate(
        {.how = kDeferAddWithHash,
         .list = d->date,
         .name = e->date,
         .hash = MemoNameHash(memos[kMemoDate], e->date),
         .repeats = true},
        {bytes, bytesIn, t, mask});
    // The month name is cut from fixed places in the date, so ten characters are needed:
    // "ab/cd/efgh" gives "ab/efgh", which with its terminator fills the eight bytes exactly.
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
           .hash = MemoNameHash(memos[kMemoMonth], month),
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
  // May point into text, or past its start at the path, so the record has to outlive each use of
  // the name, and a plain copy of the record would still point into the first one.
  const char* name;      // what the referrer list counts: the text, or its path
  // Zero also tells AddHit that there is nothing to prefetch in the referrer list.
  uint32_t hash;         // HashitName of name when counted and not a bookmark
  bool internal;
  bool counted;
  bool bookmark;
};

// Fills the whole record on each call, so no value of an earlier hit remains. The mapped referrer
// is stored even when the formats or an empty text end the work early, because AddHit still
// decides from it whether the referrer is missing.
void NameReferrer(const LogEntry* e, const char* ownHost, bool referralsCounted, ReferrerName* r) {
  const SettingsRecord& s = gSettings;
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
  // In report modes 1 to 5 a hit's own virtual host, where it has one, decides what counts as
  // internal, in place of the host the caller gave.
  const char* own = ownHost ? ownHost : "";
  if (s.multireport_mode >= 1 && s.multireport_mode <= 5 && e->vhost) own = e->vhost;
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
  // Clearing counted makes AddHit give the hit no referrer kind, so it enters neither referrer
  // list; ignoreself above works the same way for internal referrers.
  if (r->bookmark && s.ignorebookmark) r->counted = false;
  // Hashed after the query was cut and the path chosen, because the hash must belong to the final
  // name. A bookmark is counted under a fixed text whose hash AddHit takes from a memo.
  if (r->counted && !r->bookmark) r->hash = HashitName(r->name, nullptr);
}

}  // namespace

// ---- Extension lists ----

namespace {

// The shift by 22 keeps the top 10 bits of the 32-bit product, a slot from 0 to 1023; the
// assertion below ties the set's size to that shift.
uint32_t ExtensionSlotOf(uint32_t hash) { return (hash * 0x9E3779B1u) >> 22; }
static_assert(kExtensionSetSlots == 1u << 10);

// The set of the table's hashes, up to the first zero one as the list walk
// sees them.
void MakeExtensionSet(ExtensionLookupTable& table) {
  memset(table.set, 0, sizeof table.set);
  // Collisions move on to the next slot, wrapping at the end, and a repeated hash lands on itself.
  // Both this loop and the lookup stop at an empty slot, so the table must have fewer different
  // hashes than the set has slots.
  for (int i = 0; i < kExtensionTableSlots && table.hashes[i]; ++i) {
    uint32_t s = ExtensionSlotOf(table.hashes[i]);
    while (table.set[s] && table.set[s] != table.hashes[i]) s = (s + 1) & (kExtensionSetSlots - 1);
    table.set[s] = table.hashes[i];
  }
  table.setMade = true;
}

}  // namespace

// The tables refer to the extension texts in the settings and hold hashes of them, so they are to
// be rebuilt after the extension lists change and before hits are counted.
void ResetLookupTables() {
  // This order has to agree with the page, download, audio and video table indexes that
  // CountHitUrl uses, or an extension would be looked up in another kind's list.
  const ExtensionList* lists[4] = {&gSettings.page_ext, &gSettings.download_ext, &gSettings.audio_ext,
                                   &gSettings.video_ext};
  for (int l = 0; l < 4; ++l) {
    ExtensionLookupTable& table = ExtensionLookupTables[l];
    memset(&table, 0, sizeof table);
    int n = 0;
    // An empty slot ends a list; entries behind it are not taken over.
    for (int s = 0; s < kExtensionSlots && lists[l]->slot[s][0]; ++s) table.entries[n++] = lists[l]->slot[s];
    // Hashed now, not on first use: block workers look the tables up at once.
    for (int i = 0; i < kExtensionTableSlots - 1 && table.entries[i]; ++i)
      table.hashes[i] = Hashit(table.entries[i], kExtensionSlotSize);
    MakeExtensionSet(table);
  }
}

// Returns 0 for a null extension, which MatchExtensionListHash treats as not listed. With CGI
// parameters kept, a '?' and what follows it do not take part in the hash.
uint32_t ExtensionListHash(const char* extension) {
  if (!extension) return 0;
  size_t length = strlen(extension);
  if (gSettings.usecgi) {
    const char* q = static_cast<const char*>(memchr(extension, '?', length));
    if (q) length = static_cast<size_t>(q - extension);
  }
  return Hashit(extension, length);
}

// Answers like a comparison: 0 when the extension is listed, 1 when it is not or an argument is
// absent. The text itself is only checked for being empty; the match rests on the hash.
int MatchExtensionListHash(const char* extension, uint32_t hash, ExtensionLookupTable* table) {
  if (!extension || !extension[0] || !table) return 1;
  // A table that ResetLookupTables filled passes straight through. One with entries but no hashes
  // is completed here, which writes to the table, so it must not happen first while several
  // workers are reading it.
  if (table->hashes[0] == 0) {
    for (int i = 0; i < kExtensionTableSlots - 1 && table->entries[i]; ++i)
      table->hashes[i] = Hashit(table->entries[i], kExtensionSlotSize);
    if (table->hashes[0]) table->setMade = false;
  }
  if (!table->setMade) MakeExtensionSet(*table);
  // Zero marks a free slot in the set, so a hash of zero could not be found there.
  if (hash == 0) return 1;
  for (uint32_t s = ExtensionSlotOf(hash); table->set[s]; s = (s + 1) & (kExtensionSetSlots - 1))
    if (table->set[s] == hash) return 0;
  return 1;
}

// Rebuilds the query from the parameters named in the settings, in the order of that list. With
// "id,page" the query "page=2&x=1&id=7" becomes "id=7&page=2" and the result is 2. When nothing is
// kept the result is 0 and the query is unchanged; CountHitUrl then removes it.
int RetainQueryVariables(char* query, int urlLength) {
  if (!query) return 0;
  char kept[kHitNameBufferSize];
  size_t keptLength = 0;
  int count = 0;
  const char* list = gSettings.retain_varlist;
  while (*list) {
    const char* comma = strchr(list, ',');
    const size_t nameLength = comma ? static_cast<size_t>(comma - list) : strlen(list);
    char key[sizeof gSettings.retain_varlist + 1];
    // Leaves room behind the name for '=' and the terminator; an empty name between two commas is
    // passed over.
    if (nameLength > 0 && nameLength < sizeof key - 1) {
      memcpy(key, list, nameLength);
      key[nameLength] = '=';
      key[nameLength + 1] = 0;
      const char* at = strstr(query, key);
      // The name must start the query or follow a '&', so that the end of a longer parameter name
      // does not count as this one.
      if (at && (at == query || at[-1] == '&')) {
        const size_t pieceLength = strcspn(at, "&");
        // The 2 covers a joining '&' and the final terminator; a parameter that would not fit is
        // left out whole.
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

// A definition reads "address pattern,path pattern,name", and the first one whose address or path
// pattern matches supplies the name. With "host*,-,East" the address "hostA" yields "East"
// whatever the log file is called. Returns null, with out untouched, when none applies.
const char* MatchClusterDefinition(const char* address, const char* logFile, PatternItems definitions, int count,
                                   char* out, size_t outSize) {
  if (!definitions || !out || outSize == 0) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = definitions[i];
    const char* c1 = strchr(item, ',');
    const char* c2 = c1 ? strchr(c1 + 1, ',') : nullptr;
    // A definition lacking either comma or the name behind them is skipped.
    if (!c2 || !c2[1]) continue;
    char addressPattern[kPatternSlotSize], pathPattern[kPatternSlotSize];
    snprintf(addressPattern, sizeof addressPattern, "%.*s", static_cast<int>(c1 - item), item);
    snprintf(pathPattern, sizeof pathPattern, "%.*s", static_cast<int>(c2 - c1 - 1), c1 + 1);
    // An empty pattern or "-" switches that half of the definition off, so it cannot match by
    // accident.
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

namespace {

// The index of an entry within its list, or -1 when either is absent. The URL side passes these on
// to the client side in place of pointers.
int32_t PositionIn(const StatList* list, const StatEntry* entry) {
  return list && entry ? static_cast<int32_t>(entry - list->entries) : -1;
}

// The reverse of PositionIn. There is no upper check, so the position must come from the same
// list.
StatEntry* EntryAtPosition(StatList* list, int32_t position) {
  return list && position >= 0 ? &list->entries[position] : nullptr;
}

// Hits and bytes of the domain and of the run; the bytes of the hit come back.
inline void CountHitTotals(DomainStats* d, const LogEntry* e, HitTally* tally, int32_t t, bool streaming,
                           int64_t& bytes, int64_t& bytesIn) {
  // With a tally the shared domain and run records stay untouched. The times are kept one by one
  // because NoteHitDay, which needs them, may run only on the run's thread.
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
  // When the log gives no received bytes, the length of the request URL stands in: "/a.html"
  // counts as 7. It is measured before CountHitUrl shortens the text.
  if (bytesIn == 0 && e->url) bytesIn = static_cast<int64_t>(strlen(e->url));
  // Streaming hits carry two packet counts in one value, received in the upper 32 bits and sent in
  // the lower. Received 2 and sent 5 give 2 * 4294967296 + 5 = 8589934597. The casts through
  // uint32_t keep a negative sent count from spilling into the upper half.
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
  // An error needs both a status text and a code of 400 or more. A 404 therefore raises the
  // not-found count and the error count, while 304 and 307 raise only their own.
  const bool isError = e->status && status > 399;
  if (e->status) {
    if (status == 304) {
      if (tally) {
        ++tally->notModified;
      } else {
        ++d->cachedHits;
        ++gRunTotals.not_modified;
      }
    } else if (status == 307) {
      if (tally) {
        ++tally->temporaryRedirects;
      } else {
        ++d->temporaryRedirects;
        ++gRunTotals.temporary_redirects;
      }
    } else if (status == 404) {
      if (tally) {
        ++tally->notFound;
      } else {
        ++d->notFound;
        ++gRunTotals.not_found;
      }
    }
    if (isError) {
      // The caller's mask is changed, so the lists counted after this step see the hit as an error
      // as well. It is set before the error-URL list so that list gets the flag too.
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

// The lists a counted URL is grouped into besides its own.
inline void CountUrlGroupings(DomainStats* d, const LogEntry* e, const SettingsRecord& s, char* url,
                              const char* extension, int64_t bytes, int64_t bytesIn, int32_t t, int mask) {
  // Adverts and campaigns.
  if (d->advert && s.advert.count > 0) {
    // MatchAdvertPattern sets the kind along with the item it returns. The list name is the item
    // up to its first comma, and a click adds the page flag that an impression does not.
    int adKind = kAdvertImpression;
    if (const char* item = MatchAdvertPattern(url, s.advert.slot, &adKind, s.advert.count, 1)) {
      NameBuffer name;
      snprintf(name.text, sizeof name.text, "%.*s", static_cast<int>(strcspn(item, ",")), item);
      CountListUpdate({.how = kDeferAddHit, .list = d->advert, .name = name.text},
                      {bytes, bytesIn, t, mask | (adKind == kAdvertClick ? kCountPage : 0)});
    }
  }
  // Campaigns are matched against the referrer as logged, not the one the referral map puts in its
  // place.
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
    NameBuffer folder;
    // A folder name may gain a '/': it needs room for that and its end.
    if (strlen(url) + 1 < sizeof folder.text && PathAsDirectory(url, folder.text) > 0) {
      CountListUpdate({.how = kDeferAddHit, .list = d->dir, .name = folder.text}, {bytes, bytesIn, t, mask});
      if (d->topdir) {
        const char* from = folder.text;
        // The number of slashes to keep: at depth 2 "/a/b/c/" gives "/a/", and at depth 3 "/a/b/".
        // In mode 4 a folder under the report path is measured from behind that path, so with
        // "/site" the folder "/site/a/b/" gives "/a/".
        int depth = 2;
        if (s.multireport_mode == 2) depth = 3;
        else if (s.multireport_mode == 3) depth = 4;
        else if (s.multireport_mode == 4 && s.multireport_path[0] &&
                 StrPrefixOrderNoCase(s.multireport_path, from) == 0)
          from += strlen(s.multireport_path);
        // The folder up to its depth-th '/', that '/' kept.
        const char* cut = strchr(from, '/');
        for (int seen = 1; cut && seen < depth; ++seen) cut = strchr(cut + 1, '/');
        // A folder with fewer slashes has no top folder and is left out; "/" alone has one slash
        // where two are needed.
        if (cut) {
          NameBuffer top;
          CopyPiece(top.text, sizeof top.text, from, static_cast<size_t>(cut - from) + 1);
          CountListUpdate({.how = kDeferAddHit, .list = d->topdir, .name = top.text}, {bytes, bytesIn, t, mask});
        }
      }
    }
  }

  // Content groups.
  if (d->groups && s.groups.count > 0) {
    // The position lets each search go on from where the last one stopped, so one URL can count in
    // several groups.
    int position = 0;
    while (const char* group = NextGroupMatch(url, s.groups.slot, &position, s.groups.count, 1))
      CountListUpdate({.how = kDeferAddHit, .list = d->groups, .name = group}, {bytes, bytesIn, t, mask});
  }

  // Billing: the first customer whose URL begins the decoded request.
  if (d->billing && s.billingcharges.first) {
    // Decoding works on a cut copy, because the URL itself must stay encoded for the other lists.
    char decoded[kMaxBillingUrl + 1];
    snprintf(decoded, sizeof decoded, "%s", url);
    UrlDecode(decoded, decoded, sizeof decoded);
    for (const BillingCharge* c = s.billingcharges.first; c; c = c->next) {
      if (!c->url[0] || StrPrefixOrderNoCase(c->url, decoded) != 0) continue;
      // The mask is 0, so page and error flags do not reach the billing list, and the loop ends at
      // this customer. The order of the charges thus decides between overlapping URLs.
      CountListUpdate({.how = kDeferBilling, .list = d->billing, .name = c->url, .extra = e->duration},
                      {bytes, bytesIn, t, 0});
      break;
    }
  }

  // File types.
  if (extension[0] && d->type) {
    char type[16];
    // The type keeps its dot and ends at a path or query character: ".html&x" gives ".html". A dot
    // with nothing usable behind it leaves "." and is counted as "[UNKNOWN]".
    CopyPiece(type, sizeof type, extension, strcspn(extension + 1, "/\\?&%") + 1);
    CountListUpdate({.how = kDeferAdd, .list = d->type, .name = type[1] ? type : "[UNKNOWN]"},
                    {bytes, bytesIn, t, mask});
  }
}

// The URL, its extension lists and what the hit counts as.
inline void CountHitUrl(DomainStats* d, LogEntry* e, const SettingsRecord& s, bool streaming, int indexFlag,
                        const char* const* indexNames, int64_t bytes, int64_t bytesIn, int32_t t, int& mask,
                        HitUrlSide& side, bool& isPage, bool& isMedia) {
  // Without a URL the destination takes its place. The text is edited in place from here on, so
  // steps that need the logged form have to run before this function.
  char* url = e->url ? e->url : e->destination;
  // When this test fails the side keeps its null URL, and CountHitUrlLists then adds no URL or
  // page entry.
  if (ServerKind != kServerUnknown && url) {
    char extension[16] = "";
    if (s.usecgi) {
      if (char* q = strchr(url, '?')) {
        isPage = true;
        if (s.retain_variable && RetainQueryVariables(q + 1, static_cast<int>(strlen(url))) == 0) {
          // A URL that is nothing but a query becomes "/". The '?' and its terminator already give
          // the two bytes this needs.
          if (q == url) {
            url[0] = '/';
            url[1] = 0;
          } else {
            *q = 0;
          }
        }
      }
    }
    // Taken after the query was reduced, since the old end may lie beyond the new text. It is then
    // moved back to a remaining '?', so slashes and dots in parameters play no part in finding the
    // file name.
    char* end = url + strlen(url);
    if (s.usecgi) {
      if (char* q = strchr(url, '?')) end = q;
    }
    char* slash = StrFindCharBackward(url, end > url ? end - 1 : url, '/');
    char* file = slash ? slash + 1 : url;
    char* dot = nullptr;
    for (char* p = file; p < end; ++p)
      if (*p == '.') dot = p;
    // The dot is sought only behind the last '/', so "/a.b/c" has no extension and counts as a
    // page.
    if (!dot) {
      isPage = true;
      TrimBackslashes(url);
    } else {
      const size_t extLength = static_cast<size_t>(end - dot);
      CopyPiece(extension, sizeof extension, dot, extLength);
      // A default document is merged with its folder: "/docs/index.html" becomes "/docs/", and a
      // query behind it goes too. The extension was copied beforehand, so the hit is still classed
      // by it.
      if (indexFlag && indexNames && slash && StrPrefixListCompare(file, indexNames) == 0) slash[1] = 0;
    }

    if (streaming) {
      if (e->audio_codec)
        CountListUpdate({.how = kDeferAdd, .list = d->acodec, .name = e->audio_codec}, {bytes, bytesIn, t, mask});
      if (e->video_codec)
        CountListUpdate({.how = kDeferAdd, .list = d->vcodec, .name = e->video_codec}, {bytes, bytesIn, t, mask});
    }

    // The URL and its extension are each hashed once for every list they go to.
    const uint32_t urlHash = HashitName(url, nullptr);
    side.url = url;
    side.urlHash = urlHash;
    // Saved before the page flag may be added below. The URL and page lists therefore count with
    // the mask as it stands here, while the groupings, time lists and client lists get the later
    // one.
    side.urlMask = mask;
    if (d->url) {
      StatList* pageList = nullptr;
      const uint32_t extensionHash = extension[0] ? ExtensionListHash(extension) : 0;
      auto listed = [&](int table) {
        return MatchExtensionListHash(extension, extensionHash, &ExtensionLookupTables[table]) == 0;
      };
      int kind = 0;
      // The order decides for an extension that stands in several lists: audio, video, page, then
      // download. With CGI parameters kept, "/song.mp3?x=1" is counted as audio if listed there,
      // though its '?' has already set isPage.
      if (listed(kAudioExtensions)) {
        kind = kKindAudio;
        CountListUpdate({.how = kDeferAddHitWithHash, .list = d->audio, .name = url, .hash = urlHash},
                        {bytes, bytesIn, t, mask});
      } else if (listed(kVideoExtensions)) {
        kind = kKindVideo;
        CountListUpdate({.how = kDeferAddHitWithHash, .list = d->video, .name = url, .hash = urlHash},
                        {bytes, bytesIn, t, mask});
      }
      if (kind) {
        isMedia = true;
        CountListUpdate({.how = kDeferAdd, .list = d->mtypes, .name = extension}, {bytes, bytesIn, t, mask});
      } else if (isPage || listed(kPageExtensions)) {
        kind = kKindPage;
        isPage = true;
        pageList = d->pages;
        mask |= kCountPage;
      } else if (listed(kDownloadExtensions)) {
        // On a firewall log, received bytes turn what would be a download into an upload.
        if (ServerKind == kServerFirewall && e->bytes_in >= 1) {
          kind = kKindUpload;
          pageList = d->upload;
        } else {
          kind = kKindDownload;
          pageList = d->down;
        }
      }
      // Still 0 when the extension is in none of the lists; such a URL gets no page list.
      side.kind = static_cast<uint8_t>(kind);
      side.pageList = pageList;

      CountUrlGroupings(d, e, s, url, extension, bytes, bytesIn, t, mask);
    }
  }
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
      // A host that begins with a digit is taken for a numeric address and left out of the site
      // list; its phrase has already been counted.
      if (!isdigit(static_cast<unsigned char>(host.text[0])))
        CountListUpdate({.how = kDeferAddHit, .list = d->searchsite, .name = host.text,
                         .key = static_cast<int32_t>(phraseHash)},
                        {bytes, bytesIn, t, mask});
    }
  }
}

// What the client side needs of the agent.
inline void SortClientAgent(ClassificationMemo& memo, HitClientSide& client, const LogEntry* e) {
  // An agent of "-" or none leaves the agent fields as AddHit initialised them, so no agent or
  // system list is counted. An empty text does pass and is named "Anonymous Agent" below.
  if (e->agent && e->agent[0] != '-') {
    const AgentClass* c = ClassifyAgentCached(memo, e->agent);
    client.os = c->osName;
    client.osHash = c->osHash;
    client.osCode = c->osCode;
    // The tests are in order of precedence: an agent classed as browser is not looked at as robot
    // or player. Known classes bring their hash along; an unrecognised one is hashed from its full
    // text.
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

}  // namespace

// Counts one hit of domain d; nothing happens when d or e is null. The calling thread must own
// ctx, whose buffers and memos are overwritten, and the URL text of e may be shortened. The steps
// build on one another through mask: status adds the error flag, the URL adds the page flag, and
// the later lists see both.
void AddHit(RunContext& ctx, DomainStats* d, LogEntry* e, const std::tm* when, int status, int indexFlag,
            const char* const* indexNames, const char* ownHost) {
  if (!d || !e) return;
  ctx.AssertOwner();
  const SettingsRecord& s = gSettings;
  const bool streaming = s.AnalysisMode == kAnalysisModeStreaming;
  const int32_t t = e->hit_time;
  int mask = 0;

  // The client's entry is wanted only at the end of the hit: its lookup is
  // started now and goes on a step at a time (index slot, entry, records,
  // items) while the hit is worked out, so that its cache misses overlap
  // that work (unless another thread counts the clients).
  const bool clientsApart = ClientSideCountedApart();
  // Without a client key the hit counts for no client and opens no session, but its other lists go
  // on as usual.
  StatList* const clients = ctx.clientKey[0] ? d->client : nullptr;
  const uint32_t clientHash = clients ? HashitName(ctx.clientKey, nullptr) : 0;
  // A null list here stands for "no prefetch from this thread": when another thread counts the
  // clients, loading their entries into this one's cache would gain nothing.
  StatList* const prefetchClients = clientsApart ? nullptr : clients;
  PrefetchStatSlot(prefetchClients, clientHash);
  const bool referralsCounted = LogFormatCode <= kFormatStreamingLast || LogFormatCode == kFormatCompactDatabase ||
                                 LogFormatCode == kFormatCustom;
  ReferrerName ref;
  NameReferrer(e, ownHost, referralsCounted, &ref);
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
  // Zeroed at the start because several fields are set only under conditions, and the later stages
  // read those fields regardless.
  HitUrlSide side{};
  HitClientSide& client = side.client;
  bool isPage = false, isMedia = false;
  CountHitUrl(d, e, s, streaming, indexFlag, indexNames, bytes, bytesIn, t, mask, side, isPage, isMedia);

  // 5. Referrer.
  bool external = false;
  const char* referrer = e->referrer;
  // Search phrases are read from the logged referrer, with its query. The mapped one replaces it
  // just below, for the referrer lists.
  if (referrer) CountSearchPhrase(ctx.classify, d, referrer, bytes, bytesIn, t, mask);
  // The referrer lists are counted with the client side, which keeps the
  // referrer of a new session.
  referrer = ref.referrer;
  uint8_t referKind = kReferNone;
  if (referralsCounted) {
    bool missing = !referrer;
    // A null referrer counts as missing. An empty one does so unless bookmarks are ignored, in
    // which case the hit gets no referrer kind and is not external.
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
  }

  // 6. What the client side needs; the time lists do not wait for it.
  client.domain = d;
  // Clips, clusters and reverse lookups read the log entry, and ClientSideMayRunApart refuses the
  // settings that use them. A client side counted apart can therefore do without it.
  client.entry = clientsApart ? nullptr : e;
  client.bytes = bytes;
  client.bytesIn = bytesIn;
  client.time = t;
  client.mask = mask;
  client.status = status;
  client.errorStatus = isError ? status : 0;
  client.sessionTimeout = isMedia ? e->duration : 0;
  client.isMedia = isMedia;
  side.isPage = isPage;
  client.referKind = referKind;
  client.referInternal = ref.internal;
  // Declared at this level because client.referSite points into it until the side is counted or
  // handed over at the end.
  NameBuffer site;
  if (referKind == kReferNamed) {
    client.referName = ref.name;
    client.referHash = ref.hash;
    if (d->rsite) {
      CopyUntilNthChar(site.text, ref.text.text, '/', 3);
      client.referSite = site.text;
      client.referSiteHash = HashitName(site.text, nullptr);
    }
  } else if (referKind == kReferBookmark) {
    client.referHash = MemoFixedNameHash(ctx.memos[kMemoBookmarked], "[BOOKMARKED]");
  } else if (referKind == kReferMissing) {
    client.referHash = MemoFixedNameHash(ctx.memos[kMemoNoReferral], "[NO REFERRAL]");
  }
  client.clientKey = clients ? ctx.clientKey : nullptr;
  client.clientHash = clientHash;
  client.destination = e->destination;
  client.protocol = e->protocol && e->protocol[0] ? e->protocol : nullptr;
  SortClientAgent(ctx.classify, client, e);

  // 7. Time lists (a hit's new session never counts in them).
  PrefetchStatRecords(prefetchClients, clientHash);
  // A hit without a time skips the time lists but keeps its tail; one whose hour is out of range
  // loses it.
  client.tail = t == 0 || ApplyTimeLists(ctx.memos, d, e, when, bytes, bytesIn, t, mask);

  if (UrlSideCountedApart()) {
    HandUrlSide(side);
  } else {
    PrefetchStatItems(prefetchClients, clientHash);
    if (ref.hash) PrefetchStatEntry(prefetchRefer, ref.hash);
    CountHitUrlSide(side);
  }
}

namespace {

// The referrer lists of a hit, counted with its URL side.
void CountHitReferrer(HitClientSide& h, const HitBatchNames* names) {
  // With a batch, these point to positions remembered from earlier hits of the same name, which
  // the add calls receive along with the name.
  int32_t* const referAt = names ? names->refer : nullptr;
  int32_t* const rsiteAt = names ? names->rsite : nullptr;
  DomainStats* const d = h.domain;
  const int64_t bytes = h.bytes;
  const int64_t bytesIn = h.bytesIn;
  const int32_t t = h.time;
  const int mask = h.mask;
  StatEntry* referEntry = nullptr;
  StatEntry* rsiteEntry = nullptr;
  // A bookmark is counted in the referrer and the site list under the same text, a missing
  // referrer in the referrer list alone. A kind of none leaves both entries null, so both
  // positions become -1.
  switch (h.referKind) {
    case kReferBookmark:
      referEntry = AddStatAt(d->refer, bytes, bytesIn, "[BOOKMARKED]", h.referHash, t, mask, referAt);
      rsiteEntry = AddStatHitAt(d->rsite, bytes, bytesIn, "[BOOKMARKED]", h.referHash, t, mask, -1, rsiteAt);
      break;
    case kReferNamed:
      referEntry = AddStatAt(d->refer, bytes, bytesIn, h.referName, h.referHash, t, mask, referAt);
      if (h.referSite)
        rsiteEntry = AddStatHitAt(d->rsite, bytes, bytesIn, h.referSite, h.referSiteHash, t, mask, -1, rsiteAt);
      break;
    case kReferMissing:
      referEntry = AddStatAt(d->refer, bytes, bytesIn, "[NO REFERRAL]", h.referHash, t, mask, referAt);
      break;
    default:
      break;
  }
  // A link is reported as broken only when there is a referrer to blame. The flag comes from
  // CountHitUrlLists, which must set it before this call.
  if (referEntry && h.brokenLink && h.referKind != kReferMissing)
    CountListUpdate(
        {.how = kDeferAdd, .list = h.referInternal ? d->intbroklnk : d->broklnk, .name = GetName(referEntry)},
        {bytes, bytesIn, t, mask | kCountError});
  h.referPosition = PositionIn(d->refer, referEntry);
  h.rsitePosition = PositionIn(d->rsite, rsiteEntry);
  // The client side puts this hash in the client list's cursor, from which a new session takes its
  // referrer; 0 means there is none.
  h.referCursor = referEntry ? referEntry->hash : 0;
}

// The page list's entry of the URL entry's name, found through the
// batch's position where it knows one for this page list.
StatEntry* CountPage(const HitUrlSide& u, StatEntry* urlEntry, const HitBatchNames* names) {
  int32_t* at = nullptr;
  if (names && names->page) {
    // A remembered position is an index into one page list. When the hit's kind leads to a
    // different list, the position is dropped so that it does not pick an unrelated entry.
    if (*names->pageList != u.pageList) {
      *names->pageList = u.pageList;
      *names->page = -1;
    }
    at = names->page;
  }
  const char* urlName = nullptr;
  uint32_t urlNameHash = 0;
  // The name is needed only when no position is known. It is taken from the URL entry, which may
  // be spelled differently from this hit's URL, and the hash at hand is reused only if both texts
  // are equal.
  if (!at || *at < 0) {
    urlName = GetName(urlEntry);
    urlNameHash = strcmp(urlName, u.url) == 0 ? u.urlHash : HashitName(urlName, nullptr);
  }
  const HitClientSide& h = u.client;
  return AddStatHitAt(u.pageList, h.bytes, h.bytesIn, urlName, urlNameHash, h.time, u.urlMask, -1, at);
}

}  // namespace

// The URL lists go first, because the client side needs the positions, page code and flags that
// they store in u.client.
void CountHitUrlSide(HitUrlSide& u) {
  CountHitUrlLists(u, nullptr);
  if (ClientSideCountedApart())
    HandClientSide(u.client);
  else
    CountHitClientSide(u.client);
}

// Counts the error, URL, page and referrer lists and records in u.client where the entries lie.
// The names are null for a single hit; a batch passes its remembered positions.
void CountHitUrlLists(HitUrlSide& u, const HitBatchNames* names) {
  HitClientSide& h = u.client;
  DomainStats* const d = h.domain;
  const int64_t bytes = h.bytes;
  const int64_t bytesIn = h.bytesIn;
  const int32_t t = h.time;
  const int status = h.status;
  if (h.errorStatus) {
    StatEntry* const errorEntry =
        AddStatHit(d->errtoprefs, bytes, bytesIn, StatusCodeMessageId(status), t, kCountError, -1);
    // In this list the visitors field holds the status code, not a count.
    if (errorEntry) errorEntry->visitors = status;
    h.errorPosition = PositionIn(d->errtoprefs, errorEntry);
  } else {
    h.errorPosition = -1;
  }
  StatEntry* urlEntry = nullptr;
  StatEntry* pageEntry = nullptr;
  // A stage thread loads the entries ahead, over the next hits of the batch.
  StatList* const prefetchPages = names ? nullptr : u.pageList;
  if (u.url && d->url) {
    PrefetchStatSlot(prefetchPages, u.urlHash);
    urlEntry =
        AddStatHitAt(d->url, bytes, bytesIn, u.url, u.urlHash, t, u.urlMask, status, names ? names->url : nullptr);
  }
  if (urlEntry) {
    PrefetchStatEntry(prefetchPages, u.urlHash);
    if (u.pageList) pageEntry = CountPage(u, urlEntry, names);
    SetKindOnce(urlEntry, u.kind);
    SetKindOnce(pageEntry, u.kind);
    // The page's hash travels to the client list as the code of the page this hit adds to the
    // session.
    if (pageEntry) h.pageCode = static_cast<int32_t>(pageEntry->hash);
    h.setsTimeout = true;
    // URL entries use three fields in their own way: visitors counts 304 answers, pages counts 404
    // answers and sessions counts hits from an external or missing referrer. Code that reads these
    // fields must know which list it is in.
    if (u.referralsCounted) {
      if (status == 304) ++urlEntry->visitors;
      if (status == 404) ++urlEntry->pages;
      if (u.external) ++urlEntry->sessions;
    }
  }
  h.urlPosition = PositionIn(d->url, urlEntry);
  h.pageList = pageEntry ? u.pageList : nullptr;
  h.pagePosition = PositionIn(u.pageList, pageEntry);
  // Requires an entry in the hit's page list; a URL that is neither a page nor media does not
  // start a visit.
  h.entryPage = d->pages && pageEntry && (u.isPage || h.isMedia);
  h.brokenLink = status == 404 && urlEntry;
  CountHitReferrer(h, names);
}

// Tells whether the client lists may be counted on a thread of their own. Each setting refused
// here makes some step use the log entry or the client list alongside the other counting.
bool ClientSideMayRunApart() {
  const SettingsRecord& s = gSettings;
  if (s.AnalysisMode == kAnalysisModeStreaming) return false;   // clips join client and page
  if ((s.dnr & 1) && (s.dnr & 4)) return false;                 // lookups read the clients
  if (s.clustering_enabled) return false;
  // A filter on the session's first referral reads the client list.
  const int count = s.filterIn.count < kPatternListSlots ? s.filterIn.count : kPatternListSlots;
  for (int i = 0; i < count; ++i)
    if (s.filterIn.slot[i][0] == '9') return false;
  return true;
}

// Counts the client with its session, then the agent, entry-page, destination and protocol lists.
// The session comes first because its outcome adds flags to the local mask that the following
// lists need.
void CountHitClientSide(const HitClientSide& h, const HitBatchNames* names) {
  DomainStats* const d = h.domain;
  LogEntry* const e = h.entry;
  const int64_t bytes = h.bytes;
  const int64_t bytesIn = h.bytesIn;
  const int32_t t = h.time;
  const int status = h.status;
  int mask = h.mask;

  // A new session keeps the hit's referrer entry.
  if (d->client) {
    // The list's timeout and cursor act as inputs of the session call below, so they must be set
    // before it. The timeout is a media hit's duration and 0 for others; without a URL entry the
    // former value stays.
    if (h.setsTimeout) d->client->sessionTimeout = h.sessionTimeout;
    d->client->cursor = static_cast<int32_t>(h.referCursor);
  }

  // Client and session.
  StatList* const clients = h.clientKey ? d->client : nullptr;
  StatEntry* clientEntry = nullptr;
  bool newSession = false;
  if (clients) {
    const int32_t before = clients->used;
    clientEntry = AddStatHitSessionAt(clients, bytes, bytesIn, h.clientKey, h.clientHash, t,
                                      mask | kCountTrackSession | kCountSessionReferrer | 4, -1, h.pageCode,
                                      h.errorStatus, names ? names->client : nullptr);
    if (clientEntry) {
      // A larger used count means the client was just added. The value -1 makes the lower 16 bits
      // 65535, standing for no agent seen yet, where a 0 would look like the agent at index 0.
      if (clients->used > before) clientEntry->visitors = -1;
      StatEntry* const pageEntry = e ? EntryAtPosition(h.pageList, h.pagePosition) : nullptr;
      if (e && gSettings.AnalysisMode == kAnalysisModeStreaming && h.isMedia && pageEntry) {
        ClipHitInfo clip{e->start_time, e->play_duration, e->events.empty() ? nullptr : e->events.data(),
                         bytes, e->client_cpu && e->player_language, LogFormatCode};
        TrackClipEvents(clients, clientEntry, pageEntry, clip, t, status);
      }
      newSession = clients->sessionState != 0;
      if (clients->sessionState == 2) SpillClosedSessions(clientEntry->session, kSpillMinimumEvents);
      if (newSession) {
        if (d->refer && clientEntry->session)
          SetSessionReferrer(clientEntry->session, static_cast<uint32_t>(clients->cursor));
        // Set after the client was counted, so the agent, destination and protocol lists add a
        // session for this hit.
        mask |= kCountNewSession;
        // The referrer was counted before it was known that a session begins, so its sessions are
        // added afterwards by position.
        if (h.referPosition >= 0) {
          AddSessionLater(d->refer, h.referPosition);
          AddSessionLater(d->rsite, h.rsitePosition);
        }
      }
    }
  }

  // Agent.
  StatEntry* browserEntry = nullptr;
  StatEntry* operEntry = nullptr;
  StatEntry* agentEntry = nullptr;  // unrecognised agent or media player
  StatList* agentList = nullptr;
  if (h.agentKind != kAgentNone) {
    if (d->oper && h.os) {
      operEntry = AddStatHitWithHash(d->oper, bytes, bytesIn, h.os, h.osHash, t, mask, -1);
      if (operEntry) operEntry->kind = static_cast<uint8_t>(h.osCode);
    }
    switch (h.agentKind) {
      case kAgentBrowser:
        browserEntry = AddStatHitWithHash(d->browser, bytes, bytesIn, h.agentName, h.agentHash, t, mask, h.agentCode);
        break;
      case kAgentRobot:
        CountListUpdate({.how = kDeferAddHitWithHash, .list = d->robot, .name = h.agentName, .hash = h.agentHash},
                        {bytes, bytesIn, t, mask});
        break;
      case kAgentPlayer:
        agentEntry = AddStatHitWithHash(d->mplayers, bytes, bytesIn, h.agentName, h.agentHash, t, mask, h.agentCode);
        agentList = d->mplayers;
        break;
      default:
        agentEntry = AddStatHitWithHash(d->unrecagent, bytes, bytesIn, h.agentName, h.agentHash, t, mask, -1);
        agentList = d->unrecagent;
        break;
    }
  }

  // Visitors of agents, remembered per client.
  if (clientEntry) {
    // The client remembers the low byte of the index of its last browser. While it holds 5,
    // further hits of browser 5 add no visitor; a hit of browser 7 adds one and stores 7. The
    // system below works the same way through kind2.
    if (browserEntry && clientEntry->kind != (browserEntry->index & 0xFF)) {
      ++browserEntry->visitors;
      ++d->browser->visitors;
      clientEntry->kind = static_cast<uint8_t>(browserEntry->index & 0xFF);
    }
    if (operEntry && clientEntry->kind2 != (operEntry->index & 0xFF)) {
      ++operEntry->visitors;
      ++d->oper->visitors;
      clientEntry->kind2 = static_cast<uint8_t>(operEntry->index & 0xFF);
    }
    // The lower 16 bits of the client's visitors field remember the last player or unrecognised
    // agent, and the upper 16 are preserved. A new client's 0xFFFFFFFF becomes 0xFFFF0003 after
    // the agent at index 3.
    if (agentEntry && (clientEntry->visitors & 0xFFFF) != (agentEntry->index & 0xFFFF)) {
      ++agentEntry->visitors;
      ++agentList->visitors;
      clientEntry->visitors = static_cast<int32_t>((static_cast<uint32_t>(clientEntry->visitors) & 0xFFFF0000u) |
                                                   (static_cast<uint32_t>(agentEntry->index) & 0xFFFFu));
    }
  }

  // Entry pages: the first page of a session.
  if (h.entryPage) {
    // The first page is credited to the page and the URL entry, and to the status entry if the hit
    // failed. These were counted by the URL side, so the addition goes by position.
    if (newSession) {
      AddPageLater(h.pageList, h.pagePosition);
      AddPageLater(d->url, h.urlPosition);
      if (h.errorStatus) AddPageLater(d->errtoprefs, h.errorPosition);
    }
    mask |= kCountPage;
  }

  // Destination and protocol.
  if (h.destination)
    CountListUpdate({.how = kDeferAddHit, .list = d->src, .name = h.destination}, {bytes, bytesIn, t, mask});
  if (h.protocol)
    CountListUpdate({.how = kDeferAddHit, .list = d->prot, .name = h.protocol, .key = h.errorStatus ? status : -1},
                    {bytes, bytesIn, t, mask});

  // What follows needs the log entry and a hit whose time was usable; the lists above have been
  // counted either way.
  if (!h.tail || !e) return;

  // Clusters.
  const SettingsRecord& s = gSettings;
  if (s.clustering_enabled && s.defineCluster.count > 0 && d->clusters && e->file) {
    NameBuffer cluster;
    if (MatchClusterDefinition(e->vhost, e->file, s.defineCluster.slot, s.defineCluster.count, cluster.text,
                               sizeof cluster.text))
      CountListUpdate({.how = kDeferAddHit, .list = d->clusters, .name = cluster.text},
                      {bytes, bytesIn, t, mask | (status == 304 ? kCountVisitor : 0)});
  }

  // Background reverse lookups.
  if ((s.dnr & 1) && (s.dnr & 4)) ResolveNewClients(d);
}

// ---- Tallies of block workers ----

void HitTally::Clear() {
  // The vector is moved out and back around the reset, so its allocated memory serves the next
  // block; assigning a fresh tally alone would give it up.
  hitTimes.clear();
  std::vector<int32_t> times = std::move(hitTimes);
  *this = HitTally{};
  hitTimes = std::move(times);
}

void NoteHitDay(DomainStats* d, int32_t t) {
  AssertRunThread();
  // Zero means that no day is known yet. The last day needs no such case, as the comparison below
  // raises it from 0. Times 50, 20 and 90 give a first day of 20 and a last day of 90.
  if (d->firstDay == 0) {
    d->firstDay = t;
    if (gRunTotals.first_day == 0) gRunTotals.first_day = gRunTotals.last_day = t;
  }
  if (t < d->firstDay) d->firstDay = t;
  if (t > d->lastDay) d->lastDay = t;
  // A hit without a time does not move the run's range.
  if (t != 0) {
    if (t < gRunTotals.first_day || gRunTotals.first_day == 0) gRunTotals.first_day = t;
    if (t > gRunTotals.last_day) gRunTotals.last_day = t;
  }
}

// Adds one block's tally on the run's thread. With a null domain the run's totals and counters
// still grow. The tally is not cleared, so adding it twice would count its hits twice.
void AddHitTally(const HitTally& y, DomainStats* d, int32_t& hitTime) {
  AssertRunThread();
  RunTotals& r = gRunTotals;
  RunCounters& c = gRunCounters;
  if (d) {
    // Replays the times that CountHitTotals set aside, giving the same day ranges as direct
    // counting.
    for (const int32_t t : y.hitTimes) NoteHitDay(d, t);
    d->hits += y.hits;
    d->bytes = AddSaturated64(d->bytes, y.bytes);
    d->bytesIn = AddSaturated64(d->bytesIn, y.bytesIn);
    d->cachedHits += y.notModified;
    d->temporaryRedirects += y.temporaryRedirects;
    d->notFound += y.notFound;
    d->errors += y.errors;
    d->ignoredHits += y.ignored;
    d->badLines += y.badLines;
  }
  r.hits += y.hits;
  r.bytes = AddSaturated64(r.bytes, y.bytes);
  r.bytes_in = AddSaturated64(r.bytes_in, y.bytesIn);
  r.not_modified += y.notModified;
  r.temporary_redirects += y.temporaryRedirects;
  r.not_found += y.notFound;
  r.errors += y.errors;
  c.unrecognised_lines += y.unrecognised;
  c.db_range_skips += y.dbRangeSkips;
  c.date_range_skips += y.dateRangeSkips;
  c.future_skips += y.futureSkips;
  c.times_out_of_range += y.timeOutOfRange;
  c.zero_byte_skips += y.zeroByteSkips;
  c.filter_skips += y.filterSkips;
  // The run's range is only widened: the earlier first time and the later last time win.
  if (y.logFirstTime < c.log_first_time) c.log_first_time = y.logFirstTime;
  if (y.logLastTime > c.log_last_time) c.log_last_time = y.logLastTime;
  NoClientLines += y.noClientLines;
  // A block without a timed line leaves the caller's value alone, so the value comes from the last
  // timed tally added, and tallies should be added in log order.
  if (y.timed) hitTime = y.lastTime;
}
