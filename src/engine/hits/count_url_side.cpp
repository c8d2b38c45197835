// The URL side of a hit: the URL lists (URLs, pages, downloads, uploads,
// error statuses) and the referrer lists. It runs on the thread
// kCountingTable (engine/hits/hit_pipeline.h) names for kUrlLists: the reading
// thread, or the URL thread, which takes the hits in batches whose names
// carry the entry positions already found (HitBatchNames) and hands each
// batch on to the client thread. It fills in the positions of the entries
// it counted, by which the client side names them.
#include <cstring>

#include "common/hash.h"
#include "common/http_status.h"
#include "engine/classify/classify.h"
#include "engine/lists/domains.h"
#include "engine/hits/hit_pipeline.h"
#include "engine/hits/hit_sides.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"

namespace {

void SetKindOnce(StatEntry* e, int kind) {
  if (e && e->kind == kKindUnset) e->kind = static_cast<uint8_t>(kind);
}

int32_t PositionIn(const StatList* list, const StatEntry* entry) {
  return list && entry ? static_cast<int32_t>(entry - list->entries) : -1;
}

// The referrer lists of a hit, counted with its URL side.
void CountHitReferrer(HitClientSide& h, const HitBatchNames* names) {
  int32_t* const referAt = names ? names->refer : nullptr;
  int32_t* const rsiteAt = names ? names->rsite : nullptr;
  DomainStats* const d = h.domain;
  const int64_t bytes = h.bytes;
  const int64_t bytesIn = h.bytesIn;
  const int32_t t = h.time;
  const int mask = h.mask;
  StatEntry* referEntry = nullptr;
  StatEntry* rsiteEntry = nullptr;
  switch (h.referKind) {
    case kReferBookmark:
      referEntry = AddStatAt(d->refer, bytes, bytesIn, "[BOOKMARKED]", h.referHash, t, mask, referAt);
      rsiteEntry = AddStatHitAt(d->rsite, bytes, bytesIn, "[BOOKMARKED]", h.referHash, t, mask, -1, rsiteAt);
      break;
    case kReferNamed:
      referEntry = AddStatAt(d->refer, bytes, bytesIn, h.referName, h.referHash, t, mask, referAt);
      if (h.referSite)
        rsiteEntry = AddStatHitAt(d->rsite, bytes, bytesIn, h.referSite, h.referSiteHash, t, mask, -1, rsiteAt);
      break;
    case kReferMissing:
      referEntry = AddStatAt(d->refer, bytes, bytesIn, "[NO REFERRAL]", h.referHash, t, mask, referAt);
      break;
    default:
      break;
  }
  if (referEntry && h.brokenLink && h.referKind != kReferMissing)
    CountListUpdate(
        {.how = kDeferAdd, .list = h.referInternal ? d->intbroklnk : d->broklnk, .name = GetName(referEntry)},
        {bytes, bytesIn, t, mask | kCountError});
  h.referPosition = PositionIn(d->refer, referEntry);
  h.rsitePosition = PositionIn(d->rsite, rsiteEntry);
  h.referCursor = referEntry ? referEntry->hash : 0;
}

// The page list's entry of the URL entry's name, found through the
// batch's position where it knows one for this page list.
StatEntry* CountPage(const HitUrlSide& u, StatEntry* urlEntry, const HitBatchNames* names) {
  int32_t* at = nullptr;
  if (names && names->page) {
    if (*names->pageList != u.pageList) {
      *names->pageList = u.pageList;
      *names->page = -1;
    }
    at = names->page;
  }
  const char* urlName = nullptr;
  uint32_t urlNameHash = 0;
  if (!at || *at < 0) {
    urlName = GetName(urlEntry);
    urlNameHash = strcmp(urlName, u.url) == 0 ? u.urlHash : HashitName(urlName, nullptr);
  }
  const HitClientSide& h = u.client;
  return AddStatHitAt(u.pageList, h.bytes, h.bytesIn, urlName, urlNameHash, h.time, u.urlMask, -1, at);
}

}  // namespace

void CountHitUrlLists(HitUrlSide& u, const HitBatchNames* names) {
  AssertListOwner(kUrlLists);
  HitClientSide& h = u.client;
  DomainStats* const d = h.domain;
  const int64_t bytes = h.bytes;
  const int64_t bytesIn = h.bytesIn;
  const int32_t t = h.time;
  const int status = h.status;
  if (h.errorStatus) {
    StatEntry* const errorEntry =
        AddStatHit(d->errtoprefs, bytes, bytesIn, StatusCodeMessageId(status), t, kCountError, -1);
    if (errorEntry) errorEntry->visitors = status;
    h.errorPosition = PositionIn(d->errtoprefs, errorEntry);
  } else {
    h.errorPosition = -1;
  }
  StatEntry* urlEntry = nullptr;
  StatEntry* pageEntry = nullptr;
  // A stage thread loads the entries ahead, over the next hits of the batch.
  StatList* const prefetchPages = names ? nullptr : u.pageList;
  if (u.url && d->url) {
    PrefetchStatSlot(prefetchPages, u.urlHash);
    urlEntry =
        AddStatHitAt(d->url, bytes, bytesIn, u.url, u.urlHash, t, u.urlMask, status, names ? names->url : nullptr);
  }
  if (urlEntry) {
    PrefetchStatEntry(prefetchPages, u.urlHash);
    if (u.pageList) pageEntry = CountPage(u, urlEntry, names);
    SetKindOnce(urlEntry, u.kind);
    SetKindOnce(pageEntry, u.kind);
    if (pageEntry) h.pageCode = static_cast<int32_t>(pageEntry->hash);
    h.setsTimeout = true;
    if (u.referralsCounted) {
      if (status == kHttpNotModified) ++urlEntry->visitors;
      if (status == kHttpNotFound) ++urlEntry->pages;
      if (u.external) ++urlEntry->sessions;
    }
  }
  h.urlPosition = PositionIn(d->url, urlEntry);
  h.pageList = pageEntry ? u.pageList : nullptr;
  h.pagePosition = PositionIn(u.pageList, pageEntry);
  h.entryPage = d->pages && pageEntry && (u.isPage || h.isMedia);
  h.brokenLink = status == kHttpNotFound && urlEntry;
  CountHitReferrer(h, names);
}
