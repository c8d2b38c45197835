// The domain record as report generation sees it. The engine's domain unit
// provides it; until that unit is part of the build, a record with the same
// fields stands in so that the report side can be built and tested.
#pragma once

#if __has_include("engine/domains.h")
#include "engine/domains.h"
#else

#include <cstdint>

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
  StatList* hour = nullptr;
  StatList* wkday = nullptr;
  StatList* wdays[7] = {};
  StatList* month = nullptr;
  StatList* date = nullptr;
  StatList* users = nullptr;
  StatList* client = nullptr;
  StatList* secondDomains = nullptr;
  StatList* countries = nullptr;
  StatList* orgs = nullptr;
  StatList* regions = nullptr;
  StatList* loyalty[3] = {};
  StatList* url = nullptr;
  StatList* browser = nullptr;
  StatList* oper = nullptr;
  StatList* refer = nullptr;
  StatList* rsite = nullptr;
  StatList* dir = nullptr;
  StatList* groups = nullptr;
  StatList* topdir = nullptr;
  StatList* type = nullptr;
  StatList* errtoprefs = nullptr;
  StatList* errurl = nullptr;
  StatList* pages = nullptr;
  StatList* upload = nullptr;
  StatList* searchstr = nullptr;
  StatList* searchsite = nullptr;
  StatList* down = nullptr;
  StatList* advert = nullptr;
  StatList* adcamp = nullptr;
  StatList* robot = nullptr;
  StatList* mplayers = nullptr;
  StatList* audio = nullptr;
  StatList* video = nullptr;
  StatList* mtypes = nullptr;
  StatList* clusters = nullptr;
  StatList* broklnk = nullptr;
  StatList* intbroklnk = nullptr;
  StatList* unrecagent = nullptr;
  StatList* billing = nullptr;
  StatList* timeSlots = nullptr;
  uint8_t exactCase = 0;
  uint8_t webcast = 0;
  int32_t tableCounts[51] = {};
  DomainStats* next = nullptr;
};

constexpr int kDomainSlots = 11;
extern DomainStats* DomainTable[kDomainSlots];
extern int32_t HighestDomainIndex;

void UpdateDomainTableCounts(DomainStats* domain);
const char* GetDomainSiteUrl(const DomainStats* domain);

#endif
