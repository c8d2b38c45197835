/*
 * Works out which page sequences visitors followed to or from the configured key pages, and writes
 * a ranked table per key page. Each client's events are walked, backwards for paths to a page and
 * forwards for paths from it; a key page opens a route that collects the pages met next, and the
 * end of a visit adds its routes to a map of counts. The writer sorts that map, groups it by key
 * page and prints it. Building and writing must get the same direction, which selects their
 * settings.
 */
#include "reports/url_route.h"
#include "reports/templates.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/hash.h"
#include "common/url.h"
#include "common/utf8.h"
#include "common/wildcard.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "reports/help_cards.h"
#include "engine/lists/report_domain.h"
#include "reports/report_utils.h"
#include "reports/detail_tables.h"
#include "reports/value_cells.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {


constexpr int32_t kVisitSeparator = 4;
constexpr int kMaxDepth = 500;
constexpr size_t kMaxGroups = kKeyPageSlots;

// Pointers into gSettings, not copies: a value corrected through them stays corrected for later
// readers too.
struct KeyPageSettings {
  const KeyPageList* list;
  int32_t* depth;
  int32_t* maxRows;
};

KeyPageSettings SettingsOf(int direction) {
  if (direction == 0) return {&gSettings.kpagmap, &gSettings.kpag_depth, &gSettings.kpag_maxrows};
  return {&gSettings.kpafmap, &gSettings.kpaf_depth, &gSettings.kpaf_maxrows};
}

// Depth ends up between 1 and 500, so 0 becomes 1 and 900 becomes 500. The row limit has a lower
// bound only.
void CorrectSettings(const KeyPageSettings& s) {
  if (*s.depth < 1) *s.depth = 1;
  if (*s.depth > kMaxDepth) *s.depth = kMaxDepth;
  if (*s.maxRows < 1) *s.maxRows = 1;
}

void CountRoutes(std::vector<KCUrlRoute>& open, RouteMap& routes) {
  for (KCUrlRoute& r : open) {
    // A key page with no other step beside it is no path, so a depth of 1 gives no routes.
    if (r.pages.size() < 2) continue;
    // Built in walking order; 'kpag' walks backwards.
    if (r.keyAtEnd) std::reverse(r.pages.begin(), r.pages.end());
    ++routes[r];
  }
  open.clear();
}

}  // namespace

// Holds for counted routes: while a backward route is being collected its key page is still first,
// until CountRoutes turns it round.
uint32_t KCUrlRoute::Anchor() const {
  if (pages.empty()) return 0;
  return keyAtEnd ? pages.back() : pages.front();
}

// Orders by length, then by the page codes in turn. keyAtEnd is not compared, so one map should
// hold routes of one direction only.
bool CompareRoutes::operator()(const KCUrlRoute& a, const KCUrlRoute& b) const {
  if (a.pages.size() != b.pages.size()) return a.pages.size() < b.pages.size();
  return a.pages < b.pages;
}

const char* FindPageName(DomainStats* domain, uint32_t pageCode) {
  StatList* pages = GetDomainList(domain, kListPage);
  StatEntry* e = pages ? FindStatByHash(pages, pageCode) : nullptr;
  if (!e || !e->name || !e->name[0]) return nullptr;
  return e->name;
}

int CompareRoutesByKey(const RouteSortContext& context, const RoutePair& a, const RoutePair& b) {
  const uint32_t anchorA = a.first.Anchor(), anchorB = b.first.Anchor();
  // Within one key page the most frequent route comes first; the sort key ranks only different key
  // pages against each other.
  if (anchorA == anchorB) return a.second > b.second ? -1 : (a.second < b.second ? 1 : 0);
  StatList* pages = GetDomainList(context.domain, kListPage);
  const StatEntry* ea = pages ? FindStatByHash(pages, anchorA) : nullptr;
  const StatEntry* eb = pages ? FindStatByHash(pages, anchorB) : nullptr;
  int order = 0;
  if (ea && eb) {
    auto desc = [](int64_t x, int64_t y) { return x > y ? -1 : (x < y ? 1 : 0); };
    switch (context.sortKey) {
      case 0: order = std::strcmp(ea->name ? ea->name : "", eb->name ? eb->name : ""); break;
      case 1: order = desc(ea->bytes, eb->bytes); break;
      case 2: order = desc(ea->hits, eb->hits); break;
      case 4: order = desc(ea->errors, eb->errors); break;
      default: break;
    }
  }
  if (order != 0) return order;
  // Key pages with equal names or values still need a fixed order. Returning 0 would let their
  // routes mix, and WriteRouteTree would then open several groups for one page.
  return anchorA < anchorB ? -1 : 1;
}

void BuildKeyPageRoutes(DomainStats* domain, int direction, RouteMap& routes) {
  const KeyPageSettings s = SettingsOf(direction);
  CorrectSettings(s);
  const size_t depth = static_cast<size_t>(*s.depth);
  const int keyCount = std::clamp<int>(s.list->count, 0, kKeyPageSlots);
  uint32_t keys[kKeyPageSlots];
  for (int k = 0; k < keyCount; ++k) keys[k] = HashitName(s.list->slot[k], nullptr);
  if (keyCount == 0) return;

  StatList* clients = GetDomainList(domain, kListClient);
  const int32_t count = GetStatCount(clients);
  std::vector<KCUrlRoute> open;
  for (int32_t c = 0; c < count; ++c) {
    StatEntry* client = GetStatEntry(clients, c);
    if (!client || !client->session) continue;
    const SessionRec* rec = client->session;
    const int32_t events = SessionRecCount(rec);
    int32_t previous = kVisitSeparator;
    for (int32_t step = 0; step < events; ++step) {
      // Backwards with 5 events, step 0 reads event 4 and step 4 reads event 0.
      const int32_t i = direction == 0 ? events - 1 - step : step;
      const int32_t code = SessionRecCode(rec, i);
      if (code == kVisitSeparator) {
        CountRoutes(open, routes);
        previous = kVisitSeparator;
        continue;
      }
      // The same code twice in a row counts once. `previous` is set before the page test, so a
      // different event in between makes the second view count again.
      if (code == previous) continue;
      previous = code;
      if (!IsPageEventCode(code)) continue;
      const uint32_t page = static_cast<uint32_t>(code);
      for (int k = 0; k < keyCount; ++k) {
        if (keys[k] != page) continue;
        open.emplace_back(direction == 0 ? 1 : 0);
        break;
      }
      // Runs after the opening above, so a new route takes the key page as its first page, and
      // older open routes take it too. Forwards at depth 3 with key page K, the events K B K C
      // give K-B-K, which is then full, and K-C.
      for (KCUrlRoute& r : open)
        if (r.pages.size() < depth) r.pages.push_back(page);
    }
    // The last visit may lack a closing separator, and its routes must not run on into the next
    // client.
    CountRoutes(open, routes);
  }
}

namespace {

// The cell of one route: its pages up to `depth`, numbered, each linked to
// its address (as styled runs in a PDF).
void WriteRouteCell(DomainStats* domain, ReportOutput file, baseFile* w, const KCUrlRoute& route,
                    int depth, const char* site) {
  const bool pdf = w->outputType == kFormatPdf;
  char link[4096];
  char decoded[4096];
  w->BeginLeftCell(file);
  StyledRuns runs;
  int number = 0;
  for (uint32_t code : route.pages) {
    if (number >= depth) break;
    const char* name = FindPageName(domain, code);
    ++number;
    // A page without a name still takes its number, so the later steps keep their positions.
    if (!name) name = "";
    JoinUrl(link, sizeof link, site, name);
    UrlDecode(name, decoded, sizeof decoded);
    char title[512];
    if (RemotePageTitle(link, title, sizeof title)) snprintf(decoded, sizeof decoded, "%s", title);
    if (pdf) {
      StyledTextRun run;
      run.text = std::to_string(number) + ".  " + WinAnsiShownText(decoded);
      w->typesetting->GetTextWidth(run.text);
      runs.push_back(run);
    } else {
      w->WriteNumberedLinkAlt(file, number, IsSiteOrWebAddress(name) ? link : "", decoded);
    }
  }
  if (pdf) w->typesetting->AddCellRuns(runs, 1);
  w->EndCell(file);
}

// The rows under a group's routes: the routes past the row limit, the
// average and the total.
void WriteRouteTotals(ReportOutput file, baseFile* w, int64_t otherRoutes, int64_t otherTimes,
                      int64_t routes, int64_t times) {
  w->BeginRow(file, gSettings.rgb[3], 4);
  w->WriteNumberCell(file, otherRoutes);
  w->WriteHeadTextCell(file, Lang(304), 1);
  w->WriteNumberCell(file, otherTimes);
  w->WritePercentOfCell(file, static_cast<double>(otherTimes), static_cast<double>(times));
  w->EndRow(file);
  // Whole-number division: 17 times over 5 routes gives 3. No routes gives 0.
  const int64_t average = routes > 0 ? times / routes : 0;
  w->BeginRow(file, gSettings.rgb[4], 4);
  w->WriteTextCell(file, 1, -1, "");
  w->WriteHeadTextCell(file, Lang(212), 1);
  w->WriteNumberCell(file, average);
  w->WritePercentOfCell(file, static_cast<double>(average), static_cast<double>(times));
  w->EndRow(file);
  w->BeginRow(file, gSettings.rgb[5], 4);
  w->WriteNumberCell(file, routes);
  w->WriteHeadTextCell(file, Lang(234), 1);
  w->WriteNumberCell(file, times);
  w->WriteRightTextCell(file, 1, -1, "100%");
  w->EndRow(file);
}

}  // namespace

void WriteRouteTree(DomainStats* domain, ReportOutput file, baseFile* w, const RouteMap& routes,
                    int sortKey, int direction) {
  if (!w) return;
  const KeyPageSettings s = SettingsOf(direction);
  CorrectSettings(s);
  const int depth = *s.depth;
  const int64_t rowLimit = *s.maxRows;

  // Copied because the map is ordered by length and codes. The stable sort keeps that order among
  // routes of one key page with equal counts.
  std::vector<RoutePair> sorted(routes.begin(), routes.end());
  const RouteSortContext context{domain, sortKey};
  std::stable_sort(sorted.begin(), sorted.end(), [&](const RoutePair& a, const RoutePair& b) {
    return CompareRoutesByKey(context, a, b) < 0;
  });

  struct Group {
    uint32_t anchor;
    size_t first;
    int64_t routes;
    int64_t times;
  };
  std::vector<Group> groups;
  // Relies on the sort having put each anchor's routes side by side: a change of anchor starts a
  // group. `first` is the group's start in `sorted`, so routes need no second copy.
  for (size_t i = 0; i < sorted.size(); ++i) {
    const uint32_t anchor = sorted[i].first.Anchor();
    if (groups.empty() || groups.back().anchor != anchor) {
      if (groups.size() == kMaxGroups) break;
      groups.push_back({anchor, i, 0, 0});
    }
    ++groups.back().routes;
    groups.back().times += sorted[i].second;
  }

  const int width = GetGraphWidth();
  const char* format = Lang(direction == 0 ? 303 : 311);
  const int helpId = direction == 0 ? kReportKeyPagesTo : kReportKeyPagesFrom;
  char site[1024];
  MakeHostLink(domain, site, sizeof site);

  for (const Group& g : groups) {
    const char* anchorName = FindPageName(domain, g.anchor);
    if (!anchorName) continue;
    auto header = [&]() {
      w->BeginRow(file, gSettings.rgb[1], 4);
      w->WriteHeaderCell(file, "", 1);
      w->WriteHeaderCell(file, Lang(300), 1);
      w->WriteHeaderCell(file, Lang(301), 1);
      w->WriteHeaderCell(file, Lang(302), 1);
      w->EndRow(file);
    };
    w->WriteLineBreaks(file, 2);
    w->BeginTable(file, width);
    w->BeginRow(file, gSettings.rgb[0], 1);
    const std::string title = FillTextFormat(format, &anchorName, 1);
    w->WriteCaption(file, 4, static_cast<int>(g.routes + 1), CaptionText(w, title.c_str()).c_str());
    w->EndRow(file);
    header();

    int64_t otherTimes = 0;
    // With 12 routes and a limit of 10, rows 1 to 10 are written and the other two only add to
    // otherTimes. The sort makes those the least frequent ones.
    for (int64_t pos = 1; pos <= g.routes; ++pos) {
      const RoutePair& r = sorted[g.first + static_cast<size_t>(pos - 1)];
      if (pos > rowLimit) {
        otherTimes += r.second;
        continue;
      }
      w->BeginRow(file, ShadeColor(pos % 2 ? 95 : 100, gSettings.rgb[2]), 4);
      w->WriteNumberCell(file, pos);
      WriteRouteCell(domain, file, w, r.first, depth, site);
      w->WriteNumberCell(file, r.second);
      w->WritePercentOfCell(file, static_cast<double>(r.second), static_cast<double>(g.times));
      w->EndRow(file);
    }

    // The repeated header goes above or below the totals by setting, not in both places.
    if (gSettings.footer_label && !gSettings.footer_label_trailing) header();
    WriteRouteTotals(file, w, g.routes > rowLimit ? g.routes - rowLimit : 0, otherTimes, g.routes,
                     g.times);
    if (gSettings.footer_label && gSettings.footer_label_trailing) header();
    w->EndTable(file);
    w->typesetting->EndTableBlock();

    if (w->helpCards->HasHelpCards() && FindReportDef(helpId) && IsReportHelpOn(helpId)) {
      w->BeginTableSpacing(file, width, 0);
      w->BeginRow(file, -1, 1);
      w->EndRow(file);
      w->EndTable(file);
      const char* page = GetReportFileName(helpId);
      w->helpCards->WriteHelpImageLink(file, "help.gif", page ? page : "", "HELPCARD",
                                       "Go the Help Card.", 0);
      w->typesetting->EndTableBlock();
    }
  }
}

// Both calls need the same 0: it puts the key page at the end of each route and picks the matching
// settings and caption.
void WriteKeyPagePathsKpag(DomainStats* domain, ReportOutput file, baseFile* writer, int sortKey) {
  RouteMap routes;
  BuildKeyPageRoutes(domain, 0, routes);
  WriteRouteTree(domain, file, writer, routes, sortKey, 0);
}

// Starts from an empty map of its own, so the two directions' counts do not mix.
void WriteKeyPagePathsKpaf(DomainStats* domain, ReportOutput file, baseFile* writer, int sortKey) {
  RouteMap routes;
  BuildKeyPageRoutes(domain, 1, routes);
  WriteRouteTree(domain, file, writer, routes, sortKey, 1);
}
