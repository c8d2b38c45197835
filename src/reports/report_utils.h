// Small helpers shared by the report writers, the graphs and the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/postcalc/postcalc.h"
#include "engine/lists/report_domain.h"
#include "netclient/http_client.h"
#include "engine/lists/statentry.h"
#include "settings/lang_strings.h"

struct DomainStats;
struct StatList;


// The fact-sheet address of a country into `out`; nullptr (and `out`
// untouched) when the name is not in the country list.
const char* GetCountryFactSheetLink(const char* name, char* out, size_t outSize);
// The address the country pages are found under.
extern const char* CountryFactSheetSite;

// 0 when one entry of the list (8-byte entries ended by an empty one) is a
// case-insensitive prefix of the text, else 1.
int CheckExtensionList(const char* text, const char* list);

int CountEntriesWithLastHit(StatList* list);
int CountEntriesWithPages(StatList* list);

// 1 when the report's column layout holds a column of the value kind (kind
// 0 always), else 0.
int IsColumnKindInLayout(int kind, int id);

// Domain comparators of the virtual-domain index: the order goes to
// `result` (negative: the first record goes first). Missing records are
// left alone (result 0). The arguments point at DomainStats pointers, as
// the sort routine hands them over.
void* CompareDomainsByName(const void* a, const void* b, int* result);
void* CompareDomainsByHits(const void* a, const void* b, int* result);
void* CompareDomainsByBytes(const void* a, const void* b, int* result);
void* CompareDomainsByVisitors(const void* a, const void* b, int* result);
void* CompareDomainsByPages(const void* a, const void* b, int* result);
void* CompareDomainsByErrors(const void* a, const void* b, int* result);
void* CompareDomainsByDate(const void* a, const void* b, int* result);

// The comparator of a vdsortby value: 1 bytes, 2 hits, 3 pages, 4 visitors,
// 5 errors, 6 date; any other value sorts by name.
using DomainCompare = void* (*)(const void* a, const void* b, int* result);
DomainCompare DomainComparatorForSetting(int vdsortby);
// Sorts `count` domain pointers in place by a vdsortby value.
void SortDomains(DomainStats** domains, int count, int vdsortby);

