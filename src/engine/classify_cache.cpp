// The memo of the per-line classifications: a log of millions of lines has a
// few thousand distinct agents and referrers, so each is classified once.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The classification memo: process-wide, used only by the thread of the
// processing run; dropped when the definitions are read again.
struct ClassificationMemo {
  std::unordered_map<std::string, AgentClass, TextHash, std::equal_to<>> agents;
  std::unordered_map<std::string, PhraseMemo, TextHash, std::equal_to<>> referrers;
  uint32_t generation = 0;
};

ClassificationMemo& Memo() {
  static ClassificationMemo memo;
  uint32_t generation = GetDefinitions()->generation;
  if (memo.generation != generation) {
    memo.agents.clear();
    memo.referrers.clear();
    memo.generation = generation;
  }
  return memo;
}

}  // namespace

void ClassifyAgent(const char* agent, AgentClass* out) {
  out->osName = ClassifyOperatingSystem(agent, &out->osFamily, &out->osCode);
  out->browser[0] = '\0';
  out->isBrowser = ClassifyBrowser(out->browser, sizeof out->browser, agent) != 0;
  out->robot = FindRobotAgent(agent, &out->robotNumber);
  out->player[0] = '\0';
  out->isPlayer = ClassifyMediaPlayer(out->player, sizeof out->player, agent) != 0;
}

const AgentClass* ClassifyAgentCached(const char* agent) {
  if (!agent) agent = "";
  ClassificationMemo& memo = Memo();
  std::string_view key(agent);
  auto it = memo.agents.find(key);
  if (it != memo.agents.end()) return &it->second;
  if (memo.agents.size() >= kMaxAgents) memo.agents.clear();
  AgentClass result;
  ClassifyAgent(agent, &result);
  return &memo.agents.emplace(std::string(key), result).first->second;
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
    entry.found = ExtractSearchPhrase(phrase, sizeof phrase, referrer, nullptr) != nullptr;
    if (entry.found) entry.phrase = phrase;
    it = memo.referrers.emplace(std::string(key), std::move(entry)).first;
  }
  return it->second.found ? it->second.phrase.c_str() : nullptr;
}

void ClearClassificationCache() {
  ClassificationMemo& memo = Memo();
  memo.agents.clear();
  memo.referrers.clear();
}

size_t ClassificationCacheSize(size_t* referrers) {
  ClassificationMemo& memo = Memo();
  if (referrers) *referrers = memo.referrers.size();
  return memo.agents.size();
}
