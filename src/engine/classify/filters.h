// Filters and pattern lists: whether a parsed hit is counted at all, and the
// look-ups that give a hit a content group, advert, campaign, referrer or
// domain name. Every item is one slot of a settings pattern list; an item
// beginning with '!' is passed over by every look-up but the filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings_record.h"

struct DomainStats;
struct LogEntry;

using PatternItems = const char (*)[kPatternSlotSize];

// 1 when the hit is rejected by the settings' filter list, 0 when counted.
// `clientKey` is the key of the hit's client entry (empty: the client text).
int ApplyAdvancedFilters(DomainStats* domain, const LogEntry* entry, const char* clientKey);
int MatchFilterRules(DomainStats* domain, const LogEntry* entry, const char* clientKey, PatternItems items,
                     int count, int ignoreCase);
// The referrer of the session this hit continues, else the hit's own.
const char* FirstReferralOfSession(DomainStats* domain, const LogEntry* entry, const char* clientKey);

// The next group ("pattern=name") matching the URL from *position on, which
// is left behind the item tried last. A "?name" group takes the value of
// that query parameter and cuts the URL behind it. NULL when none is left.
const char* NextGroupMatch(char* url, PatternItems items, int* position, int count, int ignoreCase);
// A group list made ready once for many texts: each item's name, and for a
// pattern of '*' and plain characters its folded text and star positions.
struct CompiledGroupPattern {
  const char* item;   // the item as it stands
  const char* name;   // behind its last '='; null for an item passed over
  uint32_t nameHash;  // HashitName of the name
  bool starOnly;      // matched on the folded text by its pieces
  uint16_t length;    // of the folded pattern
  uint64_t bytes;     // ByteMask of its plain characters: a text lacking one cannot match
  int16_t firstStar;  // positions of the first and last '*', -1 when none
  int16_t lastStar;
  char folded[kPatternSlotSize];
};
struct CompiledGroupPatterns {
  PatternItems items = nullptr;
  int count = 0;
  int ignoreCase = 0;
  CompiledGroupPattern pattern[kPatternListSlots];
};
// Items must stay unchanged while the compiled list is used.
void CompileGroupPatterns(CompiledGroupPatterns* out, PatternItems items, int count, int ignoreCase);
// Every group of a compiled list matching the text, in list order: what
// NextGroupMatch answers when each call gets a fresh copy of the
// text, up to the first null answer (a "?name" group whose parameter has no
// value ends the walk). found(context, name, HashitName of name) per match.
using GroupMatchFound = void (*)(void* context, const char* name, uint32_t hash);
void ForEachCompiledGroupMatch(const char* text, const CompiledGroupPatterns* patterns, GroupMatchFound found,
                               void* context);
// What an advert hit counts: its impression or its click pattern matched.
enum AdvertHitKind { kAdvertImpression = 0, kAdvertClick = 2 };
// "name,impression,click": the item matching the URL and its AdvertHitKind.
const char* MatchAdvertPattern(const char* url, PatternItems items, int* kind, int count, int ignoreCase);
// "name,pattern,number": the item matching the text and its number (0 none).
const char* MatchCampaignPattern(const char* text, PatternItems items, int* number, int count,
                                 int ignoreCase);
// "pattern=name" split at the last '=': the name of the first match, or NULL.
const char* MapByPattern(const char* text, PatternItems items, int count, int ignoreCase);
// "hostpattern[/prefix]=name": the name of the first match, or NULL. A
// matching prefix is taken off the URL, in place, keeping its final '/'.
const char* MapHostPathPattern(const char* host, char* url, PatternItems items, int count, int ignoreCase);

// Length of the lower-cased host of a name ("http://Host:80/x" gives "host").
int HostOfName(const char* name, char* out, size_t outSize);
// With fileFlag the lower-cased file-name part of the name, else its host
// ("unknown host" for an empty name). Returns out.
char* GetLogDomainName(const char* name, char* out, size_t outSize, int fileFlag);
// True when a byte is below 32 or above 127.
bool HasControlCharacter(const char* text);
