/*
 * Once the logs are read, each domain's raw lists become its finished figures: day span, client
 * sessions, click paths and broken-link sums. Derived lists are prepared first, as both client
 * passes fill them; the clients then go through one pass or the other, in order or on threads, and
 * the broken-link sums come last. The pass reports whether it replaced the domain's click paths.
 * The process status is the shared stop signal: once it is no longer kStatusOk, the client loop
 * takes no further client and later stages are skipped.
 */
#include "engine/postcalc/postcalc_run.h"

#include <cstdio>
#include <vector>

#include "common/debuglog.h"
#include "common/status.h"
#include "engine/core/diagnostics.h"
#include "engine/core/engine_state.h"
#include "engine/core/run_state.h"
#include "engine/core/run_threads.h"
#include "engine/dns/dns_resolver.h"
#include "engine/lists/domains.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/postcalc/postcalc.h"
#include "engine/postcalc/postcalc_threads.h"
#include "engine/reading/logformat.h"
#include "engine/records/session_spill.h"
#include "engine/records/timerec.h"
#include "settings/report_catalogue.h"
#include "settings/report_flags_access.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

namespace {

constexpr int32_t kDaySeconds = 86400;

bool MeanPathReportOn() {
  ReportFlagWord* w = GetReportFlagsPtrOf(GlobalReportSettings(), kReportMeanPath);
  return w && IsReportFlagEnabled(*w);
}

// The clients one after the other. With `buildPaths` each client's click
// paths follow its sessions at once, while its events (read back from the
// spill file, perhaps) are at hand; they replace the domain's when every
// client was done. Returns true when they did.
bool PostCalcClientsInOrder(DomainStats* domain, bool buildPaths, double start) {
  StatList* clients = domain->client;
  // Paths gather in a local table, so a stopped run leaves the domain's earlier click paths as
  // they were.
  PathRecordTable paths{};
  ClearPathRecords(&paths);
  const int32_t count = clients->used;
  double lastShown = 0;
  // A client's walk and its paths view its events one after the other.
  KeepLastSpilledChain(buildPaths);
  for (int32_t i = 0; i < count && GetProcessStatus() == kStatusOk; ++i) {
    const double now = TimeOfDaySeconds();
    if (now - lastShown >= kClientProgressInterval) {
      lastShown = now;
      ShowClientProgress(i, count, start);
    }
    StatEntry* e = GetStatEntry(clients, i);
    // A client with an empty name gets no session pass, yet its click paths are still added below.
    if (e && GetName(e)[0]) PostCalcSessions(domain, e, i);
    if (buildPaths) AddClientPaths(&clients->entries[i], &paths);
  }
  KeepLastSpilledChain(false);
  const bool built = buildPaths && GetProcessStatus() == kStatusOk;
  if (built) {
    ClearPathRecords(&domain->clickPaths);
    // The records now belong to the domain, so the local table is not cleared on this branch.
    domain->clickPaths = paths;
  } else {
    ClearPathRecords(&paths);
  }
  return built;
}

}  // namespace

void PostCalculateDomains() {
  for (int i = 0; i <= HighestDomainIndex && GetProcessStatus() == kStatusOk; ++i) {
    DomainStats* d = DomainTable[i];
    if (!d) continue;
    DebugPrintf("DEBUG: postcalc hosts %d/%d", i, HighestDomainIndex);
    // Day numbers are compared, not elapsed time, and both ends count: seconds 86399 and 86400
    // fall in days 0 and 1, giving 2 days.
    d->days = d->lastDay / kDaySeconds - d->firstDay / kDaySeconds + 1;
    if (d->formatCode != kFormatDatabase) PostProcessDomain(d, ServerKind);
    UpdateDomainTableCounts(d);
  }
}

int PostProcessDomain(DomainStats* domain, int serverKind) {
  if (!domain) return 0;
  StatList* clients = domain->client;
  bool pathsBuilt = false;
  if (clients) {
    PrepareDerivedLists(domain);
    // Taken before the DNS step, so time spent there also enters the remaining-time estimate.
    const double start = TimeOfDaySeconds();
    PrintCatalogMessage(895);
    if (gSettings.dnr != 0) ResolveDomainClients(domain, serverKind);
    const bool paths = MeanPathReportOn();
    if (RunThreadCount() > 1 && (gSettings.sessionhistory || paths)) {
      pathsBuilt = PostCalcClientsOnThreads(domain, paths, start);
    } else {
      pathsBuilt = PostCalcClientsInOrder(domain, paths, start);
    }
  }
  if (GetProcessStatus() == kStatusOk && clients && !pathsBuilt && MeanPathReportOn()) BuildPathRecords(domain);
  // `refer` is tested here because SumBrokenLinkTotals looks entries up in it without testing it.
  if (GetProcessStatus() == kStatusOk && domain->broklnk && domain->refer) {
    SumBrokenLinkTotals(domain, 0);
    if (domain->intbroklnk) SumBrokenLinkTotals(domain, 1);
  }
  return 0;
}

void BuildPathRecords(DomainStats* domain) {
  if (!domain || !domain->client) return;
  // Paths are built afresh on every pass.
  ClearPathRecords(&domain->clickPaths);
  StatList* clients = domain->client;
  for (int32_t i = 0; i < clients->used; ++i) AddClientPaths(&clients->entries[i], &domain->clickPaths);
}

// Path builders call this from several threads, each with its own table. The client's record is
// written too, so no two threads may take the same client.
void AddClientPaths(StatEntry* client, PathRecordTable* paths) {
  SessionRec* rec = client->session;
  if (!HasSpilledEvents(rec)) {
    AddSessionPaths(rec, paths, client->hash);
    return;
  }
  // The whole list from the spill file; the path state stays the record's.
  thread_local std::vector<SessionEvent> spilled;
  SessionRec view;
  // If the events can't be viewed, the client adds no paths and its record stays unchanged.
  if (!ViewSessionEvents(rec, &view, &spilled)) return;
  view.pagesInSession = rec->pagesInSession;
  view.pathStart = rec->pathStart;
  view.pathHash = rec->pathHash;
  AddSessionPaths(&view, paths, client->hash);
  // The view ends with this call, so changes to the path state must be copied back to last.
  rec->pagesInSession = view.pagesInSession;
  rec->pathStart = view.pathStart;
  rec->pathHash = view.pathHash;
}

void SumBrokenLinkTotals(DomainStats* domain, int internal) {
  if (!domain) return;
  StatList* list = internal == 1 ? domain->intbroklnk : domain->broklnk;
  if (!list) return;
  // Zeroed first, so a repeated call doesn't add to old totals.
  list->hits = 0;
  list->visitors = 0;
  list->pages = 0;
  for (int32_t i = 0; i < list->used && GetProcessStatus() == kStatusOk; ++i) {
    StatEntry* e = &list->entries[i];
    StatEntry* referrer = FindStatByHash(domain->refer, e->hash);
    // An entry without a matching referrer keeps its own figures and is left out of the totals.
    if (!referrer) continue;
    e->hits = referrer->hits;
    ClientCounterMap* counters = GetClientCounters(domain, referrer);
    e->visitors = counters ? CountClientValues(counters) : 0;
    e->pages = counters ? static_cast<int32_t>(counters->size()) : 0;
    list->hits += e->hits;
    list->visitors += e->visitors;
    list->pages += e->pages;
  }
}

void ShowClientProgress(int32_t index, int32_t count, double startTime) {
  if (startTime == 0 || count <= 0) return;
  // Widened to 64 bits, since index * 1000 would overflow 32 bits from index 2147484 on.
  const int64_t permille = static_cast<int64_t>(index) * 1000 / count;
  // Also guards the division below; with 5000 clients nothing shows before index 5.
  if (permille == 0) return;
  const int64_t elapsed = static_cast<int64_t>(TimeOfDaySeconds() - startTime);
  // Assumes an even pace: 250 of 1000 clients in 30 seconds is 250 permille, so 30 * 1000 / 250 -
  // 30 = 90 seconds, shown as " 1:30" at 25 percent.
  const int64_t remaining = elapsed * 1000 / permille - elapsed;
  const int percent = static_cast<int>(permille / 10);
  char text[96];
  if (remaining != 0) {
    if (remaining < 60) {
      snprintf(text, sizeof text, "%2d sec Time remaining", static_cast<int>(remaining % 60));
    } else {
      snprintf(text, sizeof text, "%2d:%02d Time remaining", static_cast<int>((remaining / 60) % 60),
               static_cast<int>(remaining % 60));
    }
    ShowProgressStatus(percent, text);
  }
  snprintf(text, sizeof text, "Processing client %d/%d ...", index, count);
  ShowProgressStatus(percent, text);
}
