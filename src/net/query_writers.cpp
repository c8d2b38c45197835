/*
 * Answers statistics queries by formatting one row at a time into the caller's buffer and sending
 * it to the socket, as an HTML table, XML or plain text according to the mode. Most writers send
 * an opening piece, the rows and a closing piece, so a slot without data still gets a complete,
 * empty answer. Rows come from a domain's lists, from the query tables, which must have been built
 * for the slot beforehand, or from the aggregated session paths. The session query has side
 * effects that others read: it zeroes and recounts the page hits and replaces the aggregated
 * paths, so the hits writer reports whatever the last session query left.
 */
#include "net/query_writers.h"

#include <algorithm>
#include <vector>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/dates.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "net/http_server.h"
#include "net/query_tables.h"
#include "reports/html_escape.h"
#include "reports/report_utils.h"
#include "settings/settings_record.h"

namespace {

// The attribute lets the compiler check arguments against the format string: the format is
// parameter 3 and the values start at parameter 4.
void Send(char* buffer, int socket, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The buffer must hold at least kQueryAnswerSize bytes. Longer text is cut there and the rest is
// dropped, not sent in a second piece. Each call overwrites the buffer, so no argument may point
// into it.
void Send(char* buffer, int socket, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, kQueryAnswerSize, format, args);
  va_end(args);
  SocketSendString(socket, buffer);
}

// Returns nullptr both for a slot out of range and for an empty slot, so callers need one test for
// the two cases.
DomainStats* DomainAt(int slot) {
  if (slot < 0 || slot >= DomainTable.size()) return nullptr;
  return DomainTable[slot];
}

// A null page and "*" both select all pages; other text is looked up as a page name.
bool AnyPage(const char* page) { return !page || std::strcmp(page, "*") == 0; }

// The %lX and %lx formats expect unsigned long, which uint32_t need not be, so hashes are widened
// here before they go through the varargs.
unsigned long Hex(uint32_t value) { return static_cast<unsigned long>(value); }

// Returns an owned copy, so two times can be formatted within one Send call without sharing a
// buffer.
std::string TimeText(int32_t t) {
  char text[64];
  FormatDateTime(t, text, sizeof text);
  return text;
}

// Opening and closing pieces per mode.
struct Pieces {
  // One opening per output form. Plain text has a single opening, used for the raw mode and for
  // the mode that writes hashes instead of names. The XML closing is the only one that differs
  // between queries, so the others are written out in Close.
  const char* html_open;
  const char* xml_open;
  const char* raw_open;
  const char* xml_close;
};

void Open(char* buffer, int socket, int mode, const Pieces& p) {
  if (mode == kModeHtml)
    Send(buffer, socket, "%s", p.html_open);
  else if (mode == kModeXml)
    Send(buffer, socket, "%s", p.xml_open);
  else
    Send(buffer, socket, "%s", p.raw_open);
}

// Takes the same mode and pieces as the Open call it matches. In plain text a blank line marks the
// end of the block.
void Close(char* buffer, int socket, int mode, const Pieces& p) {
  if (mode == kModeHtml)
    Send(buffer, socket, "</table>\n");
  else if (mode == kModeXml)
    Send(buffer, socket, "%s", p.xml_close);
  else
    Send(buffer, socket, "\n");
}

// A row of name and one count, as errors, entries and exits write it.
void NameCountRow(char* buffer, int socket, int mode, const char* name, uint32_t hash, const char* xml_attr,
                  long value) {
  // The lookup by page id gives nullptr for an id in neither list, and a null must not reach %s.
  // The row is still sent with an empty name, so its count is not lost.
  if (!name) name = "";
  if (mode == kModeHtml)
    Send(buffer, socket, "<tr><td>%s</td><td>%ld</td></tr>\n", HtmlAttribute(name).c_str(), value);
  else if (mode == kModeXml)
    Send(buffer, socket, "<file name=\"%s\" %s=\"%ld\"/>\n", EscapeQueryText(name).c_str(), xml_attr, value);
  else if (mode == kModeRaw)
    Send(buffer, socket, "%s %ld\n", name, value);
  else
    Send(buffer, socket, "%lX %ld\n", Hex(hash), value);
}

}  // namespace

// Replaces quotes, ampersands, angle brackets and control characters with % and two hex digits, so
// that text can stand inside an XML attribute: "a<b" becomes "a%3Cb". Null gives an empty string.
// The result is at most kEscapeCut characters long.
std::string EscapeQueryText(const char* text) {
  std::string escaped;
  for (const char* p = text ? text : ""; *p && escaped.size() < kEscapeCut; ++p) {
    // Unsigned, so that bytes from 0x80 up are not negative and do not fall under the control
    // character test; they pass through unchanged.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '&' || c == '<' || c == '>' || c < 0x20 || c == 0x7f) {
      // An escape needs three characters. If they do not fit, the text ends here instead of in the
      // middle of an escape.
      if (escaped.size() + 3 > kEscapeCut) break;
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      escaped += hex;
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

// Zeroes just the hit counts; visitors, errors and the other counters stay. The session walk then
// counts hits again for its own window.
void ClearPageHits(int slot) {
  DomainStats* d = DomainAt(slot);
  if (!d || !d->pages) return;
  for (int32_t i = 0; i < GetStatCount(d->pages); ++i)
    if (StatEntry* e = GetStatEntry(d->pages, i)) e->hits = 0;
}

// Sends the counters of each matching page. Plain text carries more columns than HTML and XML,
// adding bytes, sessions, average duration, last hit and pages.
void SendStatAll(int slot, char* buffer, int socket, const char* page, int mode, int minhits) {
  static const Pieces p{"<h2>Page Stats</h2>\n<table><tr bgcolor=silver><td>Hash</td><td>Page</td><td>Visitors</td>"
                        "<td>Hits</td><td>Errors</td></tr>\n",
                        "<stats>\n", "#stats\n", "</stats>\n"};
  Open(buffer, socket, mode, p);
  DomainStats* d = DomainAt(slot);
  auto row = [&](const StatEntry* e, const char* name) {
    if (mode == kModeHtml) {
      Send(buffer, socket, "<tr><td>%lX</td><td>%s</td><td>%ld</td><td>%ld</td><td>%ld</td></tr>\n", Hex(e->hash),
           HtmlAttribute(name).c_str(), static_cast<long>(e->visitors), static_cast<long>(e->hits),
           static_cast<long>(e->errors));
    } else if (mode == kModeXml) {
      Send(buffer, socket, "<file hash=\"%lx\" name=\"%s\" visits=\"%ld\" hits=\"%ld\" errors=\"%ld\"/>\n", Hex(e->hash),
           EscapeQueryText(name).c_str(), static_cast<long>(e->visitors), static_cast<long>(e->hits),
           static_cast<long>(e->errors));
    } else {
      // Total duration shared over the sessions, rounded toward zero: 610 over 4 sessions gives
      // 152. A page without sessions gets 0, which avoids a division by zero.
      long average = e->sessions ? static_cast<long>(e->duration / e->sessions) : 0;
      Send(buffer, socket, "%lX %s %ld %lld %ld %ld %ld %ld %ld %ld\n", Hex(e->hash), name,
           static_cast<long>(e->hits), static_cast<long long>(e->bytes), static_cast<long>(e->sessions), average,
           static_cast<long>(e->visitors), static_cast<long>(e->errors), static_cast<long>(e->lastHit),
           static_cast<long>(e->pages));
    }
  };
  if (d && d->pages) {
    if (AnyPage(page)) {
      for (int32_t i = 0; i < GetStatCount(d->pages); ++i) {
        StatEntry* e = GetStatEntry(d->pages, i);
        if (e && e->visitors >= minhits) row(e, GetName(e));
      }
    } else if (StatEntry* e = FindStat(d->pages, page)) {
      // XML shows the name stored in the list, while the other modes echo the name as it was asked
      // for. The cast to 64 bits makes a negative minhits let every count pass.
      if (static_cast<int64_t>(e->hits) >= minhits) row(e, mode == kModeXml ? GetName(e) : page);
    }
  }
  Close(buffer, socket, mode, p);
}

// Sends the hit counts as they stand in the page list. The window appears only in the XML header
// and filters nothing, so for counts of that window SendStatSessions must have run with the same
// bounds first.
void SendStatHits(int slot, char* buffer, int socket, const char* page, int mode, int minhits, int32_t window_start,
                  int32_t window_end, int top) {
  DomainStats* d = DomainAt(slot);
  if (mode == kModeHtml) {
    Send(buffer, socket, "<h2>Hits</h2>\n<table><tr bgcolor=silver><td>Page</td><td>Hits</td></tr>\n");
  } else if (mode == kModeXml) {
    // A bound of 0 means not given: the header then shows the first or last day of the domain's
    // log, or time 0 when the slot has no domain.
    int32_t start = window_start ? window_start : (d ? d->firstDay : 0);
    int32_t end = window_end ? window_end : (d ? d->lastDay : 0);
    Send(buffer, socket, "<hits start=\"%s\" end=\"%s\">", TimeText(start).c_str(), TimeText(end).c_str());
  } else {
    Send(buffer, socket, "#hits\n");
  }
  bool any = AnyPage(page);
  auto row = [&](const StatEntry* e, const char* name) {
    // Pages without hits are dropped whatever minhits says. The division by hits below depends on
    // this test.
    if (e->hits == 0 || static_cast<int64_t>(e->hits) < minhits) return;
    if (mode == kModeHtml) {
      Send(buffer, socket, "<tr><td>%s</td><td>%ld</td></tr>\n", HtmlAttribute(name).c_str(), static_cast<long>(e->hits));
    } else if (mode == kModeXml) {
      // Spreads the time summed for this page over the aggregated session paths across its hits:
      // 90 seconds and 3 hits give 30. It uses the paths left by the last session statistic, so
      // their order of running matters.
      long gap = static_cast<long>(SumSessionPathTime(0, e->hash) / e->hits);
      Send(buffer, socket,
           any ? "<file name=\"%s\" interarrivaltime=\"%ld\" hits=\"%ld\"/>\n"
               : "<file name=\"%s\" interarrivaltime=\"%ld\" hits=\"%ld\" />\n",
           EscapeQueryText(name).c_str(), gap, static_cast<long>(e->hits));
    } else if (mode == kModeRaw) {
      Send(buffer, socket, "%s %ld\n", name, static_cast<long>(e->hits));
    } else {
      Send(buffer, socket, "%lX %ld\n", Hex(e->hash), static_cast<long>(e->hits));
    }
  };
  if (d && d->pages) {
    // A positive top applies only when all pages are asked for. Entries are filtered before the
    // cut, so pages below minhits take up no places.
    if (any && top > 0) {
      std::vector<StatEntry*> entries;
      for (int32_t i = 0; i < GetStatCount(d->pages); ++i)
        if (StatEntry* e = GetStatEntry(d->pages, i); e && e->hits > 0 && static_cast<int64_t>(e->hits) >= minhits)
          entries.push_back(e);
      // The stable sort keeps list order among equal counts: with hits 5, 9, 5 and a top of 2, the
      // 9 comes first and then the earlier 5. Only pointers are moved, so the page list keeps its
      // own order.
      std::stable_sort(entries.begin(), entries.end(), [](const StatEntry* a, const StatEntry* b) { return a->hits > b->hits; });
      if (entries.size() > static_cast<size_t>(top)) entries.resize(static_cast<size_t>(top));
      for (StatEntry* e : entries) row(e, GetName(e));
    } else if (any) {
      for (int32_t i = 0; i < GetStatCount(d->pages); ++i)
        if (StatEntry* e = GetStatEntry(d->pages, i)) row(e, GetName(e));
    } else if (StatEntry* e = FindStat(d->pages, page)) {
      row(e, mode == kModeXml ? GetName(e) : page);
    }
  }
  if (mode == kModeHtml)
    Send(buffer, socket, "</table>\n");
  else if (mode == kModeXml)
    Send(buffer, socket, "</hits>\n");
  else
    Send(buffer, socket, "\n");
}

// Here minhits is a minimum of errors, not of hits. With 0, pages without any error are listed
// too.
void SendStatErrors(int slot, char* buffer, int socket, const char* page, int mode, int minhits) {
  static const Pieces p{"<h2>Errors</h2>\n<table><tr bgcolor=silver><td>Page</td><td>Errors</td></tr>\n", "<errors>\n",
                        "#Errors\n", "</errors>\n"};
  Open(buffer, socket, mode, p);
  DomainStats* d = DomainAt(slot);
  if (d && d->pages) {
    if (AnyPage(page)) {
      for (int32_t i = 0; i < GetStatCount(d->pages); ++i) {
        StatEntry* e = GetStatEntry(d->pages, i);
        if (e && e->errors >= minhits) NameCountRow(buffer, socket, mode, GetName(e), e->hash, "errors", e->errors);
      }
    } else if (StatEntry* e = FindStat(d->pages, page)) {
      if (e->errors >= minhits)
        NameCountRow(buffer, socket, mode, mode == kModeXml ? GetName(e) : page, e->hash, "errors", e->errors);
    }
  }
  Close(buffer, socket, mode, p);
}

namespace {

// Shared body of the entry and exit queries, which differ in their table, pieces and attribute
// name. Without a query table for the slot only the opening and closing are sent.
void SendPageCounts(int slot, char* buffer, int socket, const char* page, int mode, int minhits, bool exits) {
  static const Pieces entries{"<h2>Entry Points</h2>\n<table><tr bgcolor=silver><td>Page</td><td>Entries</td></tr>\n",
                              "<entries>\n", "#entries\n", "</entries>\n"};
  static const Pieces exit_pieces{"<h2>Exit Points</h2>\n<table><tr bgcolor=silver><td>Page</td><td>Exits</td></tr>\n",
                                  "<exits>\n", "#exits\n", "</exits>\n"};
  const Pieces& p = exits ? exit_pieces : entries;
  const char* attr = exits ? "exits" : "entries";
  Open(buffer, socket, mode, p);
  DomainStats* d = DomainAt(slot);
  if (d && GetQueryTable(slot)) {
    // A null shown means the name has to be found from the page id, since the tables hold ids and
    // counts but no names.
    auto row = [&](const PageCountEntry* r, const char* shown) {
      const char* name = shown ? shown : GetPageNameById(d, r->page);
      NameCountRow(buffer, socket, mode, name, r->page, attr, r->count);
    };
    if (AnyPage(page)) {
      // The getter returns nullptr past the last row, and that ends the loop; no row count is
      // needed here.
      for (int i = 0;; ++i) {
        PageCountEntry* r = exits ? GetExitPage(slot, i) : GetEntryPage(slot, i);
        if (!r) break;
        if (r->count >= minhits) row(r, nullptr);
      }
    } else {
      // A named page is found through the hash of its name, the same id the table rows are keyed
      // by.
      uint32_t id = PageId(page);
      PageCountEntry* r = exits ? FindExitPage(slot, id) : FindEntryPage(slot, id);
      if (r && r->count >= minhits) row(r, mode == kModeXml ? nullptr : page);
    }
  }
  Close(buffer, socket, mode, p);
}

}  // namespace

void SendStatEntries(int slot, char* buffer, int socket, const char* page, int mode, int minhits) {
  SendPageCounts(slot, buffer, socket, page, mode, minhits, false);
}

void SendStatExits(int slot, char* buffer, int socket, const char* page, int mode, int minhits) {
  SendPageCounts(slot, buffer, socket, page, mode, minhits, true);
}

// Lists page-to-page moves, filtered by source, destination or both; when both are named, a row
// must match both. Like the entry and exit queries it needs the slot's query table.
void SendStatTraversals(int slot, char* buffer, int socket, const char* source, const char* destination, int mode,
                        int minhits) {
  static const Pieces p{"<h2>Traversals</h2>\n<table><tr bgcolor=silver><td>Source Page</td><td>Destination Page</td>"
                        "<td>Traversals</td></tr>\n",
                        "<traversals>\n", "#traversals\n", "</traversals>\n"};
  Open(buffer, socket, mode, p);
  DomainStats* d = DomainAt(slot);
  bool any_source = AnyPage(source);
  bool any_dest = AnyPage(destination);
  // The 0 is a mere filler: the id is not compared when any source or destination is accepted.
  uint32_t source_id = any_source ? 0 : PageId(source);
  uint32_t dest_id = any_dest ? 0 : PageId(destination);
  if (d && GetQueryTable(slot)) {
    for (int i = 0;; ++i) {
      TraversalEntry* r = GetTraversal(slot, i);
      if (!r) break;
      if (r->traversals < minhits) continue;
      if (!any_source && r->source != source_id) continue;
      if (!any_dest && r->destination != dest_id) continue;
      const char* from = GetPageNameById(d, r->source);
      const char* to = GetPageNameById(d, r->destination);
      // Pages in neither name list appear with an empty name. The hash mode below still identifies
      // them, because it writes the ids themselves.
      if (!from) from = "";
      if (!to) to = "";
      long count = r->traversals;
      if (mode == kModeHtml) {
        Send(buffer, socket, "<tr><td>%s</td><td>%s</td><td>%ld</td></tr>\n", HtmlAttribute(from).c_str(),
             HtmlAttribute(to).c_str(), count);
      } else if (mode == kModeXml) {
        std::string src = EscapeQueryText(from);
        Send(buffer, socket, "<traversal src=\"%s\" dest=\"%s\" traffic=\"%ld\"/>\n", src.c_str(), EscapeQueryText(to).c_str(),
             count);
      } else if (mode == kModeRaw) {
        Send(buffer, socket, "%s %s %ld\n", from, to, count);
      } else {
        Send(buffer, socket, "%lX %lX %ld\n", Hex(r->source), Hex(r->destination), count);
      }
    }
  }
  Close(buffer, socket, mode, p);
}

// Maps page names to hashes. A client that reads the hash mode of the other queries can use this
// list to turn hashes back into names. Both plain text modes write the same row.
void SendStatPages(int slot, char* buffer, int socket, int minhits, int mode) {
  static const Pieces p{"<h2>Pages</h2>\n<table><tr bgcolor=silver><td>Page</td><td>Hash</td></tr>\n", "<pages>\n",
                        "#pages\n", "</pages>\n"};
  Open(buffer, socket, mode, p);
  DomainStats* d = DomainAt(slot);
  if (d && d->pages) {
    for (int32_t i = 0; i < GetStatCount(d->pages); ++i) {
      StatEntry* e = GetStatEntry(d->pages, i);
      if (!e || e->hits < static_cast<uint32_t>(minhits)) continue;
      const char* name = GetName(e);
      if (mode == kModeHtml)
        Send(buffer, socket, "<tr><td>%s</td><td>%lX</td></tr>\n", HtmlAttribute(name).c_str(), Hex(e->hash));
      else if (mode == kModeXml)
        Send(buffer, socket, "<file name=\"%s\" hash=\"%lX\"/>\n", EscapeQueryText(name).c_str(), Hex(e->hash));
      else
        Send(buffer, socket, "%lX %s\n", Hex(e->hash), name);
    }
  }
  Close(buffer, socket, mode, p);
}

void SendStatDomains(char* buffer, int socket, int mode) {
  static const Pieces p{"<h2>Domains</h2>\n<table><tr bgcolor=silver><td>Domain</td><td>Number</td></tr>\n",
                        "<domains>\n", "#domains\n", "</domains>\n"};
  Open(buffer, socket, mode, p);
  // HighestDomainIndex is itself a valid slot, hence <=. The size test keeps the index inside the
  // table, and slots in between may be empty.
  for (int slot = 0; slot <= HighestDomainIndex && slot < DomainTable.size(); ++slot) {
    DomainStats* d = DomainTable[slot];
    if (!d) continue;
    if (mode == kModeHtml)
      Send(buffer, socket, "<tr><td>%s</td><td>%ld</td></tr>\n", HtmlAttribute(d->name).c_str(), static_cast<long>(slot));
    else if (mode == kModeXml)
      Send(buffer, socket, "<domain name=\"%s\" num=\"%ld\"/>\n", EscapeQueryText(d->name).c_str(), static_cast<long>(slot));
    else if (mode == kModeRaw)
      Send(buffer, socket, "%s %ld\n", d->name, static_cast<long>(slot));
    else
      Send(buffer, socket, "%s %lX\n", d->name, Hex(d->nameHash));
  }
  Close(buffer, socket, mode, p);
}

// Sends one block of totals per domain. Modes other than XML all get key=value lines, which carry
// no domain name; a new block starts at each logstart line, in slot order.
void SendStatSummary(char* buffer, int socket, int mode) {
  Send(buffer, socket, mode == kModeXml ? "<summary>\n" : "#summary\n");
  for (int slot = 0; slot <= HighestDomainIndex && slot < DomainTable.size(); ++slot) {
    DomainStats* d = DomainTable[slot];
    if (!d) continue;
    std::string start = TimeText(d->firstDay);
    std::string end = TimeText(d->lastDay);
    if (mode == kModeXml) {
      Send(buffer, socket,
           "<domain name=\"%s\" logstart=\"%s\" logend=\"%s\" hits=\"%ld\" cachedhits=\"%ld\" errors=\"%ld\" "
           "days=\"%ld\" visitors=\"%ld\" repeatclients=\"%ld\" bytes=\"%lld\"/>\n",
           EscapeQueryText(d->name).c_str(), start.c_str(), end.c_str(), static_cast<long>(d->hits),
           static_cast<long>(d->cachedHits), static_cast<long>(d->errors), static_cast<long>(d->days),
           static_cast<long>(GetTotalHits(d->client)), static_cast<long>(d->repeatVisitors),
           static_cast<long long>(d->bytes));
    } else {
      int32_t sessions = GetTotalSessions(d->client);
      // Dividing by 1 when there are no sessions avoids a division by zero.
      long average = GetTotalDuration(d->client) / (sessions ? sessions : 1);
      Send(buffer, socket,
           "logstart=%s\nlogend=%s\nhits=%ld\ncachedhits=%ld\nerrors=%ld\ndays=%ld\nsessions=%ld\nvisitors=%ld\n"
           "repeatclients=%ld\navgsesstime=%ld\nbytes=%lld\n",
           start.c_str(), end.c_str(), static_cast<long>(d->hits), static_cast<long>(d->cachedHits),
           static_cast<long>(d->errors), static_cast<long>(d->days), static_cast<long>(sessions),
           static_cast<long>(GetStatCount(d->client)), static_cast<long>(d->repeatVisitors), average,
           static_cast<long long>(d->bytes));
    }
  }
  Send(buffer, socket, mode == kModeXml ? "</summary>\n" : "#end\n");
}

// Sends the click path records one by one. Only the raw mode has a plain text form; the other
// modes all get XML.
void SendStatPaths(int /*slot*/, StatList* /*clients*/, char* buffer, int socket, int mode) {
  DomainStats* d = DomainTable[0];
  if (mode != kModeRaw) Send(buffer, socket, "<paths>");
  if (d) {
    int32_t count = GetPathRecordCount(&d->clickPaths);
    for (int32_t i = 0; i < count; ++i) {
      uint32_t client = 0;
      int32_t start = 0, hits = 0, depth = 0;
      // A record that cannot be read is skipped and the walk goes on, so an answer may hold fewer
      // rows than the record count.
      if (!GetPathRecord(&d->clickPaths, i, &client, &start, &hits, &depth)) continue;
      if (mode == kModeRaw)
        Send(buffer, socket, "%lx %d %d %d\n", Hex(client), hits, start, depth);
      else
        Send(buffer, socket, "<path hash=\"%lx\" hits=\"%d\" pageindex=\"%d\" count=\"%d\" />", Hex(client), hits, start,
             depth);
    }
  }
  if (mode != kModeRaw) Send(buffer, socket, "</paths>");
}

namespace {

// The name of a page id from the page list, else the download list, with
// the entry it came from.
const char* SessionPageName(DomainStats* d, int32_t code, StatEntry** entry) {
  *entry = nullptr;
  // Pages are searched before downloads, so an id held by both lists takes its name from the page
  // list. Either list may be missing.
  for (StatList* list : {d->pages, d->down}) {
    if (!list) continue;
    if (StatEntry* e = FindStatByHash(list, static_cast<uint32_t>(code))) {
      *entry = e;
      return GetName(e);
    }
  }
  return nullptr;
}

// Judges by the text after the last dot, so "a.tar.gz" is tested as "gz". A name without a dot is
// no download. A result of 0 from CheckExtensionList counts as a match.
bool IsDownloadName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  return CheckExtensionList(dot + 1, &gSettings.download_ext.slot[0][0]) == 0;
}

// What one session query sends and how, shared by the walks of its clients.
struct SessionQuery {
  char* buffer;
  int socket;
  // May be null in the struct, but no client is walked in that case, so the walk functions use it
  // unchecked.
  DomainStats* d;
  bool raw;
  // Nonzero sends every session while it is walked; 0 sends nothing during the walk and collects
  // the paths instead.
  int listing;
  // In steps; 0 or less means no limit.
  int maxlength, minlength;
  // Runs on across clients, so session ids stay distinct within one answer.
  int session_number = 0;
};

// Where the walk of one client's session record has got to.
struct SessionWalk {
  // True between a session start and its end. Events met while it is false add to the page hits
  // but are neither listed nor put in a path.
  bool open = false;
  int32_t prev_code = 1, prev_value = 0;
  int32_t session_start = 0, last_page = 0;
  // Left uninitialised; only the first steps entries are valid.
  SessionPathStep path[kSessionPathSteps];
  int steps = 0;
  int downloads = 0;
  int64_t download_bytes = 0;
};

// Counts and lists event c (value v) of a session inside the window; false
// when the event is passed over (outside a session, or an unknown page).
bool SendSessionEvent(SessionQuery& q, SessionWalk& w, int32_t c, int32_t v) {
  DomainStats* d = q.d;
  char* buffer = q.buffer;
  const int socket = q.socket;
  // Counted before the test for an open session, so a page whose session began before the window
  // still gets its hit.
  if (d->pages)
    if (StatEntry* e = FindStatByHash(d->pages, static_cast<uint32_t>(c))) ++e->hits;
  if (c == kEventSessionStart) {
    ++q.session_number;
    if (q.listing) {
      std::string when = TimeText(v);
      if (q.raw)
        Send(buffer, socket, "session %d %d %s\n", q.session_number, v, when.c_str());
      else
        Send(buffer, socket, "<session id=\"%d\" hits=\"%d\" time=\"%s\" rawtime=\"%d\">\n", q.session_number, 1,
             when.c_str(), v);
    }
    // Setting last_page to the start makes the first page's gap run from the session start: a
    // start at 1000 and pages at 1005 and 1045 give gaps of 5 and 40.
    w.session_start = w.last_page = v;
    w.open = true;
    w.steps = 0;
  }
  if (!w.open) return false;
  if (c == kEventBytes) {
    // Time from the session start to the previous event, plus 30: a start at 1000 and a previous
    // event at 1090 give 120. It must use prev_value because the value of this event is a byte
    // count, not a time.
    int32_t seconds = w.prev_value == 0 ? 30 : w.prev_value - w.session_start + 30;
    if (q.listing && !q.raw) {
      if (w.prev_code == kEventSessionStart && seconds < 0)
        Send(buffer, socket, "   <nopageview />");
      else if (seconds > 0)
        Send(buffer, socket, "<duration seconds=\"%d\" />", seconds);
      else
        Send(buffer, socket, "<duration seconds=\"0\" />");
    }
  }
  // Here the value is the hash of a referrer entry, not a time. Referrers without an entry are
  // left out, and the raw listing does not show them.
  if (c == kEventReferrer && d->refer) {
    StatEntry* e = FindStatByHash(d->refer, static_cast<uint32_t>(v));
    if (e && q.listing && !q.raw)
      Send(buffer, socket, "<referral src=\"%s\"/>", EscapeQueryText(GetName(e)).c_str());
  }
  // Markers end here as handled events, so the caller records them as the previous event.
  // Everything below can treat the code as a page id.
  if (IsSessionMarker(c)) return true;
  StatEntry* e = nullptr;
  const char* name = SessionPageName(d, c, &e);
  // Returning false leaves the previous event and last_page untouched. For page A, an unknown page
  // and A again, the second A therefore counts as a repeat and its gap runs from the first A.
  if (!name) return false;
  if (IsDownloadName(name)) {
    ++w.downloads;
    // The entry is set whenever a name was found, so it cannot be null here.
    w.download_bytes += e->bytes;
  }
  // Repeats in a row form one step, yet each moves last_page on: A at 1000, A at 1010 and B at
  // 1050 give the steps A and B, with 40 for B. Steps beyond kSessionPathSteps are not stored,
  // though a listing still shows those pages.
  if (c != w.prev_code && w.steps < kSessionPathSteps)
    w.path[w.steps++] = SessionPathStep{static_cast<uint32_t>(c), v - w.last_page};
  if (q.listing) {
    if (q.raw)
      Send(buffer, socket, "%d %lx\n", v - w.last_page, Hex(static_cast<uint32_t>(c)));
    else
      Send(buffer, socket, "<file name=\"%s\" interarrivaltime=\"%d\"/>\n", EscapeQueryText(name).c_str(),
           v - w.last_page);
  }
  w.last_page = v;
  return true;
}

// Closes the session being walked: its totals in a listing, else its path
// (cut to maxlength, when long enough) among the paths counted.
void EndQuerySession(SessionQuery& q, SessionWalk& w) {
  if (q.listing && !q.raw) {
    // Sends the value of the event handled just before the closing one, so in the record the byte
    // count has to stand directly ahead of kEventNextSessionTime.
    Send(q.buffer, q.socket, "<bandwidth bytes=\"%d\" />", w.prev_value);
    if (w.downloads)
      Send(q.buffer, q.socket, "<downloads bytes=\"%lld\" />", static_cast<long long>(w.download_bytes));
    Send(q.buffer, q.socket, "</session>");
  }
  w.downloads = 0;
  w.download_bytes = 0;
  // The minimum is tested against the full number of steps, before the cut. With minlength 5 and
  // maxlength 3, a session of 10 steps is kept and stored as its first 3.
  if (!q.listing && w.steps > 0 && (q.minlength <= 0 || w.steps >= q.minlength)) {
    int length = (q.maxlength > 0 && q.maxlength < w.steps) ? q.maxlength : w.steps;
    // The end mark needs a free entry. A path that fills the whole array has none, and writing one
    // would run past its end.
    if (length < kSessionPathSteps) w.path[length] = SessionPathStep{0, 0};
    AddSessionPath(w.path);
  }
  w.open = false;
}

// Walks the first events of one client's session record within the window.
void WalkClientSessions(SessionQuery& q, const SessionRec* rec, int32_t events, int32_t window_start,
                        int32_t window_end) {
  // A fresh state per client, so an unfinished session of one client cannot run into the next.
  SessionWalk w;
  for (int32_t i = 0; i < events; ++i) {
    int32_t c = SessionRecCode(rec, i);
    int32_t v = SessionRecValue(rec, i);
    // A bound of 0 leaves that side of the window open. If a session's start event falls before
    // the window, the session is not opened, and its later events add only to the page hits.
    if (window_start && v < window_start) continue;
    bool window_closes = false;
    if (window_end && v > window_end) {
      // The first event past the window closes the open session. After that nothing is open, so
      // further late events are skipped here.
      if (!w.open) continue;
      window_closes = true;
    }
    // The event that closes the window is not sent or counted itself. Events that were passed over
    // must not become the previous event, hence the continue.
    if (!window_closes && !SendSessionEvent(q, w, c, v)) continue;
    if (c == kEventNextSessionTime || window_closes) EndQuerySession(q, w);
    w.prev_code = c;
    w.prev_value = v;
  }
  // The events ran out, or were cut by the session limit, while a session was open. A listing
  // still has to close its XML element. Without a listing such a session adds no path.
  if (w.open && w.prev_code != kEventNextSessionTime && q.listing && !q.raw) {
    Send(q.buffer, q.socket, "<duration seconds=\"%d\" />", w.prev_value - w.session_start + 30);
    if (w.downloads) Send(q.buffer, q.socket, "<downloads bytes=%lld />", static_cast<long long>(w.download_bytes));
    Send(q.buffer, q.socket, "</session>");
  }
}

}  // namespace

// Walks the session records of all clients and either lists each session or gathers equal paths
// and sends those. Both ways leave the page hits recounted for the window, which a following
// SendStatHits can use.
void SendStatSessions(int slot, StatList* clients, char* buffer, int socket, int mode, int listing, int count,
                      int maxlength, int minlength, int32_t window_start, int32_t window_end) {
  ClearSessionPaths();
  ClearPageHits(slot);
  DomainStats* d = DomainAt(slot);
  bool raw = mode == kModeRaw;
  if (listing && raw) Send(buffer, socket, "#allsessions\n");
  SessionQuery q{buffer, socket, d, raw, listing, maxlength, minlength};
  // Without a domain the count is 0, so the walk below never sees a null domain.
  int32_t client_count = d ? GetStatCount(clients) : 0;
  for (int32_t j = 0; j < client_count; ++j) {
    StatEntry* client = GetStatEntry(clients, j);
    if (!client || !client->session) continue;
    const SessionRec* rec = client->session;
    int32_t events = SessionRecCount(rec);
    if (events <= 0) continue;
    // The limit caps the events read per client, not the number of sessions.
    if (gSettings.sessionLimit > 0 && gSettings.sessionLimit < events) events = gSettings.sessionLimit;
    WalkClientSessions(q, rec, events, window_start, window_end);
  }
  if (!listing) {
    // Sorting has to come before sending, because count takes the first items and these should be
    // the paths with the most sessions.
    SortSessionPaths();
    SendSessionPaths(slot, clients, buffer, socket, mode, count, window_start, window_end);
  }
  // Closes both raw forms; SendSessionPaths sends no end line of its own.
  if (raw) Send(buffer, socket, "#end\n");
}

// Sends the aggregated paths in their present order, so they must be filled and sorted first. A
// count of 0 or less sends them all. The id is the position in that order, starting at 0.
void SendSessionPaths(int slot, StatList* /*clients*/, char* buffer, int socket, int mode, int count,
                      int32_t window_start, int32_t window_end) {
  DomainStats* d = DomainAt(slot);
  bool raw = mode == kModeRaw;
  if (raw) {
    Send(buffer, socket, "#sessions\n");
  } else {
    int32_t start = window_start ? window_start : (d ? d->firstDay : 0);
    int32_t end = window_end ? window_end : (d ? d->lastDay : 0);
    Send(buffer, socket, "<sessions start=\"%s\" end=\"%s\">", TimeText(start).c_str(), TimeText(end).c_str());
  }
  for (int id = 0; count <= 0 || id < count; ++id) {
    SessionPathItem* item = GetSessionPathItem(id);
    if (!item || item->length == 0) break;
    int sessions = item->sessions ? item->sessions : 1;
    if (!raw) Send(buffer, socket, "<session id=\"%d\" length=\"%d\"  hits=\"%d\" >", id, item->length, item->sessions);
    // The bound is tested first because a path of full length has no ending page id 0.
    for (int s = 0; s < kSessionPathSteps && item->steps[s].page != 0; ++s) {
      // Step times are summed over all sessions that share the path: 90 seconds over 3 sessions
      // give 30. The divisor was set to at least 1 above.
      int average = item->steps[s].seconds / sessions;
      if (raw) {
        Send(buffer, socket, "%d %d %lx\n", id, average, Hex(item->steps[s].page));
      } else {
        const char* name = d ? GetPageNameById(d, item->steps[s].page) : nullptr;
        Send(buffer, socket, "<file name=\"%s\" interarrivaltime=\"%d\" />", EscapeQueryText(name ? name : "").c_str(), average);
      }
    }
    if (!raw) Send(buffer, socket, "</session>");
  }
  if (!raw) Send(buffer, socket, "</sessions>");
}

// Finds the hour and the day with the most hits from the hourly history. With detail, XML answers
// also nest a path query and a hit query for each of the two. Those recount the page hits and
// replace the aggregated paths, so both are left as the last nested window made them.
void SendStatMostActive(int slot, StatList* clients, char* buffer, int socket, int mode, int count, int maxlength,
                        int minlength, int minhits, int kind, int detail, int32_t window_start, int32_t window_end) {
  DomainStats* d = DomainAt(slot);
  if (mode == kModeHtml) {
    Send(buffer, socket, "<h2>Most Active</h2>\n<table><tr bgcolor=silver><td>Page</td><td>MostActive</td></tr>\n");
  } else if (mode == kModeXml) {
    int32_t start = window_start ? window_start : (d ? d->firstDay : 0);
    int32_t end = window_end ? window_end : (d ? d->lastDay : 0);
    Send(buffer, socket, "<mostactive start=\"%s\" end=\"%s\">", TimeText(start).c_str(), TimeText(end).c_str());
  } else {
    Send(buffer, socket, "#mostactive\n");
  }
  bool found = false;
  // Starting at -1 lets an hour or day with 0 hits become the best when nothing busier is found.
  int32_t best_hour = 0, best_hour_hits = -1, best_day = 0, best_day_hits = -1;
  if (d && d->hour) {
    int32_t hours = GetStatCount(d->hour);
    // Whole days since time 0, which is also how the hourly history is addressed: 176400 / 86400
    // gives day 2.
    int32_t first_day = d->firstDay / 86400;
    // Hours count from the midnight of the first log day, so that entry j
    // is hour j of its day.
    for (int32_t i = 0; i < d->days; ++i) {
      int32_t day_start = (first_day + i) * 86400;
      int32_t day_hits = 0;
      for (int32_t j = 0; j < hours; ++j) {
        // For first_day 2, i 1 and j 5 this is 3 * 86400 + 5 * 3600 = 277200.
        int32_t hour_start = day_start + j * 3600;
        // An hour is judged by its start alone. One that began before window_start is left out
        // whole, and one that starts exactly at window_end is still counted.
        if (window_start && hour_start < window_start) continue;
        if (window_end && hour_start > window_end) continue;
        int32_t hits = GetStatHistoryCount(d->hour, j, first_day + i);
        if (hits < 0) hits = 0;  // no history for that day
        found = true;
        // Strictly greater, so the earliest hour wins a tie; the day test below works the same
        // way.
        if (hits > best_hour_hits) {
          best_hour_hits = hits;
          best_hour = hour_start;
        }
        day_hits += hits;
      }
      // Until an hour has fallen inside the window no day can win. Later days outside it total 0
      // and cannot beat a best that is already 0 or more.
      if (found && day_hits > best_day_hits) {
        best_day_hits = day_hits;
        best_day = day_start;
      }
    }
  }
  if (mode == kModeHtml) {
    Send(buffer, socket, "</table>\n");
    return;
  }
  if (mode != kModeXml) {
    Send(buffer, socket, "\n");
    return;
  }
  if (found && (kind == kMostActiveHourAndDay || kind == kMostActiveHour)) {
    Send(buffer, socket, "<mostactivehour time=\"%s\" rawtime=\"%d\" hits=\"%d\" sessions=\"%d\">\n",
         TimeText(best_hour).c_str(), best_hour, best_hour_hits, 0);
    if (detail) {
      // The session query must run before SendStatHits: it recounts the page hits for this hour
      // and fills the paths from which the hit rows take their times.
      SendStatSessions(slot, clients, buffer, socket, kModeXml, 0, count, maxlength, minlength, best_hour,
                       best_hour + 3600);
      SendStatHits(slot, buffer, socket, "*", kModeXml, minhits, best_hour, best_hour + 3600);
    }
    Send(buffer, socket, "</mostactivehour>");
  }
  if (found && (kind == kMostActiveHourAndDay || kind == kMostActiveDay)) {
    Send(buffer, socket, "<mostactiveday time=\"%s\" rawtime=\"%d\" hits=\"%d\" sessions=\"%d\">\n",
         TimeText(best_day).c_str(), best_day, best_day_hits, 0);
    if (detail) {
      // The day's query clears what the hour's query counted, so the two windows do not add up.
      SendStatSessions(slot, clients, buffer, socket, mode, 0, count, maxlength, minlength, best_day, best_day + 86400);
      SendStatHits(slot, buffer, socket, "*", mode, minhits, best_day, best_day + 86400);
    }
    Send(buffer, socket, "</mostactiveday>");
  }
  Send(buffer, socket, "</mostactive>\n");
}
