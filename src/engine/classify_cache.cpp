// The memo of the per-line classifications (ClassificationMemo, classify.h).
#include <cstring>
#include <string>
#include <string_view>

#include "common/hash.h"
#include "common/settings_access.h"
#include "engine/classify.h"
#include "settings/definitions.h"

namespace {

// Beyond these many distinct texts the memo starts afresh, so a log of
// endless distinct texts cannot grow it without bound.
constexpr size_t kMaxAgents = 200000;
constexpr size_t kMaxReferrers = 400000;

// The memo, emptied first when the definitions were read again.
ClassificationMemo& Current(ClassificationMemo& memo) {
  // The generation number stands for one reading of the definitions; a different number makes
  // every stored answer stale, so both maps go at once.
  uint32_t generation = GetDefinitions()->generation;
  if (memo.generation != generation) {
    memo.agents.clear();
    memo.referrers.clear();
    // lastClass points into the agents map, so it must be dropped whenever that map is emptied.
    // lastAgent may stay as it is, since it is read only when lastClass is set.
    memo.lastClass = nullptr;
    memo.generation = generation;
  }
  return memo;
}

// Text that does not fit is cut to outSize - 1 bytes: ten bytes into a buffer of eight leave seven
// and the terminator. The text itself must not be null.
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
  // -1 marks the hashes as not yet made; Hashed fills them in when the entry is first handed out.
  out->hashedIgnoreCase = -1;
  out->osHash = out->browserHash = out->robotHash = out->playerHash = 0;
}

namespace {

uint32_t NameHash(const char* name) { return name && name[0] ? HashitName(name, nullptr) : 0; }

// The names' hashes follow the ignore-case setting of the moment.
AgentClass* Hashed(AgentClass* c) {
  const int32_t ignoreCase = SettingIgnoreCase();
  // A changed ignore-case setting renews only the hashes; the classification beside them is kept.
  if (c->hashedIgnoreCase == ignoreCase) return c;
  c->osHash = NameHash(c->osName);
  c->browserHash = c->isBrowser ? NameHash(c->browser) : 0;
  c->robotHash = NameHash(c->robot);
  c->playerHash = c->isPlayer ? NameHash(c->player) : 0;
  c->hashedIgnoreCase = ignoreCase;
  return c;
}

}  // namespace

// The result points into the memo and holds until the agents map is emptied, by a new generation
// or by reaching kMaxAgents. Key and value addresses are kept between calls, so the map must not
// move its entries when it grows.
const AgentClass* ClassifyAgentCached(ClassificationMemo& memo, const char* agent) {
  if (!agent) agent = "";
  Current(memo);
  // A run of hits with the same agent is answered here without a map look-up.
  if (memo.lastClass && *memo.lastAgent == agent) return Hashed(memo.lastClass);
  std::string_view key(agent);
  auto it = memo.agents.find(key);
  if (it == memo.agents.end()) {
    // This leaves lastClass pointing at a removed entry until it is set again below, so nothing in
    // between may read it.
    if (memo.agents.size() >= kMaxAgents) memo.agents.clear();
    AgentClass result;
    ClassifyAgent(agent, &result, memo.folded);
    it = memo.agents.emplace(std::string(key), result).first;
  }
  memo.lastAgent = &it->first;
  memo.lastClass = &it->second;
  return Hashed(memo.lastClass);
}

const char* FindRobotAgent(ClassificationMemo& memo, const char* agent, int* number) {
  // Null goes straight to the uncached search, because ClassifyAgentCached would turn it into an
  // empty text.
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
    // A referrer without a phrase is stored too, with found false, so it is not parsed again on
    // its next hit.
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
