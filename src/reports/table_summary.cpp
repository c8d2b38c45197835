// The summary rows under a generic table: subtotals, others, average and
// totals. Every division has a divisor check: a table without entries, a
// list without hits or sessions gives 0.
#include <cstring>
#include "reports/report_utils.h"

#include "engine/statentry.h"
#include "engine/statlist.h"
#include "reports/basefile.h"
#include "reports/billing.h"
#include "engine/report_domain.h"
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

// The cells of one summary row, by column code.
class SummaryCells {
 public:
  SummaryCells(baseFile* w, DomainStats* d, FILE* file, SummaryRow kind, const TableSummary& sums)
      : w(w), d(d), file(file), kind(kind), sums(sums), S(sums.shown), T(sums.total),
        C(sums.count), k(C - sums.rows), excel(w->outputType == kOutputExcel),
        label(GetLangString(LabelOf(kind)) ? GetLangString(LabelOf(kind)) : ""),
        sub(kind == SummaryRow::kSubtotals), oth(kind == SummaryRow::kOthers),
        avg(kind == SummaryRow::kAverage) {}

  void Write(uint32_t code) {
    if (!WriteCountCell(code)) WriteOtherCell(code);
  }

 private:
  // Count with its share of the total for the four rows: S, T - S, T/C, T.
  void share(int64_t s, int64_t t, bool bytes) {
    const int64_t v = sub ? s : oth ? t - s : avg ? Div(t, C) : t;
    if (bytes)
      w->WriteBytesShareCell(file, v, t);
    else
      w->WriteCountShareCell(file, v, t);
  }
  void number(int64_t v) { w->WriteNumberCell(file, v); }
  void labelCell() { w->WriteHeadTextCell(file, label, 1); }
  void boxedBlank() {
    w->BeginRowCells();
    w->WriteBoxedText(file, "");
  }

  // Index, hits, bytes, sessions and visitors: false for the other columns.
  bool WriteCountCell(uint32_t code) {
    switch (code) {
      case kColumnIndex:
        if (sub) {
          w->WriteHeadTextCell(file, " ", 1);
        } else if (oth) {
          number(k);
        } else if (excel) {
          boxedBlank();
        } else if (avg) {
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
        const int64_t s = S.req[code - kColumnRequestsWindows];
        if (oth)
          labelCell();
        else
          number(avg ? Div(s, C) : s);
        break;
      }
      case kColumnSessions:
        if (avg)
          labelCell();
        else
          number(sub ? S.sessions : oth ? T.sessions - S.sessions : T.sessions);
        break;
      case kColumnUniqueSessions:
        if (sub || oth)
          labelCell();
        else
          number(avg ? Div(T.sessions, C) : GetTotalSessions(GetDomainList(d, kListClient)));
        break;
      case kColumnVisitors:
        number(sub ? S.visitors : oth ? T.visitors - S.visitors : avg ? Div(T.visitors, C)
                                                                     : T.visitors);
        break;
      case kColumnUniqueVisitors:
        if (sub || oth)
          labelCell();
        else
          number(avg ? Div(T.visitors, C) : GetStatCount(GetDomainList(d, kListClient)));
        break;
      case kColumnCacheHits:
        if (sub)
          w->WriteCountPercentCell(file, S.visitors,
                                   DivReal(static_cast<double>(S.visitors) * 100.0,
                                           static_cast<double>(S.hits)));
        else if (oth)
          labelCell();
        else
          share(S.visitors, T.visitors, false);
        break;
      default: return false;
    }
    return true;
  }

  // Times, errors, pages, exits, cost and rates; a label under the rest.
  void WriteOtherCell(uint32_t code) {
    switch (code) {
      case kColumnDuration:
      case kColumnTotalTime:
        if (sub)
          w->WriteAverageTimeCell(file, S.duration, 1);
        else if (oth)
          w->WriteAverageTimeCell(file, T.duration - S.duration, 1);
        else if (avg)
          w->WriteAverageTimeCell(file, excel ? S.duration : T.duration, T.sessions);
        else
          w->WriteAverageTimeCell(file, excel ? S.duration : T.duration, 1);
        break;
      case kColumnErrors:
        number(sub ? S.errors : oth ? T.errors - S.errors : avg ? Div(T.errors, C) : T.errors);
        break;
      case kColumnPages:
      case kColumnEntries:
        number(sub ? S.pages : oth ? T.pages - S.pages : avg ? Div(T.pages, C) : T.pages);
        break;
      case kColumnAdCount:
        number(sub ? S.pages : oth ? T.pages - S.pages : avg ? Div(S.pages, C) : S.pages);
        break;
      case kColumnExits:
        number(sub ? S.exits : oth ? sums.allExits - S.exits : avg ? Div(sums.allExits, C)
                                                                    : sums.allExits);
        break;
      case kColumnCost:
        w->WriteCostCell(file, sub ? S.bytes : oth ? T.bytes - S.bytes : avg ? Div(T.bytes, C)
                                                                             : T.bytes);
        break;
      case kColumnBrokenLinks: share(S.pages, T.pages, false); break;
      case kColumnErrorShare: share(S.errors, T.errors, false); break;
      case kColumnPageShare:
      case kColumnSessionShare: {
        const bool pages = code == kColumnPageShare;
        const int64_t s = pages ? S.pages : S.sessions;
        const int64_t t = pages ? T.pages : T.sessions;
        if (oth || kind == SummaryRow::kTotals)
          w->WriteCountPercentCell(file, t, 100.0);
        else if (sub && pages)
          w->WriteCountShareCell(file, Div(s, C), t);
        else
          w->WriteCountPercentCell(
              file, Div(s, C),
              DivReal(static_cast<double>(s) * 100.0, static_cast<double>(C) * t));
        break;
      }
      case kColumnAdPercent:
        if (sub || oth) {
          labelCell();
        } else {
          const double rate = DivReal(static_cast<double>(S.pages) * 100.0, S.hits);
          w->WriteRealCell(file, avg ? DivReal(rate, static_cast<double>(C)) : rate);
        }
        break;
      case kColumnAdCost:
        if (sub || oth) {
          labelCell();
        } else {
          char text[64];
          const double hits = avg ? static_cast<double>(S.hits) * C : static_cast<double>(S.hits);
          snprintf(text, sizeof text, "$%.2f", DivReal(static_cast<double>(S.pages), hits));
          w->WriteRightTextCell(file, 1, -1, text);
        }
        break;
      default: labelCell(); break;
    }
  }

  baseFile* w;
  DomainStats* d;
  FILE* file;
  SummaryRow kind;
  const TableSummary& sums;
  const TableSums& S;
  const TableSums& T;
  const int64_t C;
  const int64_t k;
  const bool excel;
  const char* label;
  const bool sub, oth, avg;
};

}  // namespace

void WriteTableSummaryRow(baseFile* w, DomainStats* d, FILE* file, SummaryRow kind, int32_t colour,
                          int cellCount, const uint32_t* codes, const TableSummary& sums) {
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
