/*
 * Checks the numbers, names, sort orders and filters derived from a StatEntry, mostly through
 * tables that pair a code, key or keyword with its expected result. Entries are built by hand or
 * in a StatList, and clip figures live in a separate record that an entry may lack. The sort test
 * recomputes each key's value on its own and holds the sorted list against it, so a key's meaning
 * is written down here a second time.
 */
#include "engine/lists/statentry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ipv4.h"
#include "engine/lists/statlist.h"
#include "support/stat_support.h"

namespace {

using testsupport::FilterAnyClip;
using testsupport::FilterClipErrors;
using testsupport::FilterClipMaxConcurrent;
using testsupport::FilterClipRewinds;
using testsupport::FilterLiveMaxConcurrent;
using testsupport::FilterUnclassified;
using testsupport::FindClipFilter;

// The entry owns the new clip record, so callers end with FreeStatEntry. The filter test relies on
// kind 5 passing as a clip that is not live.
StatEntry ClipEntry(uint32_t hits, uint16_t length, uint32_t playTime) {
  StatEntry e{};
  e.hits = hits;
  e.kind = 5;
  e.clip = NewClipRecord();
  e.clip->clipLength = length;
  e.clip->totalPlayTime = playTime;
  return e;
}

TEST(StatValue, NumericAndLetterCodes) {
  StatEntry e{};
  // The values sit beyond narrower types: 5000000000 needs more than 32 bits, and 4000000000 would
  // turn negative if hits were read as signed.
  e.bytes = 5000000000LL;
  e.hits = 4000000000u;
  e.pages = -3;
  e.errors = -1;
  e.sessions = 6;
  e.visitors = 7;
  e.kind = 1;
  e.kind2 = 255;
  e.bytesIn = 11;
  e.index = 12;
  e.sessionStart = 13;
  e.lastHit = 14;
  e.duration = -15;
  struct Case {
    int32_t code;
    int64_t value;
  };
  // Errors are read as unsigned, so -1 comes back as 4294967295, while pages and duration keep
  // their sign. Codes 0, 11, 16, 99 and cmce fall back to hits, and catt gives bytes.
  const Case cases[] = {
      {1, 5000000000LL}, {2, 4000000000LL}, {3, -3}, {9, -3}, {4, 4294967295LL}, {5, 6}, {6, 7},
      {7, 1}, {8, 255}, {10, 11}, {12, 12}, {13, 13}, {14, 14}, {15, -15}, {11, 4000000000LL},
      {16, 4000000000LL}, {0, 4000000000LL}, {99, 4000000000LL}, {FourCC("cmce"), 4000000000LL},
      {FourCC("catt"), 5000000000LL},
  };
  for (const Case& c : cases) EXPECT_EQ(GetStatValue(&e, c.code), c.value) << c.code;
}

TEST(StatValue, ClipValues) {
  StatEntry e = ClipEntry(4, 60, 120);
  e.clip->clipSize = 1000;
  e.bytes = 2000;
  e.clip->forwards = 3;
  e.clip->rewinds = 1;
  e.clip->transferRate = 20;
  e.clip->maxConcurrent = 22;
  e.clip->quality = 24;
  e.clip->secsBuffered = 25;
  e.clip->uninterruptedPlays = 28;
  struct Case {
    int32_t code;
    int64_t value;
  };
  // A play time of 120 over 4 hits averages 30, which is 50 percent of the length 60. Codes 29 and
  // 21 give whole percents, while capp and caps give thousandths, hence 50000. The caff and carw
  // values are thousandths too: 3 of 4 is 750 and 1 of 4 is 250.
  const Case cases[] = {
      {FourCC("cath"), 30}, {FourCC("catv"), 30}, {19, 30}, {29, 50}, {FourCC("capp"), 50000},
      {21, 50}, {FourCC("caps"), 50000}, {17, 60}, {FourCC("clen"), 60}, {18, 1000},
      {FourCC("csiz"), 1000}, {FourCC("cett"), 4000}, {FourCC("cpll"), 120}, {26, 3},
      {FourCC("ctff"), 3}, {27, 1}, {FourCC("ctrw"), 1}, {FourCC("caff"), 750}, {FourCC("carw"), 250},
      {20, 20}, {FourCC("catr"), 20}, {22, 22}, {FourCC("cmax"), 22}, {24, 24}, {FourCC("catq"), 24},
      {25, 25}, {FourCC("cbuf"), 25}, {28, 28}, {FourCC("cunp"), 28},
  };
  for (const Case& c : cases) EXPECT_EQ(GetStatValue(&e, c.code), c.value) << std::hex << c.code;

  // Packet loss from the two halves of bytes in: received high, sent low.
  e.bytesIn = (900LL << 32) | 1000;
  // Of 1000 sent, 900 arrived, so 100 are lost, or 10 percent. The letter code gives this in
  // thousandths and code 23 in whole percents.
  EXPECT_DOUBLE_EQ(GetEntryPacketLoss(&e), 10.0);
  EXPECT_EQ(GetStatValue(&e, FourCC("capl")), 10000);
  EXPECT_EQ(GetStatValue(&e, 23), 10);
  e.bytesIn = (1000LL << 32) | 1000;
  EXPECT_EQ(GetEntryPacketLoss(&e), 0.0);
  FreeStatEntry(&e);

  StatEntry bare{};
  bare.hits = 3;
  // An entry without a clip record answers clip questions with zero, so callers need not test clip
  // first.
  EXPECT_EQ(GetStatValue(&bare, 17), 0);
  EXPECT_EQ(GetEntryPercentPlayed(&bare), 0.0);
}

TEST(StatNames, OwnedBorrowedAndPacked) {
  StatEntry e{};
  EXPECT_EQ(SetStatName(&e, "alpha"), 5);
  EXPECT_EQ(e.nameLength, 5);
  EXPECT_EQ(RenameStat(&e, "beta"), 4);
  EXPECT_STREQ(GetName(&e), "beta");
  // A null name returns 0 and leaves the old name in place.
  EXPECT_EQ(RenameStat(&e, nullptr), 0);
  EXPECT_STREQ(GetName(&e), "beta");
  // Names longer than the 16-bit length field still count as owned.
  const std::string longName(40000, 'x');
  EXPECT_EQ(RenameStat(&e, longName.c_str()), 40000);
  // The return value carries the full 40000; nameLength is only required to stay above zero, which
  // keeps the name apart from a packed address.
  EXPECT_GT(e.nameLength, 0);
  EXPECT_EQ(GetName(&e), longName);
  FreeStatEntry(&e);
  EXPECT_EQ(e.name, nullptr);

  StatEntry p{};
  // This marker in nameLength makes GetName write the text from address instead of reading name.
  // In 0xC0A80102 the bytes C0, A8, 01 and 02 give 192, 168, 1 and 2.
  p.nameLength = kNamePackedAddress;
  p.address = 0xC0A80102u;
  EXPECT_STREQ(GetName(&p), "192.168.1.2");
  // Every octet width, as the address formatter writes it.
  const uint32_t octets[] = {0, 1, 9, 10, 99, 100, 199, 255};
  for (uint32_t a : octets)
    for (uint32_t b : octets) {
      // The third octet runs against the first, so 255 - a adds widths such as 246 and 56 to those
      // in the table.
      p.address = a << 24 | b << 16 | (255 - a) << 8 | b;
      char expected[16];
      FormatIPv4(p.address, expected);
      EXPECT_STREQ(GetName(&p), expected);
    }
}

// ---- Sort keys ----

struct KeyCase {
  int key;
  std::function<double(const StatEntry&)> value;
  // The order expected with direction 1; direction 0 reverses it.
  bool largestFirst;
};

TEST(StatSortKeys, EveryKeyOrdersATableWithTies) {
  StatList list;
  InitStatList(&list, nullptr, 16);
  const char* names[] = {"b", "A", "c", "10.0.0.10", "10.0.0.9", "a", "B", "2"};
  for (int i = 0; i < 8; ++i) {
    StatEntry* e = FindOrAddStat(&list, names[i]);
    // Small remainders force ties: over eight entries hits are 0, 1, 2, 0, 1, 2, 0, 1. The zeros
    // also try the averages that divide by hits.
    e->hits = static_cast<uint32_t>(i % 3);
    // The low 32 bits of 1LL << 32 are zero, so a comparison cut to 32 bits would rank the odd
    // entries below most even ones.
    e->bytes = (i % 2) ? (1LL << 32) : i;
    e->bytesIn = i % 4;
    e->pages = i % 2;
    e->errors = i % 3;
    // One or two, never zero, because the expected value for key 15 divides by sessions.
    e->sessions = i % 2 + 1;
    e->visitors = 8 - i;
    e->kind = static_cast<uint8_t>(i % 4);
    e->kind2 = static_cast<uint8_t>(i % 2);
    e->sessionStart = i * 10 % 7;
    e->lastHit = i % 3;
    e->duration = i * 7;
    e->clip = NewClipRecord();
    e->clip->clipLength = static_cast<uint16_t>(i % 3 + 1);
    e->clip->clipSize = static_cast<uint32_t>(i % 2 + 1);
    e->clip->totalPlayTime = static_cast<uint32_t>(i * 3);
    e->clip->transferRate = static_cast<uint32_t>(i % 5);
    e->clip->maxConcurrent = static_cast<uint16_t>(i % 2);
    e->clip->quality = static_cast<uint8_t>(i % 3);
    e->clip->secsBuffered = static_cast<uint32_t>(i % 4);
    e->clip->forwards = static_cast<uint32_t>(i % 2);
    e->clip->rewinds = static_cast<uint32_t>(i % 3);
    e->clip->uninterruptedPlays = static_cast<uint32_t>(i % 5);
  }
  auto clip = [](auto field) {
    return [field](const StatEntry& e) { return static_cast<double>(e.clip->*field); };
  };
  // Key 16 weighs pages by 100 so that they decide before errors, which reach only 2 here: one
  // page without errors is 100, no page with two errors is 2. Keys 0, 11 and 12 are tested by
  // direct comparison instead.
  const KeyCase cases[] = {
      {1, [](const StatEntry& e) { return static_cast<double>(e.bytes); }, true},
      {2, [](const StatEntry& e) { return static_cast<double>(e.hits); }, true},
      {3, [](const StatEntry& e) { return static_cast<double>(e.pages); }, true},
      {4, [](const StatEntry& e) { return static_cast<double>(e.errors); }, true},
      {5, [](const StatEntry& e) { return static_cast<double>(e.sessions); }, true},
      {6, [](const StatEntry& e) { return static_cast<double>(e.visitors); }, true},
      {7, [](const StatEntry& e) { return static_cast<double>(e.kind); }, true},
      {8, [](const StatEntry& e) { return static_cast<double>(e.kind2); }, true},
      {9, [](const StatEntry& e) { return static_cast<double>(e.pages); }, true},
      {10, [](const StatEntry& e) { return static_cast<double>(e.bytesIn); }, true},
      {13, [](const StatEntry& e) { return static_cast<double>(e.sessionStart); }, true},
      {14, [](const StatEntry& e) { return static_cast<double>(e.lastHit); }, false},
      {15, [](const StatEntry& e) { return static_cast<double>(e.duration / e.sessions); }, true},
      {16, [](const StatEntry& e) { return e.pages * 100.0 + e.errors; }, true},
      {17, clip(&ClipRecord::clipLength), true},
      {18, clip(&ClipRecord::clipSize), true},
      {19, [](const StatEntry& e) { return e.hits ? static_cast<double>(e.clip->totalPlayTime / e.hits) : 0.0; }, true},
      {20, clip(&ClipRecord::transferRate), true},
      {21, [](const StatEntry& e) { return GetEntryPercentStreamed(&e); }, true},
      {22, clip(&ClipRecord::maxConcurrent), true},
      {23, [](const StatEntry& e) { return GetEntryPacketLoss(&e); }, true},
      {24, clip(&ClipRecord::quality), true},
      {25, clip(&ClipRecord::secsBuffered), true},
      {26, clip(&ClipRecord::forwards), true},
      {27, clip(&ClipRecord::rewinds), true},
      {28, clip(&ClipRecord::uninterruptedPlays), true},
      {29, [](const StatEntry& e) { return GetEntryPercentPlayed(&e); }, true},
  };
  for (const KeyCase& c : cases) {
    // With 4 only the first four places are promised to be in order, so only those are checked; 0
    // sorts the whole list.
    for (int n : {4, 0}) {
      for (int direction : {1, 0}) {
        SortStatList(&list, c.key, n, direction);
        const int checked = n ? n : list.used;
        for (int i = 1; i < checked; ++i) {
          const double prev = c.value(list.entries[i - 1]);
          const double cur = c.value(list.entries[i]);
          // True means descending. Key 14 is smallest first, so direction 1 must give ascending
          // values for it and direction 0 descending ones.
          const bool forward = (direction == 1) == c.largestFirst;
          if (forward)
            EXPECT_GE(prev, cur) << "key " << c.key << " n " << n << " dir " << direction << " at " << i;
          else
            EXPECT_LE(prev, cur) << "key " << c.key << " n " << n << " dir " << direction << " at " << i;
        }
        if (n) {  // the first n are the best n
          // Values are compared, not entries, since a tie at the edge lets different entries take
          // the last place. For key 2 with direction 1 the hits are 2, 2, 1, 1, 1, 0, 0, 0, so the
          // top must read 2, 2, 1, 1.
          std::vector<double> all;
          for (int i = 0; i < list.used; ++i) all.push_back(c.value(list.entries[i]));
          std::vector<double> top(all.begin(), all.begin() + n);
          std::vector<double> sorted = all;
          if ((direction == 1) == c.largestFirst)
            std::sort(sorted.rbegin(), sorted.rend());
          else
            std::sort(sorted.begin(), sorted.end());
          EXPECT_EQ(top, std::vector<double>(sorted.begin(), sorted.begin() + n)) << "key " << c.key;
        }
      }
    }
  }

  // Ties: with direction 1 the last of equal entries comes first.
  std::string lastTop;
  // Each match overwrites the one before, leaving the last entry with 2 hits in the order the
  // previous sort left.
  for (int i = 0; i < list.used; ++i)
    if (list.entries[i].hits == 2) lastTop = GetName(&list.entries[i]);
  SortStatList(&list, 2, 1, 1);
  EXPECT_EQ(GetName(&list.entries[0]), lastTop);

  // Name keys.
  SortStatList(&list, 0, 0, 1);
  std::vector<std::string> order;
  for (int i = 0; i < list.used; ++i) order.push_back(GetName(&list.entries[i]));
  auto pos = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_LT(pos("A"), pos("b"));
  // Plain byte order would put B before a, so this holds only if case does not decide.
  EXPECT_LT(pos("a"), pos("B"));
  StatEntry* ten = FindStat(&list, "10.0.0.10");
  StatEntry* nine = FindStat(&list, "10.0.0.9");
  EXPECT_GT(CompareStatEntries(12, ten, nine), 0);
  EXPECT_LT(CompareStatEntries(12, nine, ten), 0);
  EXPECT_EQ(CompareStatEntries(12, FindStat(&list, "b"), FindStat(&list, "B")), 0);
  DestroyStatList(&list);
}

TEST(StatSortKeys, DatesAndBytesTies) {
  StatEntry a{}, b{};
  a.name = "06/26/2003";
  b.name = "Jan 5 2003";
  // January 5 precedes June 26 although the two dates are written differently. Compared as text,
  // the digit 0 would come before J and turn the sign around.
  EXPECT_GT(CompareStatEntries(11, &a, &b), 0);  // earliest first
  a.bytes = b.bytes = 10;
  EXPECT_EQ(CompareStatEntries(1, &a, &b), 1);  // equal bytes rank the second first
  // Ranking reports the tie as 0, where the comparison above breaks it.
  EXPECT_EQ(RankStatEntries(1, &a, &b), 0);
  a.hits = 4000000000u;
  b.hits = 1;
  // The hits differ by 3999999999, more than a signed 32-bit integer holds, so a plain subtraction
  // could give the wrong sign.
  EXPECT_LT(CompareStatEntries(2, &a, &b), 0);  // no overflow in the comparison
}

TEST(StatFilters, ClipKeywordsFindTheirFilters) {
  struct Case {
    const char* keyword;
    StatFilter filter;
  };
  // Keywords match in either case, and an unknown one gives a null filter.
  const Case cases[] = {
      {"clips", FilterClips},            {"CLIPS", FilterClips},
      {"clipsa", FilterClipAudio},       {"clipsvideo", FilterClipVideo},
      {"LIVEAUDIO", FilterLiveAudio},     {"liveclips", FilterLiveClips},
      {"clipserrors", FilterClipErrors}, {"clipsrewinds", FilterClipRewinds},
      {"clipsmax", FilterClipMaxConcurrent}, {"nothing", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindClipFilter(c.keyword), c.filter) << c.keyword;

  StatEntry e = ClipEntry(2, 10, 0);
  e.errors = 2;
  // Two errors in 2 hits leave nothing played; with one error, one play remains.
  EXPECT_EQ(FilterClipsPlayed(&e, 0), 0);
  e.errors = 1;
  EXPECT_EQ(FilterClipsPlayed(&e, 0), 1);
  e.clip->maxConcurrent = 2;
  EXPECT_EQ(FilterClipMaxConcurrent(&e, 0), 1);
  EXPECT_EQ(FilterLiveMaxConcurrent(&e, 0), 0);
  e.bytesIn = (5LL << 32) | 6;
  // The packed halves read as 5 received of 6 sent, so there is some loss to report.
  EXPECT_EQ(FilterClipLossVsRate(&e, 0), 1);
  e.kind = 255;
  EXPECT_EQ(FilterUnclassified(&e, 0), 1);
  // The clip record is still attached, so it is kind that decides whether an entry counts as a
  // clip.
  EXPECT_EQ(FilterAnyClip(&e, 0), 0);
  FreeStatEntry(&e);
}

}  // namespace
