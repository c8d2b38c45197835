#include "engine/name_ids.h"

#include <algorithm>
#include <cstring>

#include "common/hash.h"

namespace {

constexpr size_t kFirstSlots = 1024;

// The slot key. A given name hash already spreads the names (their length
// is not measured then); otherwise a quick hash of the bytes, eight at a
// time, stands in for it (the name hash proper, HashitName, is worked out
// once per name of the batch).
uint32_t KeyOf(const StatList* list, const char* name, size_t length, bool hashGiven, uint32_t hash) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = reinterpret_cast<uintptr_t>(list) * kMul;
  if (hashGiven) {
    h = (h ^ hash) * kMul;
    return static_cast<uint32_t>(h >> 32);
  }
  h ^= length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, name + i, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  if (i < length) {
    uint64_t word = 0;
    memcpy(&word, name + i, length - i);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

int32_t BatchNameIds::Intern(std::vector<char>& text, const StatList* list, const char* name, bool hashGiven,
                             uint32_t* hash, uint32_t* offset) {
  if (stale_) {
    // Cleared here rather than by the thread that counted the batch: a
    // sequential pass brings the table into this thread's cache at once,
    // where each first probe would miss on its own.
    if (slots_.empty()) slots_.resize(kFirstSlots);
    std::fill(slots_.begin(), slots_.end(), 0);
    stale_ = false;
  }
  // With the hash given, a name met before is compared once and never
  // measured.
  size_t length = hashGiven ? 0 : strlen(name);
  const uint32_t key = KeyOf(list, name, length, hashGiven, *hash);
  const size_t mask = slots_.size() - 1;
  size_t s = key & mask;
  for (; slots_[s] != 0; s = (s + 1) & mask) {
    const Name& n = names_[static_cast<size_t>(slots_[s] - 1)];
    if (n.keyHash != key || n.list != list || n.hashGiven != hashGiven) continue;
    const char* kept = text.data() + n.offset;
    if (hashGiven ? n.hash == *hash && strcmp(kept, name) == 0
                  : n.length == length && memcmp(kept, name, length) == 0) {
      *hash = n.hash;
      *offset = n.offset;
      return slots_[s] - 1;
    }
  }
  if (hashGiven) length = strlen(name);
  else *hash = HashitName(name, nullptr);
  *offset = static_cast<uint32_t>(text.size());
  text.insert(text.end(), name, name + length + 1);
  const auto id = static_cast<int32_t>(names_.size());
  names_.push_back(Name{list, *offset, static_cast<uint32_t>(length), *hash, key, hashGiven});
  slots_[s] = id + 1;
  if (names_.size() * 2 > slots_.size()) Grow();
  return id;
}

void BatchNameIds::Grow() {
  slots_.assign(slots_.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (size_t id = 0; id < names_.size(); ++id) {
    size_t s = names_[id].keyHash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<int32_t>(id) + 1;
  }
}

void BatchNameIds::Clear() {
  if (names_.empty()) return;
  names_.clear();
  stale_ = true;
}
