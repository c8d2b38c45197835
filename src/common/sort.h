// QuickSort: the in-place sort of large arrays of fixed-size elements.
//
// The random pivots come from the C library generator seeded with 2002 on
// every call, so the same input always sorts to the same order, equal
// elements included (the sort is not stable, but it is repeatable).
#pragma once

#include <cstddef>
#include <cstdlib>

// Writes <0, 0 or >0 to *result as `a` sorts before, with or after `b` in
// ascending order. Returns NULL to go on, anything else to abort the sort.
using QuickSortCompare = void* (*)(const void* a, const void* b, int* result);

struct QuickSortRecord {
  size_t elementSize;
  QuickSortCompare compare;
};

// Sorts `count` elements of `size` bytes; ascending 1 sorts by the
// callback, 0 the other way round. NULL when sorted, else the callback's
// abort pointer (the array is then left partly sorted).
void* QuickSort(void* base, size_t count, size_t size, QuickSortCompare compare, int ascending);

// The same on the range [first, end).
void* QuickSortRange(char* first, char* end, const QuickSortRecord* record, int ascending);

// Exchanges two equal-sized blocks (nothing when they are the same).
void SwapBlocks(void* a, void* b, size_t size);

// The sort itself, over elements that `ops` knows: `ops.size` bytes each,
// `ops.compare(a, b, &r)` as a QuickSortCompare, `ops.swap(a, b)`.
// QuickSortRange runs it through the callback; a caller with one element
// type can run it with the comparison inlined and gets the very same order
// (the same pivots and the same generator calls). Seed the generator first,
// as QuickSort does.
template <typename Ops>
void* QuickSortMedian3With(char* dest, char* a, char* b, char* c, const Ops& ops) {
  int ab = 0, ac = 0, bc = 0;
  if (void* stop = ops.compare(a, b, &ab)) return stop;
  if (void* stop = ops.compare(a, c, &ac)) return stop;
  char* median;
  if ((ab <= 0 && ac >= 0) || (ab >= 0 && ac <= 0)) {
    median = a;  // a lies between b and c
  } else {
    if (void* stop = ops.compare(b, c, &bc)) return stop;
    // a is the smallest or the largest: the median is the nearer of b and c.
    if (ab < 0)
      median = bc <= 0 ? b : c;
    else
      median = bc >= 0 ? b : c;
  }
  if (median != dest) ops.swap(dest, median);
  return nullptr;
}

template <typename Ops>
void* QuickSortRangeWith(char* lo, char* hi, const Ops& ops, int ascending) {
  constexpr size_t kMedianAbove = 24;
  const size_t size = ops.size;
  if (size == 0) return nullptr;
  while (hi > lo && static_cast<size_t>(hi - lo) / size > 1) {
    const size_t n = static_cast<size_t>(hi - lo) / size;
    char* random = lo + static_cast<size_t>(std::rand()) % n * size;
    if (n <= kMedianAbove) {
      ops.swap(lo, random);
    } else if (void* stop = QuickSortMedian3With(lo, lo, lo + n / 2 * size, random, ops)) {
      return stop;
    }

    // Partition against the pivot at lo. Elements equal to the pivot stop
    // both walks in either direction, so runs of equal keys split evenly.
    char* i = lo + size;
    char* j = hi - size;
    for (;;) {
      int r = 0;
      while (i < hi) {
        if (void* stop = ops.compare(i, lo, &r)) return stop;
        if (ascending ? r >= 0 : r <= 0) break;
        i += size;
      }
      while (j > lo) {
        if (void* stop = ops.compare(j, lo, &r)) return stop;
        if (ascending ? r <= 0 : r >= 0) break;
        j -= size;
      }
      if (i >= j) break;
      ops.swap(i, j);
      i += size;
      j -= size;
    }

    if (j == lo) {
      lo += size;  // the pivot is already in place
      continue;
    }
    ops.swap(lo, j);
    // Recurse into the smaller part, go on with the larger one.
    if (j - lo < hi - (j + size)) {
      if (void* stop = QuickSortRangeWith(lo, j, ops, ascending)) return stop;
      lo = j + size;
    } else {
      if (void* stop = QuickSortRangeWith(j + size, hi, ops, ascending)) return stop;
      hi = j;
    }
  }
  return nullptr;
}
