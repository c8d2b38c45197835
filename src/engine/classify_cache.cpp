// The memo of the per-line classifications: a log of millions of lines has a
// few thousand distinct agents and referrers, so each is classified once.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/hash.h"
#include "common/settings_access.h"
#include "engine/classify.h"
#include "settings/definitions.h"

namespace {

// Beyond these many distinct texts the memo starts afresh, so a log of
// endless distinct texts cannot grow it without bound.
constexpr size_t kMaxAgents = 200000;
constexpr size_t kMaxReferrers = 400000;

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct PhraseMemo {
  bool found;
  std::string phrase;
};

// The classification memo: one per thread that classifies lines (the run's
// own and each block worker); dropped when the definitions are read again.
struct ClassificationMemo {
  std::unordered_map<std::string, AgentClass, TextHash, std::equal_to<>> agents;
  std::unordered_map<std::string, PhraseMemo, TextHash, std::equal_to<>> referrers;
  uint32_t generation = 0;
  // The agent asked last: AddHit asks four questions of each line's agent.
  std::string lastAgent;
  AgentClass* lastClass = nullptr;
};

ClassificationMemo& Memo() {
  thread_local ClassificationMemo memo;
  uint32_t generation = GetDefinitions()->generation;
  if (memo.generation != generation) {
    memo.agents.clear();
    memo.referrers.clear();
    memo.lastClass = nullptr;
    memo.generation = generation;
  }
  return memo;
}

void CopyName(char* out, size_t outSize, const char* text) {
  if (!out || outSize == 0) return;
  size_t n = strlen(text);
  if (n >= outSize) n = outSize - 1;
  memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

void ClassifyAgent(const char* agent, AgentClass* out) {
  out->osName = ClassifyOperatingSystemUncached(agent, &out->osFamily, &out->osCode);
  out->browser[0] = '\0';
  ClassifyAgentPatterns(agent, &out->robot, &out->robotNumber, out->browser, sizeof out->browser, &out->isBrowser);
  out->player[0] = '\0';
  out->isPlayer = ClassifyMediaPlayerUncached(out->player, sizeof out->player, agent) != 0;
  out->hashedIgnoreCase = -1;
  out->osHash = out->browserHash = out->robotHash = out->playerHash = 0;
}

namespace {

uint32_t NameHash(const char* name) { return name && name[0] ? HashitName(name, nullptr) : 0; }

// The names' hashes follow the ignore-case setting of the moment.
AgentClass* Hashed(AgentClass* c) {
  const int32_t ignoreCase = SettingIgnoreCase();
  if (c->hashedIgnoreCase == ignoreCase) return c;
  c->osHash = NameHash(c->osName);
  c->browserHash = c->isBrowser ? NameHash(c->browser) : 0;
  c->robotHash = NameHash(c->robot);
  c->playerHash = c->isPlayer ? NameHash(c->player) : 0;
  c->hashedIgnoreCase = ignoreCase;
  return c;
}

}  // namespace

const AgentClass* ClassifyAgentCached(const char* agent) {
  if (!agent) agent = "";
  ClassificationMemo& memo = Memo();
  if (memo.lastClass && memo.lastAgent == agent) return Hashed(memo.lastClass);
  std::string_view key(agent);
  auto it = memo.agents.find(key);
  if (it == memo.agents.end()) {
    if (memo.agents.size() >= kMaxAgents) memo.agents.clear();
    AgentClass result;
    ClassifyAgent(agent, &result);
    it = memo.agents.emplace(std::string(key), result).first;
  }
  memo.lastAgent.assign(key);  // reuses its buffer once long enough
  memo.lastClass = &it->second;
  return Hashed(memo.lastClass);
}

const char* ClassifyOperatingSystem(const char* agent, int* family, int* code) {
  if (!agent) return ClassifyOperatingSystemUncached(agent, family, code);
  const AgentClass* c = ClassifyAgentCached(agent);
  if (family) *family = c->osFamily;
  if (code) *code = c->osCode;
  return c->osName;
}

int ClassifyBrowser(char* out, size_t outSize, const char* agent) {
  if (!agent) return 0;
  const AgentClass* c = ClassifyAgentCached(agent);
  if (!c->isBrowser) return 0;
  CopyName(out, outSize, c->browser);
  return 1;
}

const char* FindRobotAgent(const char* agent, int* number) {
  if (!agent) return FindRobotAgentUncached(agent, number);
  const AgentClass* c = ClassifyAgentCached(agent);
  if (number) *number = c->robotNumber;
  return c->robot;
}

int ClassifyMediaPlayer(char* out, size_t outSize, const char* agent) {
  if (!agent) return 0;
  const AgentClass* c = ClassifyAgentCached(agent);
  if (!c->isPlayer) return 0;
  CopyName(out, outSize, c->player);
  return 1;
}

const char* ExtractSearchPhraseCached(const char* referrer) {
  if (!referrer) return nullptr;
  ClassificationMemo& memo = Memo();
  std::string_view key(referrer);
  auto it = memo.referrers.find(key);
  if (it == memo.referrers.end()) {
    if (memo.referrers.size() >= kMaxReferrers) memo.referrers.clear();
    char phrase[1024];
    PhraseMemo entry;
    entry.found = ExtractSearchPhraseUncached(phrase, sizeof phrase, referrer, nullptr) != nullptr;
    if (entry.found) entry.phrase = phrase;
    it = memo.referrers.emplace(std::string(key), std::move(entry)).first;
  }
  return it->second.found ? it->second.phrase.c_str() : nullptr;
}

char* ExtractSearchPhrase(char* out, size_t outSize, const char* referrer, const char* query) {
  if (!out || outSize == 0 || !referrer) return nullptr;
  const char* mark = strchr(referrer, '?');
  // Only a query that is the referrer's own is answered from the memo.
  if (query && (!mark || query != mark + 1)) return ExtractSearchPhraseUncached(out, outSize, referrer, query);
  const char* phrase = ExtractSearchPhraseCached(referrer);
  if (!phrase) return nullptr;
  CopyName(out, outSize, phrase);
  return out;
}

void ClearClassificationCache() {
  ClassificationMemo& memo = Memo();
  memo.lastClass = nullptr;
  memo.agents.clear();
  memo.referrers.clear();
}

size_t ClassificationCacheSize(size_t* referrers) {
  ClassificationMemo& memo = Memo();
  if (referrers) *referrers = memo.referrers.size();
  return memo.agents.size();
}
