/*
 * Helpers for building reports: a country link lookup, an extension test, counts over statistics
 * lists, a test for which value columns a report's layout shows, and the ordering of domains. The
 * lookups work by scanning text: joined page lines for the link, fixed-width slots for extensions,
 * a comma-separated layout for columns. Domain sorting runs from a numeric setting through a
 * comparator choice to QuickSort, which reorders an array of pointers in place. The comparators
 * share one contract: the order goes out through the result pointer, and the return value is
 * always null.
 */
#include "reports/report_utils.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/sort.h"
#include "engine/lists/statlist.h"
#include "reports/country_pages.h"
#include "reports/domain_record.h"
#include "engine/lists/report_domain.h"
#include "settings/lang_strings.h"
#include "settings/report_definitions.h"
#include "settings/report_info.h"
#include "settings/settings_record.h"

const char* CountryFactSheetSite = "https://www.cia.gov/library/publications/the-world-factbook/";

namespace {


// Joined once, on the first call, so that a search can match across line boundaries; the reference
// stays valid for later calls.
const std::string& CountryPageText() {
  static const std::string text = [] {
    std::string all;
    for (const char* line : CountryPageLines) all += line;
    return all;
  }();
  return text;
}

// QuickSort elements are themselves pointers, so a comparator receives the address of a
// DomainStats pointer and must dereference once.
DomainStats* Deref(const void* p) { return p ? *static_cast<DomainStats* const*>(p) : nullptr; }

// Reduces a 64-bit difference to its sign, since narrowing it to int could lose it: a difference
// of 4294967296 would become 0.
int Sign64(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int64_t ClientEntries(DomainStats* d) { return GetStatCount(GetDomainList(d, kListClient)); }
int64_t ClientPages(DomainStats* d) { return GetTotalPages(GetDomainList(d, kListClient)); }

}  // namespace



// Finds the first case-sensitive occurrence of the name, then steps back to the nearest '=' to
// reach the quoted target before it. In ="ab.html">Name the result is the site prefix plus
// ab.html. Returns null if any piece is absent; a result too long for the buffer is cut and still
// returned.
const char* GetCountryFactSheetLink(const char* name, char* out, size_t outSize) {
  if (!name || !name[0] || !out || outSize == 0) return nullptr;
  const std::string& text = CountryPageText();
  size_t at = text.find(name);
  if (at == std::string::npos) return nullptr;
  size_t eq = text.rfind('=', at);
  if (eq == std::string::npos || eq + 1 >= text.size() || text[eq + 1] != '"') return nullptr;
  size_t start = eq + 2;
  size_t end = text.find('"', start);
  if (end == std::string::npos) return nullptr;
  snprintf(out, outSize, "%s%.*s", CountryFactSheetSite, static_cast<int>(end - start),
           text.c_str() + start);
  return out;
}

// Returns 0 on a match and 1 otherwise, including for null arguments. The list consists of 8-byte
// slots and ends at a slot whose first byte is 0.
int CheckExtensionList(const char* text, const char* list) {
  if (!text || !list) return 1;
  for (const char* entry = list; entry[0]; entry += 8) {
    int i = 0;
    // A full 8-character entry has no terminator, hence the bound. If the text ends first, its NUL
    // differs from the entry's character and stops the loop.
    while (i < 8 && entry[i] &&
           tolower(static_cast<unsigned char>(entry[i])) ==
               tolower(static_cast<unsigned char>(text[i])))
      ++i;
    // Reaching the entry's end is enough, so entries match as prefixes, ignoring case: "htm"
    // accepts "html".
    if (i == 8 || !entry[i]) return 0;
  }
  return 1;
}

int CountEntriesWithLastHit(StatList* list) {
  int n = 0;
  for (int32_t i = 0; i < GetStatCount(list); ++i) {
    StatEntry* e = GetStatEntry(list, i);
    if (!e) break;
    if (e->lastHit) ++n;
  }
  return n;
}

int CountEntriesWithPages(StatList* list) {
  int n = 0;
  for (int32_t i = 0; i < GetStatCount(list); ++i) {
    StatEntry* e = GetStatEntry(list, i);
    if (!e) break;
    if (e->pages) ++n;
  }
  return n;
}

// The name column counts as present in any layout; other kinds need one of their codes in it.
int IsColumnKindInLayout(int kind, int id) {
  if (kind == kValueName) return 1;
  const uint32_t tag = ReportLayout(id);
  if (!tag) return 0;
  static const struct {
    int kind;
    const char* codes[3];
  } kKinds[] = {
      {kValueBytes, {"byte", "reqb", nullptr}},    {kValueHits, {"reqb", "requ", nullptr}},
      {kValuePages, {"%pag", "page", "cnt4"}},     {kValueErrors, {"erro", nullptr, nullptr}},
      {kValueSessions, {"Sess", "sess", nullptr}}, {kValueVisitors, {"Visi", "visi", nullptr}},
      {kValueDuration, {"Dura", nullptr, nullptr}},
  };
  const char* const* wanted = nullptr;
  // Codes are case-sensitive and may serve two kinds: "reqb" satisfies both bytes and hits.
  for (const auto& k : kKinds)
    if (k.kind == kind) wanted = k.codes;
  if (!wanted) return 0;
  const char* layout = FindColumnLayout(tag);
  // Scanning starts after the first comma, so the layout's leading field is never compared.
  const char* p = layout ? strchr(layout, ',') : nullptr;
  while (p) {
    ++p;
    while (*p == ' ') ++p;
    char code[5] = {};
    for (int i = 0; i < 4 && p[i] && p[i] != ','; ++i) code[i] = p[i];
    // The bound of 3 matters for pages, whose row fills all three places and has no null end mark.
    for (int i = 0; i < 3 && wanted[i]; ++i)
      if (memcmp(code, wanted[i], 4) == 0) return 1;
    p = strchr(p, ',');
  }
  return 0;
}


// ---- Domain order ----

void* CompareDomainsByName(const void* a, const void* b, int* result) {
  DomainStats* x = Deref(a);
  DomainStats* y = Deref(b);
  if (x && y && result) {
    int c = strcmp(x->name, y->name);
    *result = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return nullptr;
}

// Larger values come first: 10 hits against 30 gives 20, so the result is 1. The result is left
// untouched if either domain is null.
void* CompareDomainsByHits(const void* a, const void* b, int* result) {
  DomainStats* x = Deref(a);
  DomainStats* y = Deref(b);
  if (x && y && result) *result = Sign64(static_cast<int64_t>(y->hits) - x->hits);
  return nullptr;
}

void* CompareDomainsByBytes(const void* a, const void* b, int* result) {
  DomainStats* x = Deref(a);
  DomainStats* y = Deref(b);
  if (x && y && result) *result = x->bytes > y->bytes ? -1 : (x->bytes < y->bytes ? 1 : 0);
  return nullptr;
}

void* CompareDomainsByVisitors(const void* a, const void* b, int* result) {
  DomainStats* x = Deref(a);
  DomainStats* y = Deref(b);
  if (x && y && result) *result = Sign64(ClientEntries(y) - ClientEntries(x));
  return nullptr;
}

void* CompareDomainsByPages(const void* a, const void* b, int* result) {
  DomainStats* x = Deref(a);
  DomainStats* y = Deref(b);
  if (x && y && result) *result = Sign64(ClientPages(y) - ClientPages(x));
  return nullptr;
}

void* CompareDomainsByErrors(const void* a, const void* b, int* result) {
  DomainStats* x = Deref(a);
  DomainStats* y = Deref(b);
  if (x && y && result) *result = Sign64(static_cast<int64_t>(y->errors) - x->errors);
  return nullptr;
}

// Unlike the count orders, this one puts the smaller firstDay first.
void* CompareDomainsByDate(const void* a, const void* b, int* result) {
  DomainStats* x = Deref(a);
  DomainStats* y = Deref(b);
  if (x && y && result) *result = Sign64(static_cast<int64_t>(x->firstDay) - y->firstDay);
  return nullptr;
}

DomainCompare DomainComparatorForSetting(int vdsortby) {
  switch (vdsortby) {
    case 1: return CompareDomainsByBytes;
    case 2: return CompareDomainsByHits;
    case 3: return CompareDomainsByPages;
    case 4: return CompareDomainsByVisitors;
    case 5: return CompareDomainsByErrors;
    case 11: return CompareDomainsByDate;
    default: return CompareDomainsByName;
  }
}

// Only the pointers move, not the records they point to; unlisted settings sort by name.
void SortDomains(DomainStats** domains, int count, int vdsortby) {
  if (!domains || count < 2) return;
  QuickSort(domains, static_cast<size_t>(count), sizeof(DomainStats*),
            DomainComparatorForSetting(vdsortby), 1);
}

