/*
 * Turns a statistics list into a report table. WriteReportTable parses the table's layout into
 * column codes, writes the heading from them and hands the same codes to WriteTableRows, so that
 * heading and data follow one column order. For a data row, a code is offered first to the name
 * cells, then to the time cells and last to the value cells. The list's totals are taken before
 * the rows and the sums of the shown rows grow with them; the summary rows need both.
 * `tableRowCount` is shared by these steps as row number and as progress towards the row limit.
 */
#include "reports/report_tables.h"

#include "settings/column_codes.h"
#include "settings/definitions.h"

#include <cctype>
#include <cinttypes>
#include <cstring>
#include <string>
#include <strings.h>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/hash.h"
#include "common/numbers.h"
#include "common/url.h"
#include "common/utf8.h"
#include "common/wildcard.h"
#include "engine/classify/client_key.h"
#include "engine/lists/domains.h"
#include "engine/reading/logformat.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "reports/basefile.h"
#include "reports/billing.h"
#include "reports/domain_record.h"
#include "engine/lists/report_domain.h"
#include "reports/report_utils.h"
#include "reports/session_writer.h"
#include "reports/value_cells.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {

// What a URL table shows for a request whose URL was empty.
constexpr char kEmptyUrlLabel[] = "(empty URL)";



// The bar colours of the graphs: the index cells of history reports.
constexpr int32_t kHistoryPalette[10] = {0xFF0000, 0xFF8C10, 0xFFCC33, 0x10CC33, 0x339999,
                                         0x10FFFF, 0x108CFF, 0x9999FF, 0xCC66CC, 0xFF99CC};

// A name can be as long as a log line: cells get it whole, so that a cut
// made to fit a column keeps different names apart.
constexpr size_t kNameSize = 10240;

// Room for a listing name: the report's file name, "-", the entry index and
// the extension.
constexpr size_t kListingNameSize = 1024;

// The tables whose rows are visitors (clients or authenticated users).
bool IsVisitorTable(uint32_t tag) {
  return tag == kLayoutClients || tag == kLayoutClientHistory || tag == kLayoutClientSessions ||
         tag == kLayoutUsers || tag == kLayoutUserHistory || tag == kLayoutUserSessions;
}

// The range test, like the subtraction in ParseColumnLayout that turns a code into a class index
// from 0, needs the class codes to be numbered in sequence.
bool IsErrorClassCode(uint32_t code) {
  return code >= kColumnErrorClass1 && code <= kColumnErrorClass5;
}

// Host names are stored with their labels reversed; shown in reading
// order unless the name is a number (an address).
void ReadableHostName(const char* name, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  // The buffer is emptied before this test, so a null name leaves an empty string and not old
  // stack contents.
  if (!name) return;
  if (isdigit(static_cast<unsigned char>(name[0])))
    snprintf(out, size, "%s", name);
  else
    ReverseDottedName(name, out, size);
}

// "Sun 06/26/2003" of a time value.
void DayAndDate(int32_t t, char* out, size_t size) {
  char date[64];
  FormatDateNamed(t, date, sizeof date, GetDateOrder(), '/', 1, 1);
  snprintf(out, size, "%.3s %s", GetDayNameOfTime(t), date);
}

// Gives the language string number of a billing column's heading. The last return takes whatever
// code is left, so a caller has to check IsBillingColumn first.
int BillingLabel(uint32_t code) {
  if (code == kColumnBillingCustomer) return 353;
  if (code == kColumnBillingId) return 354;
  if (code == kColumnBillingMaxConnections) return 355;
  if (code == kColumnBillingTransferred) return 356;
  if (code == kColumnBillingAllowance) return 357;
  if (code == kColumnBillingExcess) return 358;
  return 359;
}

// Adds one entry to a running sum; WriteTableRows calls it for the entries it shows.
void AddToSums(TableSums& s, const StatEntry* e) {
  s.hits += e->hits;
  s.bytes = AddSaturated64(s.bytes, e->bytes);
  s.bytesIn = AddSaturated64(s.bytesIn, e->bytesIn);
  s.sessions += e->sessions;
  s.visitors += e->visitors;
  s.pages += e->pages;
  s.errors += e->errors;
  s.duration += e->duration;
  // The exit count lives in `lastHit`, which the day and time columns read as a time value. The
  // sum therefore has a meaning just for tables that count exits.
  s.exits += e->lastHit;
  // Slots 0 to 2 take the entry's counters 1 to 3, the same shift by one that the Windows, Mac and
  // Unix cells use.
  for (int k = 0; k < 3; ++k) s.req[k] += GetEntryHistory2Count(e, k + 1);
}

// Clip values held in thousandths of a percent.
bool IsClipPercentCode(uint32_t code) {
  return code == kColumnClipPacketLoss || code == kColumnClipPercentPlayed ||
         code == kColumnClipPercentStreamed;
}
// Clip values that are seconds.
bool IsClipTimeCode(uint32_t code) {
  return code == kColumnClipListeningTime || code == kColumnClipViewingTime || code == kColumnClipLength;
}
// Clip values that are bytes.
bool IsClipBytesCode(uint32_t code) { return code == kColumnClipBytes || code == kColumnClipExpectedBytes; }

}  // namespace

// Packs the first four characters of a layout word into one number, first character in the top
// byte; a shorter word is filled up with zero bytes. "Sess" becomes 0x73657373 and "hit"
// 0x68697400. Characters after the fourth have no effect, so two words that differ only there
// share a code.
uint32_t ColumnWordCode(const char* word, size_t length) {
  unsigned char c[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < 4 && i < length && word[i]; ++i) c[i] = static_cast<unsigned char>(word[i]);
  // Just the first letter is lowered: ParseColumnLayout uses its case as a mark, and the code has
  // to come out the same with and without that mark.
  if (c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<unsigned char>(c[0] + 32);
  return (uint32_t{c[0]} << 24) | (uint32_t{c[1]} << 16) | (uint32_t{c[2]} << 8) | c[3];
}

// Columns that count as two cells, a value and its percentage. ParseColumnLayout adds one cell for
// each of them to the width that the caption has to span.
bool IsShareColumn(uint32_t code) {
  return code == kColumnRequests || code == kColumnBytes || code == kColumnBytesIn ||
         code == kColumnPageShare || code == kColumnSessionShare || code == kColumnBrokenLinks ||
         code == kColumnErrorShare || code == kColumnCacheHits || code == kColumnClipTx ||
         code == kColumnClipRx || code == kColumnClipUninterrupted || IsErrorClassCode(code);
}

// Reads the words after the layout's first comma into `codes`, which needs room for kMaxTableCodes
// entries, the closing 0 included. For requests, bytes and a name it yields index, requests,
// bytes, name: four columns, and six cells because two of them carry a share. Without a layout or
// a comma the outputs are left untouched, so the caller must preset them.
void baseFile::ParseColumnLayout(DomainStats* d, uint32_t* codes, int* cellCount,
                                 int* columnCount, uint32_t* keyCode, uint32_t tag) {
  if (!codes) return;
  const char* layout = GetColumnLayout(tag);
  const char* p = layout ? strchr(layout, ',') : nullptr;
  if (!p) return;
  ++p;
  while (*p == ' ') ++p;

  StatList* serverErrors = GetDomainList(d, kListServerError);
  int n = 0;
  int extra = 0;
  // The index column is not part of the layout text; it comes first in every parsed table.
  codes[n++] = kColumnIndex;
  while (*p) {
    const char* comma = strchr(p, ',');
    const size_t length = comma ? static_cast<size_t>(comma - p) : strlen(p);
    // A capital first letter marks a column that is kept only while `sessionhistory` is on.
    const bool upper = p[0] >= 'A' && p[0] <= 'Z';
    // Empty words are passed over, and the bound keeps one place free for the closing 0. Words
    // beyond it are dropped.
    if (length > 0 && n < kMaxTableCodes - 1 && (!upper || gSettings.sessionhistory)) {
      const uint32_t code = ColumnWordCode(p, length);
      bool keep = true;
      // An error class that the server-error list does not hold has no column.
      if (IsErrorClassCode(code))
        keep = GetStatVisitors(serverErrors, static_cast<int32_t>(code - kColumnErrorClass1)) != 0;
      // Without a price there is nothing to compute a cost from, and the heading writer leaves the
      // column out under the same condition.
      if (code == kColumnCost && gSettings.dollar == 0) keep = false;
      if (keep) {
        codes[n++] = code;
        if (IsShareColumn(code)) ++extra;
      }
    }
    if (!comma) break;
    p = comma + 1;
    while (*p == ' ') ++p;
  }
  // The loops over the codes stop at this 0 as well as at the column count.
  codes[n] = 0;
  // The key is the last column kept. If every word was dropped, this is the index column itself.
  uint32_t key = codes[n - 1];
  // Moves the key next to the index: index, requests, bytes, name becomes index, name, requests,
  // bytes. The loop runs from the end so that no code is overwritten before it has been copied.
  // With two columns the key is already in place.
  if (gSettings.headingonleft && n > 2) {
    for (int i = n - 1; i > 1; --i) codes[i] = codes[i - 1];
    codes[1] = key;
  }
  if (keyCode) *keyCode = key;
  if (columnCount) *columnCount = n;
  if (cellCount) *cellCount = n + extra;
}

// Writes the caption row, a single cell spanning `cellCount`, and then the row of column headings.
// It leaves the table open; WriteTableSummaryRows ends it after the last row.
void baseFile::WriteTableHeader(int width, ReportOutput file, int cellCount, int16_t value,
                                const char* title, const char* keyLabel, int columnCount,
                                const uint32_t* codes, uint32_t tag, int sessionHistory) {
  BeginTable(file, width);
  BeginRow(file, gSettings.rgb[1], 1);
  WriteCaption(file, cellCount, value, title);
  EndRow(file);
  BeginRow(file, gSettings.rgb[2], cellCount);
  for (int i = 0; codes && i < columnCount && codes[i]; ++i)
    WriteColumnHeaderCell(file, codes[i], tag, sessionHistory, keyLabel);
  EndRow(file);
}

// Writes the heading of one column and returns how many cells that took: 0 for a column left out,
// 2 for a value with its share. Codes without a case of their own, such as those of the name
// columns, are headed with the key label.
int baseFile::WriteColumnHeaderCell(ReportOutput file, uint32_t code, uint32_t tag, int,
                                    const char* keyLabel) {
  auto one = [&](const char* text) {
    WriteHeaderCell(file, text, 1);
    return 1;
  };
  auto pair = [&](const char* text) {
    WriteHeaderCellPair(file, text, Lang(292));
    return 2;
  };
  switch (code) {
    case kColumnIndex: return one(" ");
    // The same request count is headed by what the table lists: downloads, files and pages share
    // one text, broken links have another, and other tables get the general hits heading.
    case kColumnRequests:
      if (tag == kLayoutDownloads || tag == kLayoutFiles || tag == kLayoutPages ||
          tag == kLayoutPageHistory)
        return pair(Lang(207));
      if (tag == kLayoutBrokenLinks) return pair(Lang(8));
      WriteHitsHeaderPair(file);
      return 2;
    case kColumnBytes:
    case kColumnBytesIn: WriteBytesHeaderPair(file); return 2;
    case kColumnSessions:
    case kColumnUniqueSessions: return one(Lang(208));
    case kColumnVisitors:
    case kColumnUniqueVisitors: return one(Lang(229));
    case kColumnPages: return one(Lang(232));
    case kColumnErrors: return one(Lang(213));
    case kColumnEntries: return one(Lang(264));
    case kColumnExits: return one(Lang(265));
    case kColumnDuration: return one(Lang(415));
    case kColumnTotalTime: return one(Lang(416));
    case kColumnCost: {
      if (gSettings.dollar == 0) return 0;
      char text[256];
      snprintf(text, sizeof text, "%s %s", Lang(215), Lang(268));
      return one(text);
    }
    case kColumnPageShare:
      WriteHeaderCell(file, Lang(232), 1);
      WriteHeaderCell(file, "%", 1);
      return 2;
    case kColumnSessionShare:
      WriteHeaderCell(file, Lang(208), 1);
      WriteHeaderCell(file, "%", 1);
      return 2;
    case kColumnErrorShare: return pair(Lang(tag == kLayoutBrokenLinks ? 307 : 312));
    case kColumnBrokenLinks: return pair(Lang(299));
    case kColumnCacheHits: return pair(Lang(309));
    case kColumnRequestsWindows: return one("Win");
    case kColumnRequestsMac: return one("Mac");
    case kColumnRequestsUnix: return one("Unix");
    // One code serves adverts and campaigns; the table's tag picks the text.
    case kColumnAdCount:
      if (tag == kLayoutAdvertHistory || tag == kLayoutAdverts) return one(Lang(262));
      if (tag == kLayoutCampaignHistory || tag == kLayoutCampaigns) return one(Lang(263));
      return 0;
    case kColumnAdPercent: {
      char text[256];
      snprintf(text, sizeof text, "%% %s", Lang(266));
      return one(text);
    }
    case kColumnAdCost: return one(Lang(267));
    case kColumnTime: return one(Lang(334));
    case kColumnLastTime: return one(Lang(335));
    case kColumnNone: return 0;
    default: break;
  }
  // Billing codes are tested after the switch, before the key label fallback would claim them. A
  // billing column that is not shown writes no heading.
  if (IsBillingColumn(code)) return BillingColumnShown(code) ? one(Lang(BillingLabel(code))) : 0;
  return one(keyLabel ? keyLabel : "");
}

// Writes one complete table: comment, optional frame, heading, data and summary rows. `startIndex`
// is the first list entry considered. `n` limits the data rows and is also the number given to the
// caption.
void baseFile::WriteReportTable(DomainStats* d, StatList* list, ReportOutput file,
                                const char* fileName, const char* title, const char* keyLabel,
                                int16_t id, uint32_t kind, int startIndex, int n, int graphFlag) {
  // Cleared before the list is checked, so a missing list leaves a count of 0 and not that of the
  // table before.
  tableRowCount = 0;
  if (!list) return;
  const int width = GetGraphWidth();
  // Base for the links of URL cells. It lives in this call's stack frame, which outlasts the row
  // steps that borrow it.
  char siteBase[1024];
  MakeHostLink(d, siteBase, sizeof siteBase);

  char comment[256];
  const long count = GetStatCount(list);
  const long capacity = GetStatCapacity(list);
  snprintf(comment, sizeof comment, "Total Units = %ld (bytes=%ld) / %ld (%ld)", count,
           count * static_cast<long>(sizeof(StatEntry)), capacity,
           capacity * static_cast<long>(sizeof(StatEntry)));
  WriteComment(file, comment);
  // WriteTableSummaryRows closes this frame under the same setting, so `shadow` must not change
  // while a table is being written.
  if (gSettings.shadow) graphs->BeginGraphFrame(file);

  uint32_t codes[kMaxTableCodes + 1] = {};
  // These presets stand when ParseColumnLayout finds no usable layout: the caption then spans ten
  // cells and the rows have no columns.
  int cellCount = 10;
  int columnCount = 0;
  uint32_t keyCode = 0;
  ParseColumnLayout(d, codes, &cellCount, &columnCount, &keyCode, kind);

  // Title and key label stand in for each other, and with both missing they become empty strings,
  // so the steps below need no null checks for them.
  if (!title) title = keyLabel ? keyLabel : "";
  if (!keyLabel) keyLabel = title;
  // Done after the fallback above, so a missing key label still takes the caller's title and not
  // the fixed one.
  if (kind == kLayoutKeyVisitors) title = Lang(158);
  if (kind == kLayoutKeyPagesTo) title = Lang(159);
  if (kind == kLayoutKeyPagesFrom) title = Lang(160);

  WriteTableHeader(width, file, cellCount, static_cast<int16_t>(n), title, keyLabel, columnCount,
                   codes, kind, gSettings.sessionhistory);
  WriteTableRows(d, list, file, fileName, title, keyLabel, kind, startIndex, n, graphFlag, id,
                 columnCount, cellCount, codes, siteBase);
}

namespace {

// The list's totals (of the entries its filter passes) for the summary rows.
TableSummary SumTableList(StatList* list, int n) {
  // Fills the totals in one of two ways: a filtered list is added up afresh, because its stored
  // totals also cover entries the filter rejects; otherwise the stored totals are read. Exits are
  // not summed here, WriteTableRows gathers them. A new total has to be added to both branches.
  TableSummary sums;
  sums.rows = n;
  if (list->filter) {
    // The order of these column numbers fixes the meaning of `v`: the first one fills v[0], the
    // hits, and the eighth v[7], the bytes in. The 0 ends the list, so `v` must have as many slots
    // as there are numbers before it.
    static const int32_t kSumCodes[] = {2, 6, 9, 5, 15, 4, 1, 10, 0};
    int64_t v[8] = {};
    sums.count = SumStatColumns(list, kSumCodes, v);
    sums.total.hits = v[0];
    sums.total.visitors = v[1];
    sums.total.pages = v[2];
    sums.total.sessions = v[3];
    sums.total.duration = v[4];
    sums.total.errors = v[5];
    sums.total.bytes = v[6];
    sums.total.bytesIn = v[7];
  } else {
    sums.count = GetStatCount(list);
    sums.total.hits = GetTotalHits(list);
    sums.total.visitors = GetTotalVisitors(list);
    sums.total.pages = GetTotalPages(list);
    sums.total.sessions = GetTotalSessions(list);
    sums.total.duration = GetTotalDuration(list);
    sums.total.errors = GetTotalErrors(list);
    sums.total.bytes = GetTotalBytes(list);
    sums.total.bytesIn = GetTotalBytesIn(list);
  }
  return sums;
}

// True when `list` holds one weekday's hours; `day` is then that weekday's
// Weekly entry, or null when it has none.
bool IsWeekdayHours(DomainStats* d, StatList* list, const StatEntry** day) {
  *day = nullptr;
  for (int k = 0; k < 7 && list; ++k) {
    // The weekday is recognised by the identity of the list, not by its contents; a copy of an
    // hours list would not be found.
    if (GetDomainList(d, static_cast<ReportList>(kListWeekdayHours0 + k)) != list) continue;
    StatList* days = GetDomainList(d, kListWeekday);
    const char* name = WeekdayNames[(k + gSettings.weekstartday % 7) % 7];
    for (int32_t i = 0; i < GetStatCount(days); ++i) {
      const StatEntry* e = GetStatEntry(days, i);
      const char* entryName = e ? GetName(e) : nullptr;
      if (entryName && strcmp(entryName, name) == 0) *day = e;
    }
    return true;
  }
  return false;
}

}  // namespace

// What the row steps of one table share.
struct baseFile::TableRowsRun {
  // The pointers are borrowed: `codes` and `siteBase` point at arrays of WriteReportTable, so a
  // run must not outlive the call that builds it.
  DomainStats* d;
  StatList* list;
  ReportOutput file;
  const char* fileName;
  const char* title;
  const char* keyLabel;
  uint32_t tag;
  int id;
  int columnCount;
  int cellCount;
  const uint32_t* codes;
  const char* siteBase;
  // True when visitor cells should try to write a session listing. `listingsWritten` counts those
  // that produced one and decides whether the listings are flushed after the table.
  bool listings;
  int listingsWritten;
  // `total` covers the list and is the base of the shares; `shown` covers the rows written.
  TableSummary sums;
};

// Takes the totals, writes up to `n` data rows from `startIndex` on, then the summary rows. The
// heading must already be written, since BeginTableData and the rows continue the open table.
void baseFile::WriteTableRows(DomainStats* d, StatList* list, ReportOutput file,
                              const char* fileName, const char* title, const char* keyLabel,
                              uint32_t tag, int startIndex, int n, int, int id, int columnCount,
                              int cellCount, const uint32_t* codes, const char* siteBase) {
  if (!list || !codes) return;
  // The values are matched to the members by position, so a new member of TableRowsRun has to be
  // added here at the same place.
  TableRowsRun run{d,         list,      file,  fileName, title, keyLabel, tag,
                   id,        columnCount, cellCount, codes, siteBase, false, 0,
                   SumTableList(list, n)};
  TableSummary& sums = run.sums;
  // The key column is the layout's last, moved next to the index when
  // headings go on the left (ParseColumnLayout).
  if (columnCount > 1)
    sums.keyCode = gSettings.headingonleft && columnCount > 2 ? codes[1] : codes[columnCount - 1];

  // The Daily average is per calendar day, days without hits included, as
  // every other per-day figure.
  if (tag == kLayoutDays && d && d->days > sums.count) sums.averageOver = d->days;
  // A weekday's hours count that weekday's sessions and visitors, not the
  // period's; a weekday without hits has none.
  const StatEntry* day = nullptr;
  if (d && IsWeekdayHours(d, list, &day)) {
    sums.ownSessions = day ? day->sessions : 0;
    sums.ownVisitors = day ? day->visitors : 0;
  }

  tableRowCount = 0;
  BeginTableData(tag == kLayoutBrowsersVsOs && GetStatCount(list) > 0 ? 3 : 0, 0);

  // History tables are recognised by "Hist" in the report's file name, in either case. Their index
  // cells are coloured unless the corporate look is on.
  const bool history = fileName && strcasestr(fileName, "Hist") && !gSettings.corporate_look;
  // The rows of the visitor reports each get the visitor's session listing,
  // and the visitor's cell links to it; a visitor without events keeps a
  // plain cell. The listings follow the rows written, so the report's row
  // limit bounds them too.
  run.listings = sessionWriter && d && fileName && fileName[0] && IsVisitorTable(tag);
  const int32_t used = GetStatCount(list);
  int index = startIndex < 0 ? 0 : startIndex;
  // The limit counts rows written, not entries visited: WriteTableDataRow raises `tableRowCount`,
  // and a skipped entry moves just `index`. With n = 10 and two of the first twelve entries
  // skipped, the loop ends at index 12.
  for (; tableRowCount < n && index < used; ++index) {
    StatEntry* e = GetStatEntry(list, index);
    if (!e) continue;
    // A list with a name callback supplies the name by index, and the entry's own name is then not
    // used.
    const char* name = list->nameCallback ? list->nameCallback(index) : GetName(e);
    // Declared outside the block below because `name` may point into it until the row is written.
    std::string engineLabel;
    if (tag == kLayoutSearchEngines && GetName(e)) {
      engineLabel = FormatSearchEngineLabel(GetDefinitions(), GetName(e));
      name = engineLabel.c_str();
    }
    if (!name) continue;
    // Filtered entries are left before AddToSums, so the sums of the shown rows match the rows on
    // the page.
    if (list->filter && !list->filter(e, index)) continue;
    AddToSums(sums.shown, e);
    const int counter = tableRowCount;
    // The ten colours repeat over the first 50 rows: row 12, counted from 0, gets colour 2. From
    // row 50 on, and in other tables, -1 is passed instead of a colour.
    const int32_t indexColour = history && counter < 50 ? kHistoryPalette[counter % 10] : -1;
    WriteTableDataRow(run, e, name, index, indexColour);
  }
  // Total exits are built here from the shown rows plus the entries after the point where the loop
  // stopped, as SumTableList does not provide them.
  sums.allExits = sums.shown.exits;
  for (; index < used; ++index) {
    StatEntry* e = GetStatEntry(list, index);
    if (e) sums.allExits += e->lastHit;
  }
  WriteTableSummaryRows(run, n);
}

// One data row: a cell per column code.
void baseFile::WriteTableDataRow(TableRowsRun& run, StatEntry* e, const char* name, int index,
                                 int32_t indexColour) {
  ReportOutput file = run.file;
  const int cellCount = run.cellCount;
  const int counter = tableRowCount;
  // Odd rows are shaded to set them apart: with `row_oddlevel` 5, rows alternate between level 100
  // and level 95 of the same base colour.
  BeginRow(file,
           ShadeColor(100 - (counter % 2 ? gSettings.row_oddlevel : 0), gSettings.rgb[3]),
           cellCount);
  // At a debug level other than 0, a comment before the cells shows the stored hash next to one
  // computed from the displayed name, which helps to trace an entry.
  if (GetDebugLevel() != 0) {
    char comment[256];
    snprintf(comment, sizeof comment, "index=%ld, hash=0x%08lX, %ld, Hashit()=%08lx",
             static_cast<long>(index), static_cast<unsigned long>(e->hash),
             static_cast<long>(e->hash), static_cast<unsigned long>(Hashit(name, 0xFFFF)));
    WriteComment(file, comment);
  }
  for (int c = 0; c < run.columnCount && run.codes[c]; ++c) {
    const uint32_t code = run.codes[c];
    // The name writer is asked first and returns false for a code that is not its own; the value
    // writer then takes it.
    if (!WriteTableNameCell(run, code, e, name, index)) WriteTableValueCell(run, code, e, indexColour);
  }
  // Raised after the cells, because they read the counter as the number of the current row, for
  // the index and for row anchors.
  ++tableRowCount;
  EndRow(file);
}

// A visitor's cell links to the visitor's session listing when it has one.
void baseFile::WriteVisitorCell(TableRowsRun& run, const char* visitor, int index) {
  // The target is the listing's name, written into this buffer.
  char listingName[kListingNameSize];
  const char* target = nullptr;
  if (run.listings) {
    // The buffer works in both directions: it goes in holding the report's file name, and the
    // session writer replaces that with the listing's name.
    snprintf(listingName, sizeof listingName, "%s", run.fileName);
    target = sessionWriter->WriteVisitorSessions(run.d, run.list, listingName, sizeof listingName,
                                                 run.title, run.siteBase, visitor, index);
  }
  // The target may lie in the local buffer, so the link has to be written before this function
  // returns.
  if (target) {
    ++run.listingsWritten;
    WriteLinkCell(run.file, 1, -1, target, visitor);
  } else {
    WriteTextCell(run.file, 1, -1, visitor);
  }
}

// The cells that show the entry's name: false for a value column.
bool baseFile::WriteTableNameCell(TableRowsRun& run, uint32_t code, StatEntry* e, const char* name,
                                  int index) {
  DomainStats* d = run.d;
  ReportOutput file = run.file;
  const char* siteBase = run.siteBase;
  const int counter = tableRowCount;
  char decoded[kNameSize];
  char buffer[kNameSize];
  switch (code) {
    case kColumnName:
    case kColumnUser:  // visitor names: as plain names
      // The decoded name serves as the cell's text and as the visitor handed to the session
      // writer.
      UrlDecode(name, decoded, sizeof decoded);
      WriteVisitorCell(run, decoded, index);
      break;
    case kColumnLink:
      // Only an address leads anywhere; other values stay text.
      UrlDecode(name, decoded, sizeof decoded);
      // An empty link with the text kept is how a value that is no address stays in its column.
      WriteLinkCell(file, 1, -1, IsSiteOrWebAddress(name) ? name : "", decoded);
      break;
    case kColumnUrl:
    case kColumnUrlPage: {
      // A proxy's entries name whole sites, so they need just the scheme in front; for other
      // servers the name is joined to the site's own base.
      const char* base = d && d->serverKind == kServerProxy ? "http://" : (siteBase ? siteBase : "");
      // The link is built in the tail of the shared text buffer, from kReportScratchOffset on, and
      // lasts until that area is written again.
      char* target = textBuffer + kReportScratchOffset;
      JoinUrl(target, kReportTextBufferSize - kReportScratchOffset, base, name);
      UrlDecode(name, decoded, sizeof decoded);
      // Without this label the cell would have no visible text.
      if (!decoded[0]) snprintf(decoded, sizeof decoded, "%s", kEmptyUrlLabel);
      char title[512];
      // The page title is looked up with the full target, so this must come before the target may
      // be emptied below. When no title is found, the decoded name is shown.
      const char* shown = code == kColumnUrlPage ? RemotePageTitle(target, title, sizeof title)
                                               : nullptr;
      // A request that names no path ("*", "mstshash") is no page.
      if (!IsSiteOrWebAddress(d && d->serverKind == kServerProxy ? target : name)) target[0] = '\0';
      WriteLinkCell(file, 1, -1, target, shown ? shown : decoded);
      break;
    }
    case kColumnEngine: {
      std::string anchor = "#";
      anchor += SearchEngineAnchor(e);
      WriteAnchorLinkCell(file, 1, -1, anchor.c_str(), name);
      break;
    }
    case kColumnBrokenLinkReferrer:
    case kColumnServerError: {
      // A server error with a client counter of 0 stays plain text. The others link to an anchor
      // made from the entry's index, so index 12 gives "#12".
      if (code == kColumnServerError && GetClientCounterValue(d, e) == 0) {
        WriteTextCell(file, 1, -1, name);
        break;
      }
      char anchor[64];
      snprintf(anchor, sizeof anchor, "#%ld", static_cast<long>(e->index));
      EscapeControlChars(anchor, buffer, sizeof buffer);
      WriteAnchorLinkCell(file, 1, -1, buffer, name);
      break;
    }
    case kColumnNameLinked: {
      ReadableHostName(name, decoded, sizeof decoded);
      // This anchor is the row number counted from 0, unlike the entry index used for server
      // errors: the first row links to "#0".
      snprintf(buffer, sizeof buffer, "#%ld", static_cast<long>(counter));
      WriteAnchorLinkCell(file, 1, -1, buffer, decoded);
      break;
    }
    case kColumnDomain:
    case kColumnClient:  // visitor hosts: as domain names
      ReadableHostName(name, decoded, sizeof decoded);
      WriteVisitorCell(run, decoded, index);
      break;
    case kColumnCountry:
      // The link is written into `buffer`; a country without a fact sheet keeps its bare name.
      if (GetCountryFactSheetLink(name, buffer, sizeof buffer))
        WriteLinkCell(file, 1, -1, buffer, name);
      else
        WriteTextCell(file, 1, -1, name);
      break;
    // The time cells get the last try. Their false passes through to WriteTableDataRow, which then
    // calls the value writer.
    default: return WriteTableTimeCell(code, run.d, run.file, e, name);
  }
  return true;
}

// The cells of the day and time columns: false for any other column.
bool baseFile::WriteTableTimeCell(uint32_t code, DomainStats* d, ReportOutput file,
                                  const StatEntry* e, const char* name) {
  char buffer[kNameSize];
  switch (code) {
    case kColumnWeekday: {
      // Shifts the index by the first day of the week and wraps it: with `weekstartday` 1, index 6
      // gives day 0. The second remainder keeps the result in 0 to 6 even when the sum is
      // negative.
      const int day = ((e->index + gSettings.weekstartday) % 7 + 7) % 7;
      const char* dayName = GetDayName(day);
      // The day links to its own hours report when the domain has a list for it. The file name is
      // put together from the report's base name and this writer's extension.
      if (GetDomainList(d, static_cast<ReportList>(kListWeekdayHours0 + day))) {
        const char* base = GetReportFileName(kReportSunday + day);
        snprintf(buffer, sizeof buffer, "%s%s", base ? base : "", extension ? extension : "");
        WriteInternalLinkCell(file, 1, -1, buffer, dayName);
      } else {
        WriteTextCell(file, 1, -1, dayName);
      }
      break;
    }
    case kColumnHour:
      // The name is the hour itself, padded to two places on the right so that the texts keep one
      // width: "14" gives "14:00 - 14:59".
      snprintf(buffer, sizeof buffer, "%-2s:00 - %-2s:59", name, name);
      WriteTextCell(file, 1, -1, buffer);
      break;
    case kColumnDate:
      DayAndDate(e->lastHit, buffer, sizeof buffer);
      WriteTextCell(file, 1, -1, buffer);
      break;
    case kColumnTime:
    // Both columns print the entry's `lastHit` as date and clock; they differ in their headings.
    case kColumnLastTime: {
      char clock[64];
      char date[128];
      DayAndDate(e->lastHit, date, sizeof date);
      FormatClock(e->lastHit, clock, sizeof clock);
      snprintf(buffer, sizeof buffer, "%s, %s", date, clock);
      WriteTextCell(file, 1, -1, buffer);
      break;
    }
    case kColumnMonth: {
      // The language's month name (at most four characters) and the
      // year, which the entry's name ends with: "Aug 2009".
      const char* month = GetMonthNameOfTime(e->lastHit);
      if (!month) month = "";
      // The cut is counted in characters and returned in bytes, so a month name with multi-byte
      // letters is not split inside one.
      const size_t cut = Utf8Advance(month, strlen(month), 4);
      // The year is what follows the last space; a name without a space is used whole.
      const char* space = strrchr(name, ' ');
      snprintf(buffer, sizeof buffer, "%.*s %s", static_cast<int>(cut), month,
               space ? space + 1 : name);
      WriteTextCell(file, 1, -1, buffer);
      break;
    }
    default: return false;
  }
  return true;
}

// The cells of the entry's counts and values.
void baseFile::WriteTableValueCell(TableRowsRun& run, uint32_t code, StatEntry* e,
                                   int32_t indexColour) {
  ReportOutput file = run.file;
  // Shares are taken of the whole list's totals, not of the rows shown, so the percentages of a
  // shortened table add up to less than 100.
  const TableSums& T = run.sums.total;
  const int counter = tableRowCount;
  char buffer[kNameSize];
  char number[kCellTextSize];
  switch (code) {
    case kColumnIndex:
      // Excel gets the row number as a value, so that it stays a number in the sheet; the other
      // formats get formatted text that can carry the history colour.
      if (outputType == kFormatExcel) {
        BeginRowCells();
        WriteValueCell(file, counter + 1);
      } else {
        FormatCountText(counter + 1, kFormatHtml, number, sizeof number);
        WriteRightTextCell(file, 1, indexColour, number);
      }
      break;
    case kColumnRequests: WriteCountShareCell(file, e->hits, T.hits); break;
    case kColumnBytes: WriteBytesShareCell(file, e->bytes, T.bytes); break;
    // Bytes in, like bytes.
    case kColumnBytesIn: WriteBytesShareCell(file, e->bytesIn, T.bytesIn); break;
    case kColumnRequestsWindows:
    case kColumnRequestsMac:
    case kColumnRequestsUnix:
      // The offset from the Windows code selects counter 1, 2 or 3, which requires the three codes
      // to follow one another in the order Windows, Mac, Unix.
      WriteNumberCell(file,
                      GetEntryHistory2Count(e, static_cast<int32_t>(code - kColumnRequestsWindows) + 1));
      break;
    case kColumnSessions:
    case kColumnUniqueSessions: WriteNumberCell(file, e->sessions); break;
    case kColumnVisitors:
    case kColumnUniqueVisitors: WriteNumberCell(file, e->visitors); break;
    // In this column `visitors` holds the cache hits, and the share is of the entry's own hits,
    // not of a list total.
    case kColumnCacheHits: WriteCountShareCell(file, e->visitors, e->hits); break;
    case kColumnSessionShare: WriteCountShareCell(file, e->sessions, T.sessions); break;
    case kColumnPageShare:
    case kColumnBrokenLinks: WriteCountShareCell(file, e->pages, T.pages); break;
    case kColumnErrorShare: WriteCountShareCell(file, e->errors, T.errors); break;
    // Average per session: a duration of 600 with 4 sessions shows 150 seconds. The total time
    // below uses the same cell with a divisor of 1.
    case kColumnDuration: WriteAverageTimeCell(file, e->duration, e->sessions); break;
    case kColumnTotalTime: WriteAverageTimeCell(file, e->duration, 1); break;
    case kColumnErrors: WriteNumberCell(file, e->errors); break;
    case kColumnPages:
    case kColumnEntries:
    // `pages` doubles as the count of entries and of adverts or campaigns; the table's heading
    // tells which is meant.
    case kColumnAdCount: WriteNumberCell(file, e->pages); break;
    // Exits are read from `lastHit`, as in AddToSums.
    case kColumnExits: WriteNumberCell(file, e->lastHit); break;
    case kColumnCost: WriteCostCell(file, e->bytes); break;
    case kColumnAdPercent: {
      // An entry without hits shows 0%.
      const uint32_t hits = e->hits;
      // Integer division drops the fraction: 7 pages on 300 hits give 700 / 300, shown as 2%.
      snprintf(buffer, sizeof buffer, "%lu%%",
               hits ? static_cast<unsigned long>(static_cast<uint32_t>(e->pages) * 100u / hits)
                    : 0ul);
      WriteRightTextCell(file, 1, -1, buffer);
      break;
    }
    case kColumnAdCost:
      // Divides `pages` by the hits: 5 on 2 hits gives $2.50. An entry without hits shows $0.00,
      // which also avoids a division by zero.
      snprintf(buffer, sizeof buffer, "$%.02f",
               e->hits ? static_cast<double>(e->pages) / e->hits : 0.0);
      WriteRightTextCell(file, 1, -1, buffer);
      break;
    default:
      // Clip values: the nearest value cell of their kind.
      if (IsClipPercentCode(code)) {
        // A stored 12500 is passed on as 12.5 percent.
        WritePercentCell(file, static_cast<double>(GetStatValue(e, static_cast<int32_t>(code))) / 1000.0);
      } else if (IsClipTimeCode(code)) {
        WriteAverageTimeCell(file, GetStatValue(e, static_cast<int32_t>(code)), 1);
      } else if (IsClipBytesCode(code)) {
        WriteByteSizeCell(file, GetStatValue(e, static_cast<int32_t>(code)));
      } else if (code == kColumnClipUninterrupted || code == kColumnClipTx || code == kColumnClipRx) {
        // These clip counts are shown as a share of the entry's own hits.
        WriteCountShareCell(file, GetStatValue(e, static_cast<int32_t>(code)), e->hits);
      } else if (IsBillingColumn(code)) {
        WriteBillingCell(this, file, e, code);
      } else if ((code >> 24) == 'c') {
        // The top byte of a code is the first letter of its layout word, so remaining words that
        // begin with "c" print as plain numbers. This test must stay behind the more specific clip
        // tests, and a code that fails them all writes no cell.
        WriteNumberCell(file, GetStatValue(e, static_cast<int32_t>(code)));
      }
      break;
  }
}

// The rows under the data: header again, subtotals, others, average, totals.
void baseFile::WriteTableSummaryRows(TableRowsRun& run, int n) {
  // Writes everything below the data rows and then closes what WriteReportTable and
  // WriteTableHeader opened. `n` is the row limit, while `sums.count` is the number of entries in
  // the list.
  DomainStats* d = run.d;
  ReportOutput file = run.file;
  const char* title = run.title;
  const char* fileName = run.fileName;
  const char* keyLabel = run.keyLabel;
  const uint32_t tag = run.tag;
  const int columnCount = run.columnCount;
  const int cellCount = run.cellCount;
  const uint32_t* codes = run.codes;
  const int id = run.id;
  const int listingsWritten = run.listingsWritten;
  TableSummary& sums = run.sums;
  const TableSums& T = sums.total;
  // Repeats the column headings under the data. The two settings tested below place this row
  // either before the summary rows or after them, but not in both places.
  auto headerRow = [&]() {
    BeginRow(file, gSettings.rgb[2], cellCount);
    for (int c = 0; c < columnCount && codes[c]; ++c)
      WriteColumnHeaderCell(file, codes[c], tag, 0, keyLabel);
    EndRow(file);
  };
  if (gSettings.footer_label && !gSettings.footer_label_trailing) headerRow();

  // These switches are members of the writer and would otherwise carry over from the table before.
  noSubtotalsRow = noOthersRow = noAverageRow = noTotalsRow = 0;
  if (tag == kLayoutClipErrorCodes) noAverageRow = 1;
  // Concurrent connections get no summary rows of these four kinds: the average and totals
  // switches set here stay, while the other two are set again from `noSplit`.
  if (tag == kLayoutConcurrentConnections) noSubtotalsRow = noOthersRow = noAverageRow = noTotalsRow = 1;
  // Every format writes the same rows.
  const bool noSplit = tag == kLayoutKeyVisitors || tag == kLayoutKeyPagesTo || tag == kLayoutKeyPagesFrom ||
                       tag == kLayoutClipErrorCodes || tag == kLayoutConcurrentConnections;
  noSubtotalsRow = noOthersRow = noSplit ? 1 : 0;

  // Subtotals and others make sense just when the limit cut the list: with 250 entries and n =
  // 100, they separate the shown rows from the rest.
  if (sums.count > n) {
    if (!noSubtotalsRow)
      WriteTableSummaryRow(this, d, file, SummaryRow::kSubtotals, gSettings.rgb[4], cellCount,
                           codes, sums);
    if (!noOthersRow)
      WriteTableSummaryRow(this, d, file, SummaryRow::kOthers, gSettings.rgb[4], cellCount, codes,
                           sums);
  }
  if (n > 1 && !noAverageRow) {
    // The Excel writer sums (1) or averages (2) the data rows by formula.
    if (outputType == kFormatExcel) totalsMode = 2;
    WriteTableSummaryRow(this, d, file, SummaryRow::kAverage, gSettings.rgb[5], cellCount, codes,
                         sums);
    // Reset at once, so that cells written later are not turned into formulas by mistake.
    totalsMode = 0;
  }
  const char* recent = GetLangString(217);
  // Tables whose title contains this language string get an extra row with the sums of the shown
  // rows. The test for an empty string matters because strstr finds an empty text in any title.
  if (title && recent && recent[0] && strstr(title, recent)) {
    BeginRow(file, gSettings.rgb[6], cellCount);
    WriteCountBytesShareCells(file, sums.shown.hits, T.hits, sums.shown.bytes, T.bytes);
    if (gSettings.sessionhistory) {
      WriteNumberCell(file, sums.shown.sessions);
      WriteNumberCell(file, sums.shown.visitors);
    }
    WriteNumberCell(file, sums.shown.pages);
    WriteNumberCell(file, T.errors);
    if (gSettings.dollar) WriteCostCell(file, sums.shown.bytes);
    WriteHeaderCell(file, Lang(216), 1);
    EndRow(file);
  }
  if (!noTotalsRow) {
    // Mode 1 has to be set before the row is written, as its cells depend on it, and is cleared
    // right after.
    if (outputType == kFormatExcel) totalsMode = 1;
    WriteTableSummaryRow(this, d, file, SummaryRow::kTotals, gSettings.rgb[6], cellCount, codes,
                         sums);
    totalsMode = 0;
  }
  if (gSettings.footer_label && gSettings.footer_label_trailing) headerRow();

  // The table is ended before its block and its frame, the reverse of the order in which
  // WriteReportTable opened frame and table.
  EndTable(file);
  typesetting->EndTableBlock();
  if (gSettings.shadow) graphs->EndGraphFrameFull(file);
  // The link needs both a format that writes help cards and help switched on for this report. It
  // is followed by a table block end of its own.
  if (helpCards->HasHelpCards() && IsReportHelpOn(id)) {
    helpCards->WriteHelpImageLink(file, "Help.gif", fileName, "HELPCARD", "Go the Help Card.", 0);
    typesetting->EndTableBlock();
  }
  WriteLineBreaks(file, 1);
  // Formats that gather the listings of a report write them after it.
  if (listingsWritten) typesetting->FlushSessionListings();
}
