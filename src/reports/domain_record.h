// The domain record as report generation sees it. The engine's domain unit
// provides it; until that unit is part of the build, a record with the same
// fields stands in so that the report side can be built and tested.
#pragma once

#if __has_include("engine/domains.h")
#include "engine/domains.h"
#else

#include <cstdint>

#include "reports/report_domain.h"

struct StatList;

struct DomainStats {
  int32_t index = 0;
  char name[200] = {};
  char displayName[128] = {};
  int32_t bytesRead = 0;
  int16_t formatCode = 0;
  int16_t serverKind = 0;
  double startTime = 0.0;
  double processingTime = 0.0;
  int32_t errors = 0;
  int32_t hits = 0;
  int32_t cachedHits = 0;
  int32_t days = 0;
  int32_t badLines = 0;
  int64_t bytes = 0;
  int64_t bytesIn = 0;
  int32_t firstDay = 0;
  int32_t lastDay = 0;
  StatList* lists[kReportListCount] = {};
  uint8_t webcast = 0;
  int32_t domainCount = 0;
  int32_t tableCounts[kTableCountSlots] = {};
  DomainStats* next = nullptr;
};

constexpr int kDomainTableSize = 11;
extern DomainStats* DomainTable[kDomainTableSize];
extern int HighestDomainIndex;

void UpdateDomainTableCounts(DomainStats* domain);
const char* GetDomainSiteUrl(DomainStats* domain);
const char* GetDomainDisplayName(DomainStats* domain);
// The domain's report folder into `out` (1,024 bytes); non-zero when a
// virtual-host path override matched.
int MakeDomainReportPath(DomainStats* domain, const char* path, char* out);

#endif
