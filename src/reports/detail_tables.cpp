/*
 * Turns the event records of visitors and the client counters of a domain into report tables:
 * click paths, time per page for one visitor, and one breakdown table per list entry. Page events
 * carry hashes, which are looked up in the domain's lists to get names. Output goes through the
 * writer's cell methods, with branches on outputType where HTML, PDF and Excel differ. Within a
 * table the header, data and summary rows have to agree on their columns, and gSettings moves the
 * label column and the repeated heading. Names are borrowed from the lists, so those lists must
 * stay unchanged until a table is finished.
 */
#include "reports/detail_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/url.h"
#include "common/utf8.h"
#include "common/wildcard.h"
#include "engine/classify/client_key.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "reports/help_cards.h"
#include "reports/html_escape.h"
#include "engine/lists/report_domain.h"
#include "reports/report_utils.h"
#include "reports/report_walker.h"
#include "reports/value_cells.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {



// A page viewed right before a new session is taken to hold the visitor
// this long.
constexpr int64_t kSecondsBeforeNewSession = 30;
// Size of the stack buffers for links and decoded names. The table methods hold two or three of
// them at once, so raising it costs stack two or three times over.
constexpr size_t kLinkSize = 4096;

// The page of a hash: the page list first, then the URL (or download) list.
StatEntry* FindPage(StatList* first, StatList* second, uint32_t hash) {
  // Either list may be null. The first list wins when both hold the hash, and null comes back when
  // neither does.
  StatEntry* e = first ? FindStatByHash(first, hash) : nullptr;
  if (!e && second) e = FindStatByHash(second, hash);
  return e;
}

void HelpLink(baseFile* w, ReportOutput file, int id) {
  const char* page = GetReportFileName(id);
  w->helpCards->WriteHelpImageLink(file, "Help.gif", page ? page : "", "HELPCARD",
                                   "Go the Help Card.", 1);
}

}  // namespace

// ---- Helpers ----

int CompareByKey(int key, const PageTimeRecord& a, const PageTimeRecord& b) {
  // Compares instead of subtracting, because a 64-bit difference could lose its sign when cut to
  // int. With 5 against 3 the result is -1, so the larger count goes first.
  auto desc = [](int64_t x, int64_t y) { return x > y ? -1 : (x < y ? 1 : 0); };
  switch (key) {
    case 0:
    // A null name sorts as an empty string, ahead of the other names.
    case 3: return std::strcmp(a.name ? a.name : "", b.name ? b.name : "");
    case 5: return desc(a.sessions, b.sessions);
    case 11: return desc(a.time, b.time);
    default: return desc(a.visits, b.visits);
  }
}

// Session starts are counted from `index` up to the page found, or up to the end when there is
// none. A caller that resumes at the returned index plus one therefore counts each start once. A
// negative index scans from the beginning.
int32_t NextPageEvent(const SessionRec* visitor, int32_t index, int32_t* sessionStarts) {
  const int32_t count = SessionRecCount(visitor);
  for (int32_t i = index < 0 ? 0 : index; i < count; ++i) {
    const int32_t code = SessionRecCode(visitor, i);
    if (code == kEventSessionStart && sessionStarts) ++*sessionStarts;
    if (IsPageEventCode(code)) return i;
  }
  return -1;
}

// A leading digit or a colon marks an address, which is copied as it stands; other names go
// through ReverseDottedName. The output is emptied first, so a null name leaves an empty string.
void ReadableClientName(const char* name, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  if (!name) return;
  if (isdigit(static_cast<unsigned char>(name[0])) || std::strchr(name, ':'))
    snprintf(out, outSize, "%s", name);
  else
    ReverseDottedName(name, out, outSize);
}

// Other formats get the text unescaped, since entities would show up literally there. Null becomes
// an empty string.
std::string CaptionText(const baseFile* writer, const char* text) {
  if (writer && writer->outputType == kFormatHtml) return HtmlText(text ? text : "");
  return text ? text : "";
}

// ---- Click streams and mean paths ----

void baseFile::WriteClickStreamRow(DomainStats* d, ReportOutput file, uint32_t clientHash,
                                   int startIndex, int pageCount, int timesTaken, int rowNumber) {
  char base[1024];
  MakeHostLink(d, base, sizeof base);
  StatList* clients = GetDomainList(d, kListClient);
  const int32_t clientIndex = clients ? FindStatIndexByHash(clients, clientHash) : -1;
  StatEntry* client = clientIndex >= 0 ? GetStatEntry(clients, clientIndex) : nullptr;
  const int32_t sessions = GetTotalSessions(clients);

  // Excel rows carry no row number. WriteMeanPathsTable leaves the same column out of its header,
  // its summary rows and its column count, so these places have to change together.
  if (outputType != kFormatExcel) WriteNumberCell(file, rowNumber);
  // The count goes before or after the path cell depending on headingonleft, in the same order as
  // the header written by WriteMeanPathsTable.
  if (!gSettings.headingonleft) WriteCountShareCell(file, timesTaken, sessions);

  char text[512];
  if (!client) {
    snprintf(text, sizeof text, "invalid client = %ld (%08lx)", -1L,
             static_cast<unsigned long>(clientHash));
    WriteComment(file, text);
  } else if (client->session) {
    const SessionRec* events = client->session;
    char packed[16];
    const char* clientName = GetNameInto(client, packed);
    BeginLeftCell(file);
    if (GetDebugLevel() != 0) {
      snprintf(text, sizeof text, "Client = %s #%ld (%08lx)", clientName,
               static_cast<long>(clientIndex), static_cast<unsigned long>(clientHash));
      WriteComment(file, text);
    }
    StatList* pages = GetDomainList(d, kListPage);
    StatList* urls = GetDomainList(d, kListUrl);
    StyledRuns runs;
    char link[kLinkSize];
    char decoded[kLinkSize];
    char when[64];
    int number = 0;
    const int32_t total = SessionRecCount(events);
    // `left` drops for each event passed, not only for pages. With startIndex 4 and pageCount 3
    // the events 4, 5 and 6 are visited, and if event 5 is no page event two pages are listed.
    for (int32_t i = startIndex < 0 ? 0 : startIndex, left = pageCount; left > 0 && i < total;
         ++i, --left) {
      const int32_t code = SessionRecCode(events, i);
      if (!IsPageEventCode(code)) continue;
      StatEntry* page = FindPage(pages, urls, static_cast<uint32_t>(code));
      // A hash found in neither list leaves only a comment in the output. It uses up no number,
      // because `number` is raised further down, so the visible list has no gaps.
      if (!page) {
        snprintf(text, sizeof text,
                 "Invalid page hash (%08lx) at pos %ld , pages=%ld, clientname=%s",
                 static_cast<unsigned long>(static_cast<uint32_t>(code)), static_cast<long>(i),
                 static_cast<long>(pageCount), clientName);
        WriteComment(file, text);
        continue;
      }
      const char* name = GetNameInto(page, packed);
      // The link is built from the name as stored, still URL-encoded; the decoded form is only for
      // display.
      JoinUrl(link, sizeof link, base, name);
      UrlDecode(name, decoded, sizeof decoded);
      char title[512];
      // A title found for the address replaces the decoded name; otherwise the name stays as the
      // shown text.
      if (RemotePageTitle(link, title, sizeof title))
        snprintf(decoded, sizeof decoded, "%s", title);
      ++number;
      // PDF entries are gathered as runs and handed over together after the loop, so the path
      // becomes one cell. The other formats write each entry at once.
      if (outputType == kFormatPdf) {
        StyledTextRun run;
        char lead[32];
        snprintf(lead, sizeof lead, "%d.  ", number);
        run.text = std::string(lead) + WinAnsiShownText(decoded) + "\n";
        runs.push_back(run);
      } else if (outputType == kFormatExcel) {
        WriteTextCell(file, 1, -1, decoded);
      } else {
        // Names that are no site or web address get an empty link address and show as numbered
        // text.
        WriteNumberedLink(file, number, IsSiteOrWebAddress(name) ? link : "", decoded);
      }
      FormatDateTime(SessionRecValue(events, i), when, sizeof when);
      snprintf(text, sizeof text, "Date of Page : %s", when);
      WriteComment(file, text);
    }
    if (outputType == kFormatPdf) typesetting->AddCellRuns(runs, 1);
  }
  EndCell(file);
  if (gSettings.headingonleft) WriteCountShareCell(file, timesTaken, sessions);
}

void baseFile::WriteMeanPathsTable(DomainStats* d, ReportOutput file, int rowLimit) {
  if (!d) return;
  const int32_t count = GetPathRecordCount(&d->clickPaths);
  if (count < 1) return;
  // A limit below 2 counts as no limit. Of 50 paths, a limit of 10 shows 10 rows, while 1 or 0
  // shows all 50.
  const int32_t rows = rowLimit >= 2 && rowLimit < count ? rowLimit : count;
  char text[128];
  snprintf(text, sizeof text, "Total Units = %ld", static_cast<long>(count));
  WriteComment(file, text);

  const bool excel = outputType == kFormatExcel;
  // The row number adds a column outside Excel, and one column goes away when `dollar` is 0. That
  // gives 5 or 4 columns in HTML and PDF, and 4 or 3 in Excel.
  const int columns = 4 + (excel ? 0 : 1) - (gSettings.dollar == 0 ? 1 : 0);
  auto header = [&]() {
    BeginRow(file, gSettings.rgb[2], columns);
    if (!excel) WriteHeaderCell(file, " ", 1);
    if (gSettings.headingonleft) WriteHeaderCell(file, Lang(253), 1);
    WriteHeaderCellPair(file, Lang(208), Lang(292));
    if (!gSettings.headingonleft) WriteHeaderCell(file, Lang(253), 1);
    EndRow(file);
  };
  // Writes one summary row. The blank first cell stands under the row numbers, so it is left out
  // for Excel as they are.
  auto labelled = [&](int32_t colour, const char* label, int64_t value, int64_t total) {
    BeginRow(file, colour, columns);
    if (!excel) WriteHeadTextCell(file, " ", 1);
    if (gSettings.headingonleft) WriteHeadTextCell(file, label, 1);
    WriteCountShareCell(file, value, total);
    if (!gSettings.headingonleft) WriteHeadTextCell(file, label, 1);
    EndRow(file);
  };

  // The frame opened here is closed after EndTable under the same setting; the two calls have to
  // stay paired.
  if (gSettings.shadow) graphs->BeginGraphFrame(file);
  BeginTable(file, GetGraphWidth());
  BeginRow(file, gSettings.rgb[1], 1);
  WriteCaption(file, columns, rows, Lang(253));
  EndRow(file);
  header();

  int64_t sum = 0;
  int64_t written = 0;
  for (int32_t i = 0; i < rows; ++i) {
    uint32_t client = 0;
    int32_t start = 0, times = 0, depth = 0;
    // Reading stops at the first record that cannot be fetched, so `written` may end below `rows`.
    // The mean divides by `written` for that reason, and the check there covers zero rows: counts
    // of 6, 3 and 3 give 12 / 3 = 4.
    if (!GetPathRecord(&d->clickPaths, i, &client, &start, &times, &depth)) break;
    BeginRow(file, gSettings.rgb[3], columns);
    WriteClickStreamRow(d, file, client, start, depth, times, i + 1);
    EndRow(file);
    sum += times;
    ++written;
  }

  if (gSettings.footer_label && !gSettings.footer_label_trailing) header();
  // The mean of the rows above, not of every path found.
  labelled(gSettings.rgb[5], Lang(212), written > 0 ? sum / written : 0, sum);
  // The closing row passes the total sessions as both value and total, so it stands for the whole
  // that the path rows are measured against.
  const int32_t sessions = GetTotalSessions(GetDomainList(d, kListClient));
  labelled(gSettings.rgb[6], Lang(261), sessions, sessions);
  if (gSettings.footer_label && gSettings.footer_label_trailing) header();
  EndTable(file);
  if (gSettings.shadow) graphs->EndGraphFrameFull(file);

  if (helpCards->HasHelpCards() && IsReportHelpOn(kReportMeanPath))
    HelpLink(this, file, kReportMeanPath);
  else
    WriteLineBreaks(file, 2);
  WriteLineBreaks(file, 1);
}

// ---- Time per page of one visitor ----

namespace {

// The pages of one visitor's sessions with the time spent on each, in the
// order first seen; returns the page views counted. A page's time runs to
// the next page; one followed by a new session counts the session timeout,
// the last one runs to the visitor's last event.
int64_t CollectPageTimes(DomainStats* d, const SessionRec* events,
                         std::vector<PageTimeRecord>& records) {
  StatList* pages = GetDomainList(d, kListPage);
  StatList* downloads = GetDomainList(d, kListDownload);
  // Maps a page hash to its position in `records`. A position stays valid when the vector grows,
  // where a pointer to the record would not.
  std::unordered_map<uint32_t, size_t> byHash;
  int64_t views = 0;
  // Numbering begins at 1 so that it cannot match the 0 that a new record holds in lastSession.
  int32_t session = 1;
  const int32_t total = SessionRecCount(events);

  int32_t starts = 0;
  int32_t at = NextPageEvent(events, 0, &starts);
  session += starts;
  while (at >= 0) {
    int32_t between = 0;
    const int32_t next = NextPageEvent(events, at + 1, &between);
    const int32_t when = SessionRecValue(events, at);
    int64_t spent;
    // The missing next page is tested first, since session starts may still follow the last page.
    // Take pages at 100 and 160, a new session with a page at 5000 and a last event at 5040: the
    // pages get 60, 30 and 40 seconds.
    if (next < 0)
      spent = static_cast<int64_t>(SessionRecValue(events, total - 1)) - when;
    else if (between > 0)
      spent = kSecondsBeforeNewSession;
    else
      spent = static_cast<int64_t>(SessionRecValue(events, next)) - when;

    const uint32_t hash = static_cast<uint32_t>(SessionRecCode(events, at));
    StatEntry* page = FindPage(pages, downloads, hash);
    // A page known to neither list is left out of the records and the view count. It still ends
    // the time of the page before it, and session numbering goes on.
    if (page) {
      auto found = byHash.find(hash);
      if (found == byHash.end()) {
        found = byHash.emplace(hash, records.size()).first;
        PageTimeRecord r;
        // The name is borrowed from the list entry, not copied.
        r.name = page->name;
        records.push_back(r);
      }
      PageTimeRecord& r = records[found->second];
      r.time += spent;
      ++r.visits;
      // Session numbers only rise, so comparing with the last one seen is enough to count each
      // session once. Views in sessions 2, 2 and 3 give 3 visits and 2 sessions.
      if (r.lastSession != session) {
        ++r.sessions;
        r.lastSession = session;
      }
      ++views;
    }
    session += between;
    at = next;
  }
  return views;
}

}  // namespace

void baseFile::WriteMeanTimeTable(DomainStats* d, ReportOutput file, StatList* visitors,
                                  int visitorIndex, int rowLimit, int rowNumber) {
  StatEntry* visitor = GetStatEntry(visitors, visitorIndex);
  // A visitor without an event record gets no table and no anchor.
  if (!visitor || !visitor->session) return;
  char packed[16];
  char name[512];
  ReadableClientName(GetNameInto(visitor, packed), name, sizeof name);

  std::vector<PageTimeRecord> records;
  const int64_t views = CollectPageTimes(d, visitor->session, records);
  // Returning here keeps empty tables out and also guarantees that the division by `distinct`
  // below has a divisor above zero.
  if (records.empty() || rowLimit <= 0) return;

  WriteAnchorNumber(file, rowNumber);
  // Key 1 has no case of its own in CompareByKey and so means visits, largest first. The stable
  // sort keeps pages with equal visits in the order first seen.
  std::stable_sort(records.begin(), records.end(), [](const PageTimeRecord& a,
                                                      const PageTimeRecord& b) {
    return CompareByKey(1, a, b) < 0;
  });

  // The six columns are row number, page, visits with their share as a pair, sessions and mean
  // time. The data and summary rows fill the same six.
  const int columns = 6;
  auto header = [&]() {
    BeginRow(file, gSettings.rgb[2], columns);
    WriteHeaderCell(file, " ", 1);
    WriteHeaderCell(file, Lang(231), 1);
    WriteHeaderCellPair(file, Lang(207), Lang(292));
    WriteHeaderCell(file, Lang(208), 1);
    WriteHeaderCell(file, "Mean Time", 1);
    EndRow(file);
  };
  BeginTable(file, GetGraphWidth());
  BeginRow(file, gSettings.rgb[1], 1);
  WriteCaption(file, columns, rowNumber, CaptionText(this, name).c_str());
  EndRow(file);
  header();

  char decoded[kLinkSize];
  const int shown = std::min<int>(rowLimit, static_cast<int>(records.size()));
  for (int i = 0; i < shown; ++i) {
    const PageTimeRecord& r = records[i];
    // Odd row numbers are shaded by row_oddlevel: with a level of 5, rows 1 and 3 use 95 and row 2
    // uses 100.
    const double level = 100.0 - ((i + 1) % 2 ? gSettings.row_oddlevel : 0);
    BeginRow(file, ShadeColor(level, gSettings.rgb[3]), columns);
    WriteNumberCell(file, i + 1);
    UrlDecode(r.name ? r.name : "", decoded, sizeof decoded);
    char host[kLinkSize];
    char link[kLinkSize];
    char title[512];
    JoinUrl(link, sizeof link, MakeHostLink(d, host, sizeof host), r.name ? r.name : "");
    // Only a page whose title is found becomes a link; the others show the decoded name as plain
    // text.
    if (RemotePageTitle(link, title, sizeof title))
      WriteLinkCell(file, 1, -1, link, title);
    else
      WriteTextCell(file, 1, -1, decoded);
    WriteCountShareCell(file, r.visits, views);
    WriteNumberCell(file, r.sessions);
    WriteAverageTimeCell(file, r.time, r.visits);
    EndRow(file);
  }

  // Counts every page collected, including those cut off by rowLimit, so the two summary rows
  // describe the whole visitor and not just the rows shown. The mean is a whole number: 14 views
  // of 4 pages give 3.
  const int64_t distinct = static_cast<int64_t>(records.size());
  if (gSettings.footer_label && !gSettings.footer_label_trailing) header();
  BeginRow(file, gSettings.rgb[5], columns);
  WriteTextCell(file, 1, -1, "");
  WriteHeadTextCell(file, Lang(212), 1);
  WriteCountPercentCell(file, views / distinct,
                        static_cast<double>(views) * 100.0 /
                            (static_cast<double>(distinct) * static_cast<double>(distinct)));
  WriteRightTextCell(file, 1, -1, "-");
  WriteRightTextCell(file, 1, -1, "-");
  EndRow(file);
  BeginRow(file, gSettings.rgb[6], columns);
  WriteNumberCell(file, distinct);
  WriteHeadTextCell(file, Lang(234), 1);
  WriteCountShareCell(file, views, views);
  // Sessions and duration come from the visitor's own entry, not from adding up the page rows; one
  // session can count for several pages.
  WriteNumberCell(file, visitor->sessions);
  WriteAverageTimeCell(file, visitor->duration, visitor->sessions);
  EndRow(file);
  if (gSettings.footer_label && gSettings.footer_label_trailing) header();
  EndTable(file);

  if (helpCards->HasHelpCards() && IsReportHelpOn(kReportKeyVisitors))
    HelpLink(this, file, kReportKeyVisitors);
  WriteLineBreaks(file, 1);
}

// `limit` caps the number of key visitors and is also the row limit within each table. A key
// visitor whose table turns out empty still uses up a number, because the count is raised before
// the table is written.
void baseFile::WriteKeyVisitorTables(DomainStats* d, ReportOutput file, StatList* visitors,
                                     int limit, int) {
  WriteLineBreaks(file, 1);
  int written = 0;
  const int32_t count = GetStatCount(visitors);
  for (int32_t i = 0; i < count && written < limit; ++i) {
    if (!IsKeyVisitor(GetStatEntry(visitors, i))) continue;
    ++written;
    WriteMeanTimeTable(d, file, visitors, i, limit, written);
  }
}

// ---- Error traversals ----

void baseFile::WriteErrorTraversalTables(DomainStats* d, ReportOutput file, const char* fileName,
                                         StatList* entries, int firstIndex, int count,
                                         StatList* names, const char* keyLabel,
                                         const char* captionBefore, const char* captionAfter,
                                         int rowLimit) {
  const int32_t end = GetStatCount(entries);
  int done = 0;
  // `done` also rises for entries skipped below, so `count` bounds the entries looked at and not
  // the tables written. From index 0 with a count of 10, entries 0 to 9 are considered.
  for (int32_t i = firstIndex < 0 ? 0 : firstIndex; i < end && done < count; ++i, ++done) {
    StatEntry* e = GetStatEntry(entries, i);
    if (!e || GetClientCounterValue(d, e) == 0) continue;
    const ClientCounterMap* map = GetClientCounters(d, e);

    // The temporary list belongs to one round of the loop. The skip above comes before it is set
    // up, and it is destroyed only after WriteReportTable has read it.
    StatList temp{};
    InitStatList(&temp, d, 10);
    FillStatsFromClientMap(map, &temp, names);
    const int32_t filled = GetStatCount(&temp);
    // Zero or a negative limit shows every row; unlike in the mean paths table, a limit of 1 is
    // honoured.
    const int32_t rows = rowLimit > 0 && rowLimit < filled ? rowLimit : filled;
    SortStatList(&temp, 4, rows, 1);

    char packed[16];
    std::string caption;
    if (captionBefore && *captionBefore) caption = std::string(captionBefore) + " ";
    caption += GetNameInto(e, packed);
    if (captionAfter && *captionAfter) caption += std::string(" ") + captionAfter;
    // Escaping happens once, after the parts are joined, so captionBefore and captionAfter have to
    // be plain text: markup in them would show literally in HTML.
    const std::string shown = CaptionText(this, caption.c_str());

    WriteAnchorNumber(file, e->index);
    WriteReportTable(d, &temp, file, fileName, shown.c_str(), keyLabel, -1, kLayoutFailedRequests, 0,
                     rows, 0);
    DestroyStatList(&temp);
  }
}
