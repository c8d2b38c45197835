// The options with behaviour of their own, and the settings-file lines
// written by a function of their own; the rows of settings_table.cpp
// name them. Readers are in action_options.cpp, analysis_options.cpp,
// display_options.cpp and option_dispatch.cpp (the blocks), writers in
// settings_writer.cpp.
#pragma once

#include <cstdio>

#include "settings/option_table.h"

// Options that act: usage, schedules, settings files, logs, conversions,
// the version, output levels, the front end's marked switches, PDF keys.
int OptUsage(OptionContext& ctx);
int OptDebugArg(OptionContext& ctx);
int OptCheckSchedule(OptionContext& ctx);
int OptRunSchedule(OptionContext& ctx);
int OptSettingsVersion(OptionContext& ctx);
int OptSavePrefs(OptionContext& ctx);
int OptPrefsFile(OptionContext& ctx);
int OptSettingsFile(OptionContext& ctx);
int OptIncludeSettings(OptionContext& ctx);
int OptConvertToW3C(OptionContext& ctx);
int OptLog(OptionContext& ctx);
int OptFrontEndValue(OptionContext& ctx);
int OptFrontEndPort(OptionContext& ctx);
int OptPDF(OptionContext& ctx);
int OptConvertToStreaming(OptionContext& ctx);
int OptVersion(OptionContext& ctx);
int OptOutputOff(OptionContext& ctx);
int OptOutputBrief(OptionContext& ctx);
int OptOutputFull(OptionContext& ctx);
int OptDebug(OptionContext& ctx);
int OptDebugPrint(OptionContext& ctx);
int OptNoGui(OptionContext& ctx);
// The blocks: the header, the footer and a virtual host's path.
int OptPath(OptionContext& ctx);

// Billing, webcasts and dates.
int OptBillingCharges(OptionContext& ctx);
int OptWebcastTemplate(OptionContext& ctx);
int OptWebcast(OptionContext& ctx);
int OptWeekStartDay(OptionContext& ctx);
int OptSDate(OptionContext& ctx);
int OptEDate(OptionContext& ctx);
int OptStartDate(OptionContext& ctx);
int OptEndDate(OptionContext& ctx);
int OptDate(OptionContext& ctx);

// DNS: every option of the "dns" group keeps the lookup count in range.
int OptDnsBackground(OptionContext& ctx);
int OptDnsDynamic(OptionContext& ctx);
int OptDnsCache(OptionContext& ctx);
int OptDnsOn(OptionContext& ctx);
int OptDnsOff(OptionContext& ctx);
int OptDns(OptionContext& ctx);
int OptDnsAmount(OptionContext& ctx);
int OptDnrFile(OptionContext& ctx);

// Analysis, output and lists.
int OptZeroByteSwitch(OptionContext& ctx);
int OptSort(OptionContext& ctx);
int OptOut(OptionContext& ctx);
int OptSummaryTemplate(OptionContext& ctx);
int OptLanguage(OptionContext& ctx);
int OptFilterIn(OptionContext& ctx);
int OptFilterExIn(OptionContext& ctx);
int OptFilterUrl(OptionContext& ctx);
int OptFilterSite(OptionContext& ctx);
int OptFilterAgent(OptionContext& ctx);
int OptFilterReferral(OptionContext& ctx);
int OptDefineCluster(OptionContext& ctx);
int OptKeyPageNumber(OptionContext& ctx);
int OptGraphSort(OptionContext& ctx);
int OptStyle(OptionContext& ctx);
int OptTableStyle(OptionContext& ctx);
int OptForceDateFormat(OptionContext& ctx);
int OptHtmlFont(OptionContext& ctx);
int OptStatDepth(OptionContext& ctx);
int OptAllImagesOff(OptionContext& ctx);
int OptDollar(OptionContext& ctx);
int OptSessionTime(OptionContext& ctx);
int OptTimeAdjust(OptionContext& ctx);
int OptReportFormat(OptionContext& ctx);
int OptImageFormat(OptionContext& ctx);
int OptClusteringEnabled(OptionContext& ctx);
int OptClusters(OptionContext& ctx);

// Processing, layout and display.
int OptCompressor(OptionContext& ctx);
int OptEmailMsg(OptionContext& ctx);
int OptVdSortBy(OptionContext& ctx);
int OptNoSessionHistory(OptionContext& ctx);
int OptRealtimeInterval(OptionContext& ctx);
int OptCustomSeparator(OptionContext& ctx);
int OptDigits(OptionContext& ctx);
int OptCustomDataIndex(OptionContext& ctx);
int OptNotifyType(OptionContext& ctx);
int OptRemoteLoginPort(OptionContext& ctx);
int OptRemoteLoginPasswd(OptionContext& ctx);
int OptExtensions(OptionContext& ctx);
int OptStat(OptionContext& ctx);
int OptStatStyle(OptionContext& ctx);
int OptEditPath(OptionContext& ctx);
int OptTheme(OptionContext& ctx);
int OptRgb(OptionContext& ctx);
int OptGraphRgb(OptionContext& ctx);
int OptGraphColor(OptionContext& ctx);
int OptGraphTypeColor(OptionContext& ctx);
int OptHead(OptionContext& ctx);
int OptFoot(OptionContext& ctx);
int OptAllHistoriesOff(OptionContext& ctx);
int OptHttpToken(OptionContext& ctx);
int OptHtmlHead(OptionContext& ctx);
int OptHtmlFoot(OptionContext& ctx);

// Settings-file lines with a form of their own.
void WriteSearchFor(FILE* f, SettingsRecord& r);
void WriteGraphSort(FILE* f, SettingsRecord& r);
void WriteGraphColours(FILE* f, SettingsRecord& r);
void WritePlayerGuid(FILE* f, SettingsRecord& r);
void WriteReportFlags(FILE* f, SettingsRecord& r);
void WriteDollar(FILE* f, SettingsRecord& r);
void WriteForceDateFormat(FILE* f, SettingsRecord& r);
void WriteVdSortBy(FILE* f, SettingsRecord& r);
void WriteClusters(FILE* f, SettingsRecord& r);
void WriteUpReport(FILE* f, SettingsRecord& r);
void WriteMailMessage(FILE* f, SettingsRecord& r);
void WriteCustomSeparator(FILE* f, SettingsRecord& r);
void WriteCustomDataIndex(FILE* f, SettingsRecord& r);
void WriteNotify(FILE* f, SettingsRecord& r);
void WritePdfColourNames(FILE* f, SettingsRecord& r);
void WriteBillingCharges(FILE* f, SettingsRecord& r);
void WriteWebcasts(FILE* f, SettingsRecord& r);
void WriteVhostPaths(FILE* f, SettingsRecord& r);
void WriteHtmlHead(FILE* f, SettingsRecord& r);
void WriteHtmlFoot(FILE* f, SettingsRecord& r);
void WriteInputLogs(FILE* f, SettingsRecord& r);
