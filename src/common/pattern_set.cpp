#include "common/pattern_set.h"

#include <cctype>
#include <cstring>

namespace {

constexpr uint32_t kPairBuckets = 4096;

uint32_t PairBucket(unsigned char a, unsigned char b) { return (a * 31u + b) & (kPairBuckets - 1); }

// Counting sort of (bucket, id) pairs into start offsets and ids; ids stay
// in list order within a bucket.
void FillBuckets(const std::vector<std::pair<uint32_t, uint32_t>>& items, uint32_t buckets,
                 std::vector<uint32_t>* start, std::vector<uint32_t>* ids) {
  start->assign(buckets + 1, 0);
  for (const auto& [bucket, id] : items) ++(*start)[bucket + 1];
  for (uint32_t b = 0; b < buckets; ++b) (*start)[b + 1] += (*start)[b];
  ids->assign(items.size(), 0);
  std::vector<uint32_t> next(start->begin(), start->end() - 1);
  for (const auto& [bucket, id] : items) (*ids)[next[bucket]++] = id;
}

}  // namespace

void BuildNoCasePatternSet(NoCasePatternSet* set, const std::vector<const std::string*>& patterns) {
  for (int c = 0; c < 256; ++c) set->lower[c] = static_cast<unsigned char>(std::tolower(c));
  set->patterns.clear();
  std::vector<std::pair<uint32_t, uint32_t>> pairs, bytes;
  for (const std::string* p : patterns) {
    const uint32_t id = static_cast<uint32_t>(set->patterns.size());
    // Text after a NUL is never compared (the text ends there).
    std::string folded(p->c_str());
    for (char& c : folded) c = static_cast<char>(set->lower[static_cast<unsigned char>(c)]);
    if (folded.size() >= 2)
      pairs.emplace_back(PairBucket(static_cast<unsigned char>(folded[0]), static_cast<unsigned char>(folded[1])), id);
    else if (folded.size() == 1)
      bytes.emplace_back(static_cast<unsigned char>(folded[0]), id);
    set->patterns.push_back(std::move(folded));
  }
  FillBuckets(pairs, kPairBuckets, &set->pairStart, &set->pairIds);
  FillBuckets(bytes, 256, &set->byteStart, &set->byteIds);
}

void FoldText(const NoCasePatternSet& set, const char* text, std::string* out) {
  out->assign(text ? text : "");
  for (char& c : *out) c = static_cast<char>(set.lower[static_cast<unsigned char>(c)]);
}

int FindFirstPattern(const NoCasePatternSet& set, const std::string& folded, size_t* at) {
  if (set.pairStart.empty()) return -1;
  const size_t n = folded.size();
  const auto* t = reinterpret_cast<const unsigned char*>(folded.data());
  uint32_t best = UINT32_MAX;
  size_t bestAt = 0;
  // Left to right, so the first time a pattern is seen is where it first
  // occurs; ids run in list order, so a bucket is left at the first id not
  // below the best so far.
  for (size_t i = 0; i < n && best != 0; ++i) {
    for (uint32_t k = set.byteStart[t[i]], e = set.byteStart[t[i] + 1]; k < e; ++k) {
      const uint32_t id = set.byteIds[k];
      if (id >= best) break;
      best = id;
      bestAt = i;
    }
    if (i + 1 >= n) break;
    const uint32_t bucket = PairBucket(t[i], t[i + 1]);
    for (uint32_t k = set.pairStart[bucket], e = set.pairStart[bucket + 1]; k < e; ++k) {
      const uint32_t id = set.pairIds[k];
      if (id >= best) break;
      const std::string& p = set.patterns[id];
      if (p.size() <= n - i && memcmp(t + i, p.data(), p.size()) == 0) {
        best = id;
        bestAt = i;
        break;
      }
    }
  }
  if (best == UINT32_MAX) return -1;
  if (at) *at = bestAt;
  return static_cast<int>(best);
}
