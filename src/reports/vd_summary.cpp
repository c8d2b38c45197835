/*
 * Writes one row for each domain with hits, then a row of averages and a row of totals. The domain
 * chain is walked twice, because the shares in the first row already need the hit and byte totals
 * of the whole run. Headings and cells are separate calls in the same order, so a new column must
 * be added to the heading, domain, average and total rows and to the column count.
 */
#include "reports/vd_summary.h"
#include "reports/report_utils.h"

#include <cstdio>

#include "engine/run/process.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "engine/lists/report_domain.h"
#include "reports/report_state.h"
#include "reports/value_cells.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {


// The bar colours of the graphs, used in turn.
constexpr int32_t kBarColours[10] = {0xFF0000, 0xFF8C10, 0xFFCC33, 0x10CC33, 0x339999,
                                     0x10FFFF, 0x108CFF, 0x9999FF, 0xCC66CC, 0xFF99CC};

// Keeps the low 24 bits, the same red, green and blue layout as kBarColours.
int32_t Colour(int n) { return gSettings.rgb[n] & 0xFFFFFF; }

}  // namespace

// The limit goes by chain position but the colour by written row, so skipped domains use up no
// colour. Row 12 takes entry 2; position 50 gets -1.
int32_t VirtualDomainNameColour(int position, int row) {
  if (position > 49 || row < 0) return -1;
  return kBarColours[row % 10];
}

void baseFile::WriteVirtualDomainTable(DomainStats* d, ReportOutput file, const char* title,
                                       const char* keyLabel) {
  // Each text stands in for the other when one is null; with both null the two are empty.
  if (!title) title = keyLabel ? keyLabel : "";
  if (!keyLabel) keyLabel = title;
  const bool cost = gSettings.dollar != 0;
  // Ten columns are the row number, hits and bytes with their shares, sessions, visitors, pages,
  // errors and the name; the cost makes eleven.
  const int columns = cost ? 11 : 10;
  // At least 1, so the averages below can divide by it. It also limits both walks, should the
  // chain be longer.
  const int n = ReportDomainCount > 0 ? ReportDomainCount + 1 : 1;
  DomainStats* first = GetRunDomain(0);
  if (!first) first = d;
  // The totals are those of the rows (a webcast hit counts in two rows).
  int64_t runHits = 0, runBytes = 0;
  int i = 0;
  for (DomainStats* r = first; r && i < n; r = r->next, ++i) {
    runHits += r->hits;
    runBytes += r->bytes;
  }

  if (gSettings.shadow) graphs->BeginGraphFrame(file);
  BeginTable(file, GetGraphWidth());
  BeginRow(file, Colour(1), 1);
  WriteCaption(file, columns, ReportDomainCount, title);
  EndRow(file);

  BeginRow(file, Colour(2), columns);
  for (const char* text : {" ", Lang(207), "%", Lang(270), "%", Lang(208), Lang(229), Lang(232),
                           Lang(213)})
    WriteHeaderCell(file, text, 1);
  if (cost) {
    char text[256];
    snprintf(text, sizeof text, "%s %s", Lang(215), Lang(268));
    WriteHeaderCell(file, text, 1);
  }
  WriteHeaderCell(file, keyLabel, 1);
  EndRow(file);

  int64_t sessions = 0, visitors = 0, pages = 0, failed = 0;
  int row = 0;
  i = 0;
  for (DomainStats* r = first; r && i < n; r = r->next, ++i) {
    StatList* clients = GetDomainList(r, kListClient);
    const int32_t s = GetTotalSessions(clients);
    const int32_t v = GetStatCount(clients);
    const int32_t p = GetTotalPages(clients);
    sessions += s;
    pages += p;
    // Skipping before the row counter moves keeps the printed numbers consecutive, while i still
    // follows the chain.
    if (r->hits == 0) continue;
    const int32_t nameColour = VirtualDomainNameColour(i, row);
    BeginRow(file, Colour(3), columns);
    ++row;
    WriteNumberCell(file, row);
    WriteCountBytesShareCells(file, r->hits, runHits, r->bytes, runBytes);
    WriteNumberCell(file, s);
    WriteNumberCell(file, v);
    WriteNumberCell(file, p);
    WriteNumberCell(file, r->errors);
    visitors += v;
    failed += r->errors;
    WriteCostCell(file, r->bytes);
    WriteTextCell(file, 1, nameColour, r->name);
    EndRow(file);
  }

  BeginRow(file, Colour(5), columns);
  WriteHeaderCell(file, " ", 1);
  // The divisor includes domains without a row, and fractions are dropped: 10 hits over 4 domains
  // average 2.
  WriteCountBytesShareCells(file, runHits / n, runHits, runBytes / n, runBytes);
  WriteNumberCell(file, sessions / n);
  WriteNumberCell(file, visitors / n);
  WriteNumberCell(file, pages / n);
  WriteNumberCell(file, failed / n);
  if (cost) WriteCostCell(file, runBytes / n);
  WriteHeadTextCell(file, Lang(212), 1);
  EndRow(file);

  BeginRow(file, Colour(6), columns);
  WriteHeaderCell(file, " ", 1);
  WriteCountBytesShareCells(file, runHits, runHits, runBytes, runBytes);
  WriteNumberCell(file, sessions);
  WriteNumberCell(file, visitors);
  WriteNumberCell(file, pages);
  WriteNumberCell(file, failed);
  if (cost) WriteCostCell(file, runBytes);
  WriteHeadTextCell(file, Lang(234), 1);
  EndRow(file);

  EndTable(file);
  // Closes the frame opened before the table, under the same setting, so the two calls stay
  // paired.
  if (gSettings.shadow) graphs->EndGraphFrameFull(file);
}
