// Analysed domains: everything counted for one log, virtual host, folder,
// client or period, the process-wide table of domains, finding and
// making a domain with the lists its enabled reports need, freeing, the
// table counts the report writers read and the per-entry counter map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"

constexpr int kDomainNameSize = 200;
constexpr int kDomainDisplayNameSize = 128;
constexpr int kDomainTableCounts = 51;

// Per-entry counters: entry name hash -> key -> {count, distinct values}.
struct ClientCounterRecord {
  int32_t count = 0;
  std::set<uint32_t> values;
};
using ClientCounterMap = std::map<uint32_t, ClientCounterRecord>;
using DomainEntryMap = std::map<uint32_t, ClientCounterMap>;

struct DomainStats {
  int32_t index;
  char name[kDomainNameSize];
  char displayName[kDomainDisplayNameSize];
  int64_t bytesRead;  // 64-bit: logs grow past 4 GB
  int16_t formatCode;
  int16_t serverKind;
  double startTime;
  double processingTime;
  int32_t errors;
  int32_t hits;
  int32_t cachedHits;
  int32_t days;
  uint32_t nameHash;
  int32_t badLines;
  int32_t reserved[2];
  int32_t repeatVisitors;
  int32_t temporaryRedirects;
  int32_t notFound;
  int32_t ignoredHits;
  DomainEntryMap* entryMap;
  int64_t bytes;
  int64_t bytesIn;
  int32_t firstDay;  // time of the earliest hit
  int32_t lastDay;   // time of the latest hit

  // Statistics lists, each none until a report needs it.
  StatList* hour;
  StatList* wkday;
  StatList* wdays[7];
  StatList* month;
  StatList* date;
  StatList* users;
  StatList* client;
  StatList* src;
  StatList* secondDomains;
  StatList* countries;
  StatList* orgs;
  StatList* regions;
  StatList* loyalty[3];
  StatList* url;
  StatList* browser;
  StatList* oper;
  StatList* refer;
  StatList* rsite;
  StatList* dir;
  StatList* groups;
  StatList* topdir;
  StatList* type;
  StatList* errtoprefs;
  StatList* errurl;
  StatList* pages;
  StatList* upload;
  StatList* searchstr;
  StatList* searchsite;
  StatList* down;
  StatList* advert;
  StatList* adcamp;
  StatList* robot;
  StatList* mplayers;
  StatList* audio;
  StatList* video;
  StatList* mtypes;
  StatList* prot;
  StatList* http;
  StatList* https;
  StatList* mail;
  StatList* ftp;
  StatList* telnet;
  StatList* realAudio;
  StatList* dns;
  StatList* pop3;
  StatList* others;
  StatList* clusters;
  StatList* broklnk;
  StatList* intbroklnk;
  StatList* unrecagent;
  StatList* vcodec;
  StatList* acodec;
  StatList* cpu;
  StatList* lang;
  StatList* clipProtocols;
  StatList* billing;
  StatList* timeSlots;

  uint8_t exactCase;
  uint8_t webcast;
  PathRecordTable clickPaths;
  int32_t tableCounts[kDomainTableCounts];
  DomainStats* next;
};

// The domains of a run by index. It grows as a split run makes domains, as
// the statistics lists do: no domain is ever turned away. An index past the
// end reads as an empty slot. Names are found through an index by name hash.
class DomainSlots {
 public:
  DomainStats*& operator[](int index);
  int size() const { return static_cast<int>(slots_.size()); }
  DomainStats* const* data() const { return slots_.data(); }
  std::vector<DomainStats*>::iterator begin() { return slots_.begin(); }
  std::vector<DomainStats*>::iterator end() { return slots_.end(); }
  // The domain of that name hash and case flag in the lowest slot up to
  // `highest`; none when there is none.
  DomainStats* Find(uint32_t hash, int exactCase, int highest) const;
  void AddName(DomainStats* domain);
  void RemoveName(const DomainStats* domain);

 private:
  static uint64_t Key(uint32_t hash, int exactCase) { return (uint64_t{hash} << 1) | (exactCase ? 1 : 0); }
  std::vector<DomainStats*> slots_;
  std::unordered_multimap<uint64_t, DomainStats*> names_;
  DomainStats* outside_ = nullptr;  // what a negative index reads and writes
};

// Process-wide domain table (see engine/core/engine_state.h for who writes it).
extern DomainSlots& DomainTable;
extern int32_t HighestDomainIndex;

// "00".."23" (three more "23" behind, then the end) and "Sunday".."Saturday".
extern const char* const HourNames[28];
extern const char* const WeekdayNames[7];

// ---- Domains ----
DomainStats* FindDomain(const char* name, int exactCase);
// Makes the domain in slot `index` (0 or more). A name from log data must be
// made safe first (MakeSafeDomainName); its path tokens are never expanded.
DomainStats* CreateDomain(int index, const char* name, int serverKind, int exactCase,
                          bool nameFromLogData = false);
void DeleteDomain(DomainStats* domain);
void FreeAllDomains();
void ClearDomainStats(DomainStats* domain);
void UpdateDomainTableCounts(DomainStats* domain);
const char* GetDomainSiteUrl(const DomainStats* domain);

// One path component out of a name taken from log data: '/', '\', ':', NUL
// and control bytes become '_', "." and ".." and leading dots too, at most
// kDomainNameSize - 1 bytes. Returns out.
char* MakeSafeDomainName(const char* name, char* out, size_t outSize);

// ---- Entry map ----
ClientCounterMap* GetClientCounters(DomainStats* domain, const StatEntry* entry);
int32_t GetClientCounterValue(const DomainStats* domain, const StatEntry* entry);
int32_t CountClientValues(const ClientCounterMap* map);
void FillStatsFromClientMap(const ClientCounterMap* map, StatList* target, StatList* names);
