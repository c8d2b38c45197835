#include "engine/hits/name_ids.h"

#include <algorithm>
#include <cstring>

#include "common/hash.h"

namespace {

constexpr size_t kFirstSlots = 1024;

// The slot key of a name without a given hash: a quick hash of the bytes,
// eight at a time, stands in for the name hash proper (HashitName is worked
// out once per name of the batch). The last bytes are read as two words of
// four that may overlap (or, below four, as the first, middle and last byte):
// a fixed number of loads where a copy of the odd bytes was a call.
uint32_t TextKey(const StatList* list, const char* name, size_t length) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = reinterpret_cast<uintptr_t>(list) * kMul;
  h ^= length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, name + i, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  const size_t rest = length - i;
  if (rest > 0) {
    const auto* p = reinterpret_cast<const unsigned char*>(name + i);
    uint64_t word;
    if (rest >= 4) {
      uint32_t first, last;
      memcpy(&first, p, 4);
      memcpy(&last, p + rest - 4, 4);
      word = (static_cast<uint64_t>(first) << 32) | last;
    } else {
      word = (static_cast<uint64_t>(p[0]) << 16) | (static_cast<uint64_t>(p[rest / 2]) << 8) | p[rest - 1];
    }
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Texts of one known length alike, eight bytes at a time: names are short,
// and a call of memcmp cost more than the comparing.
bool SameBytes(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    memcpy(&x, a + i, 8);
    memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

int32_t BatchNameIds::InternText(std::vector<char>& text, const StatList* list, const char* name, bool hashGiven,
                                 uint32_t* hash, uint32_t* offset) {
  if (stale_) {
    // Cleared here rather than by the thread that counted the batch: a
    // sequential pass brings the table into this thread's cache at once,
    // where each first probe would miss on its own.
    if (slots_.empty()) slots_.resize(kFirstSlots);
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    stale_ = false;
    if (hashGiven) return Intern(text, list, name, true, hash, offset);
  }
  const size_t length = strlen(name);
  const uint32_t key = TextKey(list, name, length);
  const size_t mask = slots_.size() - 1;
  size_t s = key & mask;
  for (; slots_[s].id1 != 0; s = (s + 1) & mask) {
    if (slots_[s].key != key) continue;
    const Name& n = names_[static_cast<size_t>(slots_[s].id1 - 1)];
    if (n.list == list && !n.hashGiven && n.length == length && SameBytes(text.data() + n.offset, name, length)) {
      *hash = n.hash;
      *offset = n.offset;
      return slots_[s].id1 - 1;
    }
  }
  *hash = HashitName(name, nullptr);
  return Add(text, list, name, length, false, *hash, key, s, offset);
}

int32_t BatchNameIds::Add(std::vector<char>& text, const StatList* list, const char* name, size_t length,
                          bool hashGiven, uint32_t hash, uint32_t key, size_t slot, uint32_t* offset) {
  *offset = static_cast<uint32_t>(text.size());
  text.insert(text.end(), name, name + length + 1);
  const auto id = static_cast<int32_t>(names_.size());
  names_.push_back(Name{list, *offset, static_cast<uint32_t>(length), hash, hashGiven});
  slots_[slot] = Slot{key, id + 1};
  if (names_.size() * 2 > slots_.size()) Grow();
  return id;
}

void BatchNameIds::Grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{0, 0});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& from : old) {
    if (from.id1 == 0) continue;
    size_t s = from.key & mask;
    while (slots_[s].id1 != 0) s = (s + 1) & mask;
    slots_[s] = from;
  }
}

void BatchNameIds::Clear() {
  if (names_.empty()) return;
  names_.clear();
  stale_ = true;
}
