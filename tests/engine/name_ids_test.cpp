#include "engine/name_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/hash.h"
#include "engine/hit_pipeline.h"
#include "engine/statlist.h"

namespace {

// Two different names of one length with the same 32-bit name hash: the
// second is the first with the CRC's generator polynomial added in.
std::pair<std::string, std::string> CollidingNames() {
  const std::string first = "/dir-abcdefgh/";
  std::string second = first;
  const unsigned char generator[] = {0x01, 0x04, 0xC1, 0x1D, 0xB7};  // x^32 + 0x04C11DB7
  for (size_t i = 0; i < sizeof generator; ++i) second[4 + i] = static_cast<char>(second[4 + i] ^ generator[i]);
  return {first, second};
}

TEST(BatchNameIds, OneIdPerListAndNameWithTheTextCopiedOnce) {
  StatList a{}, b{};
  BatchNameIds ids;
  std::vector<char> text;
  uint32_t hash = 0, offset = 0;
  EXPECT_EQ(ids.Intern(text, &a, "/x/", false, &hash, &offset), 0);
  EXPECT_EQ(hash, HashitName("/x/", nullptr));
  EXPECT_STREQ(text.data() + offset, "/x/");
  const size_t copied = text.size();
  hash = 0;
  EXPECT_EQ(ids.Intern(text, &a, "/x/", false, &hash, &offset), 0);
  EXPECT_EQ(hash, HashitName("/x/", nullptr));
  EXPECT_EQ(text.size(), copied);
  EXPECT_EQ(ids.Intern(text, &b, "/x/", false, &hash, &offset), 1);  // another list
  EXPECT_EQ(ids.Intern(text, &a, "/x", false, &hash, &offset), 2);   // a prefix
  // A hash the caller gives is part of the key and is kept as given.
  hash = 77;
  EXPECT_EQ(ids.Intern(text, &a, "/x/", true, &hash, &offset), 3);
  EXPECT_EQ(hash, 77u);
  hash = 78;
  EXPECT_EQ(ids.Intern(text, &a, "/x/", true, &hash, &offset), 4);
  EXPECT_EQ(ids.Count(), 5u);

  // Past the first table the ids stay as given.
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "n" + std::to_string(i);
    ASSERT_EQ(ids.Intern(text, &a, name.c_str(), false, &hash, &offset), 5 + i);
  }
  for (int i = 0; i < 5000; i += 499) {
    const std::string name = "n" + std::to_string(i);
    ASSERT_EQ(ids.Intern(text, &a, name.c_str(), false, &hash, &offset), 5 + i);
    EXPECT_EQ(name, text.data() + offset);
  }
  ids.Clear();
  text.clear();
  EXPECT_EQ(ids.Count(), 0u);
  EXPECT_EQ(ids.Intern(text, &b, "n7", false, &hash, &offset), 0);
}

// Counts the updates into a fresh list with that many threads and gives
// each entry as (name, hits, visitors, bytes, days counted).
std::vector<std::string> CountWithThreads(const std::vector<ListUpdate>& updates, int threads) {
  StatList list;
  InitStatList(&list, nullptr, 8);
  list.historyFlags = kHistoryFirst;
  StartDeferredCounting(threads);
  int32_t time = 86400 * 20000;
  for (size_t i = 0; i < updates.size(); ++i) {
    ListUpdate u = updates[i];
    u.list = &list;
    CountListUpdate(u, {static_cast<int64_t>(i % 7), 0, time, i % 3 == 0 ? kCountVisitor : 0});
    time += 4000;
  }
  FinishDeferredCounting();
  std::vector<std::string> rows;
  for (int32_t i = 0; i < list.used; ++i) {
    const StatEntry& e = list.entries[i];
    rows.push_back(std::string(GetName(&e)) + " " + std::to_string(e.hits) + " " + std::to_string(e.visitors) +
                   " " + std::to_string(e.bytes) + " " + std::to_string(TimeRecCount(e.history)));
  }
  DestroyStatList(&list);
  return rows;
}

TEST(NameIdCounting, CollidingNamesMergeAsWhenEachUpdateIsLookedUp) {
  const auto [first, second] = CollidingNames();
  ASSERT_NE(first, second);
  const uint32_t hash = HashitName(first.c_str(), nullptr);
  ASSERT_EQ(HashitName(second.c_str(), nullptr), hash);
  std::vector<std::string> others;
  for (int i = 0; i < 40; ++i) others.push_back("/other" + std::to_string(i) + "/");
  // Over several batches: each name alone, and the second with its hash given.
  std::vector<ListUpdate> updates;
  for (int i = 0; i < 5000; ++i) {
    const char* name = i % 5 == 1 ? first.c_str() : i % 5 == 3 ? second.c_str() : others[i % 40].c_str();
    updates.push_back({.how = i % 2 ? kDeferAddHit : kDeferAdd, .list = nullptr, .name = name});
    if (i % 5 == 3) updates.push_back({.how = kDeferAddHitWithHash, .list = nullptr, .name = name, .hash = hash});
  }
  const std::vector<std::string> one = CountWithThreads(updates, 1);
  const std::vector<std::string> many = CountWithThreads(updates, 8);
  EXPECT_EQ(one, many);
  // The two names are one entry, named as the first seen.
  ASSERT_FALSE(one.empty());
  int merged = 0;
  for (const std::string& row : one) {
    EXPECT_NE(row.rfind(second + " ", 0), 0u) << row;
    if (row.rfind(first + " ", 0) == 0) ++merged;
  }
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(one.size(), 25u);  // the 24 other names met and the merged one
}

}  // namespace
