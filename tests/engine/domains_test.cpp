/*
 * Checks how domains are created in numbered slots of DomainTable, found by name, given their
 * lists and deleted, and how statistics are filled and counted for them. The tests work on shared
 * globals: gSettings decides what CreateDomain builds, so settings are changed before the call,
 * and HighestDomainIndex bounds what FindDomain sees, so it is raised before a higher slot is
 * searched. Later tests cover safe names, the client map and the table counts.
 */
#include "engine/lists/domains.h"

#include <cstring>
#include <string>
#include <vector>

#include "hit_fixture.h"
#include "settings/report_definitions.h"
#include "support/engine_support.h"

namespace {

using DomainsTest = HitTest;

// The null check sits in the loop condition, so a missing list gives an empty vector.
std::vector<std::string> Names(StatList* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; list && i < list->used; ++i) out.emplace_back(GetName(&list->entries[i]));
  return out;
}

TEST_F(DomainsTest, FindByNameWithoutWwwAndCase) {
  DomainStats* d = CreateDomain(0, "Example.COM", 1, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "example.com");
  EXPECT_EQ(FindDomain("www.example.com", 0), d);
  EXPECT_EQ(FindDomain("EXAMPLE.com", 0), d);
  EXPECT_EQ(FindDomain("other.com", 0), nullptr);

  // Slot 1 has to lie within the searched range before the second domain can be found. Both
  // domains come from the same spelling; the last argument decides whether it is kept or lowered,
  // and the same flag in FindDomain picks between them.
  HighestDomainIndex = 1;
  DomainStats* exact = CreateDomain(1, "Example.COM", 1, 1);
  ASSERT_NE(exact, nullptr);
  EXPECT_STREQ(exact->name, "Example.COM");
  EXPECT_EQ(FindDomain("Example.COM", 1), exact);
  EXPECT_EQ(FindDomain("Example.COM", 0), d);
}

TEST_F(DomainsTest, TheTableGrowsAndFindsOnlyDomainsOfTheRun) {
  HighestDomainIndex = 11;
  EXPECT_EQ(FindDomain("nowhere", 0), nullptr);
  DomainStats* late = CreateDomain(11, "late.example", 1, 0);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(FindDomain("late.example", 0), late);
  // Above the highest index of the run a domain is not found.
  HighestDomainIndex = 3;
  EXPECT_EQ(FindDomain("late.example", 0), nullptr);
  // The same name twice: the lower slot answers, the other once it is gone.
  HighestDomainIndex = 12;
  DomainStats* twin = CreateDomain(12, "late.example", 1, 0);
  EXPECT_EQ(FindDomain("late.example", 0), late);
  // Deleting empties the slot too, and the next lookup has to pass over the null in slot 11 to
  // reach the twin in slot 12.
  DeleteDomain(late);
  EXPECT_EQ(DomainTable[11], nullptr);
  EXPECT_EQ(FindDomain("late.example", 0), twin);
  // A negative slot or a null name is refused with null.
  EXPECT_EQ(CreateDomain(-1, "x", 1, 0), nullptr);
  EXPECT_EQ(CreateDomain(0, nullptr, 1, 0), nullptr);
}

TEST_F(DomainsTest, WeekStartsOnTheConfiguredDay) {
  // Must come before CreateDomain, which fills in the day names; 1 puts Monday first.
  gSettings.weekstartday = 1;
  DomainStats* d = CreateDomain(0, "x", 1, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Names(d->wkday), (std::vector<std::string>{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                                        "Saturday", "Sunday"}));
}

TEST_F(DomainsTest, OnlyTheListsTheReportsNeed) {
  SetAllReportFlagWords(gSettings, 0);
  *GetReportFlagsPtrOf(gSettings, 1) |= kReportFlagOn | kReportFlagTable;  // hourly
  // Reports using these columns may need further lists, and the null checks below would then not
  // hold.
  if (AnyReportUsesColumn("Visitor") || AnyReportUsesColumn("Session")) GTEST_SKIP();
  DomainStats* d = CreateDomain(0, "x", 1, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->hour, nullptr);
  EXPECT_NE(d->wkday, nullptr);
  EXPECT_NE(d->date, nullptr);
  EXPECT_NE(d->countries, nullptr);
  EXPECT_NE(d->src, nullptr);
  for (StatList* l : {d->url, d->client, d->pages, d->refer, d->browser, d->month, d->wdays[0], d->errtoprefs})
    EXPECT_EQ(l, nullptr);
  // The hours exist from the start, with no hits yet, so entry i is hour i and its name has two
  // digits.
  ASSERT_EQ(GetStatCount(d->hour), 24);
  EXPECT_STREQ(GetName(&d->hour->entries[0]), "00");
  EXPECT_STREQ(GetName(&d->hour->entries[23]), "23");
  EXPECT_EQ(GetTotalHits(d->hour), 0u);
  EXPECT_EQ(GetStatCount(d->wkday), 7);
}

TEST_F(DomainsTest, ConfiguredNamesExpandTokensLogNamesDoNot) {
  DomainStats* configured = CreateDomain(0, "site-{YYYY}", 1, 0);
  ASSERT_NE(configured, nullptr);
  EXPECT_EQ(strchr(configured->name, '{'), nullptr);
  // The fifth argument marks a name read from a log. Its braces stay as literal text and it is
  // only lowered, so {YYYY} becomes {yyyy}.
  DomainStats* fromLog = CreateDomain(1, "site-{YYYY}", 1, 0, true);
  ASSERT_NE(fromLog, nullptr);
  EXPECT_STREQ(fromLog->name, "site-{yyyy}");
}

TEST_F(DomainsTest, SlotIsFreedBeforeReuse) {
  ASSERT_NE(CreateDomain(0, "first", 1, 0), nullptr);
  DomainStats* second = CreateDomain(0, "second", 1, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DomainTable[0], second);
  // The leak checker of the test build sees the first domain freed.
}

TEST_F(DomainsTest, SafeNames) {
  // Separators, colons and control characters each become one underscore. Leading dots do as well,
  // so ".." cannot remain a directory name, while the dot inside "ok.name" stays. An empty name
  // becomes "_" rather than nothing.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a/b\\c:d", "a_b_c_d"}, {"..", "__"}, {".", "_"}, {"...x", "___x"},
               {"a\tb\x01", "a_b_"},   {"", "_"},   {"ok.name", "ok.name"}};
  for (const Case& c : cases) {
    char out[kDomainNameSize];
    EXPECT_STREQ(MakeSafeDomainName(c.in, out, sizeof out), c.out) << c.in;
  }
  // 500 characters are cut to the buffer size less one, leaving room for the terminator.
  std::string longName(500, 'x');
  char out[kDomainNameSize];
  EXPECT_EQ(strlen(MakeSafeDomainName(longName.c_str(), out, sizeof out)), static_cast<size_t>(kDomainNameSize - 1));
}

TEST_F(DomainsTest, ClientMapFillsTargetList) {
  StatList names, target;
  InitStatList(&names, nullptr, 10);
  InitStatList(&target, nullptr, 10);
  StatEntry* seven = FindOrAddStat(&names, "seven");
  StatEntry* nine = FindOrAddStat(&names, "nine");
  ClientCounterMap map;
  // "seven" gets three counters with the values 1, 2 and 0. Each counter adds to errors, giving 3,
  // but the one with 0 adds no visitor, giving 2. "nine" has a single 0, hence 1 error and 0
  // visitors.
  for (int i = 0; i < 3; ++i)
    testsupport::AddClientCounter(&map, seven->hash, i == 2 ? 0 : static_cast<uint32_t>(i + 1));
  testsupport::AddClientCounter(&map, nine->hash, 0);
  EXPECT_EQ(CountClientValues(&map), 2);
  // The map holds only hashes, so the names list is needed to give the target entries their text.
  FillStatsFromClientMap(&map, &target, &names);
  ASSERT_EQ(GetStatCount(&target), 2);
  EXPECT_EQ(FindStat(&target, "seven")->errors, 3);
  EXPECT_EQ(FindStat(&target, "seven")->visitors, 2);
  EXPECT_EQ(FindStat(&target, "nine")->errors, 1);
  EXPECT_EQ(FindStat(&target, "nine")->visitors, 0);
  EXPECT_EQ(GetTotalErrors(&target), 4);
  DestroyStatList(&names);
  DestroyStatList(&target);
}

TEST_F(DomainsTest, TableCountsAndGroupPredicates) {
  DomainStats* d = Start();
  Feed({.url = "/a.html", .status = "404"});
  UpdateDomainTableCounts(d);
  // This is 24 after a single hit, so it is not a number of hits.
  EXPECT_EQ(d->tableCounts[0], 24);
  EXPECT_EQ(d->tableCounts[11], 1);
  if (d->client) {
    EXPECT_EQ(d->tableCounts[12], 1);
  }
  EXPECT_EQ(GetStatCount(d->clusters), 0);
}

}  // namespace
