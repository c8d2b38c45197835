// One row per report id: where the report sits in the catalogue, its flag
// word, the statistics lists a domain needs for it, the walker group that
// writes it and its layout tag. Domain creation reads the lists from here;
// the catalogue and the definitions hold the titles, keywords and columns.
#pragma once

#include <cstdint>

#include "settings/report_ids.h"

// The groups of the report walker; it writes them, and their reports, in
// the order of ReportInfoTable's rows.
enum ReportGroup : uint8_t {
  kGroupNone,  // not written by the walker (summary, index, streaming clips)
  kGroupTraffic,
  kGroupDiagnostic,
  kGroupServer,
  kGroupMultimedia,
  kGroupBilling,
  kGroupDemographic,
  kGroupReferrals,
  kGroupSystems,
  kGroupAdvertising,
  kGroupMarketing,
  kGroupClustering,
};

// What a report needs of a new domain. kNeedFor... are the report families
// that share the client, URL and page lists (with the layouts' columns);
// the others name one list each. The same bits name the lists whose first
// history a report switches on.
enum ReportNeed : uint64_t {
  kNeedForClients = 1ull << 0,
  kNeedForStreamingClients = 1ull << 1,  // streaming mode only
  kNeedForUrls = 1ull << 2,
  kNeedForPages = 1ull << 3,
  kNeedForStreamingPages = 1ull << 4,  // streaming mode only
  kNeedEntryMap = 1ull << 5,
  kNeedSecondLevel = 1ull << 6,
  kNeedRegions = 1ull << 7,
  kNeedOrganisations = 1ull << 8,
  kNeedMonth = 1ull << 9,
  kNeedWeekdayHours = 1ull << 10,
  kNeedBrowser = 1ull << 11,
  kNeedOperSys = 1ull << 12,
  kNeedRobot = 1ull << 13,
  kNeedUnrecognisedAgent = 1ull << 14,
  kNeedReferrer = 1ull << 15,
  kNeedReferSite = 1ull << 16,
  kNeedDirectory = 1ull << 17,
  kNeedGroups = 1ull << 18,
  kNeedTopDirectory = 1ull << 19,
  kNeedFileType = 1ull << 20,
  kNeedServerError = 1ull << 21,
  kNeedFailedUrl = 1ull << 22,
  kNeedBrokenLink = 1ull << 23,
  kNeedSearchTerm = 1ull << 24,
  kNeedSearchEngine = 1ull << 25,
  kNeedDownload = 1ull << 26,
  kNeedUpload = 1ull << 27,
  kNeedAdvert = 1ull << 28,
  kNeedCampaign = 1ull << 29,
  kNeedBilling = 1ull << 30,
  kNeedVideoCodec = 1ull << 31,  // streaming mode only
  kNeedAudioCodec = 1ull << 32,  // streaming mode only
  kNeedCpu = 1ull << 33,  // streaming mode only
  kNeedLanguage = 1ull << 34,  // streaming mode only
  kNeedClipProtocol = 1ull << 35,  // streaming mode only
  kNeedVideo = 1ull << 36,  // not in streaming mode
  kNeedAudio = 1ull << 37,  // not in streaming mode
  kNeedMediaPlayer = 1ull << 38,
  kNeedMediaType = 1ull << 39,
  kNeedSessions = 1ull << 40,  // a session record per visitor
  kNeedClickPaths = 1ull << 41,
  // History only:
  kNeedHour = 1ull << 42,
  kNeedPages = 1ull << 43,
  kNeedClipPages = 1ull << 44,  // the pages list in streaming mode
  kNeedClient = 1ull << 45,
};

struct ReportInfo {
  ReportId id;
  int16_t catalogue_row;  // first catalogue row of the id; -1 none
  int16_t flag_word;      // -1 none
  ReportGroup group;
  uint32_t layout;        // layout tag of its first definition; 0 none
  uint64_t lists;         // ReportNeed bits
  uint64_t history;       // ReportNeed bits of lists keeping a history
};

// In walker order (see report_info.cpp), not in id order.
extern const ReportInfo ReportInfoTable[];
extern const int kReportInfoCount;

// The row of an id; nullptr for an id no report has.
const ReportInfo* FindReportInfo(int id);
// The layout tag the report writers use for a report; 0 for an id without a
// row or without a definition.
uint32_t ReportLayout(int id);
// The lists (or histories) of every report that is on (IsReportOn).
uint64_t ListsOfReportsOn();
uint64_t HistoriesOfReportsOn();
