// Ten million hits over one million distinct names into one statistics list,
// the way the client and URL lists are filled during a run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/lists/statlist.h"

namespace {

constexpr int kNames = 1000000;
constexpr int kHits = 10000000;

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    v.reserve(kNames);
    char buf[64];
    for (int i = 0; i < kNames; ++i) {
      // The page number is i itself, so no two names are equal; i = 1000 gives
      // "/site/section003/page0001000.html".
      snprintf(buf, sizeof buf, "/site/section%03d/page%07d.html", i % 997, i);
      v.emplace_back(buf);
    }
    return v;
  }();
  return names;
}

// Hit order: skewed towards popular names, mostly new names early on.
const std::vector<int32_t>& HitOrder() {
  static const std::vector<int32_t> order = [] {
    std::vector<int32_t> v(kHits);
    std::mt19937 rng(2002);
    // The first million slots hold every name once. After that an odd r picks below 1000 and an
    // even r from all names. Both divisors are even, so the popular names are the 500 odd indexes
    // below 1000, with about 9000 extra hits each.
    for (int i = 0; i < kHits; ++i) {
      if (i < kNames) {
        v[i] = i;
      } else {
        const uint32_t r = rng();
        v[i] = static_cast<int32_t>((r & 1) ? r % 1000 : r % kNames);
      }
    }
    std::shuffle(v.begin(), v.end(), rng);
    return v;
  }();
  return order;
}

void BM_AddTenMillionHits(benchmark::State& state) {
  // Both tables are built before the loop, so their cost is not measured; creating and destroying
  // the list is.
  const auto& names = Names();
  const auto& order = HitOrder();
  for (auto _ : state) {
    StatList list;
    InitStatList(&list, nullptr, 400);
    int32_t t = 1000000000;
    for (int32_t i : order) {
      AddStatHit(&list, 1234, 0, names[static_cast<size_t>(i)].c_str(), t, kCountPage, -1);
      // The time moves on one second at every name index divisible by four, so it never runs
      // backwards.
      t += (i & 3) == 0;
    }
    benchmark::DoNotOptimize(list.used);
    state.counters["entries"] = list.used;
    DestroyStatList(&list);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHits);
}
BENCHMARK(BM_AddTenMillionHits)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TopFiveHundredOfOneMillion(benchmark::State& state) {
  const auto& names = Names();
  StatList list;
  InitStatList(&list, nullptr, kNames);
  std::mt19937 rng(7);
  for (int i = 0; i < kNames; ++i) {
    StatEntry* e = FindOrAddStat(&list, names[static_cast<size_t>(i)].c_str());
    // Only 50 different values over a million names: the sort meets long runs of equal counts.
    e->hits = rng() % 50;
  }
  // The list is not refilled between passes, so a later pass starts from the order the one before
  // it left.
  for (auto _ : state) {
    SortStatList(&list, 2, 499, 1);
    benchmark::DoNotOptimize(list.entries[0].hits);
  }
  DestroyStatList(&list);
}
BENCHMARK(BM_TopFiveHundredOfOneMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
