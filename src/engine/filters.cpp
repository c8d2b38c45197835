/*
 * Tests a hit against ordered lists of text patterns and cleans up the host and file names that
 * logs supply. The filter half turns a rule's leading digit into a field of the entry, and digit 9
 * goes through the client and referrer lists to the referrer that began the session. The lookup
 * half walks items in order, passes over those starting with '!', and returns a pointer into the
 * first matching item or into the URL itself, so results live no longer than those buffers. Two
 * lookups also edit the URL in place.
 */
#include "engine/filters.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/paths.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/domains.h"
#include "engine/engine_settings.h"
#include "engine/engine_state.h"
#include "engine/logentry.h"

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

// A pattern piece copied out of an item so that it ends where the item's
// separator was.
struct Piece {
  char text[kPatternSlotSize];
  // Longer pieces are cut to the slot size less one, leaving room for the terminator that the
  // matching functions rely on.
  Piece(const char* start, size_t length) {
    if (length >= sizeof text) length = sizeof text - 1;
    memcpy(text, start, length);
    text[length] = 0;
  }
};

// Null means the digit names no field, while a missing field gives "", so the caller can tell an
// unusable rule from an empty value.
const char* FilterField(DomainStats* domain, const LogEntry* e, char digit) {
  switch (digit) {
    case '0': return OrEmpty(e->url);
    case '1': return OrEmpty(e->client);
    case '2': return OrEmpty(e->agent);
    case '3': return OrEmpty(e->referrer);
    case '4': return OrEmpty(e->status);
    case '5': return OrEmpty(e->vhost);
    case '6': return OrEmpty(e->cookie);
    case '7': return OrEmpty(e->user);
    case '8': return OrEmpty(e->method);
    case '9': return OrEmpty(FirstReferralOfSession(domain, e));
    default: return nullptr;
  }
}

bool PatternHolds(const char* field, const char* pattern, int ignoreCase) {
  // A lone "-" stands for an empty field, the way logs write a missing value; other text goes to
  // the wildcard match.
  if (pattern[0] == '-' && pattern[1] == 0 && field[0] == 0) return true;
  return WildcardMatch(field, pattern, ignoreCase) != 0;
}

}  // namespace

// Returns 1 when the entry fails the rules, 0 when it passes or there is nothing to test.
// Neighbouring items with the same digit form one group: alternatives within it are ORed, groups
// are ANDed. Equal digits separated by another digit therefore make separate groups that must both
// hold.
int MatchFilterRules(DomainStats* domain, const LogEntry* entry, PatternItems items, int count, int ignoreCase) {
  if (!entry || !items) return 0;
  int i = 0;
  while (i < count) {
    const char digit = items[i][0];
    bool anyPlain = false, plainMatched = false, negated = false;
    int j = i;
    for (; j < count && items[j][0] == digit; ++j) {
      const char* field = FilterField(domain, entry, digit);
      if (!field) continue;  // not a field digit: ignored
      const char* pattern = items[j] + 1;
      if (pattern[0] == '!') {
        if (PatternHolds(field, pattern + 1, ignoreCase)) negated = true;
      } else {
        anyPlain = true;
        if (PatternHolds(field, pattern, ignoreCase)) plainMatched = true;
      }
    }
    // With plain rules A and B and negated rule C, the group passes if A or B matches and C does
    // not. A group of negated rules alone needs no positive match.
    if ((anyPlain && !plainMatched) || negated) return 1;
    i = j;
  }
  return 0;
}

// The count is capped at the number of slots so that the walk stays inside the settings' array;
// case is ignored.
int ApplyAdvancedFilters(DomainStats* domain, const LogEntry* entry) {
  const int count = gSettings.filterIn.count;
  if (count <= 0) return 0;
  return MatchFilterRules(domain, entry, gSettings.filterIn.slot, count < kPatternListSlots ? count : kPatternListSlots,
                          1);
}

// Falls back to the hit's own referrer whenever no running session with a known referrer is found.
// ClientKey must already belong to this hit, since it takes precedence over the entry's client.
const char* FirstReferralOfSession(DomainStats* domain, const LogEntry* entry) {
  if (!entry) return nullptr;
  if (!domain || !domain->client || !domain->refer || !entry->client) return entry->referrer;
  // The client list is keyed by the normalised client name of this hit.
  StatEntry* c = FindStat(domain->client, ClientKey[0] ? ClientKey : entry->client);
  if (!c || c->sessions < 1 || !c->session) return entry->referrer;
  // Widened to 64 bits so the subtraction cannot overflow; the absolute value also accepts a hit
  // logged out of order. With a 30 minute session, a gap of 1800 seconds still belongs to it and
  // 1801 does not.
  int64_t gap = static_cast<int64_t>(entry->hit_time) - c->lastHit;
  if (gap < 0) gap = -gap;
  if (gap > static_cast<int64_t>(EngineSessionTimeMinutes()) * 60) return entry->referrer;
  if (c->session->sessionReferrer == 0) return entry->referrer;
  StatEntry* r = FindStatByHash(domain->refer, c->session->sessionReferrer);
  return r ? GetName(r) : entry->referrer;
}

// Resumes at *position and leaves it past the item just tried, so repeated calls yield one match
// after another; start it at 0.
const char* NextGroupMatch(char* url, PatternItems items, int* position, int count, int ignoreCase) {
  if (!url || !items || !position) return nullptr;
  while (*position < count) {
    const char* item = items[(*position)++];
    if (item[0] == '!') continue;
    const char* eq = strrchr(item, '=');
    if (!eq) continue;
    Piece pattern(item, static_cast<size_t>(eq - item));
    const char* name = eq + 1;
    // For item "cat=?" and URL "/p?cat=5&x=1", the segment found is "cat=5" and "5" is returned.
    // The URL is cut there to "/p?cat=5", so it must be writable.
    if (name[0] == '?') {
      char* at = strstr(url, pattern.text);
      if (!at || !pattern.text[0]) continue;
      char* end = at + strcspn(at, "&;");
      char* value = nullptr;
      for (char* p = at; p < end; ++p)
        if (*p == '=') value = p + 1;
      if (!value) return nullptr;
      *end = 0;
      return value;
    }
    if (WildcardMatch(url, pattern.text, ignoreCase)) return name;
  }
  return nullptr;
}

// An item reads "name,impression,...,click". The impression pattern is tried first, so a URL
// fitting both gives kind 0, not 2; without a match *kind is left as it was.
const char* MatchAdvertPattern(const char* url, PatternItems items, int* kind, int count, int ignoreCase) {
  if (!url || !items) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = items[i];
    if (item[0] == '!') continue;
    const char* first = strchr(item, ',');
    if (!first) continue;
    const char* second = strchr(first + 1, ',');
    const char* last = strrchr(item, ',');
    Piece impression(first + 1, second ? static_cast<size_t>(second - first - 1) : strlen(first + 1));
    if (impression.text[0] && WildcardMatch(url, impression.text, ignoreCase)) {
      if (kind) *kind = 0;
      return item;
    }
    // The click pattern runs to the item's end and needs no copy; an empty one is skipped.
    if (second && last[1] && WildcardMatch(url, last + 1, ignoreCase)) {
      if (kind) *kind = 2;
      return item;
    }
  }
  return nullptr;
}

const char* MatchCampaignPattern(const char* text, PatternItems items, int* number, int count, int ignoreCase) {
  if (!text || !items) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = items[i];
    if (item[0] == '!') continue;
    const char* first = strchr(item, ',');
    if (!first) continue;
    const char* second = strchr(first + 1, ',');
    Piece pattern(first + 1, second ? static_cast<size_t>(second - first - 1) : strlen(first + 1));
    if (pattern.text[0] && WildcardMatch(text, pattern.text, ignoreCase)) {
      // "Spring,/promo*,12" gives 12; an item without a second comma gives 0.
      if (number) *number = second ? atoi(second + 1) : 0;
      return item;
    }
  }
  return nullptr;
}

const char* MapByPattern(const char* text, PatternItems items, int count, int ignoreCase) {
  if (!text || !items) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = items[i];
    if (item[0] == '!') continue;
    // Splitting at the last '=' lets the pattern contain one: "a=b=Name" maps "a=b" to "Name".
    const char* eq = strrchr(item, '=');
    if (!eq) continue;
    Piece pattern(item, static_cast<size_t>(eq - item));
    if (WildcardMatch(text, pattern.text, ignoreCase)) return eq + 1;
  }
  return nullptr;
}

// Items read "host=name" or "host/prefix=name". Here the split is at the first '=', so the name
// may hold further ones, and a prefix match also removes the prefix from the URL.
const char* MapHostPathPattern(const char* host, char* url, PatternItems items, int count, int ignoreCase) {
  if (!host || !items) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = items[i];
    if (item[0] == '!') continue;
    const char* eq = strchr(item, '=');
    if (!eq) continue;
    const char* slash = strchr(item, '/');
    // A '/' after the '=' is part of the name, not the start of a path prefix.
    if (slash && slash > eq) slash = nullptr;
    Piece hostPattern(item, static_cast<size_t>((slash ? slash : eq) - item));
    if (!WildcardMatch(host, hostPattern.text, ignoreCase)) continue;
    if (!slash) return eq + 1;
    const size_t prefixLength = static_cast<size_t>(eq - slash);
    if (!url || StrNICompare(url, slash, prefixLength) != 0) continue;
    // Keep the prefix's final '/' so the URL still begins with one.
    const size_t cut = slash[prefixLength - 1] == '/' ? prefixLength - 1 : prefixLength;
    // For "host/shop/=Shop" the prefix "/shop/" has 6 characters but 5 are cut, turning
    // "/shop/cart" into "/cart". The ranges overlap, hence memmove; the extra 1 moves the
    // terminator.
    memmove(url, url + cut, strlen(url + cut) + 1);
    return eq + 1;
  }
  return nullptr;
}

int HostOfName(const char* name, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  out[0] = 0;
  if (!name) return 0;
  if (strncmp(name, "http", 4) == 0) name += 4;
  while (*name == '/' || *name == ':' || *name == '\\') ++name;
  size_t n = 0;
  for (; name[n] && name[n] != '/' && name[n] != ':' && name[n] != '\\' && n + 1 < outSize; ++n)
    out[n] = static_cast<char>(tolower(static_cast<unsigned char>(name[n])));
  // One trailing dot is dropped so that "site.org." and "site.org" give the same name.
  if (n > 0 && out[n - 1] == '.') --n;
  out[n] = 0;
  return static_cast<int>(n);
}

// With fileFlag the name is a path and its lowercased file name is the result; otherwise it is
// reduced to its host, with a fixed text for a null or empty name.
char* GetLogDomainName(const char* name, char* out, size_t outSize, int fileFlag) {
  if (!out || outSize == 0) return out;
  out[0] = 0;
  if (fileFlag) {
    const char* file = PathFileName(name ? name : "");
    size_t n = 0;
    for (; file && file[n] && n + 1 < outSize; ++n)
      out[n] = static_cast<char>(tolower(static_cast<unsigned char>(file[n])));
    out[n] = 0;
    return out;
  }
  if (!name || !name[0]) {
    StrCopyBounded(out, "unknown host", outSize - 1);
    return out;
  }
  HostOfName(name, out, outSize);
  return out;
}

bool HasControlCharacter(const char* text) {
  // Bytes from 128 up count as well, so UTF-8 text outside ASCII gives true; null is read as empty
  // and gives false.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p)
    if (*p < 32 || *p > 127) return true;
  return false;
}
