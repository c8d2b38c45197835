// Classification: the names under which the statistics lists count the raw
// texts of a hit. Operating systems and media players by built-in rules;
// browsers, robots and search engines from the definitions file in its
// order; status texts and countries as language strings. Also the
// per-distinct-text memo of the per-line classifications.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- Tables ----
inline constexpr int kOsNameCount = 24;
inline constexpr int kRegionCount = 8;
inline constexpr int kProtocolNameCount = 9;
inline constexpr int kCountryRows = 261;

extern const char* const OsNames[kOsNameCount];
extern const char* const RegionNames[kRegionCount];
extern const char* const ProtocolNames[kProtocolNameCount];

// Operating-system families.
enum : int { kOsFamilyWindows = 1, kOsFamilyMac = 2, kOsFamilyUnix = 3, kOsFamilyOther = 4 };

struct CountryRow {
  char domain[8];     // lower case, NUL-padded
  int32_t stringId;   // language string of the country name
  int32_t region;     // RegionNames code
};
// kCountryRows rows followed by an empty row.
extern const CountryRow CountryTable[kCountryRows + 1];

// ---- Agents ----
// Each of these is worked out once per distinct agent text (the memo below);
// the *Uncached forms do the work itself and give the same results.
struct ClassificationMemo;

// The first definitions-file robot whose pattern occurs in the agent and
// its 1-based number; null and 0 when none does.
const char* FindRobotAgent(ClassificationMemo& memo, const char* agent, int* number);

// The OsNames text of the agent's system; family and code through the
// pointers (either may be null). A null agent is family 4, code 0.
const char* ClassifyOperatingSystemUncached(const char* agent, int* family, int* code);
const char* FindRobotAgentUncached(const char* agent, int* number);
// The robot (and its number) an agent holds, else its browser name (the
// first definitions-file browser whose pattern occurs in the agent, a blank
// and the version behind the pattern when there is one): both from one
// folded copy of the agent, made in `folded`.
void ClassifyAgentPatterns(const char* agent, const char** robot, int* robotNumber, char* browser,
                           size_t browserSize, bool* isBrowser, std::string& folded);
// 1 with the media player's name (and version), else 0.
int ClassifyMediaPlayerUncached(char* out, size_t outSize, const char* agent);

// ---- Referrers ----
// The search phrase of a referrer into out; `query` is the text behind the
// referrer's '?' (found in the referrer when null). out when a phrase was
// found, else null. Worked out once per distinct referrer.
char* ExtractSearchPhrase(ClassificationMemo& memo, char* out, size_t outSize, const char* referrer,
                          const char* query);
char* ExtractSearchPhraseUncached(char* out, size_t outSize, const char* referrer, const char* query);
// Decodes one query value ('+' and %XY) up to '&' or the end; true when the
// result is not empty.
bool DecodeQueryValue(const char* value, char* out, size_t outSize);

// ---- Codes ----
// The language-string description of a status code ("Incomplete/Undefined
// (0)" for codes without one).
const char* StatusCodeMessageId(int status);
// Seconds of a refresh-interval code 0 to 15; a larger value is seconds.
int RefreshIntervalSeconds(int code);

// ---- Countries ----
void BuildCountryIndex();
// Country name (language string) and region of a top-level domain, compared
// exactly (case-insensitive); null and region 0 when unknown.
const char* GetCountryName(const char* domain, int* region);
const CountryRow* GetCountryRow(const char* domain);

// ---- Memo of the per-line classifications ----
inline constexpr size_t kAgentNameSize = 128;

struct AgentClass {
  int osFamily;
  int osCode;
  const char* osName;
  bool isBrowser;
  char browser[kAgentNameSize];
  const char* robot;    // null when no robot pattern occurs
  int robotNumber;
  bool isPlayer;
  char player[kAgentNameSize];
  // HashitName of the system, browser, robot and player names, worked out
  // with the record under the ignore-case setting they were hashed with
  // (0 for a name that is not there).
  int32_t hashedIgnoreCase;
  uint32_t osHash;
  uint32_t browserHash;
  uint32_t robotHash;
  uint32_t playerHash;
};

// Every classification of one agent text, worked out once per distinct
// text of the memo, with the hashes of its names. The record stays valid
// until the next call with the same memo.
const AgentClass* ClassifyAgentCached(ClassificationMemo& memo, const char* agent);
// The same with the ignore-case setting the names are hashed under given
// (the hit path has it already).
const AgentClass* ClassifyAgentCached(ClassificationMemo& memo, const char* agent, int32_t ignoreCase);
// Fills a record without the memo (the same results); `folded` is scratch.
void ClassifyAgent(const char* agent, AgentClass* out, std::string& folded);
// The search phrase of a referrer, worked out once per distinct referrer;
// null when it has none. Valid until the next call with the same memo.
const char* ExtractSearchPhraseCached(ClassificationMemo& memo, const char* referrer);

// The memo of the per-line classifications: a log of millions of lines has
// a few thousand distinct agents and referrers, so each is classified once.
// One per reading thread (a member of its RunContext); it forgets what it
// holds when the definitions are read again.
struct ClassificationMemo {
  // Eight bytes a step: the texts are long and one is hashed on every line.
  // Not declared noexcept: the maps then keep each key's hash with it, and
  // a look-up never hashes the keys it passes again.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
      constexpr uint64_t kMix = 0xFF51AFD7ED558CCDull;
      uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
      const char* p = s.data();
      size_t n = s.size();
      for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        memcpy(&w, p, sizeof w);
        h = (h ^ w) * kMix;
        h ^= h >> 32;
      }
      if (n > 0) {
        uint64_t w = 0;
        memcpy(&w, p, n);
        h = (h ^ w) * kMix;
      }
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  struct Phrase {
    bool found;
    std::string phrase;
  };
  std::unordered_map<std::string, AgentClass, TextHash, std::equal_to<>> agents;
  std::unordered_map<std::string, Phrase, TextHash, std::equal_to<>> referrers;
  uint32_t generation = 0;
  // In front of `agents`: the record of an agent text last found under a
  // quick hash of some of its bytes, checked against the whole text. Most
  // lines find their agent here without hashing all of it.
  struct AgentSlot {
    const std::string* agent;
    AgentClass* record;
  };
  std::vector<AgentSlot> agentSlots;
  // The folded copy of an agent being classified (reused).
  std::string folded;
};

// ---- Names restored after a statistics database is loaded ----
struct StatEntry;
struct StatList;
struct DomainStats;

// Names the entry with the first of `count` texts whose name hash equals the
// entry's; 1 when one did (the entry keeps its name otherwise).
int RestoreNameFromTable(StatEntry* entry, const char* const* table, int count);
int RestoreHourName(StatEntry* entry);
int RestoreWeekdayName(StatEntry* entry);
int RestoreOsName(StatEntry* entry);
// Names an errtoprefs entry by the status code kept in its visitors field.
int RestoreStatusName(StatEntry* entry);
// Takes the name of the entry with the same hash in the other list.
int RestoreNameByHash(StatEntry* entry, StatList* other);
// Sets each entry's index field to its position.
void RenumberStats(StatList* list);
// Points the clients' remembered agent, browser and system at the positions
// of those entries, then renumbers the three lists.
void RemapClientAgents(DomainStats* domain);
