// What the hits of a block add to the run's and their domain's counters.
// A block worker of the reading keeps one per block instead of writing the
// shared counters; the run's thread adds it in log order when the block is
// counted, so every counter ends as if one thread had read the lines.
#pragma once

#include <cstdint>
#include <vector>

struct DomainStats;

struct HitTally {
  int32_t hits = 0;
  int32_t errors = 0;
  int32_t notModified = 0;
  int32_t temporaryRedirects = 0;
  int32_t notFound = 0;
  int64_t bytes = 0;    // added saturated, as the run adds them
  int64_t bytesIn = 0;
  int32_t unrecognised = 0;
  int32_t badLines = 0;
  int32_t ignored = 0;  // the domain's ignored hits
  int32_t dbRangeSkips = 0;
  int32_t dateRangeSkips = 0;
  int32_t futureSkips = 0;     // of dateRangeSkips: more than 90 days ahead
  int32_t timeOutOfRange = 0;  // of unrecognised: a time the statistics cannot hold
  int32_t zeroByteSkips = 0;
  int32_t filterSkips = 0;
  int32_t noClientLines = 0;
  int32_t logFirstTime = INT32_MAX;
  int32_t logLastTime = INT32_MIN;
  // The times of the counted hits in order: the first and last days of the
  // run and the domain are worked out from them as the lines went.
  std::vector<int32_t> hitTimes;
  // The hit time after the block's last dated line.
  bool timed = false;
  int32_t lastTime = 0;

  void Clear();
};

// Adds a block's tally into the run's counters and the domain's; the run's
// hit time becomes the block's last.
void AddHitTally(const HitTally& tally, DomainStats* domain, int32_t& hitTime);

// Moves the run's and the domain's first and last days to a hit's time, as
// counting the hit does.
void NoteHitDay(DomainStats* domain, int32_t time);
