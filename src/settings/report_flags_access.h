// The report flag words and the two switches the report catalogue reads.
//
// Every report has one 32-bit flag word in the settings record. Until the
// settings record exists this header holds the fields the catalogue needs;
// the settings record derives from ReportFlagSettings, so every catalogue
// operation accepts it as it is.
#pragma once

#include <cstdint>

using ReportFlagWord = uint32_t;

constexpr int kReportFlagWordCount = 149;

constexpr ReportFlagWord kReportFlagOn = 0x1;
constexpr ReportFlagWord kReportFlagTable = 0x2;
constexpr ReportFlagWord kReportFlagGraph = 0x4;
constexpr ReportFlagWord kReportFlagHelp = 0x8;
constexpr ReportFlagWord kReportFlagThumbnail = 0x10;
constexpr ReportFlagWord kReportFlagWritten = 0x80;

constexpr int kReportTableSizeShift = 16;
constexpr ReportFlagWord kReportTableSizeMask = 0x3FFu << kReportTableSizeShift;
constexpr int kReportSortingShift = 26;
constexpr ReportFlagWord kReportSortingMask = 0x3Fu << kReportSortingShift;

// Analysis modes (option "stat_style").
enum AnalysisModeCode : int {
  kAnalysisModeAll = 0,
  kAnalysisModeWeb = 1,
  kAnalysisModeWebWide = 2,  // the web rows and those of kind 2
  kAnalysisModeStreaming = 3,
  kAnalysisModeFirewall = 4,
  kAnalysisModeHidden = 5,
};

struct ReportFlagSettings {
  ReportFlagWord ReportFlags[kReportFlagWordCount] = {};
  int AnalysisMode = kAnalysisModeWeb;
  uint8_t clustering_enabled = 0;
};

// The process-wide record the global lookups (IsReportOn, GetReportFlags,
// report titles and file names) read.
ReportFlagSettings& GlobalReportSettings();

// Field helpers of one flag word.
inline int ReportTableSizeCode(ReportFlagWord w) {
  return static_cast<int>((w & kReportTableSizeMask) >> kReportTableSizeShift);
}
inline int ReportSortingCode(ReportFlagWord w) {
  return static_cast<int>((w & kReportSortingMask) >> kReportSortingShift);
}
inline bool IsReportFlagEnabled(ReportFlagWord w) {
  return (w & kReportFlagOn) && (w & (kReportFlagTable | kReportFlagGraph));
}
inline bool IsReportFlagWritten(ReportFlagWord w) {
  return IsReportFlagEnabled(w) && (w & kReportFlagWritten);
}
