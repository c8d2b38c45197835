// The client side of a hit: the client and its session, the agent lists and
// the visitors they remember per client, the entry pages, destinations and
// protocols. It runs on the thread kCountingTable (engine/hits/hit_pipeline.h)
// names for kClientLists: the reading thread, or the client thread, which
// takes the hits in batches from the URL thread or the reading thread. The
// page and session counts it adds to entries of the URL side's lists go
// through AddPageLater and AddSessionLater, which keep them for the end of
// the reading when it runs apart.
#include "engine/lists/domains.h"
#include "engine/hits/hit_pipeline.h"
#include "engine/hits/hit_sides.h"
#include "engine/reading/logentry.h"
#include "engine/records/session_spill.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "settings/settings_record.h"

bool ClientSideMayRunApart() {
  const SettingsRecord& s = gSettings;
  if (s.AnalysisMode == kAnalysisModeStreaming) return false;   // clips join client and page
  if ((s.dnr & 1) && (s.dnr & 4)) return false;                 // lookups read the clients
  if (s.clustering_enabled) return false;
  // A filter on the session's first referral reads the client list.
  const int count = s.filterIn.count < kPatternListSlots ? s.filterIn.count : kPatternListSlots;
  for (int i = 0; i < count; ++i)
    if (s.filterIn.slot[i][0] == '9') return false;
  return true;
}

namespace {

StatEntry* EntryAtPosition(StatList* list, int32_t position) {
  return list && position >= 0 ? &list->entries[position] : nullptr;
}

struct ClientCounted {
  StatEntry* entry;  // none without a client
  bool newSession;
};

// The client's entry and its session (with the events of a streaming clip).
ClientCounted CountClient(const HitClientSide& h, const HitBatchNames* names, int mask) {
  DomainStats* const d = h.domain;
  StatList* const clients = h.clientKey ? d->client : nullptr;
  if (!clients) return {nullptr, false};
  const int32_t before = clients->used;
  StatEntry* const entry =
      AddStatHitSessionAt(clients, h.bytes, h.bytesIn, h.clientKey, h.clientHash, h.time,
                          mask | kCountTrackSession | kCountSessionReferrer | 4, -1, h.pageCode, h.errorStatus,
                          names ? names->client : nullptr);
  if (!entry) return {nullptr, false};
  if (clients->used > before) entry->visitors = -1;
  LogEntry* const e = h.entry;
  StatEntry* const pageEntry = e ? EntryAtPosition(h.pageList, h.pagePosition) : nullptr;
  if (e && h.tracksClip && pageEntry) {
    ClipHitInfo clip{e->start_time, e->play_duration, e->events.empty() ? nullptr : e->events.data(),
                     h.bytes, e->client_cpu && e->player_language, h.logFormat};
    TrackClipEvents(clients, entry, pageEntry, clip, h.time, h.status);
  }
  const bool newSession = clients->sessionState != 0;
  if (clients->sessionState == 2) SpillClosedSessions(entry->session, kSpillMinimumEvents);
  if (newSession) {
    if (d->refer && entry->session) SetSessionReferrer(entry->session, static_cast<uint32_t>(clients->cursor));
    if (h.referPosition >= 0) {
      AddSessionLater(d->refer, h.referPosition);
      AddSessionLater(d->rsite, h.rsitePosition);
    }
  }
  return {entry, newSession};
}

// The agent lists, and the visitors of agents, remembered per client.
void CountAgent(const HitClientSide& h, StatEntry* clientEntry, int mask) {
  if (h.agentKind == kAgentNone) return;
  DomainStats* const d = h.domain;
  const int64_t bytes = h.bytes;
  const int64_t bytesIn = h.bytesIn;
  const int32_t t = h.time;
  StatEntry* browserEntry = nullptr;
  StatEntry* operEntry = nullptr;
  StatEntry* agentEntry = nullptr;  // unrecognised agent or media player
  StatList* agentList = nullptr;
  if (d->oper && h.os) {
    operEntry = AddStatHitWithHash(d->oper, bytes, bytesIn, h.os, h.osHash, t, mask, -1);
    if (operEntry) operEntry->kind = static_cast<uint8_t>(h.osCode);
  }
  switch (h.agentKind) {
    case kAgentBrowser:
      browserEntry = AddStatHitWithHash(d->browser, bytes, bytesIn, h.agentName, h.agentHash, t, mask, h.agentCode);
      break;
    case kAgentRobot:
      CountListUpdate({.how = kDeferAddHitWithHash, .list = d->robot, .name = h.agentName, .hash = h.agentHash},
                      {bytes, bytesIn, t, mask});
      break;
    case kAgentPlayer:
      agentEntry = AddStatHitWithHash(d->mplayers, bytes, bytesIn, h.agentName, h.agentHash, t, mask, h.agentCode);
      agentList = d->mplayers;
      break;
    default:
      agentEntry = AddStatHitWithHash(d->unrecagent, bytes, bytesIn, h.agentName, h.agentHash, t, mask, -1);
      agentList = d->unrecagent;
      break;
  }
  if (!clientEntry) return;
  if (browserEntry && clientEntry->kind != (browserEntry->index & 0xFF)) {
    ++browserEntry->visitors;
    ++d->browser->visitors;
    clientEntry->kind = static_cast<uint8_t>(browserEntry->index & 0xFF);
  }
  if (operEntry && clientEntry->kind2 != (operEntry->index & 0xFF)) {
    ++operEntry->visitors;
    ++d->oper->visitors;
    clientEntry->kind2 = static_cast<uint8_t>(operEntry->index & 0xFF);
  }
  if (agentEntry && (clientEntry->visitors & 0xFFFF) != (agentEntry->index & 0xFFFF)) {
    ++agentEntry->visitors;
    ++agentList->visitors;
    clientEntry->visitors = static_cast<int32_t>((static_cast<uint32_t>(clientEntry->visitors) & 0xFFFF0000u) |
                                                 (static_cast<uint32_t>(agentEntry->index) & 0xFFFFu));
  }
}

}  // namespace

int CountHitClientSide(const HitClientSide& h, const HitBatchNames* names) {
  AssertListOwner(kClientLists);
  DomainStats* const d = h.domain;
  int mask = h.mask;

  // A new session keeps the hit's referrer entry.
  if (d->client) {
    if (h.setsTimeout) d->client->sessionTimeout = h.sessionTimeout;
    d->client->cursor = static_cast<int32_t>(h.referCursor);
  }

  const ClientCounted client = CountClient(h, names, mask);
  if (client.newSession) mask |= kCountNewSession;
  CountAgent(h, client.entry, mask);

  // Entry pages: the first page of a session.
  if (h.entryPage) {
    if (client.newSession) {
      AddPageLater(h.pageList, h.pagePosition);
      AddPageLater(d->url, h.urlPosition);
      if (h.errorStatus) AddPageLater(d->errtoprefs, h.errorPosition);
    }
    mask |= kCountPage;
  }

  // Destination and protocol.
  if (h.destination)
    CountListUpdate({.how = kDeferAddHit, .list = d->src, .name = h.destination}, {h.bytes, h.bytesIn, h.time, mask});
  if (h.protocol)
    CountListUpdate({.how = kDeferAddHit, .list = d->prot, .name = h.protocol, .key = h.errorStatus ? h.status : -1},
                    {h.bytes, h.bytesIn, h.time, mask});
  return mask;
}
