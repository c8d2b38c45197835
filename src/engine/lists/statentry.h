// One row of a statistics list: its name, counters, times and optional
// history and session records; the column values read from it, the sort
// comparisons of the lists and the entry filters of the reports.
#pragma once

#include <cstdint>

#include "engine/records/timerec.h"

struct StatEntry {
  const char* name;        // owned copy (nameLength > 0) or borrowed text
  int16_t nameLength;      // > 0 owned copy; 0 borrowed or none; -1 packed IPv4 address
  uint8_t kind;            // 255 unset; an EntryKind in the URL lists
  uint8_t kind2;           // 255 unset
  int32_t index;           // position when added; sorting keeps it
  uint32_t hash;           // HashitName of the name: the entry's identity
  uint32_t hits;
  int64_t bytes;
  int64_t bytesIn;
  int32_t sessions;
  int32_t visitors;
  int32_t pages;
  int32_t errors;
  int32_t sessionStart;
  int32_t lastHit;
  int32_t duration;
  uint32_t address;        // the name when nameLength is -1
  TimeRec* history;        // owned; its second record hangs on it
  SessionRec* session;     // owned session record (detail mode 1)
  ClipRecord* clip;        // owned clip record (detail mode 2)
};

constexpr int16_t kNamePackedAddress = -1;
constexpr uint8_t kKindUnset = 255;

// What a URL entry is (its `kind`): set by the hit that first names it.
enum EntryKind : uint8_t {
  kKindPage = 1,
  kKindDownload = 3,
  kKindUpload = 4,
  kKindAudio = 5,
  kKindVideo = 6,
  kKindLiveAudio = 7,
  kKindLiveVideo = 8,
};
inline bool IsClipKind(int kind) { return kind >= kKindAudio && kind <= kKindLiveVideo; }
inline bool IsLiveClipKind(int kind) { return kind == kKindLiveAudio || kind == kKindLiveVideo; }

// A column code given by its four letters, most significant byte first.
constexpr int32_t FourCC(const char (&s)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(s[3])));
}

// ---- Names ----
// Dotted text for a packed address (a per-thread buffer, valid until the next
// such call); the name otherwise; "" for no name.
const char* GetName(const StatEntry* entry);
// Like GetName, but a packed address is written into the caller's 16 bytes.
const char* GetNameInto(const StatEntry* entry, char buffer[16]);
char* AllocateName(StatEntry* entry, int length);
int SetStatName(StatEntry* entry, const char* text);
void FreeStatName(StatEntry* entry);
int RenameStat(StatEntry* entry, const char* text);
void FreeStatEntry(StatEntry* entry);

// ---- Counters of one entry (list totals untouched) ----
int64_t GetEntryBytesIn(const StatEntry* e);
int32_t GetEntryErrors(const StatEntry* e);

// ---- Histories of one entry ----
int32_t GetEntryHistory2Count(const StatEntry* e, int32_t key);
int64_t GetEntryHistory2Value(const StatEntry* e, int32_t key);
int32_t GetEntryHistory2CountSorted(StatEntry* e, int32_t key);

// ---- Clip values ----
double GetEntryPercentPlayed(const StatEntry* e);
double GetEntryPercentStreamed(const StatEntry* e);
double GetEntryPacketLoss(const StatEntry* e);

// One value of an entry by numeric code (1 to 29) or four-letter code.
// The values GetStatValue reads by number; a graph calls the one it draws
// its value kind.
enum StatValueCode : int32_t {
  kValueName = 0,  // sorting by name: no value
  kValueBytes = 1,
  kValueHits = 2,
  kValuePages = 3,
  kValueErrors = 4,
  kValueSessions = 5,
  kValueVisitors = 6,
  kValueKind = 7,
  kValueKind2 = 8,
  kValuePageViews = 9,
  kValueBytesIn = 10,
  kValueIndex = 12,
  kValueSessionStart = 13,
  kValueLastHit = 14,
  kValueDuration = 15,
  kValueClipLength = 17,
  kValueClipSize = 18,
  kValuePlayTimePerHit = 19,
  kValueTransferRate = 20,
  kValuePercentStreamed = 21,
  kValueMaxConcurrent = 22,
  kValuePacketLoss = 23,
  kValueQuality = 24,
  kValueSecsBuffered = 25,
  kValueForwards = 26,
  kValueRewinds = 27,
  kValueUninterruptedPlays = 28,
  kValuePercentPlayed = 29,
};
int64_t GetStatValue(const StatEntry* e, int32_t code);

// ---- Sorting ----
constexpr int kSortKeyCount = 30;
// The comparison of a sort key (0 to 29): negative when `a` comes first in
// the usual report order (direction 1), positive when `b` does. Three-way.
int CompareStatEntries(int key, const StatEntry* a, const StatEntry* b);
// The same order with equal byte counts reported as equal (keys 1 and 10),
// as the list's selection treats them.
int RankStatEntries(int key, const StatEntry* a, const StatEntry* b);
// True for keys whose comparison is a consistent ranking (not the keys with
// prefix or truncated-difference equality: 12, 21, 23, 29).
bool SortKeyIsRanking(int key);
// The comparison as a QuickSort callback for a key (null for a bad key).
using StatCompareCallback = void* (*)(const void* a, const void* b, int* result);
StatCompareCallback StatSortCallback(int key);

// ---- Entry filters ----
using StatFilter = int (*)(const StatEntry* entry, int position);

int FilterClipAudio(const StatEntry* e, int position);
int FilterClipVideo(const StatEntry* e, int position);
int FilterClips(const StatEntry* e, int position);
int FilterLiveAudio(const StatEntry* e, int position);
int FilterLiveVideo(const StatEntry* e, int position);
int FilterLiveClips(const StatEntry* e, int position);
int FilterClipsPlayed(const StatEntry* e, int position);
int FilterClipsWithSessionStart(const StatEntry* e, int position);
int FilterClipLossVsRate(const StatEntry* e, int position);
