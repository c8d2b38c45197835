/*
 * Finds host names for clients that are known by IPv4 address, using c-ares on a single
 * process-wide channel. ResolveClient asks the cache first and otherwise has QueueReverseLookup
 * create a record and send the query. Queries advance while PollResolver is called; the callback
 * then puts the record on FinishedRecords. StoreLookupResult takes it from there, feeds the cache
 * and frees it, and its callers rename the client at the index the record carried. A run calls
 * StartRunDNS before resolving, FinishRunDNS to save the cache and FreeRunDNS last.
 */
#include "engine/dns/dns_resolver.h"

#include <ares.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>

#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/ipv4.h"
#include "common/status.h"
#include "common/strings.h"
#include "engine/classify/client_key.h"
#include "engine/core/diagnostics.h"
#include "engine/dns/dns_cache.h"
#include "engine/lists/domains.h"
#include "engine/core/run_state.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"

// Owned here: made by StartRunDNS and deleted by the next start or by FreeRunDNS. It is null
// outside that span, so each use tests it first.
CKDNSCache* DNSCache = nullptr;
// Read when StartReverseResolver builds its configuration, so a change takes effect at the next
// start. 0 leaves the library's own port in force.
int ResolverServerPort = 0;
// Queries sent and not yet answered. Clones send nothing and are not counted, so this can be 0
// while finished records still wait to be taken.
int32_t LookupsOutstanding = 0;
// Counts clones too, while LookupsStarted counts just the queries really sent.
int32_t LookupsCreated = 0;
int32_t LookupsStarted = 0;

namespace {

// ---- Process-wide resolver state ----

struct ChannelConfig {
  // An empty server, or a number of 0 or less in the other fields, leaves that choice to the
  // library.
  std::string server;
  int timeout = 0;
  int tries = 0;
  int port = 0;
  // Decides whether an open channel can be kept, so a new setting belongs in this struct to take
  // part in the comparison.
  bool operator==(const ChannelConfig&) const = default;
};

ares_channel Channel = nullptr;
ChannelConfig CurrentConfig;
bool LibraryReady = false;

ReverseLookupRecord* Records = nullptr;  // every live record, newest first
// Live records by address, so a repeated address finds its lookup at once.
std::unordered_multimap<uint32_t, ReverseLookupRecord*> RecordsByAddress;
// Finished records whose answers were not taken yet, in the order they finished.
std::deque<ReverseLookupRecord*> FinishedRecords;

// The most queries that may be in flight at once. AdaptLookupLimit moves it by one step at a time.
int32_t Limit = 50;
// Counts answered queries since the last start, failures included; however many clones shared an
// answer, it adds one.
int32_t FinishedCount = 0;
int32_t Allocated = 0;
int32_t Freed = 0;
double PassStart = 0;
double LastProgress = 0;

// Background walk: the next client index per domain of the run.
struct ClientCursor {
  // Compared by address only and never followed; null marks a free slot.
  const DomainStats* domain;
  int32_t next;
};
constexpr int kCursorSlots = 16;
ClientCursor Cursors[kCursorSlots];

constexpr double kProgressInterval = 0.1;
constexpr long kMaxPollNanoseconds = 250000;

double Now() { return TimeOfDaySeconds(); }

// Needed at each start: a new domain may be allocated where an old one was and would otherwise
// carry on from the old one's position.
void ResetCursors() {
  for (ClientCursor& c : Cursors) c = ClientCursor{nullptr, 0};
}

// All slots are searched for the domain before a free one is handed out, so a domain never gets
// two. One that was pushed out of the last slot starts again at index 0 when it comes back.
ClientCursor& CursorFor(const DomainStats* domain) {
  for (ClientCursor& c : Cursors)
    if (c.domain == domain) return c;
  for (ClientCursor& c : Cursors)
    if (!c.domain) {
      c = ClientCursor{domain, 0};
      return c;
    }
  // More domains than slots: the last slot walks for the newcomer.
  Cursors[kCursorSlots - 1] = ClientCursor{domain, 0};
  return Cursors[kCursorSlots - 1];
}

// The address a client entry is named by, 0 when it has a host name.
uint32_t EntryAddress(const StatEntry* entry) {
  if (!entry) return 0;
  // Such an entry holds its address as a number; for the others the name text is parsed, which
  // gives 0 for a host name.
  if (entry->nameLength == kNamePackedAddress) return entry->address;
  return entry->name ? ParseIPv4(entry->name) : 0;
}

// Renames the client at `index` when it is still named by `address`: an
// answer that outlived its domain (or its run) must not rename a client of
// another list.
StatEntry* RenameClient(DomainStats* domain, int32_t index, uint32_t address, const char* name) {
  if (!domain || !domain->client || index < 0 || !name || !name[0]) return nullptr;
  StatEntry* entry = GetStatEntry(domain->client, index);
  if (!entry || EntryAddress(entry) != address) return nullptr;
  return RenameStat(entry, name) > 0 ? entry : nullptr;
}

// ---- Records ----

ReverseLookupRecord* NewLookupRecord() {
  auto* record = static_cast<ReverseLookupRecord*>(EngineCalloc(1, sizeof(ReverseLookupRecord)));
  if (!record) return nullptr;
  record->self = record;
  ++Allocated;
  return record;
}

void FreeLookupRecord(ReverseLookupRecord* record) {
  if (!record) return;
  std::free(record);
  ++Freed;
}

// The address must be set before this and left unchanged afterwards, because UnlinkRecord looks
// the record up under the same key.
void LinkRecord(ReverseLookupRecord* record) {
  record->previous = nullptr;
  record->next = Records;
  if (Records) Records->previous = record;
  Records = record;
  RecordsByAddress.emplace(record->address, record);
}

// The queue of finished records is not searched here, so callers take the record out of it first;
// otherwise the queue would keep a pointer to freed memory.
void UnlinkRecord(ReverseLookupRecord* record) {
  if (record->previous) record->previous->next = record->next;
  else Records = record->next;
  if (record->next) record->next->previous = record->previous;
  auto range = RecordsByAddress.equal_range(record->address);
  for (auto it = range.first; it != range.second; ++it) {
    // Clones share the address, so the pointer decides which of the equal keys goes.
    if (it->second == record) {
      RecordsByAddress.erase(it);
      break;
    }
  }
}

// A finished record leaves the lists and is freed (the platform's cancel
// hook does nothing here).
void ReleaseLookupRecord(ReverseLookupRecord* record) {
  if (!record) return;
  UnlinkRecord(record);
  FreeLookupRecord(record);
}

void MarkFinished(ReverseLookupRecord* record) {
  record->finished = 1;
  FinishedRecords.push_back(record);
}

// The answer reaches every clone of the address, then the record itself.
void FinishLookup(ReverseLookupRecord* record) {
  // The record that was sent is queued ahead of its clones. Its answer therefore reaches the cache
  // first, and the clones then find the address already entered.
  MarkFinished(record);
  auto range = RecordsByAddress.equal_range(record->address);
  for (auto it = range.first; it != range.second; ++it) {
    ReverseLookupRecord* clone = it->second;
    // The finished test keeps a clone from entering the queue twice, which would lead to it being
    // freed twice.
    if (clone == record || clone->state != kLookupClone || clone->finished) continue;
    std::memcpy(clone->name, record->name, sizeof clone->name);
    clone->status = record->status;
    MarkFinished(clone);
  }
  // Done once per query: a lookup with three clones queues four records but gives back one place
  // under the limit.
  ++FinishedCount;
  if (LookupsOutstanding > 0) --LookupsOutstanding;
}

bool ContainsNoCase(const char* text, const char* part) {
  const size_t n = std::strlen(part);
  for (const char* p = text; *p; ++p)
    if (strncasecmp(p, part, n) == 0) return true;
  return false;
}

// Keeps an answered name when it is a usable host name; a reverse-zone name
// or anything that is no plain host name counts as failed.
void StoreLookupName(ReverseLookupRecord* record, const char* name) {
  // Starts out as a failure, so a name that any check below rejects needs no further handling.
  record->name[0] = 0;
  record->status = kLookupFailed;
  if (name) {
    size_t n = std::strlen(name);
    // A fully qualified answer may end in a dot, which IsSafeHostName would refuse as an empty
    // label.
    if (n > 0 && name[n - 1] == '.') --n;
    if (n > 0 && n <= kMaxHostNameLength) {
      std::memcpy(record->name, name, n);
      record->name[n] = 0;
      // Catches answers such as "4.3.2.1.in-addr.arpa", which only repeat the question. The name
      // is still in normal order here, hence the false.
      if (ContainsNoCase(record->name, ".in-addr.") || !IsSafeHostName(record->name, false))
        record->name[0] = 0;
      else
        record->status = kLookupResolved;
    }
  }
  FinishLookup(record);
}

// Only a definite answer makes an address unresolvable for the cache's
// lifetime; a lookup whose tries timed out says nothing about the address.
bool IsDefiniteFailure(int status, int timeouts) {
  // "Not found" without a single timeout is final; the same status after one timeout is not, and
  // the address may be asked about again later.
  return (status == ARES_ENOTFOUND || status == ARES_ENODATA) && timeouts == 0;
}

// Runs inside a library call: while sockets are processed, while a query is being started, or
// while the channel is destroyed. The library keeps the record's pointer until then, so an
// unfinished record must not be freed. The host data is valid only during this call, which is why
// the name is copied.
void LookupCallback(void* arg, int status, int timeouts, hostent* host) {
  auto* record = static_cast<ReverseLookupRecord*>(arg);
  if (!record) return;
  if (status == ARES_SUCCESS && host && host->h_name) {
    StoreLookupName(record, host->h_name);
    return;
  }
  record->name[0] = 0;
  // kLookupNoAnswer is kept apart so that StoreLookupResult does not enter the address in the
  // cache as unresolvable.
  record->status = IsDefiniteFailure(status, timeouts) ? kLookupFailed : kLookupNoAnswer;
  FinishLookup(record);
}

void StartAddressLookup(ReverseLookupRecord* record, uint32_t address) {
  // The library expects network byte order, whereas the rest of the code has the first octet in
  // the top byte of a number.
  record->lookupAddress = htonl(address);
  ares_gethostbyaddr(Channel, &record->lookupAddress, 4, AF_INET, LookupCallback, record);
}

// ---- Channel ----

int ConfigureResolverChannel(const ChannelConfig& config) {
  // Unchanged settings keep the open channel, together with any lookups still in flight on it.
  if (Channel && config == CurrentConfig) return 1;
  if (Channel) {
    // Lookups still in flight end as unanswered through their callbacks.
    ares_destroy(Channel);
    // The callbacks run by the destruction have already queued those lookups as finished, so their
    // records can still be taken or released normally.
    Channel = nullptr;
  }
  if (!LibraryReady) {
    const int rc = ares_library_init(ARES_LIB_INIT_ALL);
    if (rc != ARES_SUCCESS) {
      std::fprintf(stderr, "ares_init: %s\n", ares_strerror(rc));
      return 0;
    }
    LibraryReady = true;
  }
  ares_options options;
  std::memset(&options, 0, sizeof options);
  int mask = 0;
  // Declared outside the block below because options.servers points at it until ares_init_options
  // has read it.
  in_addr server{};
  if (!config.server.empty()) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // This lookup of the server's own name blocks. Only the first IPv4 address found is used.
    if (getaddrinfo(config.server.c_str(), nullptr, &hints, &found) == 0 && found) {
      server = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
      options.servers = &server;
      options.nservers = 1;
      mask |= ARES_OPT_SERVERS;
    } else {
      DebugLog("DNS server not found; using the system's");
    }
    if (found) freeaddrinfo(found);
  }
  if (config.timeout > 0) {
    // With ARES_OPT_TIMEOUT the library takes this value as seconds.
    options.timeout = config.timeout;
    mask |= ARES_OPT_TIMEOUT;
  }
  if (config.tries > 0) {
    options.tries = config.tries;
    mask |= ARES_OPT_TRIES;
  }
  if (config.port > 0 && config.port < 65536) {
    options.udp_port = static_cast<unsigned short>(config.port);
    options.tcp_port = static_cast<unsigned short>(config.port);
    mask |= ARES_OPT_UDP_PORT | ARES_OPT_TCP_PORT;
  }
  // The mask tells the library which fields were filled in; the zeroed rest is ignored and its
  // defaults apply.
  const int rc = ares_init_options(&Channel, &options, mask);
  if (rc != ARES_SUCCESS) {
    std::fprintf(stderr, "ares_init: %s\n", ares_strerror(rc));
    // A null channel is how the other functions see that there is nobody to ask.
    Channel = nullptr;
    return 0;
  }
  // Remembered only after success. After a failure the channel is null, so the next call tries
  // again even with equal settings.
  CurrentConfig = config;
  return 1;
}

// Polls until the clock's second changes or an answer waits; sleeps a
// little when nothing is pending, so a stalled count never spins.
void WaitOneStep() {
  const time_t second = std::time(nullptr);
  while (std::time(nullptr) == second && FinishedRecords.empty()) {
    // A result of 1 means there is no socket to wait on, and PollResolver returned at once.
    // Without the sleep this loop would take a whole processor for up to a second.
    if (PollResolver()) usleep(10000);
  }
}

}  // namespace

// ---- Polling ----

int PollResolver() {
  // 1 tells callers that nothing is in flight, 0 that one round was done, whether or not an answer
  // came. Loops such as PollResolverFor end on the 1.
  if (!Channel) return 1;
  ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
  const int bits = ares_getsock(Channel, sockets, ARES_GETSOCK_MAXNUM);
  pollfd fds[ARES_GETSOCK_MAXNUM];
  nfds_t count = 0;
  for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
    const bool readable = ARES_GETSOCK_READABLE(bits, i);
    const bool writable = ARES_GETSOCK_WRITABLE(bits, i);
    if (!readable && !writable) continue;
    fds[count].fd = sockets[i];
    fds[count].events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
    fds[count].revents = 0;
    ++count;
  }
  if (count == 0) return 1;
  // poll, not select: a socket number above FD_SETSIZE must not overrun a set.
  timeval limit{0, kMaxPollNanoseconds / 1000};
  timeval wait{};
  // Gives the shorter of the limit and the library's next retry time, so one round waits at most
  // 250 microseconds.
  timeval* next = ares_timeout(Channel, &limit, &wait);
  timespec ts{next ? next->tv_sec : 0, next ? next->tv_usec * 1000L : kMaxPollNanoseconds};
  const int ready = ppoll(fds, count, &ts, nullptr);
  bool handled = false;
  for (nfds_t i = 0; ready > 0 && i < count; ++i) {
    if (!fds[i].revents) continue;
    // Errors and hang-ups are passed on as readable, so that the library reads from the socket and
    // finds the failure itself.
    const bool in = fds[i].revents & (POLLIN | POLLERR | POLLHUP);
    const bool out = fds[i].revents & POLLOUT;
    ares_process_fd(Channel, in ? fds[i].fd : ARES_SOCKET_BAD, out ? fds[i].fd : ARES_SOCKET_BAD);
    handled = true;
  }
  // Nothing ready: still let the library retry or time out its queries.
  if (!handled) ares_process_fd(Channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
  return 0;
}

// With 0 it polls until the clock shows a new second, which may be a moment or nearly a whole
// second. With 3 it stops when the clock has moved on by 4. Either way it ends early once nothing
// is in flight.
void PollResolverFor(int seconds) {
  const time_t start = std::time(nullptr);
  while (PollResolver() == 0) {
    const time_t now = std::time(nullptr);
    if (seconds <= 0 ? now != start : now - start > seconds) break;
  }
}

// ---- Lookup manager ----

int StartReverseResolver(const char* server, int timeout, int tries, int limit) {
  // LookupsOutstanding is not reset with these: queries from an earlier run may still be in flight
  // on a kept channel, and each lowers it when it ends.
  LookupsCreated = 0;
  LookupsStarted = 0;
  FinishedCount = 0;
  // A limit that lets no lookup fly would make every waiting client wait
  // for ever: out-of-range values take the default, as values above 10,000 do.
  Limit = (limit < 1 || limit > 10000) ? 50 : limit;
  ResetCursors();
  ChannelConfig config;
  config.server = server ? server : "";
  config.timeout = timeout;
  config.tries = tries;
  config.port = ResolverServerPort;
  // A failure is not returned; it shows as a null channel, which QueueReverseLookup and
  // ResolveClient test.
  ConfigureResolverChannel(config);
  return 0;
}

// Leaves the channel open, so the next start with equal settings can use it again.
int StopReverseResolver() { return 0; }

// Returns 0 when nothing was queued, 1 when a query went out and kLookupClone when the address
// already has a live record. callerValue comes back unchanged with the answer; here it is the
// client's index.
int QueueReverseLookup(const char* addressText, int32_t callerValue) {
  if (!Channel) {
    DebugLog("Winsock init failed");
    return 0;
  }
  if (!addressText) {
    DebugLog("no address to lookup, addr = NULL");
    return 0;
  }
  // A clone is turned away here as well, although it would not add to the count.
  if (LookupsOutstanding >= Limit) {
    DebugLog("no empty dnrs left");
    return 0;
  }
  const uint32_t address = ParseIPv4(addressText);
  if (address == 0) return 0;
  ReverseLookupRecord* record = NewLookupRecord();
  if (!record) return 0;
  record->address = address;
  StrCopyBounded(record->addressText, addressText, sizeof record->addressText - 1);
  record->callerValue = callerValue;
  record->serial = LookupsCreated;
  int result;
  auto other = RecordsByAddress.find(address);
  if (other != RecordsByAddress.end()) {
    // Any record of the address will do: FinishLookup marks them all together, so they are either
    // all finished or all still waiting for the same answer.
    ReverseLookupRecord* first = other->second;
    record->state = kLookupClone;
    LinkRecord(record);
    if (first->finished) {
      // The answer is in already: the clone takes it, not just the flag.
      std::memcpy(record->name, first->name, sizeof record->name);
      record->status = first->status;
      MarkFinished(record);
    }
    DebugPrintf("add clone %s, countMalloc=%d/%d", record->addressText, Allocated, Freed);
    result = kLookupClone;
  } else {
    record->state = kLookupSent;
    LinkRecord(record);
    ++LookupsStarted;
    // Counted before the query starts. A callback that runs during the start lowers the count
    // again, and counting afterwards would leave it one too high for good.
    ++LookupsOutstanding;
    // The library may answer at once (a hosts-file entry), from inside this call.
    StartAddressLookup(record, address);
    result = 1;
  }
  ++LookupsCreated;
  // The record is still valid even if it was answered during the start, because finishing only
  // queues it; freeing is left to whoever takes the answer.
  record->used = 1;
  return result;
}

int WaitForLookups(int once) {
  if (once) {
    PollResolverFor(0);
  } else {
    // Holds the caller until the load is down to 80 percent of the limit. With a limit of 50 it
    // waits while 41 or more queries are out and goes on at 40.
    while (LookupsOutstanding > 0 && LookupsOutstanding * 10 > Limit * 8) {
      if (PollResolver()) break;  // nothing in flight after all
      PollResolverFor(0);
    }
  }
  return Limit - LookupsOutstanding;
}

// Takes one finished record and returns 1, or 0 when none waits. Each output may be null. The
// answer goes into the cache even if the caller can no longer use it for a client.
int StoreLookupResult(char* out, int outSize, int32_t* callerValue, int* failed, uint32_t* address) {
  if (FinishedRecords.empty()) return 0;
  ReverseLookupRecord* record = FinishedRecords.front();
  FinishedRecords.pop_front();
  const uint32_t parsed = ParseIPv4(record->addressText);
  if (callerValue) *callerValue = record->callerValue;
  if (address) *address = parsed;
  const bool resolved = record->status == kLookupResolved && record->name[0];
  if (failed) *failed = resolved ? 0 : 1;
  if (!resolved) {
    // Only a definite failure is remembered. Find gives a non-null text for unresolvable addresses
    // too, so neither kind is entered twice.
    if (record->status == kLookupFailed && DNSCache && !DNSCache->Find(parsed))
      DNSCache->Add(parsed, nullptr, nullptr);
    if (out && outSize > 0) out[0] = 0;
    DebugPrintf("Can not resolve #%d , %s (waiting %d)", record->callerValue, record->addressText,
                LookupsOutstanding);
  } else {
    char key[512];
    ReverseDottedName(record->name, key, sizeof key);
    if (DNSCache && !DNSCache->Find(parsed)) DNSCache->Add(parsed, key, nullptr);
    if (out && outSize > 0) StrCopyBounded(out, key, static_cast<size_t>(outSize) - 1);
    DebugPrintf("Resolved IP #%d , %s (waiting %d)", record->callerValue, key, LookupsOutstanding);
  }
  ReleaseLookupRecord(record);
  return 1;
}

// Drops the waiting answers without putting them in the cache. Records still in flight are left
// alone, since the library holds pointers to them.
void ReleaseFinishedLookups() {
  while (!FinishedRecords.empty()) {
    ReverseLookupRecord* record = FinishedRecords.front();
    FinishedRecords.pop_front();
    ReleaseLookupRecord(record);
  }
}

int AdaptLookupLimit(int elapsedSeconds) {
  if (elapsedSeconds <= 0 || Limit == 0) return 0;
  // Answers per second as a percentage of the limit, in whole numbers. 80 answers in 2 seconds at
  // a limit of 50 give 40 * 100 / 50 = 80, and the limit rises to 51. Results from 33 to 50 leave
  // it unchanged. The first division comes first, so fewer answers than seconds give 0.
  const int rate = (FinishedCount / elapsedSeconds) * 100 / Limit;
  if (rate <= 32) {
    if (Limit > 10) --Limit;
  } else if (rate > 50) {
    if (Limit <= 9999) ++Limit;
  }
  return rate;
}


// ---- Client resolution ----

void ShowResolveProgress(int done, int total) {
  const double now = Now();
  // Redraws at most ten times a second, but lets the final step through so that the display ends
  // on the full count.
  if (done < total && now - LastProgress < kProgressInterval) return;
  LastProgress = now;
  char text[128];
  std::snprintf(text, sizeof text, "Resolving IP %d of %d. (%d sec)", done, total,
                static_cast<int>(now - PassStart));
  ShowProgressStatus(total > 0 ? static_cast<int>(static_cast<int64_t>(done) * 100 / total) : 0, text);
}

// Returns -1 when there is nothing to ask, 2 when the cache knows the address has no name, and 1
// when the cache renamed the client. Otherwise it passes on the result of QueueReverseLookup,
// where 0 means there was no room. With wait set it stays until there is room, not until this
// client's own answer arrives.
int ResolveClient(DomainStats* domain, StatEntry* entry, int32_t index, int wait) {
  if (gSettings.dnr == 0 || !entry) return -1;
  const uint32_t address = EntryAddress(entry);
  if (address == 0) return -1;
  char text[kIPv4TextSize];
  FormatIPv4(address, text);
  if (DNSCache) {
    if (const char* name = DNSCache->Find(address)) {
      if (!name[0]) return 2;
      RenameStat(entry, name);
      return 1;
    }
  }
  // Cache only, or no channel to ask: the client keeps its address.
  if (!(gSettings.dnr & 1) || !Channel) return -1;
  if (FinishedCount > 0) DebugPrintf("Resolving #%d, IP = %s", index, text);
  else StatusPrintf("Resolving #%d, IP = %s", index, text);
  // Gives the library a turn now and then during long stretches in which nothing else polls it.
  if (index != 0 && index % 100 == 0) PollResolver();
  const int total = domain && domain->client ? domain->client->used : 0;
  int result = QueueReverseLookup(text, index);
  if (result == 0 && wait) {
    while (result == 0 && GetProcessStatus() == kStatusOk) {
      PollResolver();
      int waited = 0;
      while (FinishedRecords.empty() && GetProcessStatus() == kStatusOk) {
        if (LookupsOutstanding == 0) break;  // nothing can come back
        WaitOneStep();
        ++waited;
        StatusPrintf("Resolved %d, DNR Full %d secs", FinishedCount, waited);
        ShowResolveProgress(index, total);
      }
      // Taking answers empties the queue that ended the wait above; the same address is then tried
      // again.
      CollectResolvedLookups(domain, 1);
      result = QueueReverseLookup(text, index);
      // Refused although nothing is in flight or waiting: the limit is not the reason, so further
      // waiting would not help.
      if (result == 0 && LookupsOutstanding == 0 && FinishedRecords.empty()) break;
    }
  }
  if (wait) ShowResolveProgress(index, total);
  CollectResolvedLookups(domain, wait);
  return result;
}

// Stops at the first failed answer or the first client it renames, so one call may leave more
// answers waiting. Returns the renamed client's index, else -1. Answers that no longer fit their
// client are passed over.
int CollectResolvedLookups(DomainStats* domain, int verbose) {
  while (!FinishedRecords.empty() && GetProcessStatus() == kStatusOk) {
    char name[512];
    int32_t caller = -1;
    int failed = 0;
    uint32_t address = 0;
    StoreLookupResult(name, sizeof name, &caller, &failed, &address);
    if (failed || !name[0]) {
      if (verbose) {
        char text[kIPv4TextSize];
        StatusPrintf("Resolved %d, IP#%d=%s Failed", FinishedCount, caller, FormatIPv4(address, text));
      }
      return -1;
    }
    if (!RenameClient(domain, caller, address, name)) continue;
    if (verbose) StatusPrintf("Resolved %d, IP#%d=%s Good", FinishedCount, caller, name);
    return caller;
  }
  // Reached without a usable answer, this is where a caller that queues faster than answers arrive
  // is slowed down.
  WaitForLookups(0);
  return -1;
}

// Handles at most one client per call and returns the client count, so it can be called repeatedly
// between other work. The cursor remembers the position, and clients added later are picked up
// when the count grows.
int ResolveNewClients(DomainStats* domain) {
  if (!domain || !domain->client) {
    if (domain) CursorFor(domain).next = 0;
    return 0;
  }
  ClientCursor& cursor = CursorFor(domain);
  StatList* clients = domain->client;
  const int32_t count = clients->used;
  if (cursor.next == 0) PassStart = Now();
  if (cursor.next >= count) return count;
  // 0 means the limit was reached, so the cursor stays and the same client is tried again at the
  // next call.
  if (ResolveClient(domain, GetStatEntry(clients, cursor.next), cursor.next, 0) != 0) ++cursor.next;
  // Bit 8 of the setting turns on the adapting limit, which is then adjusted at every 30th client.
  if ((gSettings.dnr & 8) && cursor.next > 0 && cursor.next % 30 == 0)
    AdaptLookupLimit(static_cast<int>(Now() - PassStart));
  return count;
}

int ResolveDomainClients(DomainStats* domain, int serverKind) {
  if (!domain || !domain->client) return 0;
  PrintCatalogMessage(895);
  PassStart = Now();
  StatList* clients = domain->client;
  const int32_t count = clients->used;
  // Entries that already have a host name give address 0 and are skipped. A stop request ends the
  // loop between two clients.
  for (int32_t i = 0; i < count && GetProcessStatus() == kStatusOk; ++i) {
    StatEntry* entry = GetStatEntry(clients, i);
    if (EntryAddress(entry)) ResolveClient(domain, entry, i, 1);
    if ((gSettings.dnr & 8) && i > 0 && i % 30 == 0) AdaptLookupLimit(static_cast<int>(Now() - PassStart));
  }
  // The loop only makes sure that every query was sent; the last answers are still on their way
  // and are collected here.
  FlushIdleLookups(domain, serverKind);
  return count;
}

// Waits for the remaining answers for up to dnr_ttl seconds and takes one per round. Unlike
// CollectResolvedLookups it does not stop at a failed answer.
int FlushIdleLookups(DomainStats* domain, int /*serverKind*/) {
  if (gSettings.dnr == 0) return 1;
  StatusPrintf("Resolving %d idle IPs...", LookupsOutstanding);
  const double start = Now();
  const int ttl = gSettings.dnr_ttl;
  double lastShown = 0;
  while ((LookupsOutstanding > 0 || !FinishedRecords.empty()) && GetProcessStatus() == kStatusOk &&
         Now() - start < ttl) {
    PollResolver();
    char name[512];
    int32_t caller = -1;
    int failed = 0;
    uint32_t address = 0;
    if (StoreLookupResult(name, sizeof name, &caller, &failed, &address)) {
      StatEntry* entry = caller >= 0 && domain && domain->client ? GetStatEntry(domain->client, caller)
                                                                 : nullptr;
      if (!entry) {
        usleep(5);
      } else if (!failed && RenameClient(domain, caller, address, name)) {
        DebugPrintf("Resolved %d, %d left, IP#%d = %s Good", FinishedCount, LookupsOutstanding, caller,
                    GetName(entry));
      } else {
        DebugPrintf("Resolved %d, %d left, IP#%d = %s Failed", FinishedCount, LookupsOutstanding, caller,
                    GetName(entry));
      }
    } else if (LookupsOutstanding > 0) {
      // Waits only when no answer was ready, so a queue of finished records is worked off without
      // delay.
      WaitOneStep();
    }
    const double now = Now();
    if (now - lastShown >= kProgressInterval) {
      lastShown = now;
      StatusPrintf("%d IPs remaining, (timeout in 00:%d)", LookupsOutstanding,
                   static_cast<int>(ttl - (now - start)));
    }
  }
  if (LookupsOutstanding > 0) {
    StatusPrintf("%d IPs Flushed ...", LookupsOutstanding);
    usleep(5);
    // After a timeout only finished records are freed. Those in flight stay linked and counted
    // until their callback comes.
    ReleaseFinishedLookups();
  }
  return 1;
}

// ---- The run's DNS steps ----

int StartRunDNS(const ProcessParams* params) {
  // With lookups switched off there is no cache and no channel, and that counts as success.
  if (gSettings.dnr == 0) return 1;
  // A query run keeps its state until the next run: its cache goes now.
  delete DNSCache;
  DNSCache = new (std::nothrow) CKDNSCache(kDNSListIncr, false);
  if (!DNSCache) {
    ReportOutOfMemory("Process(), new CKDNSCache(kDNSListIncr,FALSE);", 1000);
    return 0;
  }
  // The file is read before any client is resolved, so addresses known from earlier runs cost no
  // query.
  DNSCache->Load();
  StartReverseResolver(params ? params->dns_server : "", params ? params->dns_timeout : 0,
                       params ? params->dns_retries : 0, gSettings.dnsAmount);
  // Comes after the start because replacing the channel finishes its open lookups. Those answers
  // carry client indexes of the previous run and are dropped here.
  ReleaseFinishedLookups();
  return 1;
}

void FinishRunDNS() {
  if (gSettings.dnr == 0) return;
  PrintCatalogMessage(653);
  // Must come before FreeRunDNS, which deletes the cache and with it the answers of this run.
  if (DNSCache) DNSCache->Save();
}

void FreeRunDNS() {
  ReleaseFinishedLookups();
  delete DNSCache;
  // Set to null because queries may still be in flight; code that takes their answers later tests
  // this pointer before using the cache.
  DNSCache = nullptr;
  StopReverseResolver();
}
