/*
 * Empties a tally before a block is prepared and later folds the filled one into the domain's
 * counters and the run's totals. The merge belongs to the run's thread, which takes the blocks in
 * log order.
 */
#include "engine/hits/block_tally.h"

#include <utility>

#include "common/numbers.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/core/run_state.h"

void HitTally::Clear() {
  // The emptied vector is moved out and back around the reset, so its allocation survives for the
  // next block.
  hitTimes.clear();
  std::vector<int32_t> times = std::move(hitTimes);
  *this = HitTally{};
  hitTimes = std::move(times);
}

void AddHitTally(const HitTally& y, DomainStats* d, int32_t& hitTime) {
  AssertRunThread();
  RunTotals& r = gRunTotals;
  RunCounters& c = gRunCounters;
  // Without a domain, the run's totals below still grow.
  if (d) {
    for (const int32_t t : y.hitTimes) NoteHitDay(d, t);
    d->hits += y.hits;
    d->bytes = AddSaturated64(d->bytes, y.bytes);
    d->bytesIn = AddSaturated64(d->bytesIn, y.bytesIn);
    d->cachedHits += y.notModified;
    d->temporaryRedirects += y.temporaryRedirects;
    d->notFound += y.notFound;
    d->errors += y.errors;
    d->ignoredHits += y.ignored;
    d->badLines += y.badLines;
  }
  r.hits += y.hits;
  r.bytes = AddSaturated64(r.bytes, y.bytes);
  r.bytes_in = AddSaturated64(r.bytes_in, y.bytesIn);
  r.not_modified += y.notModified;
  r.temporary_redirects += y.temporaryRedirects;
  r.not_found += y.notFound;
  r.errors += y.errors;
  c.unrecognised_lines += y.unrecognised;
  c.db_range_skips += y.dbRangeSkips;
  c.date_range_skips += y.dateRangeSkips;
  c.future_skips += y.futureSkips;
  c.times_out_of_range += y.timeOutOfRange;
  c.zero_byte_skips += y.zeroByteSkips;
  c.filter_skips += y.filterSkips;
  // The run's time span only widens: a block inside it changes neither end.
  if (y.logFirstTime < c.log_first_time) c.log_first_time = y.logFirstTime;
  if (y.logLastTime > c.log_last_time) c.log_last_time = y.logLastTime;
  NoClientLines += y.noClientLines;
  // Last merge wins, so order matters; a block with no timed line leaves the earlier block's time
  // standing.
  if (y.timed) hitTime = y.lastTime;
}
