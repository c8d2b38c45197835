// The pool that writes session listings: a wait returns only when every
// queued listing is done, also those still running; without threads the
// listings are written at once, on the caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "reports/listing_pool.h"

namespace {

TEST(ListingPool, WaitCoversQueuedAndRunningListings) {
  StartListingWriters(3);
  ASSERT_TRUE(ListingWritersRunning());
  std::atomic<int> done{0};
  std::atomic<bool> elsewhere{false};
  const std::thread::id caller = std::this_thread::get_id();
  for (int round = 0; round < 2; ++round) {
    // More than the queue holds, so that queueing waits for room too.
    for (int i = 0; i < 100; ++i)
      QueueListing([&, i] {
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::this_thread::get_id() != caller) elsewhere = true;
        ++done;
      });
    WaitForListings();
    EXPECT_EQ(done.load(), 100 * (round + 1));
  }
  FinishListingWriters();
  EXPECT_FALSE(ListingWritersRunning());
  EXPECT_TRUE(elsewhere.load());
}

TEST(ListingPool, WithoutThreadsAListingIsWrittenAtOnce) {
  for (int threads : {0, -1}) {
    StartListingWriters(threads);
    EXPECT_FALSE(ListingWritersRunning());
    std::thread::id ran;
    QueueListing([&] { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id()) << threads;
    WaitForListings();
    FinishListingWriters();
  }
}

}  // namespace
