// The memo of the per-line classifications (ClassificationMemo, classify.h).
#include <cstring>
#include <string>
#include <string_view>

#include "common/hash.h"
#include "common/settings_access.h"
#include "engine/classify/classify.h"
#include "settings/definitions.h"

namespace {

// Beyond these many distinct texts the memo starts afresh, so a log of
// endless distinct texts cannot grow it without bound.
constexpr size_t kMaxAgents = 200000;
constexpr size_t kMaxReferrers = 400000;

[[gnu::noinline]] void Empty(ClassificationMemo& memo, uint32_t generation) {
  memo.agents.clear();
  memo.referrers.clear();
  memo.agentSlots.clear();
  memo.generation = generation;
}

// The memo, emptied first when the definitions were read again (checked
// in line: it is asked on every hit).
inline ClassificationMemo& Current(ClassificationMemo& memo) {
  const uint32_t generation = GetDefinitions()->generation;
  if (memo.generation != generation) Empty(memo, generation);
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

void ClassifyAgent(const char* agent, AgentClass* out, std::string& folded) {
  out->osName = ClassifyOperatingSystemUncached(agent, &out->osFamily, &out->osCode);
  out->browser[0] = '\0';
  ClassifyAgentPatterns(agent, &out->robot, &out->robotNumber, out->browser, sizeof out->browser, &out->isBrowser,
                        folded);
  out->player[0] = '\0';
  out->isPlayer = ClassifyMediaPlayerUncached(out->player, sizeof out->player, agent) != 0;
  out->hashedIgnoreCase = -1;
  out->osHash = out->browserHash = out->robotHash = out->playerHash = 0;
}

namespace {

uint32_t NameHash(const char* name) { return name && name[0] ? HashitName(name, nullptr) : 0; }

[[gnu::noinline]] void HashNames(AgentClass* c, int32_t ignoreCase) {
  c->osHash = NameHash(c->osName);
  c->browserHash = c->isBrowser ? NameHash(c->browser) : 0;
  c->robotHash = NameHash(c->robot);
  c->playerHash = c->isPlayer ? NameHash(c->player) : 0;
  c->hashedIgnoreCase = ignoreCase;
}

// The names' hashes follow the ignore-case setting of the moment.
inline AgentClass* Hashed(AgentClass* c, int32_t ignoreCase) {
  if (c->hashedIgnoreCase != ignoreCase) HashNames(c, ignoreCase);
  return c;
}

constexpr size_t kAgentSlots = 4096;

// Eight bytes at `at` of a text of n >= 8 bytes.
uint64_t WordAt(const char* text, size_t at) {
  uint64_t w;
  memcpy(&w, text + at, sizeof w);
  return w;
}

// The quick hash of an agent text: its length and eight words spread over
// it (agents of one log differ mostly in versions, anywhere in the text).
size_t AgentSlotOf(const char* agent, size_t n) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = n * kMul;
  if (n < 8) {
    uint64_t w = 0;
    memcpy(&w, agent, n);
    h = (h ^ w) * kMul;
  } else {
    const size_t step = (n - 8) / 7;
    for (size_t i = 0; i < 7; ++i) h = (h ^ WordAt(agent, i * step)) * kMul;
    h = (h ^ WordAt(agent, n - 8)) * kMul;
  }
  return static_cast<size_t>(h >> 52) & (kAgentSlots - 1);
}

}  // namespace

const AgentClass* ClassifyAgentCached(ClassificationMemo& memo, const char* agent) {
  return ClassifyAgentCached(memo, agent, SettingIgnoreCase());
}

const AgentClass* ClassifyAgentCached(ClassificationMemo& memo, const char* agent, int32_t ignoreCase) {
  if (!agent) agent = "";
  Current(memo);
  const size_t n = strlen(agent);
  if (memo.agentSlots.empty()) memo.agentSlots.assign(kAgentSlots, ClassificationMemo::AgentSlot{nullptr, nullptr});
  ClassificationMemo::AgentSlot& slot = memo.agentSlots[AgentSlotOf(agent, n)];
  if (slot.agent && slot.agent->size() == n && memcmp(slot.agent->data(), agent, n) == 0)
    return Hashed(slot.record, ignoreCase);
  std::string_view key(agent, n);
  auto it = memo.agents.find(key);
  if (it == memo.agents.end()) {
    if (memo.agents.size() >= kMaxAgents) {
      memo.agents.clear();
      memo.agentSlots.assign(kAgentSlots, ClassificationMemo::AgentSlot{nullptr, nullptr});
    }
    AgentClass result;
    ClassifyAgent(agent, &result, memo.folded);
    it = memo.agents.emplace(std::string(key), result).first;
  }
  slot = {&it->first, &it->second};
  return Hashed(&it->second, ignoreCase);
}

const char* FindRobotAgent(ClassificationMemo& memo, const char* agent, int* number) {
  if (!agent) return FindRobotAgentUncached(agent, number);
  const AgentClass* c = ClassifyAgentCached(memo, agent);
  if (number) *number = c->robotNumber;
  return c->robot;
}

const char* ExtractSearchPhraseCached(ClassificationMemo& memo, const char* referrer) {
  if (!referrer) return nullptr;
  Current(memo);
  std::string_view key(referrer);
  auto it = memo.referrers.find(key);
  if (it == memo.referrers.end()) {
    if (memo.referrers.size() >= kMaxReferrers) memo.referrers.clear();
    char phrase[1024];
    ClassificationMemo::Phrase entry;
    entry.found = ExtractSearchPhraseUncached(phrase, sizeof phrase, referrer, nullptr) != nullptr;
    if (entry.found) entry.phrase = phrase;
    it = memo.referrers.emplace(std::string(key), std::move(entry)).first;
  }
  return it->second.found ? it->second.phrase.c_str() : nullptr;
}

char* ExtractSearchPhrase(ClassificationMemo& memo, char* out, size_t outSize, const char* referrer,
                          const char* query) {
  if (!out || outSize == 0 || !referrer) return nullptr;
  const char* mark = strchr(referrer, '?');
  // Only a query that is the referrer's own is answered from the memo.
  if (query && (!mark || query != mark + 1)) return ExtractSearchPhraseUncached(out, outSize, referrer, query);
  const char* phrase = ExtractSearchPhraseCached(memo, referrer);
  if (!phrase) return nullptr;
  CopyName(out, outSize, phrase);
  return out;
}
