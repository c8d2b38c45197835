#include "engine/postcalc/postcalc_threads.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/status.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/hits/hit_pipeline.h"
#include "engine/postcalc/postcalc.h"
#include "engine/core/run_state.h"
#include "engine/postcalc/postcalc_run.h"
#include "engine/records/session_spill.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "settings/settings_record.h"

namespace {

// Clients handed over at a time: enough that waking the followers costs
// little.
constexpr int32_t kHandOverClients = 64;
// Click-path builders at most (each takes a counting thread's pools).
constexpr int kPathBuilders = kMaxCountingThreads - 1;
// Session walkers at most.
constexpr int kWalkers = 4;

// The clients whose sessions are closed, for the threads that follow. The
// publishing thread takes no lock: a follower holding one while it waits
// for a core would hold up every thread behind the publisher.
struct Handover {
  // Ready clients times two, plus one once no more come.
  std::atomic<int64_t> state{0};

  void Publish(int32_t clients, bool last) {
    state.store(static_cast<int64_t>(clients) * 2 + (last ? 1 : 0), std::memory_order_release);
    state.notify_all();
  }

  // Waits until clients past `done` are ready, or none will be; returns the
  // count of ready clients (`done` itself when no more come).
  int32_t WaitPast(int32_t done) {
    for (;;) {
      const int64_t now = state.load(std::memory_order_acquire);
      if ((now & 1) || now / 2 > done) return static_cast<int32_t>(now / 2);
      state.wait(now, std::memory_order_acquire);
    }
  }
};

// Runs `step` on every client from `from` up to `to` (exclusive) that the
// handover makes ready, in client order.
template <typename Step>
void FollowClients(Handover* handover, StatList* clients, Step step, int32_t from = 0,
                   int32_t to = INT32_MAX) {
  int32_t done = from;
  while (done < to) {
    const int32_t ready = std::min(handover->WaitPast(done), to);
    if (ready <= done) return;
    // Straight to the entries: GetStatEntry would move the list's current
    // entry, which the calling thread moves.
    for (; done < ready; ++done) step(&clients->entries[done], done);
  }
}

// GetName(client)[0] without writing an address out.
bool Named(const StatEntry* client) {
  return client->nameLength == kNamePackedAddress || (client->name && client->name[0]);
}

// With closed sessions in the spill file, hits stand in for the events.
int64_t EventsOf(const StatEntry& client) {
  if (!client.session) return 0;
  return SessionSpillActive() ? client.hits : client.session->eventCount;
}

// The events of the clients before each client, and of all at the end.
std::vector<int64_t> EventsBefore(const StatList* clients) {
  std::vector<int64_t> before(static_cast<size_t>(clients->used) + 1, 0);
  for (int32_t i = 0; i < clients->used; ++i)
    before[static_cast<size_t>(i) + 1] = before[static_cast<size_t>(i)] + EventsOf(clients->entries[i]);
  return before;
}

// Cuts the clients into `parts` runs of about equal events (the clients seen
// first tend to have the most): run b is bounds[b] up to bounds[b + 1].
void SplitByEvents(const std::vector<int64_t>& before, int parts, int32_t* bounds) {
  const int32_t count = static_cast<int32_t>(before.size()) - 1;
  bounds[0] = 0;
  bounds[parts] = count;
  if (parts < 2) return;
  const int64_t events = before.back();
  int b = 1;
  for (int32_t i = 0; i < count && b < parts; ++i) {
    const int64_t seen = before[static_cast<size_t>(i) + 1];
    while (b < parts && seen * parts >= events * b) bounds[b++] = i + 1;
  }
  for (; b < parts; ++b) bounds[b] = count;
}

// Adds the paths of a later run of clients to those of the runs before it:
// the same records, counts, depths and order as one table built over all.
void AppendLaterPaths(PathRecordTable* paths, const PathRecordTable& later) {
  for (int32_t i = 0; i < later.count; ++i) {
    const PathRecord& r = later.records[i];
    if (PathRecord* known = FindPathRecord(paths, r.pathHash)) {
      known->count += r.count;
      known->depth = r.depth;
    } else if (PathRecord* added = AppendPathRecord(paths, r.pathHash, r.clientValue, r.startIndex, r.depth)) {
      added->count = r.count;
    }
  }
}

// Runs of click paths joined one after the other, in run order.
struct PathJoin {
  std::mutex lock;
  std::condition_variable moved;
  int joined = -1;  // the last run joined

  // Waits for the runs before `run` to be joined, then joins it.
  template <typename Join>
  void AfterRun(int run, Join joinRun) {
    {
      std::unique_lock<std::mutex> hold(lock);
      moved.wait(hold, [&] { return joined == run - 1; });
    }
    joinRun();
    {
      std::lock_guard<std::mutex> hold(lock);
      joined = run;
    }
    moved.notify_all();
  }
};

// A follower thread; runs its steps on the calling thread, after the
// others, when no thread can be had.
class Follower {
 public:
  template <typename Body>
  Follower(bool wanted, int pool, Body body)
      : Follower(wanted, &CountingTimeRecPools[pool], &CountingSessionRecPools[pool], body) {}
  template <typename Body>
  Follower(bool wanted, BlockPool* timePool, BlockPool* sessionPool, Body body) : body_(body) {
    if (!wanted) return;
    run_ = true;
    try {
      thread_ = std::thread([this, timePool, sessionPool] {
        // Records made here come from pools no other running thread uses
        // (the reading threads have ended before post-calculation).
        ThreadTimeRecPool = timePool;
        ThreadSessionRecPool = sessionPool;
        body_();
      });
    } catch (const std::system_error& e) {
      WarnThreadRefused(e);
      inline_ = true;
    }
  }
  // Waits for the thread, or runs the body now.
  void Finish() {
    if (!run_) return;
    if (inline_) body_();
    else thread_.join();
    run_ = false;
  }
  ~Follower() { Finish(); }

 private:
  std::function<void()> body_;
  std::thread thread_;
  bool run_ = false;
  bool inline_ = false;
};

}  // namespace

bool PostCalcClientsOnThreads(DomainStats* d, bool buildPaths, double startTime) {
  if (!d || !d->client) return false;
  StatList* clients = d->client;
  Handover handover;
  const int32_t count = clients->used;
  // The click paths of consecutive runs of clients, one builder a run.
  const int builders = buildPaths ? std::clamp(RunThreadCount() - 2, 1, kPathBuilders) : 0;
  PathRecordTable paths[kPathBuilders]{};
  for (PathRecordTable& table : paths) ClearPathRecords(&table);
  SetSessionProgressShown(false);

  // The session walks, a run of clients each; the frequency list takes the
  // walked clients in order once they have all ended.
  const int walkers = gSettings.sessionhistory ? std::clamp(RunThreadCount() / 2, 1, kWalkers) : 0;
  int32_t walkBounds[kWalkers + 1] = {};
  const std::vector<int64_t> eventsBefore = EventsBefore(clients);
  SplitByEvents(eventsBefore, std::max(walkers, 1), walkBounds);
  std::vector<int32_t> means(static_cast<size_t>(walkers ? count : 0), 0);
  std::vector<char> walked(means.size(), 0);
  WalkTally* tallies[kWalkers] = {};
  std::unique_ptr<Follower> walks[kWalkers];
  for (int w = 0; w < walkers; ++w) {
    WalkTally* tally = tallies[w] = MakeWalkTally(d);
    walks[w] = std::make_unique<Follower>(true, 0, [&handover, &means, &walked, clients, d, tally,
                                                    from = walkBounds[w], to = walkBounds[w + 1]] {
      FollowClients(
          &handover, clients,
          [&](StatEntry* e, int32_t i) {
            if (!Named(e)) return;
            means[static_cast<size_t>(i)] = WalkClientSessionsInto(d, e, i, tally);
            walked[static_cast<size_t>(i)] = 1;
          },
          from, to);
    });
  }
  int32_t bounds[kPathBuilders + 1] = {};
  SplitByEvents(eventsBefore, std::max(builders, 1), bounds);
  // A builder whose run has ended adds its paths to the first run's table as
  // soon as the runs before it have, so that little is left to add once the
  // last run ends.
  PathJoin join;
  std::unique_ptr<Follower> pathBuilders[kPathBuilders];
  for (int b = 0; b < builders; ++b) {
    const int32_t from = bounds[b];
    const int32_t to = bounds[b + 1];
    pathBuilders[b] = std::make_unique<Follower>(true, 1 + b, [&handover, &join, &paths, clients, b, from, to] {
      PathRecordTable* table = &paths[b];
      FollowClients(
          &handover, clients, [table](StatEntry* e, int32_t) { AddClientPaths(e, table); }, from, to);
      // A later run's table goes as soon as it is added to the first's.
      join.AfterRun(b, [&] {
        if (b == 0) return;
        AppendLaterPaths(&paths[0], *table);
        ClearPathRecords(table);
      });
    });
  }

  // The users, loyalty and time-online lists on a thread of their own, the
  // organisations on another, the places on a third; each client's duration
  // before its last session closed is kept for them. (Of the records' pools,
  // the walkers' is free: they make no records.)
  std::vector<int32_t> openDurations(static_cast<size_t>(count), 0);
  Follower lists(true, &UrlTimeRecPool, &UrlSessionRecPool, [&handover, &openDurations, clients, d] {
    FollowClients(&handover, clients, [&](StatEntry* e, int32_t i) {
      if (Named(e)) PostCalcClientListSteps(d, e, openDurations[static_cast<size_t>(i)]);
    });
  });
  auto groupsOf = [&handover, &openDurations, clients, d](int which) {
    return [&handover, &openDurations, clients, d, which] {
      FollowClients(&handover, clients, [&](StatEntry* e, int32_t i) {
        if (Named(e)) PostCalcClientGroups(d, e, openDurations[static_cast<size_t>(i)], which);
      });
    };
  };
  Follower orgs(PostCalcGroupsWanted(d, kOrgGroups), &ClientTimeRecPool, &ClientSessionRecPool,
                groupsOf(kOrgGroups));
  Follower places(PostCalcGroupsWanted(d, kPlaceGroups), &CountingTimeRecPools[0], &CountingSessionRecPools[0],
                  groupsOf(kPlaceGroups));

  double lastShown = 0;
  int32_t i = 0;
  for (; i < count && GetProcessStatus() == kStatusOk; ++i) {
    if (i % kHandOverClients == 0) {
      const double now = TimeOfDaySeconds();
      if (now - lastShown >= kClientProgressInterval) {
        lastShown = now;
        ShowClientProgress(i, count, startTime);
      }
    }
    StatEntry* e = GetStatEntry(clients, i);
    if (e && Named(e)) openDurations[static_cast<size_t>(i)] = CloseClientSessions(d, e);
    if ((i + 1) % kHandOverClients == 0) handover.Publish(i + 1, false);
  }
  handover.Publish(i, true);
  lists.Finish();
  orgs.Finish();
  places.Finish();
  for (int w = 0; w < walkers; ++w) {
    walks[w]->Finish();
    AddWalkTally(d, tallies[w]);
  }
  for (size_t c = 0; c < walked.size(); ++c)
    if (walked[c]) AddClientToFrequency(d, &clients->entries[c], means[c]);
  for (int b = 0; b < builders; ++b) pathBuilders[b]->Finish();
  SetSessionProgressShown(true);

  const bool built = buildPaths && GetProcessStatus() == kStatusOk;
  if (built) {
    ClearPathRecords(&d->clickPaths);
    d->clickPaths = paths[0];
    paths[0] = PathRecordTable{};
  }
  for (PathRecordTable& table : paths) ClearPathRecords(&table);
  return built;
}
