#include "common/sort.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMedianAbove = 24;

}  // namespace

void SwapBlocks(void* a, void* b, size_t size) {
  if (a == b) return;
  unsigned char* x = static_cast<unsigned char*>(a);
  unsigned char* y = static_cast<unsigned char*>(b);
  while (size >= 8) {
    uint64_t t, u;
    std::memcpy(&t, x, 8);
    std::memcpy(&u, y, 8);
    std::memcpy(x, &u, 8);
    std::memcpy(y, &t, 8);
    x += 8;
    y += 8;
    size -= 8;
  }
  while (size--) {
    unsigned char t = *x;
    *x++ = *y;
    *y++ = t;
  }
}

void* QuickSortMedian3(char* dest, char* a, char* b, char* c, const QuickSortRecord* record) {
  int ab = 0, ac = 0, bc = 0;
  if (void* stop = record->compare(a, b, &ab)) return stop;
  if (void* stop = record->compare(a, c, &ac)) return stop;
  char* median;
  if ((ab <= 0 && ac >= 0) || (ab >= 0 && ac <= 0)) {
    median = a;  // a lies between b and c
  } else {
    if (void* stop = record->compare(b, c, &bc)) return stop;
    // a is the smallest or the largest: the median is the nearer of b and c.
    if (ab < 0)
      median = bc <= 0 ? b : c;
    else
      median = bc >= 0 ? b : c;
  }
  if (median != dest) SwapBlocks(dest, median, record->elementSize);
  return nullptr;
}

namespace {

// Exchanges two elements of Size bytes (Size 0: of `size` bytes).
template <size_t Size>
inline void SwapElements(void* a, void* b, size_t size) {
  if constexpr (Size == 0) {
    SwapBlocks(a, b, size);
  } else {
    if (a == b) return;
    unsigned char t[Size];
    std::memcpy(t, a, Size);
    std::memcpy(a, b, Size);
    std::memcpy(b, t, Size);
  }
}

// The sort, with the element size fixed at compile time for the common
// sizes (Size 0: taken from the record), so that swaps are a few moves.
template <size_t Size>
void* SortRange(char* lo, char* hi, const QuickSortRecord* record, int ascending) {
  const size_t size = Size ? Size : record->elementSize;
  while (hi > lo && static_cast<size_t>(hi - lo) / size > 1) {
    const size_t n = static_cast<size_t>(hi - lo) / size;
    char* random = lo + static_cast<size_t>(std::rand()) % n * size;
    if (n <= kMedianAbove) {
      SwapElements<Size>(lo, random, size);
    } else if (void* stop = QuickSortMedian3(lo, lo, lo + n / 2 * size, random, record)) {
      return stop;
    }

    // Partition against the pivot at lo. Elements equal to the pivot stop
    // both walks in either direction, so runs of equal keys split evenly.
    char* i = lo + size;
    char* j = hi - size;
    for (;;) {
      int r = 0;
      while (i < hi) {
        if (void* stop = record->compare(i, lo, &r)) return stop;
        if (ascending ? r >= 0 : r <= 0) break;
        i += size;
      }
      while (j > lo) {
        if (void* stop = record->compare(j, lo, &r)) return stop;
        if (ascending ? r <= 0 : r >= 0) break;
        j -= size;
      }
      if (i >= j) break;
      SwapElements<Size>(i, j, size);
      i += size;
      j -= size;
    }

    if (j == lo) {
      lo += size;  // the pivot is already in place
      continue;
    }
    SwapElements<Size>(lo, j, size);
    // Recurse into the smaller part, go on with the larger one.
    if (j - lo < hi - (j + size)) {
      if (void* stop = SortRange<Size>(lo, j, record, ascending)) return stop;
      lo = j + size;
    } else {
      if (void* stop = SortRange<Size>(j + size, hi, record, ascending)) return stop;
      hi = j;
    }
  }
  return nullptr;
}

}  // namespace

void* QuickSortRange(char* lo, char* hi, const QuickSortRecord* record, int ascending) {
  switch (record->elementSize) {
    case 0: return nullptr;
    case 8: return SortRange<8>(lo, hi, record, ascending);
    case 16: return SortRange<16>(lo, hi, record, ascending);
    case 20: return SortRange<20>(lo, hi, record, ascending);
    case 24: return SortRange<24>(lo, hi, record, ascending);
    default: return SortRange<0>(lo, hi, record, ascending);
  }
}

void* QuickSort(void* base, size_t count, size_t size, QuickSortCompare compare, int ascending) {
  std::srand(2002);
  if (!base || !compare || count < 2 || size == 0) return nullptr;
  QuickSortRecord record{size, compare};
  char* first = static_cast<char*>(base);
  return QuickSortRange(first, first + count * size, &record, ascending);
}
