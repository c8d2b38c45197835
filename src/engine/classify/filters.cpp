#include "engine/classify/filters.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <string>

#include "common/hash.h"
#include "common/paths.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_settings.h"
#include "engine/core/engine_state.h"
#include "engine/reading/logentry.h"

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

// A pattern piece copied out of an item so that it ends where the item's
// separator was.
struct Piece {
  char text[kPatternSlotSize];
  Piece(const char* start, size_t length) {
    if (length >= sizeof text) length = sizeof text - 1;
    memcpy(text, start, length);
    text[length] = 0;
  }
};

const char* FilterField(DomainStats* domain, const LogEntry* e, const char* clientKey, char digit) {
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
    case '9': return OrEmpty(FirstReferralOfSession(domain, e, clientKey));
    default: return nullptr;
  }
}

bool PatternHolds(const char* field, const char* pattern, int ignoreCase) {
  if (pattern[0] == '-' && pattern[1] == 0 && field[0] == 0) return true;
  return WildcardMatch(field, pattern, ignoreCase) != 0;
}

}  // namespace

int MatchFilterRules(DomainStats* domain, const LogEntry* entry, const char* clientKey, PatternItems items,
                     int count, int ignoreCase) {
  if (!entry || !items) return 0;
  int i = 0;
  while (i < count) {
    const char digit = items[i][0];
    bool anyPlain = false, plainMatched = false, negated = false;
    int j = i;
    for (; j < count && items[j][0] == digit; ++j) {
      const char* field = FilterField(domain, entry, clientKey, digit);
      if (!field) continue;  // not a field digit: ignored
      const char* pattern = items[j] + 1;
      if (pattern[0] == '!') {
        if (PatternHolds(field, pattern + 1, ignoreCase)) negated = true;
      } else {
        anyPlain = true;
        if (PatternHolds(field, pattern, ignoreCase)) plainMatched = true;
      }
    }
    if ((anyPlain && !plainMatched) || negated) return 1;
    i = j;
  }
  return 0;
}

int ApplyAdvancedFilters(DomainStats* domain, const LogEntry* entry, const char* clientKey) {
  const int count = gSettings.filterIn.count;
  if (count <= 0) return 0;
  return MatchFilterRules(domain, entry, clientKey, gSettings.filterIn.slot,
                          count < kPatternListSlots ? count : kPatternListSlots, 1);
}

const char* FirstReferralOfSession(DomainStats* domain, const LogEntry* entry, const char* clientKey) {
  if (!entry) return nullptr;
  if (!domain || !domain->client || !domain->refer || !entry->client) return entry->referrer;
  // The client list is keyed by the normalised client name of this hit.
  StatEntry* c = FindStat(domain->client, clientKey && clientKey[0] ? clientKey : entry->client);
  if (!c || c->sessions < 1 || !c->session) return entry->referrer;
  int64_t gap = static_cast<int64_t>(entry->hit_time) - c->lastHit;
  if (gap < 0) gap = -gap;
  if (gap > static_cast<int64_t>(EngineSessionTimeMinutes()) * 60) return entry->referrer;
  if (c->session->sessionReferrer == 0) return entry->referrer;
  StatEntry* r = FindStatByHash(domain->refer, c->session->sessionReferrer);
  return r ? GetName(r) : entry->referrer;
}

namespace {

// Texts up to this length are folded into a stack buffer for matching.
constexpr size_t kFoldedTextSize = 1024;

// With ignoreCase 'a'-'z' become 'A'-'Z', as the general matcher compares.
// False when the text does not fit.
bool FoldInto(const char* text, size_t length, int ignoreCase, char* out, size_t outSize) {
  if (length >= outSize) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    out[i] = (ignoreCase && c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  out[length] = 0;
  return true;
}

// The characters of a text as bits (byte modulo 64, so a bit stands for a
// few characters): a pattern whose bits are not all in a text's cannot match
// it.
uint64_t ByteMask(const char* text, size_t length) {
  uint64_t mask = 0;
  for (size_t i = 0; i < length; ++i) mask |= uint64_t{1} << (static_cast<unsigned char>(text[i]) & 63);
  return mask;
}

// A star-only pattern against a text, both folded alike: the piece before
// the first '*' starts the text, the piece after the last ends it, the
// pieces between follow in order, each at its first place (the first place
// never loses a match). firstStar and lastStar are the pattern's first and
// last '*', both null when it has none.
// Pattern pieces are a few bytes: a plain loop beats a library call.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool StarOnlyMatchAt(const char* text, size_t textLength, const char* pattern, size_t patternLength,
                     const char* firstStar, const char* lastStar) {
  if (textLength == 0 || patternLength == 0) return false;
  const char* p = pattern;
  const char* const pEnd = pattern + patternLength;
  if (!firstStar) return textLength == patternLength && SameBytes(text, p, patternLength);
  const char* t = text;
  const char* tEnd = text + textLength;
  const size_t lead = static_cast<size_t>(firstStar - p);
  if (textLength < lead || !SameBytes(t, p, lead)) return false;
  t += lead;
  const size_t trail = static_cast<size_t>(pEnd - lastStar - 1);
  if (static_cast<size_t>(tEnd - t) < trail || !SameBytes(tEnd - trail, lastStar + 1, trail)) return false;
  tEnd -= trail;
  for (p = firstStar + 1; p < lastStar;) {
    const char* next = static_cast<const char*>(memchr(p, '*', static_cast<size_t>(lastStar - p) + 1));
    const size_t n = static_cast<size_t>(next - p);
    if (n > 0) {
      // Pieces are short: a first-character scan beats a general search.
      if (static_cast<size_t>(tEnd - t) < n) return false;
      const char* const lastStart = tEnd - n;
      const char first = p[0];
      const char* at = t;
      while (at <= lastStart && (*at != first || !SameBytes(at + 1, p + 1, n - 1))) ++at;
      if (at > lastStart) return false;
      t = at + n;
    }
    p = next + 1;
  }
  return true;
}

bool StarOnlyMatch(const char* text, size_t textLength, const char* pattern, size_t patternLength) {
  if (textLength == 0 || patternLength == 0) return false;
  const char* firstStar = static_cast<const char*>(memchr(pattern, '*', patternLength));
  const char* lastStar = nullptr;
  if (firstStar) {
    lastStar = pattern + patternLength - 1;
    while (*lastStar != '*') --lastStar;
  }
  return StarOnlyMatchAt(text, textLength, pattern, patternLength, firstStar, lastStar);
}

// A "?name" group: the value of the query parameter the pattern names, with
// the URL cut behind it; null when the parameter has no value.
const char* QueryGroupValue(char* url, const char* pattern, bool* tried) {
  *tried = false;
  char* at = strstr(url, pattern);
  if (!at || !pattern[0]) return nullptr;
  *tried = true;
  char* end = at + strcspn(at, "&;");
  char* value = nullptr;
  for (char* p = at; p < end; ++p)
    if (*p == '=') value = p + 1;
  if (!value) return nullptr;
  *end = 0;
  return value;
}

}  // namespace

const char* NextGroupMatch(char* url, PatternItems items, int* position, int count, int ignoreCase) {
  if (!url || !items || !position) return nullptr;
  // The URL folded once for every star-only pattern; the URL only changes
  // when a "?name" group answers, and that ends the call.
  const size_t urlLength = strlen(url);
  char foldedUrl[kFoldedTextSize];
  const bool urlFolded = FoldInto(url, urlLength, ignoreCase, foldedUrl, sizeof foldedUrl);
  while (*position < count) {
    const char* item = items[(*position)++];
    if (item[0] == '!') continue;
    const char* eq = strrchr(item, '=');
    if (!eq) continue;
    const char* name = eq + 1;
    if (urlFolded && name[0] != '?') {
      // Folded and checked in one pass; a star-only pattern needs nothing more.
      size_t length = static_cast<size_t>(eq - item);
      if (length >= kPatternSlotSize) length = kPatternSlotSize - 1;
      char folded[kPatternSlotSize];
      bool starOnly = length > 0;
      for (size_t i = 0; i < length && starOnly; ++i) {
        const char c = item[i];
        if (c == '?' || c == '[' || c == '\\' || c == '#' || c == '(') starOnly = false;
        folded[i] = (ignoreCase && c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      }
      if (starOnly) {
        if (StarOnlyMatch(foldedUrl, urlLength, folded, length)) return name;
        continue;
      }
    }
    Piece pattern(item, static_cast<size_t>(eq - item));
    if (name[0] == '?') {
      bool tried = false;
      const char* value = QueryGroupValue(url, pattern.text, &tried);
      if (!tried) continue;
      return value;
    }
    if (WildcardMatch(url, pattern.text, ignoreCase)) return name;
  }
  return nullptr;
}

void CompileGroupPatterns(CompiledGroupPatterns* out, PatternItems items, int count, int ignoreCase) {
  if (!out) return;
  if (!items || count < 0) count = 0;
  if (count > kPatternListSlots) count = kPatternListSlots;
  out->items = items;
  out->count = count;
  out->ignoreCase = ignoreCase;
  for (int i = 0; i < count; ++i) {
    CompiledGroupPattern& p = out->pattern[i];
    const char* item = items[i];
    p.item = item;
    p.name = nullptr;
    p.nameHash = 0;
    p.starOnly = false;
    if (item[0] == '!') continue;
    const char* eq = strrchr(item, '=');
    if (!eq) continue;
    p.name = eq + 1;
    p.nameHash = HashitName(p.name, nullptr);
    if (p.name[0] == '?') continue;
    size_t length = static_cast<size_t>(eq - item);
    if (length >= kPatternSlotSize) length = kPatternSlotSize - 1;
    bool starOnly = length > 0;
    int firstStar = -1, lastStar = -1;
    for (size_t i2 = 0; i2 < length && starOnly; ++i2) {
      const char c = item[i2];
      if (c == '?' || c == '[' || c == '\\' || c == '#' || c == '(') starOnly = false;
      if (c == '*') {
        if (firstStar < 0) firstStar = static_cast<int>(i2);
        lastStar = static_cast<int>(i2);
      }
      p.folded[i2] = (ignoreCase && c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    if (!starOnly) continue;
    p.folded[length] = 0;
    p.bytes = 0;
    for (size_t i2 = 0; i2 < length; ++i2)
      if (p.folded[i2] != '*') p.bytes |= ByteMask(p.folded + i2, 1);
    p.starOnly = true;
    p.length = static_cast<uint16_t>(length);
    p.firstStar = static_cast<int16_t>(firstStar);
    p.lastStar = static_cast<int16_t>(lastStar);
  }
}

namespace {

// A star-only pattern against folded text with the text's ByteMask; the
// characters present and the first and last bytes are looked at before the
// pieces (most patterns are "*.xyz" or "*.xyz.*").
inline bool CompiledStarOnlyMatch(const CompiledGroupPattern& p, const char* folded, size_t length, uint64_t bytes) {
  if (length == 0 || p.length == 0 || (p.bytes & ~bytes) != 0) return false;
  if (p.firstStar != 0 && folded[0] != p.folded[0]) return false;
  if (p.lastStar != p.length - 1 && folded[length - 1] != p.folded[p.length - 1]) return false;
  const char* firstStar = p.firstStar < 0 ? nullptr : p.folded + p.firstStar;
  const char* lastStar = p.lastStar < 0 ? nullptr : p.folded + p.lastStar;
  return StarOnlyMatchAt(folded, length, p.folded, p.length, firstStar, lastStar);
}

}  // namespace

void ForEachCompiledGroupMatch(const char* text, const CompiledGroupPatterns* patterns, GroupMatchFound found,
                               void* context) {
  if (!text || !patterns || !patterns->items || !found) return;
  const int ignoreCase = patterns->ignoreCase;
  const size_t length = strlen(text);
  char folded[kFoldedTextSize];
  const bool textFolded = FoldInto(text, length, ignoreCase, folded, sizeof folded);
  const uint64_t bytes = textFolded ? ByteMask(folded, length) : 0;
  std::string cut;  // a "?name" group cuts a copy
  for (int i = 0; i < patterns->count; ++i) {
    const CompiledGroupPattern& p = patterns->pattern[i];
    if (!p.name) continue;
    if (textFolded && p.starOnly) {
      if (CompiledStarOnlyMatch(p, folded, length, bytes)) found(context, p.name, p.nameHash);
      continue;
    }
    Piece pattern(p.item, static_cast<size_t>(p.name - 1 - p.item));
    if (p.name[0] == '?') {
      cut.assign(text, length);
      bool tried = false;
      const char* value = QueryGroupValue(cut.data(), pattern.text, &tried);
      if (!tried) continue;
      if (!value) return;
      found(context, value, HashitName(value, nullptr));
      continue;
    }
    if (WildcardMatch(text, pattern.text, ignoreCase)) found(context, p.name, p.nameHash);
  }
}

namespace {

// A column of a "name,column,column..." item that a look-up tries, and what
// a match of it answers.
struct ItemColumn {
  enum Which : uint8_t { kSecond, kLastFromThird } which;
  int answer;
  bool numberBehind;  // the answer is the number behind the column (0 none)
};

constexpr ItemColumn kAdvertColumns[] = {
    {ItemColumn::kSecond, kAdvertImpression, false},
    {ItemColumn::kLastFromThird, kAdvertClick, false},
};
constexpr ItemColumn kCampaignColumns[] = {{ItemColumn::kSecond, 0, true}};

// The first item one of whose columns, tried in the table's order, holds a
// pattern matching the text; *answer tells which column matched.
template <size_t N>
const char* MatchItemColumns(const char* text, PatternItems items, int count, int ignoreCase,
                             const ItemColumn (&columns)[N], int* answer) {
  if (!text || !items) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = items[i];
    if (item[0] == '!') continue;
    const char* first = strchr(item, ',');
    if (!first) continue;
    const char* second = strchr(first + 1, ',');
    for (const ItemColumn& column : columns) {
      const char* start = first + 1;
      if (column.which == ItemColumn::kLastFromThird) {
        if (!second) continue;
        start = strrchr(item, ',') + 1;
      }
      const char* end = column.which == ItemColumn::kSecond && second ? second : start + strlen(start);
      Piece pattern(start, static_cast<size_t>(end - start));
      if (!pattern.text[0] || !WildcardMatch(text, pattern.text, ignoreCase)) continue;
      if (answer) *answer = !column.numberBehind ? column.answer : (*end == ',' ? atoi(end + 1) : 0);
      return item;
    }
  }
  return nullptr;
}

}  // namespace

const char* MatchAdvertPattern(const char* url, PatternItems items, int* kind, int count, int ignoreCase) {
  return MatchItemColumns(url, items, count, ignoreCase, kAdvertColumns, kind);
}

const char* MatchCampaignPattern(const char* text, PatternItems items, int* number, int count, int ignoreCase) {
  return MatchItemColumns(text, items, count, ignoreCase, kCampaignColumns, number);
}

const char* MapByPattern(const char* text, PatternItems items, int count, int ignoreCase) {
  if (!text || !items) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = items[i];
    if (item[0] == '!') continue;
    const char* eq = strrchr(item, '=');
    if (!eq) continue;
    Piece pattern(item, static_cast<size_t>(eq - item));
    if (WildcardMatch(text, pattern.text, ignoreCase)) return eq + 1;
  }
  return nullptr;
}

const char* MapHostPathPattern(const char* host, char* url, PatternItems items, int count, int ignoreCase) {
  if (!host || !items) return nullptr;
  for (int i = 0; i < count; ++i) {
    const char* item = items[i];
    if (item[0] == '!') continue;
    const char* eq = strchr(item, '=');
    if (!eq) continue;
    const char* slash = strchr(item, '/');
    if (slash && slash > eq) slash = nullptr;
    Piece hostPattern(item, static_cast<size_t>((slash ? slash : eq) - item));
    if (!WildcardMatch(host, hostPattern.text, ignoreCase)) continue;
    if (!slash) return eq + 1;
    const size_t prefixLength = static_cast<size_t>(eq - slash);
    if (!url || StrNICompare(url, slash, prefixLength) != 0) continue;
    // Keep the prefix's final '/' so the URL still begins with one.
    const size_t cut = slash[prefixLength - 1] == '/' ? prefixLength - 1 : prefixLength;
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
  if (n > 0 && out[n - 1] == '.') --n;
  out[n] = 0;
  return static_cast<int>(n);
}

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
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p)
    if (*p < 32 || *p > 127) return true;
  return false;
}
