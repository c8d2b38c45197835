// Visitor session listings written on threads of their own while the report
// thread goes on with its tables. The report thread opens each listing file
// itself (so the written files keep their order and the table knows the
// link at once); only the file's contents are written on a pool thread.
// A listing reads the domain's lists; nothing may sort or change them until
// WaitForListings has returned.
#pragma once

#include <functional>

// Starts `threads` pool threads (none when fewer than 1 or when they run
// already; the listings are then written at once).
void StartListingWriters(int threads);
// True while pool threads take listings.
bool ListingWritersRunning();
// Runs the task on a pool thread when they run, else now.
void QueueListing(std::function<void()> task);
// Returns when every queued listing is written and its file closed.
void WaitForListings();
// Waits for the listings and ends the threads.
void FinishListingWriters();
