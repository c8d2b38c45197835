// Key-page path reports: the routes visitors took to each key page
// (kind 'kpag') and onwards from it (kind 'kpaf'), counted from the session
// records of the domain's visitors and written as one table per key page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "reports/report_output.h"

struct DomainStats;
class baseFile;

// A route: page name hashes in visiting order. The key page (the anchor)
// is the last page when `keyAtEnd` is 1 ('kpag'), the first when 0 ('kpaf').
class KCUrlRoute {
 public:
  KCUrlRoute() = default;
  explicit KCUrlRoute(int keyAtEnd) : keyAtEnd(keyAtEnd) {}
  virtual ~KCUrlRoute() = default;
  KCUrlRoute(const KCUrlRoute&) = default;
  KCUrlRoute& operator=(const KCUrlRoute&) = default;

  uint32_t Anchor() const;

  std::vector<uint32_t> pages;
  int keyAtEnd = 1;
};

// Shorter routes first; equal lengths page by page, the smaller code first.
struct CompareRoutes {
  bool operator()(const KCUrlRoute& a, const KCUrlRoute& b) const;
};

using RouteMap = std::map<KCUrlRoute, int64_t, CompareRoutes>;
using RoutePair = std::pair<KCUrlRoute, int64_t>;

struct RouteSortContext {
  DomainStats* domain;
  int sortKey;
};

// Negative when `a` goes first: the same anchor by times taken (more
// first); different anchors by their page entries under the sort key (0
// name, 1 bytes, 2 hits, 4 errors), then by the smaller anchor code.
int CompareRoutesByKey(const RouteSortContext& context, const RoutePair& a, const RoutePair& b);

// The name of the page with that name hash in the domain's page list, or
// nullptr.
const char* FindPageName(DomainStats* domain, uint32_t pageCode);

// Counts the routes of every visitor with a session record. `direction` 0
// for 'kpag' (routes to the key pages), 1 for 'kpaf' (routes from them).
// Corrects the depth and row-limit settings first.
void BuildKeyPageRoutes(DomainStats* domain, int direction, RouteMap& routes);

void WriteRouteTree(DomainStats* domain, ReportOutput file, baseFile* writer,
                    const RouteMap& routes, int sortKey, int direction);

void WriteKeyPagePathsKpag(DomainStats* domain, ReportOutput file, baseFile* writer, int sortKey);
void WriteKeyPagePathsKpaf(DomainStats* domain, ReportOutput file, baseFile* writer, int sortKey);
