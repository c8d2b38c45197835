// AddHit over prepared entries: many clients, URLs and referrers, increasing
// times, default reports, one domain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/dates.h"
#include "engine/hits/addhit.h"
#include "engine/classify/client_key.h"
#include "engine/lists/domains.h"
#include "engine/hits/hitprep.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/run/process.h"
#include "engine/hits/run_context.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {

constexpr int kEntries = 200000;

struct Prepared {
  std::string client, url, referrer, agent, date;
  int32_t time;
  std::tm when;
};

// Built once, on the first call, and constant afterwards, so the c_str() pointers that BM_AddHit
// puts into its log entry stay valid.
const std::vector<Prepared>& Entries() {
  static const std::vector<Prepared> entries = [] {
    std::vector<Prepared> v(kEntries);
    const int32_t start = MakeTimeValue(2024, 1, 1);
    uint32_t seed = 2026;
    // A linear congruential generator that wraps at 32 bits; the fixed seed keeps the workload
    // repeatable.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    char buf[128];
    for (int i = 0; i < kEntries; ++i) {
      Prepared& p = v[i];
      snprintf(buf, sizeof buf, "10.%u.%u.%u", next() % 8, next() % 256, next() % 256);
      p.client = buf;
      const uint32_t r = next() % 5000;
      // Section, page and extension all come from the same r, so a page number has one URL: 4321
      // gives "/section1/page4321.html". There are at most 5000 URLs.
      snprintf(buf, sizeof buf, "/section%u/page%u.%s", r % 40, r, r % 3 ? "html" : "gif");
      p.url = buf;
      snprintf(buf, sizeof buf, "http://site%u.example/links/%u.html", next() % 300, next() % 50);
      p.referrer = next() % 4 ? buf : "-";
      p.agent = "Mozilla/5.0 (X11; Linux x86_64)";
      // Three seconds apart, so the last entry lies 599997 seconds after the first, just under
      // seven days.
      p.time = start + i * 3;
      SecondsToTm(p.time, &p.when, 1);
      FormatDate(p.time, buf, sizeof buf, 0, '/', 1, 1);
      p.date = buf;
    }
    return v;
  }();
  return entries;
}

void BM_AddHit(benchmark::State& state) {
  InitDateTables();
  LoadLanguage(nullptr, 0);
  SetDefaultSettings(&gSettings, 0);
  LogFormatCode = kFormatCombined;
  ServerKind = 1;
  const std::vector<Prepared>& entries = Entries();
  // The URLs are formatted in a 128-byte buffer, so 512 bytes hold any of them with its end.
  std::vector<char> scratch(512);
  RunContext ctx;
  ctx.TakeLogFormat();
  int64_t hits = 0;
  for (auto _ : state) {
    // Dropping the filled domain and creating a fresh one stays outside the measured time.
    state.PauseTiming();
    FreeRunDomains();
    DomainStats* d = CreateLogDomain("bench.log");
    state.ResumeTiming();
    LogEntry e;
    for (const Prepared& p : entries) {
      // The reader's line buffer: the URL may be cut in place.
      memcpy(scratch.data(), p.url.c_str(), p.url.size() + 1);
      e.url = scratch.data();
      e.client = const_cast<char*>(p.client.c_str());
      // The "-" of the prepared entry stands for no referrer and is passed on as null.
      e.referrer = p.referrer == "-" ? nullptr : const_cast<char*>(p.referrer.c_str());
      e.agent = const_cast<char*>(p.agent.c_str());
      e.date = const_cast<char*>(p.date.c_str());
      e.status = const_cast<char*>("200");
      e.bytes = 1000;
      e.hit_time = p.time;
      NormalizeClientName(&e, ctx.clientKey, sizeof ctx.clientKey);
      AddHit(ctx, d, &e, &p.when, 200, 0, nullptr, "");
    }
    hits += static_cast<int64_t>(entries.size());
  }
  state.SetItemsProcessed(hits);
  // The loop frees a domain only when the next pass begins, so the last one is freed here.
  FreeRunDomains();
}
BENCHMARK(BM_AddHit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
