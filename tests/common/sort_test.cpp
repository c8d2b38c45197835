#include "common/sort.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Row {
  int key;
  int id;  // tells equal keys apart
};

int g_calls = 0;

void* CompareKey(const void* a, const void* b, int* result) {
  ++g_calls;
  int x = static_cast<const Row*>(a)->key, y = static_cast<const Row*>(b)->key;
  *result = x < y ? -1 : (x > y ? 1 : 0);
  return nullptr;
}

int g_abortAfter = 0;
int g_abortToken = 0;

void* CompareAbortAfter(const void* a, const void* b, int* result) {
  CompareKey(a, b, result);
  return g_calls >= g_abortAfter ? &g_abortToken : nullptr;
}

std::vector<Row> MakeRows(size_t n, int distinctKeys, unsigned seed) {
  std::vector<Row> rows(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    rows[i] = {static_cast<int>((x >> 8) % static_cast<uint32_t>(distinctKeys)),
               static_cast<int>(i)};
  }
  return rows;
}

std::vector<int> Ids(const std::vector<Row>& rows) {
  std::vector<int> ids;
  for (const Row& r : rows) ids.push_back(r.id);
  return ids;
}

TEST(QuickSort, SortsBothDirections) {
  // Sizes on both sides of the median-of-three threshold.
  for (size_t n : {2u, 3u, 24u, 25u, 26u, 1000u, 20000u}) {
    for (int distinct : {1, 3, 1000000}) {
      std::vector<Row> rows = MakeRows(n, distinct, static_cast<unsigned>(n));
      std::vector<Row> down = rows;
      EXPECT_EQ(QuickSort(rows.data(), rows.size(), sizeof(Row), CompareKey, 1), nullptr);
      EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                                 [](const Row& a, const Row& b) { return a.key < b.key; }))
          << n << " " << distinct;
      EXPECT_EQ(QuickSort(down.data(), down.size(), sizeof(Row), CompareKey, 0), nullptr);
      EXPECT_TRUE(std::is_sorted(down.begin(), down.end(),
                                 [](const Row& a, const Row& b) { return a.key > b.key; }))
          << n << " " << distinct;
      // Nothing lost or duplicated.
      std::vector<int> ids = Ids(rows);
      std::sort(ids.begin(), ids.end());
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(ids[i], static_cast<int>(i));
    }
  }
}

TEST(QuickSort, EqualKeysComeOutInTheSameOrderEveryRun) {
  std::vector<Row> input = MakeRows(5000, 7, 42);
  for (int ascending : {1, 0}) {
    std::vector<Row> first = input, second = input;
    QuickSort(first.data(), first.size(), sizeof(Row), CompareKey, ascending);
    std::srand(12345);  // other users of the generator do not change the order
    (void)std::rand();
    QuickSort(second.data(), second.size(), sizeof(Row), CompareKey, ascending);
    EXPECT_EQ(Ids(first), Ids(second));
  }
}

TEST(QuickSort, ManyEqualKeysStayFast) {
  // All keys equal: the partition must split evenly in both directions.
  for (int ascending : {1, 0}) {
    std::vector<Row> rows = MakeRows(100000, 1, 1);
    g_calls = 0;
    QuickSort(rows.data(), rows.size(), sizeof(Row), CompareKey, ascending);
    EXPECT_LT(g_calls, 5000000) << ascending;
  }
}

TEST(QuickSort, TrivialInputsNeverCallBack) {
  g_calls = 0;
  Row one{1, 0};
  EXPECT_EQ(QuickSort(&one, 1, sizeof(Row), CompareKey, 1), nullptr);
  EXPECT_EQ(QuickSort(&one, 0, sizeof(Row), CompareKey, 1), nullptr);
  EXPECT_EQ(g_calls, 0);
}

TEST(QuickSort, AbortPointerComesBackUnchanged) {
  for (int after : {1, 30, 500}) {
    std::vector<Row> rows = MakeRows(300, 50, 9);
    g_calls = 0;
    g_abortAfter = after;
    EXPECT_EQ(QuickSort(rows.data(), rows.size(), sizeof(Row), CompareAbortAfter, 1),
              &g_abortToken);
    EXPECT_EQ(g_calls, after);  // nothing compared after the abort
  }
}

TEST(QuickSort, MedianOfThree) {
  QuickSortRecord record{sizeof(Row), CompareKey};
  int orders[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
  for (auto& o : orders) {
    Row r[3] = {{o[0], 0}, {o[1], 1}, {o[2], 2}};
    EXPECT_EQ(testsupport::QuickSortMedian3(reinterpret_cast<char*>(&r[0]), reinterpret_cast<char*>(&r[0]),
                                            reinterpret_cast<char*>(&r[1]), reinterpret_cast<char*>(&r[2]),
                                            &record),
              nullptr);
    EXPECT_EQ(r[0].key, 2);
  }
  Row ties[3] = {{1, 0}, {1, 1}, {5, 2}};
  testsupport::QuickSortMedian3(reinterpret_cast<char*>(&ties[0]), reinterpret_cast<char*>(&ties[0]),
                                reinterpret_cast<char*>(&ties[1]), reinterpret_cast<char*>(&ties[2]),
                                &record);
  EXPECT_EQ(ties[0].key, 1);
}

TEST(QuickSort, SwapBlocksOddSizes) {
  char a[13] = "abcdefghijkl", b[13] = "ABCDEFGHIJKL";
  SwapBlocks(a, b, 11);
  EXPECT_STREQ(a, "ABCDEFGHIJKl");
  EXPECT_STREQ(b, "abcdefghijkL");
  SwapBlocks(a, a, 12);
  EXPECT_STREQ(a, "ABCDEFGHIJKl");
}

}  // namespace

namespace {

// A row of `Size` bytes: the key and id of a Row, then padding.
template <size_t Size>
struct WideRow {
  Row row;
  unsigned char pad[Size - sizeof(Row)];
};

template <size_t Size>
std::vector<int> SortedIdsAtSize(const std::vector<Row>& input, int ascending) {
  std::vector<WideRow<Size>> rows(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    rows[i].row = input[i];
    std::fill(std::begin(rows[i].pad), std::end(rows[i].pad), static_cast<unsigned char>(i));
  }
  QuickSort(rows.data(), rows.size(), Size, CompareKey, ascending);
  std::vector<int> ids;
  for (const WideRow<Size>& r : rows) {
    // The padding travels with its row.
    for (unsigned char c : r.pad) EXPECT_EQ(c, static_cast<unsigned char>(r.row.id));
    ids.push_back(r.row.id);
  }
  return ids;
}

}  // namespace

// Common element sizes take their own swaps; the order, equal keys included,
// is the one of any other size.
TEST(QuickSort, SameOrderAtEveryElementSize) {
  const std::vector<Row> input = MakeRows(3000, 9, 7);
  for (int ascending : {1, 0}) {
    const std::vector<int> generic = SortedIdsAtSize<28>(input, ascending);
    EXPECT_EQ(Ids(input).size(), generic.size());
    EXPECT_EQ(SortedIdsAtSize<12>(input, ascending), generic);
    EXPECT_EQ(SortedIdsAtSize<16>(input, ascending), generic);
    EXPECT_EQ(SortedIdsAtSize<20>(input, ascending), generic);
    EXPECT_EQ(SortedIdsAtSize<24>(input, ascending), generic);
    std::vector<Row> plain = input;
    QuickSort(plain.data(), plain.size(), sizeof(Row), CompareKey, ascending);
    EXPECT_EQ(Ids(plain), generic);
  }
}
