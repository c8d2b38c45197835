// The summary rows under a generic table: subtotals, others, average and
// totals. Every division has a divisor check: a table without entries, a
// list without hits or sessions gives 0.
#include <cstring>
#include "reports/report_utils.h"

#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "reports/basefile.h"
#include "reports/billing.h"
#include "engine/lists/report_domain.h"
#include "reports/report_tables.h"
#include "settings/column_codes.h"
#include "settings/lang_strings.h"

namespace {


int64_t Div(int64_t a, int64_t b) { return b != 0 ? a / b : 0; }
double DivReal(double a, double b) { return b != 0.0 ? a / b : 0.0; }

int LabelOf(SummaryRow kind) {
  switch (kind) {
    case SummaryRow::kSubtotals: return 235;
    case SummaryRow::kOthers: return 233;
    case SummaryRow::kAverage: return 212;
    case SummaryRow::kTotals: return 234;
  }
  return 234;
}

// The cells of one summary row, by column code. Every format writes the
// same cells: the row's label stands in the key column only; a value column
// holds a value of its own kind (a sum, the others' part, a mean over the
// entries, or a rate over the row's own base) or is left blank.
class SummaryCells {
 public:
  SummaryCells(baseFile* w, DomainStats* d, ReportOutput file, SummaryRow kind,
               const TableSummary& sums)
      : w(w),
        d(d),
        file(file),
        kind(kind),
        sums(sums),
        S(sums.shown),
        T(sums.total),
        C(sums.count),
        A(sums.averageOver > 0 ? sums.averageOver : sums.count),
        k(C - sums.rows),
        excel(w->outputType == kFormatExcel),
        label(GetLangString(LabelOf(kind)) ? GetLangString(LabelOf(kind)) : ""),
        sub(kind == SummaryRow::kSubtotals),
        oth(kind == SummaryRow::kOthers),
        avg(kind == SummaryRow::kAverage) {}

  void Write(uint32_t code) {
    if (code == sums.keyCode) {
      labelCell();
      return;
    }
    if (!WriteCountCell(code)) WriteOtherCell(code);
  }

 private:
  // The row's part of a sum: S, T - S, T/C or T.
  int64_t part(int64_t s, int64_t t) const { return sub ? s : oth ? t - s : avg ? Div(t, A) : t; }
  // The row's own sum of a value, the base its rates divide by.
  int64_t whole(int64_t s, int64_t t) const { return sub ? s : oth ? t - s : t; }
  // Count with its share of the total.
  void share(int64_t s, int64_t t, bool bytes) {
    const int64_t v = part(s, t);
    if (bytes)
      w->WriteBytesShareCell(file, v, t);
    else
      w->WriteCountShareCell(file, v, t);
  }
  void number(int64_t v) { w->WriteNumberCell(file, v); }
  void labelCell() { w->WriteHeadTextCell(file, label, 1); }
  void blank(uint32_t code) {
    w->WriteRightTextCell(file, 1, -1, "");
    if (IsShareColumn(code)) w->WriteRightTextCell(file, 1, -1, "");
  }

  // Index, hits, bytes, sessions and visitors: false for the other columns.
  bool WriteCountCell(uint32_t code) {
    switch (code) {
      case kColumnIndex:
        if (sub) {
          w->WriteHeadTextCell(file, " ", 1);
        } else if (oth) {
          number(k);
        } else if (avg) {
          if (excel)
            boxedBlank();
          else
            w->WriteHeadTextCell(file, " ", 1);
        } else {
          number(C);
        }
        break;
      case kColumnRequests: share(S.hits, T.hits, false); break;
      case kColumnBytes: share(S.bytes, T.bytes, true); break;
      case kColumnRequestsWindows:
      case kColumnRequestsMac:
      case kColumnRequestsUnix: {
        // Only the written entries are counted by platform.
        const int64_t s = S.req[code - kColumnRequestsWindows];
        if (oth)
          blank(code);
        else
          number(avg ? Div(s, A) : s);
        break;
      }
      case kColumnSessions: number(part(S.sessions, T.sessions)); break;
      case kColumnUniqueSessions:
        // A visitor counts once in the total, so no sum of rows is one.
        if (sub || oth)
          blank(code);
        else
          number(avg ? Div(T.sessions, A)
                     : sums.ownSessions >= 0 ? sums.ownSessions
                                             : GetTotalSessions(GetDomainList(d, kListClient)));
        break;
      case kColumnVisitors: number(part(S.visitors, T.visitors)); break;
      case kColumnUniqueVisitors:
        if (sub || oth)
          blank(code);
        else
          number(avg ? Div(T.visitors, A)
                     : sums.ownVisitors >= 0 ? sums.ownVisitors
                                             : GetStatCount(GetDomainList(d, kListClient)));
        break;
      case kColumnCacheHits: {
        // Cached hits against the row's own hits, as in the entry rows.
        const int64_t cached = whole(S.visitors, T.visitors);
        w->WriteCountPercentCell(file, part(S.visitors, T.visitors),
                                 DivReal(static_cast<double>(cached) * 100.0,
                                         static_cast<double>(whole(S.hits, T.hits))));
        break;
      }
      default: return false;
    }
    return true;
  }

  // Times, errors, pages, exits, cost and rates; blank under the rest.
  void WriteOtherCell(uint32_t code) {
    switch (code) {
      case kColumnDuration:
        // A mean time per session: the row's time over the row's sessions.
        w->WriteAverageTimeCell(file, whole(S.duration, T.duration),
                                whole(S.sessions, T.sessions));
        break;
      case kColumnTotalTime:
        w->WriteAverageTimeCell(file, part(S.duration, T.duration), 1);
        break;
      case kColumnErrors: number(part(S.errors, T.errors)); break;
      case kColumnPages:
      case kColumnEntries:
      case kColumnAdCount: number(part(S.pages, T.pages)); break;
      case kColumnExits: number(part(S.exits, sums.allExits)); break;
      case kColumnCost: w->WriteCostCell(file, part(S.bytes, T.bytes)); break;
      case kColumnBrokenLinks: share(S.pages, T.pages, false); break;
      case kColumnErrorShare: share(S.errors, T.errors, false); break;
      case kColumnPageShare: share(S.pages, T.pages, false); break;
      case kColumnSessionShare: share(S.sessions, T.sessions, false); break;
      case kColumnAdPercent:
        w->WriteRealCell(file, DivReal(static_cast<double>(whole(S.pages, T.pages)) * 100.0,
                                       static_cast<double>(whole(S.hits, T.hits))));
        break;
      case kColumnAdCost: {
        char text[64];
        snprintf(text, sizeof text, "$%.2f",
                 DivReal(static_cast<double>(whole(S.pages, T.pages)),
                         static_cast<double>(whole(S.hits, T.hits))));
        w->WriteRightTextCell(file, 1, -1, text);
        break;
      }
      default: blank(code); break;
    }
  }

  void boxedBlank() {
    w->BeginRowCells();
    w->WriteBoxedText(file, "");
  }

  baseFile* w;
  DomainStats* d;
  ReportOutput file;
  SummaryRow kind;
  const TableSummary& sums;
  const TableSums& S;
  const TableSums& T;
  const int64_t C;
  const int64_t A;  // the average row's divisor: the entries, or the calendar days
  const int64_t k;
  const bool excel;
  const char* label;
  const bool sub, oth, avg;
};

}  // namespace

void WriteTableSummaryRow(baseFile* w, DomainStats* d, ReportOutput file, SummaryRow kind,
                          int32_t colour, int cellCount, const uint32_t* codes,
                          const TableSummary& sums) {
  if (!w || !codes) return;
  SummaryCells cells(w, d, file, kind, sums);
  w->BeginRow(file, colour, cellCount);
  for (int c = 0; c < kMaxTableCodes && codes[c]; ++c) {
    const uint32_t code = codes[c];
    // A billing column that is switched off has no header and no data
    // cells; a label there would shift the rest of the row.
    if (IsBillingColumn(code) && !BillingColumnShown(code)) continue;
    cells.Write(code);
  }
  w->EndRow(file);
}
