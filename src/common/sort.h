// QuickSort: the in-place sort of large arrays of fixed-size elements.
//
// The random pivots come from the C library generator seeded with 2002 on
// every call, so the same input always sorts to the same order, equal
// elements included (the sort is not stable, but it is repeatable).
#pragma once

#include <cstddef>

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

// Moves the median of the three elements to `dest`; NULL or the abort
// pointer.
void* QuickSortMedian3(char* dest, char* a, char* b, char* c, const QuickSortRecord* record);

// Exchanges two equal-sized blocks (nothing when they are the same).
void SwapBlocks(void* a, void* b, size_t size);
