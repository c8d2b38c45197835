// The search-term tables of the search-engine report: one table per engine,
// its terms taken from the engine entry's second history.
#include <cstdio>
#include "reports/report_utils.h"
#include <cstring>
#include <string>
#include <strings.h>

#include "common/debuglog.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "engine/lists/report_domain.h"
#include "reports/detail_tables.h"
#include "reports/report_tables.h"
#include "reports/value_cells.h"
#include "settings/definitions.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {


// Either keyword is enough to pick the address, and a null slot is skipped. Every address in the
// table stops right after the '=' of its query parameter, so an encoded term can be appended with
// no separator.
struct EngineQuery {
  const char* keywords[2];
  const char* address;
};

// Tested in this order; the first keyword found in the engine name wins.
constexpr EngineQuery kEngineQueries[] = {
    {{"altavista", nullptr}, "http://www.altavista.com/web/results?q="},
    {{"google", nullptr}, "http://www.google.com/search?q="},
    {{"yahoo", nullptr}, "http://search.yahoo.com/search?p="},
    {{"lycos", nullptr}, "http://search.lycos.com/default.asp?query="},
    {{"webcrawler", nullptr}, "http://www.webcrawler.com/cgi-bin/WebQuery?searchText="},
    {{"infoseek", nullptr}, "http://www.infoseek.com/Titles?qt="},
    {{"excite", nullptr}, "http://search.excite.com/search.gw?search="},
    {{"hotbot", nullptr}, "http://www.hotbot.com/?MT="},
    {{"anzwers", nullptr}, "http://www.anzwers.com.au/cgi-bin/search?search="},
    {{"aolsearch", nullptr}, "http://aolsearch.aol.com/search?query="},
    {{"netfind", "aol"}, "http://search.aol.com/aol/search?query="},
    {{"freeserve", nullptr}, "http://www.freeserve.com/search/results.html?q="},
    {{"search.cnet", nullptr}, "http://search.cnet.com/search?q="},
    {{"metacrawler", nullptr}, "http://www.metacrawler.com/crawler?general="},
    {{"cyber411", nullptr}, "http://www.cyber411.com/search/nph-bsearch.cgi?query="},
    {{"northernlight", nullptr}, "http://www.northernlight.com/nlquery.fcg?qr="},
    {{"alltheweb", nullptr}, "http://www.alltheweb.com/search?q="},
    {{"looksmart", nullptr}, "http://search.looksmart.com/p/search?qt="},
    {{"evreka", nullptr}, "http://evreka.com/search?q="},
    {{"infind", nullptr}, "http://www.infind.com/infind/infind.exe?query="},
    {{"goto", nullptr}, "http://www.goto.com/d/search/?Keywords="},
    {{"mamma", nullptr}, "http://www.mamma.com/Mamma?query="},
    {{"smallbizsearch", nullptr}, "http://www.smallbizsearch.com/search?q="},
};

// A term from the logs as a query value: it must not end the address or
// add parameters of its own.
void AppendQueryValue(std::string& out, const char* term) {
  static const char kHex[] = "0123456789ABCDEF";
  // Reading the bytes as unsigned keeps c >> 4 within 0 to 15 for bytes from 0x80 up; a negative
  // char would index outside kHex. A null term appends nothing.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(term); p && *p; ++p) {
    const unsigned char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A space becomes '+', while a literal '+' in the term falls to the last branch and becomes
      // %2B, so the two stay distinct.
      out += '+';
    } else {
      // Everything else is encoded byte by byte: '&' (0x26) gives %26, and a two-byte UTF-8
      // character such as C3 A9 gives %C3%A9.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

// The second-history order of a report sort key: bytes, term or hits.
int TermOrder(int sortKey) {
  // Key 1 stays 1, key 0 becomes 2 and any other key falls back to 0. The result is passed on as
  // the order for SortStatHistory2.
  if (sortKey == 1) return 1;
  if (sortKey == 0) return 2;
  return 0;
}

}  // namespace

// The name comes from the entry's own index field, not from its loop position: index 7 gives
// "engine7", and a null entry gives "engine-1". A link to the table must build its target the same
// way.
std::string SearchEngineAnchor(const StatEntry* engine) {
  return "engine" + std::to_string(engine ? static_cast<long>(engine->index) : -1L);
}

// The result points into the constant table, so nobody frees it. No match and a null name both
// give an empty string, never null.
const char* FindSearchEngineQueryUrl(const char* engine) {
  if (!engine) return "";
  // The match ignores case and accepts the keyword anywhere in the name. Row order matters where
  // keywords overlap: a name with "aolsearch" also contains "aol", so the aolsearch row has to
  // stay ahead of the netfind one.
  for (const EngineQuery& q : kEngineQueries)
    for (const char* k : q.keywords)
      if (k && strcasestr(engine, k)) return q.address;
  return "";
}

// Copies the address into the caller's buffer, cut to outSize if too long, and returns that
// buffer. Without a match the buffer becomes an empty string and the result is null, which is what
// callers test.
const char* baseFile::GetSearchEngineQueryUrl(const char* engine, char* out, size_t outSize) {
  const char* address = FindSearchEngineQueryUrl(engine);
  if (out && outSize) snprintf(out, outSize, "%s", address);
  return *address ? out : nullptr;
}

void baseFile::WriteSearchEnginesTables(DomainStats* d, ReportOutput file, StatList* engines,
                                        int engineCount, int rowLimit, int sortKey) {
  WriteLineBreaks(file, 2);
  // Both limits apply, so an engineCount larger than the list can't run past its end.
  for (int i = 0; i < engineCount && i < GetStatCount(engines); ++i) {
    // The anchor goes out ahead of the table so that a jump lands above its caption. It is written
    // even when WriteSearchTermsTable returns early without a table.
    WriteAnchorName(file, SearchEngineAnchor(GetStatEntry(engines, i)).c_str());
    WriteSearchTermsTable(d, file, engines, i, rowLimit, TermOrder(sortKey));
    WriteLineBreaks(file, 2);
    typesetting->EndTableBlock();
  }
}

void baseFile::WriteSearchTermsTable(DomainStats* d, ReportOutput file, StatList* engines,
                                     int engineIndex, int rowLimit, int sortOrder) {
  StatEntry* engine = GetStatEntry(engines, engineIndex);
  if (!engine) return;
  const char* name = GetName(engine);
  char query[512];
  const bool known = GetSearchEngineQueryUrl(name, query, sizeof query) != nullptr;
  const std::string label = FormatSearchEngineLabel(GetDefinitions(), name);
  // Sorting has to come before the reads by position k below, since the row limit keeps the first
  // entries of the sorted order. A result of -1 leaves before BeginTable, so no table is left
  // open.
  if (SortStatHistory2(engines, engineIndex, sortOrder) == -1) return;
  const int32_t items = GetStatHistory2Size(engines, engineIndex);
  // A limit below 2 means no limit. With 50 terms, a limit of 20 gives 20 rows, while 0, 1 or 80
  // gives all 50.
  const int32_t rows = rowLimit >= 2 && rowLimit < items ? rowLimit : items;

  StatList* terms = GetDomainList(d, kListSearchTerm);
  int64_t allHits = 0, allBytes = 0;
  // The totals cover all terms, not just the listed ones, so the percentages refer to the whole
  // engine and the remainder row can be found by subtraction.
  for (int32_t k = 0; k < items; ++k) {
    allHits += GetStatHistory2Count(engines, engineIndex, k);
    allBytes += GetStatHistory2Value(engines, engineIndex, k);
  }

  const bool cost = gSettings.dollar != 0;
  // Six columns are the number, the term, and hits and bytes with a percentage each; cost adds the
  // seventh. Header, term and summary rows must all write this many cells.
  const int columns = cost ? 7 : 6;
  BeginTable(file, GetGraphWidth());
  char logo[1024];
  if (GetDebugLevel() != 0 && GetSearchEngineLogo(name, logo, sizeof logo)) {
    BeginRow(file, 0xFFFFFF, 1);
    WriteCaption(file, columns, rows, logo);
  } else {
    BeginRow(file, gSettings.rgb[1], 1);
    WriteCaption(file, columns, rows, CaptionText(this, label.c_str()).c_str());
  }
  EndRow(file);

  BeginRow(file, gSettings.rgb[2], columns);
  WriteHeaderCell(file, " ", 1);
  // The same setting places the term column second or last here, in the term rows and in the
  // summary rows. Changing one place alone would shift cells under the wrong headings.
  if (gSettings.headingonleft) WriteHeaderCell(file, Lang(255), 1);
  WriteHeaderCell(file, Lang(207), 1);
  WriteHeaderCell(file, "%", 1);
  WriteHeaderCell(file, Lang(270), 1);
  WriteHeaderCell(file, "%", 1);
  if (cost) {
    char text[256];
    snprintf(text, sizeof text, "%s %s", Lang(215), Lang(268));
    WriteHeaderCell(file, text, 1);
  }
  if (!gSettings.headingonleft) WriteHeaderCell(file, Lang(255), 1);
  EndRow(file);

  int64_t shownHits = 0, shownBytes = 0;
  int written = 0;
  std::string link;
  for (int32_t k = 0; k < rows; ++k) {
    // The history stores only a hash per term; the text itself is looked up in the domain's search
    // term list.
    const uint32_t hash = static_cast<uint32_t>(GetStatHistory2Key(engines, engineIndex, k));
    StatEntry* term = terms ? FindStatByHash(terms, hash) : nullptr;
    // A term whose text isn't found gets no row and no number, so numbering has no gaps. Its hits
    // still count in the totals.
    if (!term) continue;
    const int64_t hits = GetStatHistory2Count(engines, engineIndex, k);
    const int64_t bytes = GetStatHistory2Value(engines, engineIndex, k);
    shownHits += hits;
    shownBytes += bytes;
    ++written;
    link.clear();
    if (known) {
      link = query;
      AppendQueryValue(link, GetName(term));
    }
    BeginRow(file, gSettings.rgb[3], columns);
    WriteNumberCell(file, written);
    if (gSettings.headingonleft) WriteLinkCell(file, 1, -1, link.c_str(), GetName(term));
    WriteCountBytesShareCells(file, hits, allHits, bytes, allBytes);
    if (cost) WriteCostCell(file, bytes);
    if (!gSettings.headingonleft) WriteLinkCell(file, 1, -1, link.c_str(), GetName(term));
    EndRow(file);
  }

  // A negative number leaves the first cell blank. Shares use the same totals as the term rows, so
  // the total row compares allHits with itself.
  auto summary = [&](int32_t colour, int64_t number, int label, int64_t hits, int64_t bytes) {
    BeginRow(file, colour, columns);
    if (number < 0)
      WriteHeadTextCell(file, " ", 1);
    else
      WriteNumberCell(file, number);
    if (gSettings.headingonleft) WriteHeadTextCell(file, Lang(label), 1);
    WriteCountBytesShareCells(file, hits, allHits, bytes, allBytes);
    if (cost) WriteCostCell(file, bytes);
    if (!gSettings.headingonleft) WriteHeadTextCell(file, Lang(label), 1);
    EndRow(file);
  };
  // With 50 terms and 20 rows this line reports the other 30, with whatever hits and bytes the
  // listed rows didn't account for.
  if (rows < items && outputType != kFormatExcel)
    summary(gSettings.rgb[4], items - rows, 233, allHits - shownHits, allBytes - shownBytes);
  // For a single term, average and total would only repeat its row. The test also keeps an empty
  // history away from the divisions, which drop fractions: 10 hits over 4 terms average 2.
  if (items > 1) {
    summary(gSettings.rgb[5], -1, 212, allHits / items, allBytes / items);
    summary(gSettings.rgb[6], items, 234, allHits, allBytes);
  }
  EndTable(file);
}
