#include "engine/lists/statlist.h"

#include <algorithm>
#include <vector>

#include "common/sort.h"

// The report order of the first N positions is a selection: for each position
// the best of the rest is swapped in, the last of equal entries winning (the
// first with direction 0). For large lists the same swaps are worked out with
// a heap of (rank, position) instead of a scan per position.

namespace {

constexpr int32_t kSelectionLimit = 499;

void SwapEntries(StatEntry* a, StatEntry* b) {
  if (a == b) return;
  StatEntry t = *a;
  *a = *b;
  *b = t;
}

template <typename Compare>
void SelectLiteral(StatEntry* e, int32_t used, int32_t count, int direction, Compare cmp) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < used; ++j) {
      const int c = cmp(&e[best], best, &e[j], j);
      if (direction ? c >= 0 : c < 0) best = j;
    }
    SwapEntries(&e[i], &e[best]);
  }
}

// `cmp` must be a consistent ranking (three-way, transitive). The selection
// runs over `used` slots: slot k is the entry at position slots[k], or at k
// when `slots` is null (slots rise with the positions).
template <typename Compare>
bool SelectFast(StatEntry* e, const int32_t* slots, int32_t used, int32_t count, int direction,
                Compare cmp) {
  auto position = [slots](int32_t k) { return slots ? slots[k] : k; };
  struct Item {
    int32_t id;   // position of the entry when the selection began
    int32_t pos;  // position the entry had when the item was pushed
  };
  std::vector<int32_t> where, at;
  std::vector<Item> heap;
  try {
    where.resize(static_cast<size_t>(used));
    at.resize(static_cast<size_t>(used));
    heap.reserve(static_cast<size_t>(used) + static_cast<size_t>(count));
  } catch (...) {
    return false;
  }
  for (int32_t k = 0; k < used; ++k) {
    where[static_cast<size_t>(k)] = k;
    at[static_cast<size_t>(k)] = k;
    heap.push_back(Item{k, k});
  }
  auto positionOf = [&](int32_t id) { return position(where[static_cast<size_t>(id)]); };
  auto entryOf = [&](int32_t id) { return &e[positionOf(id)]; };
  // lower(a, b): b is picked before a.
  auto lower = [&](const Item& a, const Item& b) {
    const int c = cmp(entryOf(a.id), positionOf(a.id), entryOf(b.id), positionOf(b.id));
    if (c != 0) return direction ? c > 0 : c < 0;
    return direction ? a.pos < b.pos : a.pos > b.pos;
  };
  std::make_heap(heap.begin(), heap.end(), lower);
  for (int32_t i = 0; i < count && !heap.empty(); ++i) {
    Item top;
    for (;;) {
      std::pop_heap(heap.begin(), heap.end(), lower);
      top = heap.back();
      heap.pop_back();
      if (where[static_cast<size_t>(top.id)] == top.pos && top.pos >= i) break;
    }
    const int32_t p = top.pos;
    if (p == i) continue;
    const int32_t x = at[static_cast<size_t>(i)];
    SwapEntries(&e[position(i)], &e[position(p)]);
    at[static_cast<size_t>(i)] = top.id;
    at[static_cast<size_t>(p)] = x;
    where[static_cast<size_t>(top.id)] = i;
    where[static_cast<size_t>(x)] = p;
    heap.push_back(Item{x, p});
    std::push_heap(heap.begin(), heap.end(), lower);
  }
  return true;
}

// The same swaps for a few positions of a long list. An entry past the first
// `count` positions moves only when it is picked, so the picks are the first
// `count` entries or the best `count` of the rest by the order of the
// selection (rank, then position); the selection over those positions alone
// is the selection over the whole list. `rank` must be a consistent ranking.
template <typename Rank>
bool SelectFew(StatEntry* e, int32_t used, int32_t count, int direction, Rank rank) {
  // True when the entry at position p is picked before the one at q.
  auto before = [&](int32_t p, int32_t q) {
    const int c = rank(&e[q], q, &e[p], p);
    if (c != 0) return direction ? c > 0 : c < 0;
    return direction ? q < p : q > p;
  };
  std::vector<int32_t> kept;  // a heap, the last picked on top
  try {
    kept.reserve(static_cast<size_t>(count) * 2);
  } catch (...) {
    return false;
  }
  for (int32_t q = count; q < used; ++q) {
    if (static_cast<int32_t>(kept.size()) < count) {
      kept.push_back(q);
      std::push_heap(kept.begin(), kept.end(), before);
    } else if (before(q, kept.front())) {
      std::pop_heap(kept.begin(), kept.end(), before);
      kept.back() = q;
      std::push_heap(kept.begin(), kept.end(), before);
    }
  }
  for (int32_t i = 0; i < count; ++i) kept.push_back(i);
  std::sort(kept.begin(), kept.end());
  // The selection over the kept positions, the heap way.
  return SelectFast(e, kept.data(), static_cast<int32_t>(kept.size()), count, direction, rank);
}

// Below this much work the plain scan is as quick.
constexpr int64_t kFastSelectionWork = 50000;

template <typename Compare, typename Rank>
void Select(StatEntry* e, int32_t used, int32_t count, int direction, bool ranked, Compare cmp, Rank rank) {
  if (ranked && static_cast<int64_t>(count) * used > kFastSelectionWork) {
    if (used / 2 > count && SelectFew(e, used, count, direction, rank)) return;
    if (SelectFast(e, nullptr, used, count, direction, rank)) return;
  }
  SelectLiteral(e, used, count, direction, cmp);
}

}  // namespace

void SortStatList(StatList* list, int key, int32_t count, int direction) {
  if (!list) return;
  const int32_t used = list->used;
  if (key >= 0 && key < kSortKeyCount && used > 0 && list->entries) {
    if (count <= 0) count = used;
    const int32_t top = count < used ? count : used;
    StatEntry* e = list->entries;
    if (list->filter && count != used) {
      const StatFilter filter = list->filter;
      auto byFilter = [filter](const StatEntry* a, int pa, const StatEntry* b, int pb) {
        return (filter(b, pb) != 0) - (filter(a, pa) != 0);
      };
      Select(e, used, top, direction, true, byFilter, byFilter);
    }
    if (count <= kSelectionLimit) {
      auto literal = [key](const StatEntry* a, int, const StatEntry* b, int) { return CompareStatEntries(key, a, b); };
      auto ranking = [key](const StatEntry* a, int, const StatEntry* b, int) { return RankStatEntries(key, a, b); };
      Select(e, used, top, direction, SortKeyIsRanking(key), literal, ranking);
    } else {
      QuickSort(e, static_cast<size_t>(used), sizeof(StatEntry), StatSortCallback(key), direction);
    }
  }
  list->rebuild = true;
}

// ---- Renaming and rehashing ----

void RenameStats(StatList* list, StatRenameFunction rename) {
  if (!list || !rename) return;
  for (int32_t i = 0; i < list->used; ++i) {
    StatEntry* e = &list->entries[i];
    char buffer[16];
    char renamed[64];
    if (const char* name = rename(GetNameInto(e, buffer), renamed, sizeof renamed)) RenameStat(e, name);
  }
}
