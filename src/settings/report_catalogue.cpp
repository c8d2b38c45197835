/*
 * Finds rows of the report table by id, keyword or group title, and reads or changes the flag word
 * that belongs to a row in a settings record. Lookups usually take an analysis mode and pass over
 * rows whose kind is not part of it, so one id or keyword can give different rows in different
 * modes. A group is a heading row followed by rows with keywords, and the group counters walk that
 * run. The settings-file writer and the line parser share one token order and must change
 * together. The row remembered by the id lookup is shared by all records and modes.
 */
#include "settings/report_catalogue.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/strings.h"
#include "settings/report_definitions.h"
#include "settings/report_info.h"

namespace {

// Last row FindReportRowById found; the writers ask for one report often.
int g_last_report_row = 0;

// Whole-text ASCII case-insensitive equality.
bool SameWordNoCase(const char* a, const char* b) { return a && b && StrICompare(a, b) == 0; }

// Guards the functions that take a row from outside; a failed lookup's -1 is turned away here too.
bool IsValidRow(int row) { return row >= 0 && row < kReportTableRows; }

// The '>' is part of the stored title, so code that compares a group name starts one character
// later.
bool IsHeading(const ReportTableRow& r) { return r.title && r.title[0] == '>'; }

// One past the last row of the group whose first row is `start`.
int GroupEnd(int start) {
  // Stops at the first row without a keyword, normally the next heading. With keywords in rows 5
  // to 8 and none in row 9, a start of 5 gives 9; a start on a row without a keyword gives an
  // empty group.
  int r = start;
  while (r < kReportTableRows && ReportTable[r].keyword) ++r;
  return r;
}

// Goes through flag_word because a row's index is not the index of its word. The reference lets
// callers change the record in place; the row must already be valid.
ReportFlagWord& WordOfRow(ReportFlagSettings& rec, int row) {
  return rec.ReportFlags[ReportTable[row].flag_word];
}

// Counts rows whatever their kind: the mode has a say in finding the start, not in the walk.
int CountGroupFrom(ReportFlagSettings& rec, int start, bool written) {
  int count = 0;
  for (int r = start; r < GroupEnd(start); ++r) {
    ReportFlagWord w = WordOfRow(rec, r);
    if (written ? IsReportFlagWritten(w) : IsReportFlagEnabled(w)) ++count;
  }
  return count;
}

int CountByName(ReportFlagSettings& rec, const char* name, bool written) {
  int heading = FindGroupRowByName(rec, name);
  // Begins below the heading, since a heading without a keyword would end the group at once.
  return heading < 0 ? 0 : CountGroupFrom(rec, heading + 1, written);
}

// Clears the old code before putting in the new one, and masks the shifted code so that a too
// large number cannot spill into neighbouring bits.
ReportFlagWord WithSorting(ReportFlagWord w, int code) {
  return (w & ~kReportSortingMask) |
         ((static_cast<ReportFlagWord>(code) << kReportSortingShift) & kReportSortingMask);
}

ReportFlagWord WithTableSize(ReportFlagWord w, int code) {
  return (w & ~kReportTableSizeMask) |
         ((static_cast<ReportFlagWord>(code) << kReportTableSizeShift) & kReportTableSizeMask);
}

}  // namespace

// An unknown mode matches no kind, so every row is then inactive.
int IsReportKindInMode(int kind, int mode) {
  switch (mode) {
    case kAnalysisModeAll: return 1;
    case kAnalysisModeWeb: return kind == kReportKindShared || kind == kReportKindWeb;
    // This is a range test, so it depends on the numeric order of the kind constants; a kind
    // inserted between the two ends joins this mode.
    case kAnalysisModeWebWide: return kind >= kReportKindShared && kind <= kReportKindWebWide;
    case kAnalysisModeFirewall: return kind == kReportKindShared || kind == kReportKindFirewall;
    case kAnalysisModeHidden: return kind == kReportKindHidden;
    default: return 0;
  }
}

int IsReportRowActive(const ReportFlagSettings& rec, int row) {
  return IsValidRow(row) && IsReportKindInMode(ReportTable[row].kind, rec.AnalysisMode);
}

// Gives the row of a report, not of a heading, and -1 when the mode has none. The virtual hosts id
// is answered with row 0 without a look at the mode, so callers that need an active row must check
// it.
int FindReportRowById(int id, int mode) {
  const ReportTableRow& last = ReportTable[g_last_report_row];
  // The remembered row is checked for both id and mode, because the previous call may have used
  // another mode. If an id has several fitting rows, this one wins over the first.
  if (last.report_id == id && IsReportKindInMode(last.kind, mode)) return g_last_report_row;
  // Must be reset before the search: a failed search then leaves a valid index for the next call
  // to read.
  g_last_report_row = 0;
  if (id == kReportVirtualHosts) return 0;
  for (int r = 0; r < kReportTableRows; ++r) {
    const ReportTableRow& row = ReportTable[r];
    if (IsHeading(row) || !IsReportKindInMode(row.kind, mode)) continue;
    if (row.report_id == id) {
      g_last_report_row = r;
      return r;
    }
  }
  return -1;
}

// Counterpart of FindReportRowById for headings; it neither reads nor changes the remembered row.
int FindGroupRowById(int id, int mode) {
  if (id == kReportVirtualHosts) return 0;
  for (int r = 0; r < kReportTableRows; ++r) {
    const ReportTableRow& row = ReportTable[r];
    if (IsHeading(row) && row.report_id == id && IsReportKindInMode(row.kind, mode)) return r;
  }
  return -1;
}

int FindReportRowByKeyword(const char* keyword, int mode) {
  if (!keyword) return -1;
  for (int r = 0; r < kReportTableRows; ++r) {
    const ReportTableRow& row = ReportTable[r];
    // The keyword is tested first because heading rows may have none.
    if (row.keyword && IsReportKindInMode(row.kind, mode) && SameWordNoCase(row.keyword, keyword))
      return r;
  }
  return -1;
}

int FindGroupRowByName(const ReportFlagSettings& rec, const char* name) {
  if (!name) return -1;
  for (int r = 0; r < kReportTableRows; ++r) {
    const ReportTableRow& row = ReportTable[r];
    // Skips the '>' so that callers give the plain group name.
    if (IsHeading(row) && IsReportRowActive(rec, r) && SameWordNoCase(row.title + 1, name))
      return r;
  }
  return -1;
}

// out_word receives a copy, and is left untouched when the keyword is not found.
int FindReportByKeyword(const ReportFlagSettings& rec, const char* keyword,
                        ReportFlagWord* out_word) {
  int row = FindReportRowByKeyword(keyword, rec.AnalysisMode);
  if (row >= 0 && out_word) *out_word = rec.ReportFlags[ReportTable[row].flag_word];
  return row;
}

// Takes no mode: the first row with the keyword decides, even one the current mode leaves out.
int GetReportIdByKeyword(const char* keyword) {
  if (!keyword) return -1;
  for (int r = 0; r < kReportTableRows; ++r)
    if (ReportTable[r].keyword && SameWordNoCase(ReportTable[r].keyword, keyword))
      return ReportTable[r].report_id;
  return -1;
}

const char* GetReportRowTitle(int row) { return IsValidRow(row) ? ReportTable[row].title : nullptr; }

// A null can mean a bad row or a row that has no keyword.
const char* GetReportKeyword(int row) { return IsValidRow(row) ? ReportTable[row].keyword : nullptr; }

int GetReportIdByRow(int row) { return IsValidRow(row) ? ReportTable[row].report_id : -1; }

const char* GetReportBaseNameByRow(int row) {
  return IsValidRow(row) ? ReportTable[row].base_name : nullptr;
}

// The text comes from the report's definition by id, and may differ from the table title that
// GetReportRowTitle gives.
const char* GetReportTitleByRow(int row) {
  return IsValidRow(row) ? GetReportTitle(ReportTable[row].report_id) : nullptr;
}

const char* GetReportFileNameByRow(int row) {
  return IsValidRow(row) ? GetReportFileName(ReportTable[row].report_id) : nullptr;
}

const char* GetReportFileNameByKeyword(const ReportFlagSettings& rec, const char* keyword) {
  int row = FindReportRowByKeyword(keyword, rec.AnalysisMode);
  return row < 0 ? nullptr : GetReportFileNameByRow(row);
}

const char* GetActiveReportKeyword(const ReportFlagSettings& rec, int id) {
  int row = FindReportRowById(id, rec.AnalysisMode);
  // The second test matters for virtual hosts, whose row 0 is returned even when it is not in the
  // mode.
  return row >= 0 && IsReportRowActive(rec, row) ? ReportTable[row].keyword : nullptr;
}

const char* GetReportTableTitle(const ReportFlagSettings& rec, int id) {
  int row = FindReportRowById(id, rec.AnalysisMode);
  // A report missing from the mode may still be a hidden one. With the "all" mode every kind was
  // already searched, so a second pass could find nothing new.
  if (row < 0 && rec.AnalysisMode != kAnalysisModeAll) row = FindReportRowById(id, kAnalysisModeHidden);
  return row < 0 ? nullptr : ReportTable[row].title;
}

// Tries the given mode, then the hidden reports. The pointer leads into rec, so writes through it
// change the settings and it must not outlive the record.
ReportFlagWord* GetReportFlagsPtr(ReportFlagSettings& rec, int id, int mode) {
  int row = FindReportRowById(id, mode);
  if (row < 0 && mode != kAnalysisModeAll) row = FindReportRowById(id, kAnalysisModeHidden);
  return row < 0 ? nullptr : &WordOfRow(rec, row);
}

ReportFlagWord* GetReportFlagsPtrOf(ReportFlagSettings& rec, int id) {
  return GetReportFlagsPtr(rec, id, rec.AnalysisMode);
}

// Searches under the "all" mode, so it reaches reports that the record's own mode would hide.
ReportFlagWord* GetReportFlags(int id) { return GetReportFlagsPtr(GlobalReportSettings(), id, kAnalysisModeAll); }

int IsReportOn(int id) {
  ReportFlagWord* w = GetReportFlagsPtrOf(GlobalReportSettings(), id);
  return w && (*w & kReportFlagOn) ? 1 : 0;
}

int IsReportHelpOn(int id) {
  ReportFlagWord* w = GetReportFlagsPtrOf(GlobalReportSettings(), id);
  return w && (*w & kReportFlagHelp) ? 1 : 0;
}

int IsReportWritten(int id) {
  ReportFlagWord* w = GetReportFlagsPtrOf(GlobalReportSettings(), id);
  return w && IsReportFlagWritten(*w) ? 1 : 0;
}

// The result is the row number used as a truth value: 0 means unknown or off, so it is meaningful
// for rows above 0.
int IsReportKeywordOn(ReportFlagSettings& rec, const char* keyword) {
  int row = FindReportRowByKeyword(keyword, rec.AnalysisMode);
  return row >= 0 && IsReportFlagEnabled(WordOfRow(rec, row)) ? row : 0;
}

int IsReportKeywordWritten(ReportFlagSettings& rec, const char* keyword) {
  int row = FindReportRowByKeyword(keyword, rec.AnalysisMode);
  return row >= 0 && IsReportFlagWritten(WordOfRow(rec, row)) ? row : 0;
}

// Replaces the whole word, the written mark included. The title doubles as the sign of success,
// null meaning a bad row.
const char* SetReportFlagsByRow(ReportFlagSettings& rec, int row, ReportFlagWord word) {
  if (!IsValidRow(row)) return nullptr;
  WordOfRow(rec, row) = word;
  return ReportTable[row].title;
}

// The other bits stay, so the report keeps its sorting, size and graph choice if it is turned on
// again.
void TurnReportOff(ReportFlagSettings& rec, const char* keyword) {
  int row = FindReportRowByKeyword(keyword, rec.AnalysisMode);
  if (row >= 0) WordOfRow(rec, row) &= ~kReportFlagOn;
}

void SetReportSorting(ReportFlagSettings& rec, const char* keyword, int code) {
  int row = FindReportRowByKeyword(keyword, rec.AnalysisMode);
  if (row >= 0) WordOfRow(rec, row) = WithSorting(WordOfRow(rec, row), code);
}

// Rows without a keyword are passed over here, unlike in the sorting, size and graph loops below.
// The mode plays no part in any of them.
void SetAllReportFlagWords(ReportFlagSettings& rec, ReportFlagWord word) {
  for (int r = 0; r < kReportTableRows; ++r)
    if (ReportTable[r].keyword) WordOfRow(rec, r) = word;
}

void SetAllReportSorting(ReportFlagSettings& rec, int code) {
  for (int r = 0; r < kReportTableRows; ++r) WordOfRow(rec, r) = WithSorting(WordOfRow(rec, r), code);
}

void SetAllReportTableSize(ReportFlagSettings& rec, int code) {
  for (int r = 0; r < kReportTableRows; ++r)
    WordOfRow(rec, r) = WithTableSize(WordOfRow(rec, r), code);
}

void SetAllReportGraphs(ReportFlagSettings& rec, int on) {
  for (int r = 0; r < kReportTableRows; ++r) {
    if (on)
      WordOfRow(rec, r) |= kReportFlagGraph;
    else
      WordOfRow(rec, r) &= ~kReportFlagGraph;
  }
}

// Picks reports by the lower-case text "history" anywhere in the keyword, with no regard to the
// mode.
void SetHistoryReportsOn(ReportFlagSettings& rec, int on) {
  for (int r = 0; r < kReportTableRows; ++r) {
    const char* kw = ReportTable[r].keyword;
    if (!kw || !strstr(kw, "history")) continue;
    if (on)
      WordOfRow(rec, r) |= kReportFlagOn;
    else
      WordOfRow(rec, r) &= ~kReportFlagOn;
  }
}

void ClearReportedBits(ReportFlagSettings& rec) {
  for (int r = 0; r < kReportTableRows; ++r) WordOfRow(rec, r) &= ~kReportFlagWritten;
}

// The order counts: all words are cleared, active rows get the common word, and then single
// sortings are changed. Setting the sortings earlier would lose them to the common word.
void SetDefaultReportSelection(ReportFlagSettings& rec) {
  SetAllReportFlagWords(rec, 0);
  for (int r = 0; r < kReportTableRows; ++r)
    if (IsReportRowActive(rec, r)) WordOfRow(rec, r) = 0x0804000F;
  SetReportSorting(rec, "keyvisitors", 3);
  SetReportSorting(rec, "circulation", 6);
  SetReportSorting(rec, "loyalty", 6);
  SetReportSorting(rec, "timeonline", 6);
  // The load-balancing reports have fixed words and no catalogue row.
  for (ReportId id : {kReportLoadBalancing, kReportLoadBalancingHistory})
    rec.ReportFlags[FindReportInfo(id)->flag_word] = 0x08040007;
}

// Writes the active rows, so reports outside the record's mode leave no line. A report that is on,
// with table, no graph, sorting 3 and size 5 reads "+stat name tableon graphoff 3 5 helpoff".
void WriteReportFlagLines(const ReportFlagSettings& rec, FILE* file) {
  if (!file) return;
  fputs("\n# +stat {name} {tableon} {graphon} {sorting} {tablesize}\n#\n", file);
  for (int r = 0; r < kReportTableRows; ++r) {
    if (!IsReportRowActive(rec, r)) continue;
    const ReportTableRow& row = ReportTable[r];
    // Rows without a keyword become comment lines, which keep the groups visible in the file.
    if (!row.keyword) {
      fprintf(file, "# %s\n", row.title);
      continue;
    }
    ReportFlagWord w = rec.ReportFlags[row.flag_word];
    // The sorting code is written unsigned, as the line reader takes it.
    int sorting = ReportSortingCode(w);
    fprintf(file, "%s %s %s %s %d %d %s\n", (w & kReportFlagOn) ? "+stat" : "-stat", row.keyword,
            (w & kReportFlagTable) ? "tableon" : "tableoff",
            (w & kReportFlagGraph) ? "graphon" : "graphoff", sorting, ReportTableSizeCode(w),
            (w & kReportFlagHelp) ? "helpon" : "helpoff");
  }
}

// Token 0 carries the sign, 1 the name, 2 and 3 table and graph, 4 and 5 the codes, and an
// optional 6 the help. The result 0 stands for unusable tokens, but also for a line with
// everything off and both codes 0.
ReportFlagWord BuildReportFlagWord(int count, const char* const* tokens) {
  if (count < 6 || !tokens) return 0;
  for (int i = 0; i < 6; ++i)
    if (!tokens[i]) return 0;
  // Starting from 0 means that whatever the line does not switch on ends up off.
  ReportFlagWord w = 0;
  if (tokens[0][0] == '+') w |= kReportFlagOn;
  // A first character of '1' is enough; the word form must match exactly, case included.
  if (tokens[2][0] == '1' || strcmp(tokens[2], "tableon") == 0) w |= kReportFlagTable;
  if (tokens[3][0] == '1' || strcmp(tokens[3], "graphon") == 0) w |= kReportFlagGraph;
  // Numbers wider than their fields are cut to the field.
  w = WithSorting(w, static_cast<int>(strtol(tokens[4], nullptr, 10)));
  // Text that is no number converts to 0.
  w = WithTableSize(w, static_cast<int>(strtol(tokens[5], nullptr, 10)));
  if (count > 6 && tokens[6] && strcmp(tokens[6], "helpon") == 0) w |= kReportFlagHelp;
  return w;
}

// Returns 1 when a row was set. A keyword unknown to the record's mode changes nothing and returns
// 0.
int ApplyReportFlagLine(ReportFlagSettings& rec, int count, const char* const* tokens) {
  if (count < 6 || !tokens || !tokens[1]) return 0;
  int row = FindReportByKeyword(rec, tokens[1]);
  if (row < 0) return 0;
  SetReportFlagsByRow(rec, row, BuildReportFlagWord(count, tokens));
  return 1;
}

int CountGroupReportsOnByName(ReportFlagSettings& rec, const char* name) {
  return CountByName(rec, name, false);
}

int CountGroupReportsReportedByName(ReportFlagSettings& rec, const char* name) {
  return CountByName(rec, name, true);
}

int CountGroupReportsOn(ReportFlagSettings& rec, int id) {
  int row = FindReportRowById(id, rec.AnalysisMode);
  // Counts from the report's own row down, not the whole group: with a group in rows 11 to 14 and
  // the id in row 12, rows 12 to 14 are looked at.
  if (row >= 0) return CountGroupFrom(rec, row, false);
  // Reached when the id names no report in this mode; it may still be a group's id, and then the
  // whole group is counted.
  int heading = FindGroupRowById(id, rec.AnalysisMode);
  return heading < 0 ? 0 : CountGroupFrom(rec, heading + 1, false);
}
