// The report rows, in the order the report walker writes them: a walker
// group's rows are contiguous, its heading's row first. Catalogue rows and
// flag words repeat the catalogue's (a test holds them equal); words 84, 144
// and 145 belong to reports without a catalogue row.

#include "settings/report_info.h"

#include "settings/layout_tags.h"
#include "settings/report_catalogue.h"

// Holds one row per report id, and the functions below search it by id or sweep it from end to
// end. A row's position is neither its id nor its catalogue row: Sunday comes before Monday here
// although their catalogue rows are 16 and 10, and the time slot report closes the traffic group
// with catalogue row 85. A catalogue row or flag word of -1 means the report has none, so test for
// it before using either as an index. Flag words may repeat: the weekdays report and the seven
// single weekdays all carry word 20. There is no end row, so loops need the array's size.
const ReportInfo ReportInfoTable[] = {
    // id, catalogue row, flag word, walker group, layout tag, lists, histories
    {kReportVirtualHosts, 0, 13, kGroupNone, kLayoutVirtualHosts, 0, 0},
    {kReportSummary, 2, 14, kGroupNone, 0, 0, 0},
    // Traffic
    {kReportTrafficGroup, 3, 0, kGroupTraffic, 0, 0, 0},
    {kReportHourly, 4, 15, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportHourlyHistory, 5, 16, kGroupTraffic, kLayoutHourHistory, 0, kNeedHour},
    {kReportDaily, 6, 17, kGroupTraffic, kLayoutDays, 0, 0},
    {kReportRecentDaily, 7, 18, kGroupTraffic, kLayoutRecentDays, 0, 0},
    {kReportWeekly, 8, 19, kGroupTraffic, kLayoutWeek, kNeedWeekdayHours, 0},
    {kReportWeekdays, 9, 20, kGroupTraffic, 0, kNeedWeekdayHours, 0},
    {kReportSunday, 16, 20, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportMonday, 10, 20, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportTuesday, 11, 20, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportWednesday, 12, 20, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportThursday, 13, 20, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportFriday, 14, 20, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportSaturday, 15, 20, kGroupTraffic, kLayoutHours, 0, 0},
    {kReportMonthly, 17, 21, kGroupTraffic, kLayoutMonths, kNeedMonth, 0},
    {kReportTimeSlot, 85, 128, kGroupTraffic, kLayoutTimeSlots,
     kNeedForClients | kNeedForStreamingClients | kNeedForPages | kNeedSessions,
     0},
    // Diagnostic
    {kReportDiagnosticGroup, 18, 1, kGroupDiagnostic, 0, 0, 0},
    {kReportServerErrors, 19, 22, kGroupDiagnostic, kLayoutServerErrors,
     kNeedForClients | kNeedEntryMap | kNeedReferrer | kNeedServerError,
     0},
    {kReportServerErrorsHistory, 20, 23, kGroupDiagnostic, kLayoutServerErrors,
     kNeedEntryMap | kNeedReferrer | kNeedServerError,
     kNeedServerError},
    {kReportFailedUrls, 21, 24, kGroupDiagnostic, kLayoutErrors, kNeedFailedUrl, 0},
    {kReportFailedUrlsHistory, 22, 25, kGroupDiagnostic, kLayoutErrors, kNeedFailedUrl, kNeedFailedUrl},
    {kReportBrokenLinkPages, -1, -1, kGroupDiagnostic, kLayoutBrokenLinks,
     kNeedEntryMap | kNeedReferrer | kNeedBrokenLink,
     0},
    {kReportExternalBrokenLinkPages, -1, -1, kGroupDiagnostic, kLayoutBrokenLinks, 0, 0},
    {kReportInternalBrokenLinkPages, -1, -1, kGroupDiagnostic, kLayoutBrokenLinks, 0, 0},
    // Server: the key pages come after the exit pages
    {kReportServerGroup, 23, 4, kGroupServer, 0, 0, 0},
    {kReportPages, 24, 26, kGroupServer, kLayoutPages, kNeedForUrls | kNeedForPages, 0},
    {kReportPagesHistory, 25, 27, kGroupServer, kLayoutPageHistory, kNeedForUrls | kNeedForPages, kNeedPages},
    {kReportPagesLeast, 26, 28, kGroupServer, kLayoutPages, kNeedForUrls | kNeedForPages, 0},
    {kReportEntryPages, 27, 29, kGroupServer, kLayoutEntryPages, kNeedForUrls | kNeedForPages, 0},
    {kReportEntryPagesHistory, 28, 30, kGroupServer, kLayoutEntryPages, kNeedForUrls | kNeedForPages, 0},
    {kReportExitPages, 29, 31, kGroupServer, kLayoutExitPages,
     kNeedForClients | kNeedForUrls | kNeedForPages | kNeedSessions,
     0},
    {kReportExitPagesHistory, 30, 32, kGroupServer, kLayoutExitPages,
     kNeedForClients | kNeedForUrls | kNeedForPages | kNeedSessions,
     0},
    {kReportKeyPagesTo, -1, -1, kGroupServer, kLayoutKeyPagesTo, kNeedDownload | kNeedSessions, 0},
    {kReportKeyPagesFrom, -1, -1, kGroupServer, kLayoutKeyPagesFrom, kNeedDownload | kNeedSessions, 0},
    {kReportDirectories, 31, 34, kGroupServer, kLayoutDirectories, kNeedDirectory, 0},
    {kReportTopDirectories, 32, 35, kGroupServer, kLayoutDirectories, kNeedTopDirectory, 0},
    {kReportTopDirectoriesHistory, 33, 36, kGroupServer, kLayoutDirectories,
     kNeedTopDirectory,
     kNeedTopDirectory},
    {kReportUrls, 34, 37, kGroupServer, kLayoutFiles, kNeedForUrls, 0},
    {kReportMeanPath, 35, 38, kGroupServer, kLayoutMeanPath,
     kNeedForClients | kNeedForPages | kNeedSessions | kNeedClickPaths,
     0},
    {kReportContentGroups, -1, -1, kGroupServer, kLayoutGroups, kNeedGroups, 0},
    {kReportContentGroupsHistory, -1, -1, kGroupServer, kLayoutGroups, kNeedGroups, kNeedGroups},
    {kReportDownloads, 36, 41, kGroupServer, kLayoutDownloads, kNeedForUrls | kNeedDownload, 0},
    {kReportDownloadsHistory, 37, 42, kGroupServer, kLayoutDownloads,
     kNeedForUrls | kNeedDownload,
     kNeedDownload},
    {kReportFileTypes, 38, 45, kGroupServer, kLayoutTypes, kNeedFileType, 0},
    // Multimedia
    {kReportMultimediaGroup, 56, 5, kGroupMultimedia, 0, 0, 0},
    {kReportAudioContent, 59, 66, kGroupMultimedia, kLayoutDownloads, kNeedForUrls | kNeedAudio, 0},
    {kReportAudioContentHistory, 60, 67, kGroupMultimedia, kLayoutDownloads,
     kNeedForUrls | kNeedAudio,
     kNeedAudio},
    {kReportVideoContent, 61, 68, kGroupMultimedia, kLayoutDownloads, kNeedForUrls | kNeedVideo, 0},
    {kReportVideoContentHistory, 62, 69, kGroupMultimedia, kLayoutDownloads,
     kNeedForUrls | kNeedVideo,
     kNeedVideo},
    {kReportMediaTypes, 63, 70, kGroupMultimedia, kLayoutTypes, kNeedMediaType, 0},
    {kReportMediaPlayers, 57, 71, kGroupMultimedia, kLayoutMediaPlayers, kNeedMediaPlayer, 0},
    {kReportMediaPlayersHistory, 58, 72, kGroupMultimedia, kLayoutMediaPlayers,
     kNeedMediaPlayer,
     kNeedMediaPlayer},
    // Billing
    {kReportBillingGroup, 119, 10, kGroupBilling, 0, 0, 0},
    {kReportBilling, 120, 83, kGroupBilling, kLayoutBilling, kNeedBilling, 0},
    // Demographic
    {kReportDemographicGroup, 39, 6, kGroupDemographic, 0, 0, 0},
    {kReportVisitors, 40, 46, kGroupDemographic, kLayoutClients, kNeedForClients, 0},
    {kReportVisitorsHistory, 41, 48, kGroupDemographic, kLayoutClientHistory, kNeedForClients, kNeedClient},
    {kReportUsers, 42, 49, kGroupDemographic, kLayoutUsers, kNeedForClients, 0},
    {kReportUsersHistory, 43, 51, kGroupDemographic, kLayoutUserHistory, 0, kNeedClient},
    {kReportSecondLevelDomains, 44, 52, kGroupDemographic, kLayoutOrganisations,
     kNeedForClients | kNeedSecondLevel,
     0},
    {kReportCountries, 45, 53, kGroupDemographic, kLayoutRegions, kNeedForClients, 0},
    {kReportRegions, 46, 54, kGroupDemographic, kLayoutRegions, kNeedForClients | kNeedRegions, 0},
    {kReportOrganisations, 47, 55, kGroupDemographic, kLayoutOrganisations,
     kNeedForClients | kNeedOrganisations,
     0},
    {kReportKeyVisitors, -1, -1, kGroupDemographic, kLayoutKeyVisitors, kNeedDownload | kNeedSessions, 0},
    // Referrals
    {kReportReferralsGroup, 48, 7, kGroupReferrals, 0, 0, 0},
    {kReportReferralUrls, 49, 59, kGroupReferrals, kLayoutReferrals, kNeedReferrer, 0},
    {kReportReferralSites, 50, 60, kGroupReferrals, kLayoutReferrals, kNeedReferrer | kNeedReferSite, 0},
    {kReportReferralSitesHistory, 51, 61, kGroupReferrals, kLayoutReferralHistory,
     kNeedReferrer | kNeedReferSite,
     kNeedReferSite},
    {kReportSearchEngines, 52, 64, kGroupReferrals, kLayoutSearchEngines,
     kNeedSearchTerm | kNeedSearchEngine,
     0},
    {kReportSearchEnginesHistory, 53, 65, kGroupReferrals, kLayoutSearchEngines, 0, kNeedSearchEngine},
    {kReportSearchTerms, 54, 62, kGroupReferrals, kLayoutSearchTerms, kNeedSearchTerm, 0},
    {kReportSearchTermsHistory, 55, 63, kGroupReferrals, kLayoutSearchTerms, 0, kNeedSearchTerm},
    // Systems: the robots come first
    {kReportSystemsGroup, 64, 8, kGroupSystems, 0, 0, 0},
    {kReportRobots, 65, 57, kGroupSystems, kLayoutRobots, kNeedForClients | kNeedForPages | kNeedRobot, 0},
    {kReportRobotsHistory, 66, 58, kGroupSystems, kLayoutRobots, kNeedForClients | kNeedForPages, kNeedRobot},
    {kReportBrowsers, 67, 74, kGroupSystems, kLayoutBrowsers,
     kNeedForClients | kNeedForPages | kNeedBrowser,
     0},
    {kReportBrowsersHistory, 68, 75, kGroupSystems, kLayoutBrowsers,
     kNeedForClients | kNeedForPages | kNeedBrowser,
     kNeedBrowser},
    {kReportBrowsersVsOs, 69, 76, kGroupSystems, kLayoutBrowsersVsOs,
     kNeedForClients | kNeedForPages | kNeedBrowser | kNeedOperSys,
     kNeedBrowser},
    {kReportOperatingSystems, 70, 77, kGroupSystems, kLayoutOperatingSystems,
     kNeedForClients | kNeedForPages | kNeedOperSys,
     0},
    {kReportOperatingSystemsHistory, 71, 78, kGroupSystems, kLayoutOperatingSystems,
     kNeedForClients | kNeedForPages,
     kNeedOperSys},
    {kReportUnrecognisedAgents, -1, -1, kGroupSystems, kLayoutUnrecognisedAgents,
     kNeedBrowser | kNeedOperSys | kNeedRobot | kNeedUnrecognisedAgent | kNeedMediaPlayer,
     0},
    // Advertising
    {kReportImpressions, -1, -1, kGroupAdvertising, kLayoutAdverts, kNeedAdvert, 0},
    {kReportImpressionsHistory, -1, -1, kGroupAdvertising, kLayoutAdvertHistory, kNeedAdvert, kNeedAdvert},
    {kReportCampaigns, -1, -1, kGroupAdvertising, kLayoutCampaigns, kNeedCampaign, 0},
    {kReportCampaignsHistory, -1, -1, kGroupAdvertising, kLayoutCampaignHistory,
     kNeedCampaign,
     kNeedCampaign},
    // Marketing
    {kReportMarketingGroup, 72, 11, kGroupMarketing, 0, 0, 0},
    {kReportCirculation, -1, 84, kGroupMarketing, kLayoutLoyalty, kNeedSessions, 0},
    {kReportLoyalty, 73, 85, kGroupMarketing, kLayoutLoyalty, kNeedForClients, kNeedClient},
    {kReportTimeOnline, 74, 86, kGroupMarketing, kLayoutLoyalty, kNeedForClients, kNeedClient},
    // Clustering
    {kReportLoadBalancing, -1, 144, kGroupClustering, kLayoutClusters, 0, 0},
    {kReportLoadBalancingHistory, -1, 145, kGroupClustering, kLayoutClusters, 0, 0},
    // Not written by the walker: streaming clips, and ids tested for but never written
    {kReportClipErrorCodes, 91, 87, kGroupNone, kLayoutClipErrorCodes,
     kNeedForStreamingPages | kNeedServerError,
     kNeedClipPages},
    {kReportFailedClips, -1, -1, kGroupNone, kLayoutErrors, 0, 0},
    {kReportFailedClipsHistory, -1, -1, kGroupNone, kLayoutErrors, 0, 0},
    {kReportInvalidClipPages, -1, -1, kGroupNone, kLayoutBrokenLinks,
     kNeedEntryMap | kNeedReferrer | kNeedBrokenLink,
     0},
    {kReportClipPacketLoss, -1, -1, kGroupNone, kLayoutClipPacketLoss, kNeedForStreamingPages, 0},
    {kReportPacketLossVsRate, -1, -1, kGroupNone, kLayoutPacketLossVsRate,
     kNeedForStreamingPages | kNeedClipProtocol,
     0},
    {kReportClipBuffering, -1, -1, kGroupNone, kLayoutClipBuffering, kNeedForStreamingPages, 0},
    {kReportHighestQualityClips, -1, -1, kGroupNone, kLayoutClipQuality, kNeedForStreamingPages, 0},
    {kReportLowestQualityClips, -1, -1, kGroupNone, kLayoutClipQuality, kNeedForStreamingPages, 0},
    {kReportVideoClips, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportVideoClipsHistory, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportVideoViewingTimes, -1, -1, kGroupNone, kLayoutVideoViewing, 0, 0},
    {kReportVideoTransferRates, -1, -1, kGroupNone, kLayoutVideoRates, 0, 0},
    {kReportAudioClips, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportAudioClipsHistory, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportAudioListeningTimes, -1, -1, kGroupNone, kLayoutAudioListening, 0, 0},
    {kReportAudioTransferRates, -1, -1, kGroupNone, kLayoutAudioRates, 0, 0},
    {kReportLiveVideoClips, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportLiveVideoClipsHistory, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportLiveVideoViewingTimes, -1, -1, kGroupNone, kLayoutLiveVideoViewing, 0, 0},
    {kReportLiveVideoTransferRates, -1, -1, kGroupNone, kLayoutLiveVideoRates, 0, 0},
    {kReportLiveAudioClips, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportLiveAudioClipsHistory, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportLiveAudioListeningTimes, -1, -1, kGroupNone, kLayoutLiveAudioListening, 0, 0},
    {kReportLiveAudioTransferRates, -1, -1, kGroupNone, kLayoutLiveAudioRates, 0, 0},
    {kReportLiveConcurrentConnections, -1, -1, kGroupNone, kLayoutConcurrentConnections, 0, 0},
    {kReportClips, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportClipsHistory, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportLeastPlayedClips, -1, -1, kGroupNone, kLayoutClips, 0, 0},
    {kReportEntryClips, -1, -1, kGroupNone, kLayoutEntryPages, kNeedForStreamingClients, 0},
    {kReportEntryClipsHistory, -1, -1, kGroupNone, kLayoutEntryPages, kNeedForStreamingClients, 0},
    {kReportClipPercentStreamed, -1, -1, kGroupNone, kLayoutClipPercent, 0, 0},
    {kReportConcurrentConnections, -1, -1, kGroupNone, kLayoutConcurrentConnections, 0, 0},
    {kReportClipForwards, -1, -1, kGroupNone, kLayoutClipForwards,
     kNeedForStreamingClients | kNeedSessions,
     0},
    {kReportClipRewinds, -1, -1, kGroupNone, kLayoutClipRewinds, kNeedForStreamingClients | kNeedSessions, 0},
    {kReportUninterruptedPlays, -1, -1, kGroupNone, kLayoutUninterruptedPlays,
     kNeedForStreamingClients | kNeedSessions,
     0},
    {kReportClipProtocols, 111, 130, kGroupNone, kLayoutClipProtocols, 0, 0},
    {kReportVideoCodecs, 112, 124, kGroupNone, kLayoutCodecs, kNeedVideoCodec, 0},
    {kReportAudioCodecs, 113, 125, kGroupNone, kLayoutCodecs, kNeedAudioCodec, 0},
    {kReportPagesAlt, -1, -1, kGroupNone, kLayoutPages, 0, 0},
    {kReportUploads, -1, -1, kGroupNone, 0, kNeedUpload, 0},
    {kReportUploadsHistory, -1, -1, kGroupNone, 0, kNeedUpload, kNeedUpload},
    {kReportVisitorsUnlisted, -1, -1, kGroupNone, 0, kNeedSessions, 0},
    {kReportUsersUnlisted, -1, -1, kGroupNone, 0, kNeedSessions, 0},
    {kReportPagesVisitedUnlisted, -1, -1, kGroupNone, 0, kNeedSessions, 0},
    {kReportPlayersVsOs, 108, 73, kGroupNone, kLayoutBrowsersVsOs, kNeedOperSys | kNeedMediaPlayer, 0},
    {kReportCpuTypes, 109, 126, kGroupNone, kLayoutCpuTypes, kNeedCpu, 0},
    {kReportLanguages, 110, 127, kGroupNone, kLayoutLanguages, kNeedLanguage, 0},
};

// Derived from the array itself, so adding or removing a row needs no second edit. It has to
// follow the table, because sizeof needs the complete array. It is a constant expression, so the
// value is there before any start-up code runs. Valid indexes run from 0 to kReportInfoCount - 1.
const int kReportInfoCount = static_cast<int>(sizeof ReportInfoTable / sizeof ReportInfoTable[0]);

// Walks the table from the top and compares ids only, so reports without a catalogue row or a
// walker group are found like the others. For kReportHourly it passes the virtual hosts, the
// summary and the traffic heading, then returns the fourth row, with catalogue row 4 and flag word
// 15. The pointer leads into the constant table: it stays valid for the whole run and must not be
// freed. If an id were entered twice, the first row would win here, while the two mask functions
// below would take in both.
const ReportInfo* FindReportInfo(int id) {
  for (const ReportInfo& r : ReportInfoTable)
    if (r.id == id) return &r;
  // An id that is not in the table ends here, so callers have to test the pointer before they read
  // a field, as ReportLayout does.
  return nullptr;
}

// Goes through FindReportInfo and hands back the row's layout number. Several reports may share
// one layout: the directories, top directories and top directories history rows all give
// kLayoutDirectories. A layout therefore cannot be turned back into a report id.
uint32_t ReportLayout(int id) {
  const ReportInfo* row = FindReportInfo(id);
  // 0 has two meanings: the id is unknown, or its row has no layout, as with the group headings,
  // the summary, the weekdays report and the uploads. A caller that must tell these apart should
  // call FindReportInfo and look at the pointer.
  return row ? row->layout : 0;
}

// Joins the lists column of the reports that are on into one mask, one OR per row, so a list that
// several reports need appears once. With only the pages and URLs reports on, the first gives
// kNeedForUrls | kNeedForPages, the second adds kNeedForUrls again, and the result is still
// kNeedForUrls | kNeedForPages. The mask reflects the working settings at the moment of the call
// and nothing is stored, so call it again after reports are switched on or off.
uint64_t ListsOfReportsOn() {
  uint64_t lists = 0;
  // The lists test stands first so that IsReportOn is asked only about rows that could add
  // something; headings, with 0 in both columns, are never looked up. The walker group plays no
  // part, so the rows at the end of the table that belong to no group, such as the uploads, count
  // as soon as IsReportOn accepts their id. The flag word column is not read here either: the on
  // or off answer comes from the id alone.
  for (const ReportInfo& r : ReportInfoTable)
    if (r.lists && IsReportOn(r.id)) lists |= r.lists;
  // 0 means that no report that is on asks for a list. It does not mean that no report is on: the
  // hourly and daily reports have 0 in this column and leave no trace in the mask.
  return lists;
}

// Does for the history column what ListsOfReportsOn does for the lists column. Both columns use
// the same kNeed names, so the two masks look alike but answer different questions and must be
// kept apart. With only the search terms history on, the lists mask is 0 and this one is
// kNeedSearchTerm. With only the search terms report on, it is the other way round. A report such
// as the top directories history sets kNeedTopDirectory in both.
uint64_t HistoriesOfReportsOn() {
  uint64_t lists = 0;
  // The column decides, not the report's name. Loyalty and time online bring in kNeedClient and
  // browsers against operating systems brings in kNeedBrowser, though none of them is called a
  // history, while the entry pages history has 0 here and adds only to the lists mask. A new
  // report that needs a history must therefore have this column filled in, or the sweep passes
  // over it.
  for (const ReportInfo& r : ReportInfoTable)
    if (r.history && IsReportOn(r.id)) lists |= r.history;
  // 0 when no report that is on has a history entry. The order of the rows has no effect on the
  // result, since OR gives the same mask whichever row comes first.
  return lists;
}
