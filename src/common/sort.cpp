/*
 * Checks and seeds a sort, then picks element operations by size and runs the header's template
 * with them. A non-null pointer from the callback passes back unchanged through every level. Only
 * QuickSort seeds the generator; a direct QuickSortRange call goes on from its current state.
 */
#include "common/sort.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void SwapBlocks(void* a, void* b, size_t size) {
  if (a == b) return;
  unsigned char* x = static_cast<unsigned char*>(a);
  unsigned char* y = static_cast<unsigned char*>(b);
  while (size >= 8) {
    // memcpy lets the blocks have any alignment; 12-byte elements take one 8-byte step, then four
    // single bytes.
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

namespace {

// Elements of Size bytes (Size 0: of the record's size) compared through the
// record's callback; the common sizes are swapped with a few moves.
template <size_t Size>
struct RecordOps {
  size_t size;
  QuickSortCompare callback;
  explicit RecordOps(const QuickSortRecord* record)
      : size(Size ? Size : record->elementSize), callback(record->compare) {}
  void* compare(const char* a, const char* b, int* result) const { return callback(a, b, result); }
  void swap(char* a, char* b) const {
    if constexpr (Size == 0) {
      SwapBlocks(a, b, size);
    } else {
      // The sort may pick the element at lo as its own pivot, and memcpy must not be given
      // overlapping blocks.
      if (a == b) return;
      unsigned char t[Size];
      std::memcpy(t, a, Size);
      std::memcpy(a, b, Size);
      std::memcpy(b, t, Size);
    }
  }
};

}  // namespace

void* QuickSortRange(char* lo, char* hi, const QuickSortRecord* record, int ascending) {
  switch (record->elementSize) {
    case 0: return nullptr;
    case 8: return QuickSortRangeWith(lo, hi, RecordOps<8>(record), ascending);
    case 16: return QuickSortRangeWith(lo, hi, RecordOps<16>(record), ascending);
    case 20: return QuickSortRangeWith(lo, hi, RecordOps<20>(record), ascending);
    case 24: return QuickSortRangeWith(lo, hi, RecordOps<24>(record), ascending);
    default: return QuickSortRangeWith(lo, hi, RecordOps<0>(record), ascending);
  }
}

void* QuickSort(void* base, size_t count, size_t size, QuickSortCompare compare, int ascending) {
  // Runs before the argument checks, so even a call that sorts nothing restarts the process-wide
  // rand sequence.
  std::srand(2002);
  if (!base || !compare || count < 2 || size == 0) return nullptr;
  QuickSortRecord record{size, compare};
  char* first = static_cast<char*>(base);
  return QuickSortRange(first, first + count * size, &record, ascending);
}
