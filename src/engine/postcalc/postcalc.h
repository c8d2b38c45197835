// Post-calculation: what depends on a whole visitor, worked out once per
// domain after reading from the client list and the clients' session
// records: visitors and sessions per hour, day, month and page, time spent
// on pages, authenticated users, organisations, second-level domains,
// countries and regions, visit frequency, loyalty, time online and time
// slots.
//
// A pass can be repeated on the same domain (real-time runs): every pass
// starts by taking back what the previous pass added, so nothing is counted
// twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/report_ids.h"

struct DomainStats;
struct StatEntry;
struct StatList;

inline constexpr char kGroupUnresolved[] = "[UNRESOLVED IP]";
inline constexpr char kGroupAuthUsers[] = "[AUTH USERS]";
inline constexpr char kGroupOthers[] = "[OTHERS]";

inline constexpr int kBucketCount = 7;          // loyalty and time online
inline constexpr int kFrequencyBucketCount = 9;  // visit frequency
// The three bucket lists of DomainStats::loyalty.
inline constexpr int kFrequencyList = 0;
inline constexpr int kLoyaltyList = 1;
inline constexpr int kTimeOnlineList = 2;

// Makes the derived lists fresh and takes back what an earlier pass added
// to the time and page lists. Called once per pass, before the clients.
void PrepareDerivedLists(DomainStats* domain);
// Everything one client adds; clientIndex is its position in the client list.
void PostCalcSessions(DomainStats* domain, StatEntry* client, int32_t clientIndex);
// The same in two parts, for running on two threads: the client's own steps
// (its sessions closed; users, organisations, countries, loyalty and time
// online), then the walk of its sessions (time, page, time-slot and
// frequency lists). A client's walk starts after its steps have ended; the
// walks of all clients run on one thread, in client order.
void PostCalcClientSteps(DomainStats* domain, StatEntry* client);
void PostCalcClientWalk(DomainStats* domain, StatEntry* client, int32_t clientIndex);
// The steps in three parts once more, for threads of their own:
// - CloseClientSessions closes the client's last session (reopening those an
//   earlier pass closed first) and returns its duration before the close;
// - PostCalcClientListSteps adds the closed client to the users (as it was
//   before the close), loyalty and time-online lists;
// - PostCalcClientGroups counts the client as it was before the close in the
//   organisation list, the second-level domain, country and region lists
//   ("places"), or both.
// Each writes lists of its own, in client order; the last two read a client
// only after its close.
int32_t CloseClientSessions(DomainStats* domain, StatEntry* client);
void PostCalcClientListSteps(DomainStats* domain, const StatEntry* client, int32_t openDuration);
enum PostCalcGroupLists { kOrgGroups = 1, kPlaceGroups = 2, kAllGroups = 3 };
void PostCalcClientGroups(DomainStats* domain, const StatEntry* client, int32_t openDuration,
                          int which = kAllGroups);
// Whether the pass has any of those group lists.
bool PostCalcGroupsWanted(const DomainStats* domain, int which);
// Walks of runs of clients on threads of their own: each run's walks add to
// a tally of its own (the frequency of each walked client is left to the
// caller, in client order), and the tallies are added to the lists once the
// walks have ended. Whatever order they are added in, the lists end as the
// pass's own walks would leave them.
struct WalkTally;
WalkTally* MakeWalkTally(DomainStats* domain);
int32_t WalkClientSessionsInto(DomainStats* domain, StatEntry* client, int32_t clientIndex, WalkTally* tally);
// Adds the tally to the lists and frees it.
void AddWalkTally(DomainStats* domain, WalkTally* tally);
// Whether walks show "Processing session" on the status line (on after
// PrepareDerivedLists; off while they run on a thread of their own).
void SetSessionProgressShown(bool shown);
// Whether clients' events may hold sessions that an earlier pass (or a run
// whose database was read) closed, which every pass takes back before it
// closes them again. Set by the run before its reading: false for a run of
// one pass with no database, which then spares the look through every
// client's events. True until set.
void SetSessionsClosedBefore(bool closed);

// ---- Steps, one per derived list ----
void AddAuthenticatedUser(DomainStats* domain, const StatEntry* client);
// The organisation map and second-level domain lists.
void AddClientToOrgMap(DomainStats* domain, const StatEntry* client);
void AddClientToSecondLevel(DomainStats* domain, const StatEntry* client);
void AddClientToCountry(DomainStats* domain, const StatEntry* client);
void AddClientToRegion(DomainStats* domain, const StatEntry* client, int region, const char* countryName);
void AddClientToFrequency(DomainStats* domain, StatEntry* client, int32_t meanGap);
void AddClientToLoyalty(DomainStats* domain, const StatEntry* client);
void AddClientToTimeOnline(DomainStats* domain, const StatEntry* client);
// Ends the client's open session at its last hit (once: a session closed by
// an earlier pass is reopened first).
void CloseLastSession(DomainStats* domain, StatEntry* client);
// Walks the client's session events; returns the mean gap between its
// sessions in seconds (0 for a single session).
int32_t WalkClientSessions(DomainStats* domain, StatEntry* client, int32_t clientIndex);
void ShowSessionProgress(int32_t event, int32_t count);

// ---- Buckets and labels ----
int TimeOnlineBucket(int32_t seconds);
int LoyaltyBucket(int32_t sessions);
int FrequencyBucket(int32_t meanGap);
// Language strings 418 to 426 for the frequency buckets.
const char* FrequencyLabel(int bucket);
// "H:MM - H:MM" of a slot starting `start` seconds into the day.
void FormatTimeSlotName(int32_t start, int32_t lengthMinutes, char* out, size_t outSize);
// Slot length in minutes from the timeslot setting (0 means 5, above 60 is 60).
int TimeSlotMinutes();
// The second-level group of a client key ("com.example.www" gives
// "com.example.").
void SecondLevelGroupName(const char* key, char* out, size_t outSize);
// 1 when the client entry is named by an address (not resolved).
int IsAddressClient(const StatEntry* client);

// Bucket labels of the time-online and visit-count lists (index 0 to 6;
// "" outside).
const char* GetTimeOnlineBucketLabel(int index);
const char* GetVisitCountBucketLabel(int index);
// The time-online label followed by "min"/"mins", cut to 15 characters;
// one slot per bucket, rewritten on every call.
const char* GetTimeOnlineName(int index);
