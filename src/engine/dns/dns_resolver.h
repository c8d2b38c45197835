// Asynchronous reverse (PTR) lookups of client addresses through c-ares,
// polled from the thread that runs the analysis, with the DNS cache asked
// first and told every answer. Records, counters and the channel are
// process-wide and live across runs; nothing here is locked.
#pragma once

#include <cstdint>

class CKDNSCache;
struct DomainStats;
struct StatEntry;
struct ProcessParams;

// The run's DNS cache: made at the start of a run when `dnr` is not 0,
// saved after post-calculation and freed by the run's clean-up.
extern CKDNSCache* DNSCache;

// Port of the DNS server (0: the standard port). Only tests change it, to
// talk to a server on a loopback port of their own.
extern int ResolverServerPort;

// Since the resolver started: queries sent, records made (a repeated address
// makes a clone that waits for the first one's query) and queries not
// answered yet. Only the resolver writes them.
extern int32_t LookupsStarted;
extern int32_t LookupsCreated;
extern int32_t LookupsOutstanding;

// The state of a record.
enum : int32_t {
  kLookupFree = 0,
  kLookupSent = 1,
  kLookupClone = 48879,  // waits for another record's lookup of the same address
};

// Status of a finished record.
enum : int32_t {
  kLookupResolved = 0,
  kLookupFailed = -1,     // a definite answer: no usable name
  kLookupNoAnswer = -2,   // time-out, refused, cancelled: not cached
};

struct ReverseLookupRecord {
  uint32_t address;  // first octet in the top byte
  char name[256];
  ReverseLookupRecord* next;
  ReverseLookupRecord* previous;
  int32_t serial;
  int32_t state;
  int32_t finished;
  int32_t used;
  int32_t status;
  char addressText[256];
  int32_t callerValue;  // index of the client entry
  ReverseLookupRecord* self;
  uint32_t lookupAddress;
};

// ---- Lookup manager ----
// Sets the run counters to 0 and the limit, creates and configures the
// channel (server name, time-out in seconds, tries; 0 and "" leave the
// library's own). Returns 0.
int StartReverseResolver(const char* server, int timeout, int tries, int limit);
int StopReverseResolver();
// 1 a lookup was sent, 48879 a clone was made, 0 nothing could be queued.
int QueueReverseLookup(const char* addressText, int32_t callerValue);
// One poll: 1 when nothing is pending, else 0 after at most 250 microseconds.
int PollResolver();
// Polls while something is pending, for at most `seconds` (0: until the
// clock's second changes).
void PollResolverFor(int seconds);
// Free slots (limit minus outstanding) after waiting: once, or until at most
// 80% of the limit is outstanding.
int WaitForLookups(int once);
// Takes the first finished lookup: its name in key form ("" when failed)
// into out (outSize bytes), its caller value, whether it failed and its
// address (each out pointer may be null). The answer goes into the cache.
// 1 taken, 0 none.
int StoreLookupResult(char* out, int outSize, int32_t* callerValue, int* failed,
                      uint32_t* address = nullptr);
// Frees every finished record without taking its answer.
void ReleaseFinishedLookups();
// The limit rate: finished per second as a share of the limit; moves the
// limit by one within 10..10,000.
int AdaptLookupLimit(int elapsedSeconds);


// ---- Client resolution ----
// -1 DNS off, no entry or not an address; 1 named from the cache; 2 cached
// as unresolvable; else what QueueReverseLookup gave.
int ResolveClient(DomainStats* domain, StatEntry* entry, int32_t index, int wait);
// Takes at most one answer and renames its client; the index of the client
// that took a name, or -1.
int CollectResolvedLookups(DomainStats* domain, int verbose);
// One step of the background walk over the domain's clients. Returns the
// number of clients.
int ResolveNewClients(DomainStats* domain);
// Resolves every address client of the domain, then waits for the answers
// within `dnr_ttl` seconds. Returns the number of clients.
int ResolveDomainClients(DomainStats* domain, int serverKind);
// Waits for outstanding answers within `dnr_ttl` seconds. Returns 1.
int FlushIdleLookups(DomainStats* domain, int serverKind);
// "Resolving IP %d of %d." with the seconds since the pass began.
void ShowResolveProgress(int done, int total);

// ---- The run's DNS steps ----
// Start of a run (when `dnr` is not 0): the cache is made and loaded, the
// resolver started with the run's server, time-out and retries and
// `dnsAmount`. 1 done, 0 out of memory.
int StartRunDNS(const ProcessParams* params);
// After post-calculation: "DNS Completed" and the cache file saved.
void FinishRunDNS();
// Clean-up: finished records released, the cache freed.
void FreeRunDNS();
