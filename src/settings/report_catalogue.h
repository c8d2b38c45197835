// The report catalogue: every report the system can write, and the
// operations on the report flag words of a settings record.
#pragma once

#include <cstdio>

#include "settings/report_flags_access.h"
#include "settings/report_ids.h"

constexpr int kReportTableRows = 124;

// Report kinds: which analysis modes see a row (IsReportKindInMode). The
// table's rows are of kinds 1, 3 and 5; the others are the kinds the modes
// name besides.
enum ReportKind : int {
  kReportKindShared = 0,  // seen by the web, web-wide and firewall modes
  kReportKindWeb = 1,
  kReportKindWebWide = 2,
  kReportKindStreaming = 3,
  kReportKindFirewall = 4,
  kReportKindHidden = 5,  // the virtual-host index and the single weekdays
};

struct ReportTableRow {
  int kind;               // 1 web, 3 streaming, 5 hidden (vhost index, single weekdays)
  const char* title;      // '>' in front marks a group heading
  const char* keyword;    // nullptr for headings
  int flag_word;          // 0 to 148
  int report_id;
  const char* base_name;  // help-card base name; nullptr for headings and vhost
};

// 124 rows followed by an end row whose title is nullptr.
extern const ReportTableRow ReportTable[kReportTableRows + 1];

// Row lookups. Rows are 0 to 123, -1 for none.
int IsReportKindInMode(int kind, int mode);
int IsReportRowActive(const ReportFlagSettings& rec, int row);
int FindReportRowById(int id, int mode);
int FindGroupRowById(int id, int mode);
int FindReportRowByKeyword(const char* keyword, int mode);
int FindGroupRowByName(const ReportFlagSettings& rec, const char* name);
int FindReportByKeyword(const ReportFlagSettings& rec, const char* keyword,
                        ReportFlagWord* out_word = nullptr);
int GetReportIdByKeyword(const char* keyword);
const char* GetReportRowTitle(int row);
const char* GetReportKeyword(int row);
int GetReportIdByRow(int row);
const char* GetReportBaseNameByRow(int row);
const char* GetReportTitleByRow(int row);
const char* GetReportFileNameByRow(int row);
const char* GetReportFileNameByKeyword(const ReportFlagSettings& rec, const char* keyword);
const char* GetActiveReportKeyword(const ReportFlagSettings& rec, int id);
const char* GetReportTableTitle(const ReportFlagSettings& rec, int id);

// Flag words.
ReportFlagWord* GetReportFlagsPtr(ReportFlagSettings& rec, int id, int mode);
ReportFlagWord* GetReportFlagsPtrOf(ReportFlagSettings& rec, int id);
ReportFlagWord* GetReportFlags(int id);
int IsReportOn(int id);
int IsReportHelpOn(int id);
int IsReportWritten(int id);
int IsReportKeywordOn(ReportFlagSettings& rec, const char* keyword);
int IsReportKeywordWritten(ReportFlagSettings& rec, const char* keyword);
const char* SetReportFlagsByRow(ReportFlagSettings& rec, int row, ReportFlagWord word);
void TurnReportOff(ReportFlagSettings& rec, const char* keyword);
void SetReportSorting(ReportFlagSettings& rec, const char* keyword, int code);
void SetAllReportFlagWords(ReportFlagSettings& rec, ReportFlagWord word);
void SetAllReportSorting(ReportFlagSettings& rec, int code);
void SetAllReportTableSize(ReportFlagSettings& rec, int code);
void SetAllReportGraphs(ReportFlagSettings& rec, int on);
void SetHistoryReportsOn(ReportFlagSettings& rec, int on);
void ClearReportedBits(ReportFlagSettings& rec);
void SetDefaultReportSelection(ReportFlagSettings& rec);

// The "+stat" block of a settings file, and one such line read back
// (tokens: "+stat"/"-stat", keyword, table word, graph word, sorting,
// table size, optional help word). The line returns 1 when it changed a
// report, 0 when it has fewer than six tokens or names no report.
void WriteReportFlagLines(const ReportFlagSettings& rec, FILE* file);
ReportFlagWord BuildReportFlagWord(int count, const char* const* tokens);
int ApplyReportFlagLine(ReportFlagSettings& rec, int count, const char* const* tokens);

// Group counts.
int CountGroupReportsOnByName(ReportFlagSettings& rec, const char* name);
int CountGroupReportsReportedByName(ReportFlagSettings& rec, const char* name);
int CountGroupReportsOn(ReportFlagSettings& rec, int id);
