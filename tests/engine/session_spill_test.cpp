#include "engine/records/session_spill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/reading/event_codes.h"
#include "engine/records/timerec.h"

namespace {

using Events = std::vector<std::pair<int32_t, int32_t>>;

// Two closed sessions of `pages` pages each, whose page codes start at
// `firstCode`, then the open session's start.
SessionRec* MakeRecord(int32_t firstCode, int pages) {
  SessionRec* rec = NewSessionRec();
  for (int s = 0; s < 2; ++s) {
    SessionRecAdd(rec, kEventSessionStart, 1000 * s);
    for (int p = 0; p < pages; ++p) SessionRecAdd(rec, firstCode + s * pages + p, 1000 * s + p);
  }
  SessionRecAdd(rec, kEventSessionStart, 5000);
  return rec;
}

Events EventsOf(const SessionRec* rec) {
  Events out;
  for (int32_t i = 0; i < rec->eventCount; ++i) out.emplace_back(rec->events[i].code, rec->events[i].value);
  return out;
}

Events Viewed(const SessionRec* rec) {
  SessionRec view;
  std::vector<SessionEvent> buffer;
  const SessionRec* whole = ViewSessionEvents(rec, &view, &buffer);
  return whole ? EventsOf(whole) : Events{};
}

}  // namespace

// A chain read again (a client's walk, then its click paths) may come from
// the last read, but never what the record gained in memory since, nor a
// chain of an earlier file that ended at the same place.
TEST(SessionSpill, ChainsReadAgainStayTheRecordsOwn) {
  KeepLastSpilledChain(true);
  BeginSessionSpill(true);
  SessionRec* first = MakeRecord(100, 9);
  const Events whole = EventsOf(first);
  SpillClosedSessions(first, 4);
  ASSERT_TRUE(HasSpilledEvents(first));
  EXPECT_LT(first->eventCount, static_cast<int32_t>(whole.size()));
  EXPECT_EQ(Viewed(first), whole);

  // Read again, with an event added in memory in between.
  SessionRecAdd(first, 777, 5001);
  Events more = whole;
  more.emplace_back(777, 5001);
  EXPECT_EQ(Viewed(first), more);
  EXPECT_EQ(Viewed(first), more);

  // Another record read in between: each gets its own chain.
  SessionRec* other = MakeRecord(300, 5);
  const Events otherWhole = EventsOf(other);
  SpillClosedSessions(other, 4);
  ASSERT_TRUE(HasSpilledEvents(other));
  EXPECT_EQ(Viewed(other), otherWhole);
  EXPECT_EQ(Viewed(first), more);
  EndSessionSpill();

  // A new file whose first chain ends where the last read one did.
  BeginSessionSpill(true);
  SessionRec* next = MakeRecord(500, 9);
  const Events nextWhole = EventsOf(next);
  SpillClosedSessions(next, 4);
  ASSERT_TRUE(HasSpilledEvents(next));
  EXPECT_EQ(next->spilled, first->spilled);
  EXPECT_EQ(Viewed(next), nextWhole);

  LoadSpilledEvents(next);
  EXPECT_FALSE(HasSpilledEvents(next));
  EXPECT_EQ(EventsOf(next), nextWhole);
  EndSessionSpill();
  KeepLastSpilledChain(false);
  FreeSessionRec(first);
  FreeSessionRec(other);
  FreeSessionRec(next);
}
