#include "engine/hits/name_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/hash.h"
#include "engine/hits/hit_pipeline.h"
#include "engine/lists/statlist.h"
#include "log_runs.h"

namespace {

// Two different names of one length with the same 32-bit name hash: the
// second is the first with the CRC's generator polynomial added in at `at`.
std::pair<std::string, std::string> CollidingNames(const std::string& first = "/dir-abcdefgh/", size_t at = 4) {
  std::string second = first;
  const unsigned char generator[] = {0x01, 0x04, 0xC1, 0x1D, 0xB7};  // x^32 + 0x04C11DB7
  for (size_t i = 0; i < sizeof generator; ++i) second[at + i] = static_cast<char>(second[at + i] ^ generator[i]);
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

// Names of every length to 40 that differ in a single byte, anywhere (in the
// whole words and in the odd bytes at the end), each keep an id of their own.
TEST(BatchNameIds, NamesDifferingInOneByteAtAnyPlaceKeepTheirOwnIds) {
  StatList list{};
  BatchNameIds ids;
  std::vector<char> text;
  std::vector<std::string> names;
  for (size_t length = 0; length <= 40; ++length) {
    const std::string base(length, 'a');
    names.push_back(base);
    for (size_t at = 0; at < length; ++at) {
      std::string other = base;
      other[at] = 'b';
      names.push_back(other);
    }
  }
  uint32_t hash = 0, offset = 0;
  for (size_t i = 0; i < names.size(); ++i)
    ASSERT_EQ(ids.Intern(text, &list, names[i].c_str(), false, &hash, &offset), static_cast<int32_t>(i)) << names[i];
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(ids.Intern(text, &list, names[i].c_str(), false, &hash, &offset), static_cast<int32_t>(i)) << names[i];
    EXPECT_EQ(names[i], text.data() + offset);
    EXPECT_EQ(hash, HashitName(names[i].c_str(), nullptr));
  }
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

// The URL and client threads count a batch's hits by name id: names with
// equal hashes still merge into the entry of the first seen, on every
// thread count (two: the client thread; three: the URL thread too; eight:
// block workers hand whole batches on).
TEST(NameIdCounting, CollidingNamesOfUrlAndClientListsMergeAsOnOneThread) {
  const auto url = CollidingNames("/dir-abcdefgh/", 4);
  const auto host = CollidingNames("h-abcdefgh.example.net", 2);
  // The referrers differ in their host, so their sites collide too.
  const auto referrer = CollidingNames("http://ref-abcdefgh.example.org/in.html", 11);
  for (const auto* pair : {&url, &host, &referrer}) {
    ASSERT_NE(pair->first, pair->second);
    ASSERT_EQ(HashitName(pair->first.c_str(), nullptr), HashitName(pair->second.c_str(), nullptr));
  }
  auto pick = [](const std::pair<std::string, std::string>& names, int i, int every) {
    return i % every == 0 ? names.first : i % every == 1 ? names.second : std::string();
  };
  std::string log;
  for (int i = 0; i < 3000; ++i) {
    std::string u = pick(url, i / 3, 4), h = pick(host, i, 5), r = pick(referrer, i / 2, 3);
    if (u.empty()) u = "/p" + std::to_string(i % 31) + (i % 4 ? ".html" : ".zip");
    if (h.empty()) h = "10.0." + std::to_string(i % 3) + "." + std::to_string(i % 61);
    if (r.empty()) r = i % 2 ? "-" : "http://site" + std::to_string(i % 13) + ".example.com/";
    const char* agent = i % 2 ? "Mozilla/5.0 (Windows NT 10.0) Firefox/118.0" : "curl/8";
    const int second = i % 60, minute = (i / 60) % 60, hour = 8 + i / 600;
    char when[32];
    snprintf(when, sizeof when, "02/Nov/2026:%02d:%02d:%02d", hour, minute, second);
    log += h + " - - [" + when + " +0000] \"GET " + u + " HTTP/1.1\" " + (i % 11 ? "200" : "404") + " " +
           std::to_string(100 + i) + " \"" + r + "\" \"" + agent + "\"\n";
  }
  logruns::LogRuns runs;
  const std::string one = runs.Count(log, 1);
  EXPECT_EQ(runs.Count(log, 2), one);
  EXPECT_EQ(runs.Count(log, 3), one);
  int64_t inBlocks = 0;
  EXPECT_EQ(runs.Count(log, 8, &inBlocks), one);
  EXPECT_GT(inBlocks, 1000);
  // Each pair is one entry, named as the first of it, in every list it
  // counts in (URLs, pages, folders, clients, referrers and their sites).
  auto rows = [&one](const std::string& name) {
    int n = 0;
    for (size_t at = one.find("\n" + name + " "); at != std::string::npos; at = one.find("\n" + name + " ", at + 1))
      ++n;
    return n;
  };
  auto site = [](const std::string& referrer) { return referrer.substr(0, referrer.find('/', 8)); };
  EXPECT_EQ(rows(url.first + " 1500"), 3) << one;
  EXPECT_EQ(rows("net.example." + host.first.substr(0, host.first.find('.'))), 1) << one;
  EXPECT_EQ(rows(referrer.first), 1) << one;
  EXPECT_EQ(rows(site(referrer.first)), 1) << one;
  for (const std::string& second : {url.second, host.second.substr(0, host.second.find('.')), referrer.second,
                                    site(referrer.second)})
    EXPECT_EQ(one.find(second), std::string::npos) << second;
}

}  // namespace
