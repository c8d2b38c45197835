// The DNS cache: its chains, growth and the cache file, written and read
// back as outside input.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "common/confined_output.h"
#include "common/dates.h"
#include "common/ipv4.h"
#include "common/run_failures.h"
#include "engine/core/diagnostics.h"
#include "engine/core/engine_state.h"
#include "engine/dns/dns_cache.h"
#include "settings/settings_record.h"
#include "../common/stream_capture.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Gives each test its own cache file in a temporary folder and one fixed "now", from which the
// expiry texts are worked out. The settings and the process status are globals, so they are reset
// both before and after a test.
class DnsCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDateTables();
    SetDefaultSettings(&gSettings, 0);
    SetProcessStatus(0);
    // This has to follow SetDefaultSettings, which fills in a cache file name of its own and would
    // undo the one set here.
    std::snprintf(gSettings.dnrfile, sizeof gSettings.dnrfile, "%s", dir_.file("dnr.cache").c_str());
    now_ = NowSeconds();
  }
  void TearDown() override {
    SetDefaultSettings(&gSettings, 0);
    SetProcessStatus(0);
  }
  // Expiry times travel as decimal text, in the form the cache file uses. Ten days are 10 * 86400
  // = 864000 seconds after now_.
  std::string Future(int days = 10) const { return std::to_string(now_ + days * 86400); }
  std::string Past() const { return std::to_string(now_ - 86400); }
  static uint32_t Ip(const char* text) { return ParseIPv4(text); }

  TempDir dir_;
  int32_t now_ = 0;
};

// Body lines of a saved file: everything but the '#' lines.
std::string ItemLines(const std::string& file) {
  // Cuts the text at each newline and drops empty lines as well as comments. A last line without a
  // newline is still taken and gets one added, so the result can be compared with complete lines.
  std::string out;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(start, end - start);
    if (!line.empty() && line[0] != '#') out += line + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

TEST_F(DnsCacheTest, SaveWritesLiveItemsWithHeaderAndTotalsAndLoadReadsThemBack) {
  // The three items cover the cases of saving: a resolved address, one known to have no name, and
  // one whose expiry has passed. The last is accepted by Add and held in memory, but is left out
  // of the file.
  CKDNSCache cache(kDNSListIncr, false);
  const std::string future = Future();
  ASSERT_TRUE(cache.Add(Ip("10.1.2.3"), "com.example.www", future.c_str()));
  ASSERT_TRUE(cache.Add(Ip("10.1.2.4"), nullptr, future.c_str()));
  ASSERT_TRUE(cache.Add(Ip("10.1.2.5"), "org.gone", Past().c_str()));
  EXPECT_EQ(cache.Save(), 3);

  const std::string file = ReadFile(gSettings.dnrfile);
  const std::string rule(47, '#');
  const std::string head = rule + "\n# DNS Cache data file\n# format: ipaddress,resolved_address,expire_unixtime\n# saved time = ";
  EXPECT_EQ(file.substr(0, head.size()), head);
  // An unresolved address is written with a single blank as its name, so the line keeps its three
  // fields. Loading turns that blank back into an empty string.
  EXPECT_EQ(ItemLines(file), "10.1.2.3,com.example.www," + future + "\n10.1.2.4, ," + future + "\n");
  const std::string tail = rule + "\n# total addresses  = 2\n# total resolved   = 1\n# total unresolved = 1\n" + rule + "\n";
  ASSERT_GE(file.size(), tail.size());
  EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
  EXPECT_FALSE(testsupport::FileExists(std::string(gSettings.dnrfile) + ".tmp"));

  // A second, empty cache does the loading, so what it finds can have come from the file alone.
  CKDNSCache loaded(kDNSListIncr, false);
  EXPECT_EQ(loaded.Load(), 2);
  EXPECT_EQ(loaded.Count(), 2);
  ASSERT_NE(loaded.Find(Ip("10.1.2.3")), nullptr);
  EXPECT_STREQ(loaded.Find(Ip("10.1.2.3")), "com.example.www");
  ASSERT_NE(loaded.Find(Ip("10.1.2.4")), nullptr);
  // The two results of Find differ in meaning: an empty string says the address is known to have
  // no name, while nullptr says nothing is cached and a lookup is still worth sending.
  EXPECT_STREQ(loaded.Find(Ip("10.1.2.4")), "");
  EXPECT_EQ(loaded.Find(Ip("10.1.2.5")), nullptr);
  EXPECT_EQ(loaded.Item(0)->expiry, now_ + 10 * 86400);
}

TEST_F(DnsCacheTest, LoadTakesEachLineFormAndRefusesBadOnes) {
  const std::string future = Future();
  const std::string longName(260, 'a');
  // A line longer than the reader takes is skipped whole: its tail must not
  // come back as a line of its own.
  const std::string overlong = "10.0.0.9,com." + std::string(250, 'x') + "10.0.0.8,com.tail," + future;
  const std::string text = "# comment\n"
                           "10.0.0.1, ," + future + "\n"
                           "10.0.0.2,a.b,5\n"
                           "10.0.0.3,com.zero,0\n"
                           "10.0.0.4\n"
                           "10.0.0.5,com.fresh\n"
                           "10.0.0.6,com.example/../../etc," + future + "\n"
                           "10.0.0.7,<script>x," + future + "\n" +
                           overlong + "\n"
                           "10.0.0.10,com." + longName + "," + future + "\n"
                           "10.0.0.11,4.3.2.1," + future + "\n"
                           "bad.address,com.x," + future + "\n"
                           "10.0.0.12,com.example.ok," + future + "\r\n";
  ASSERT_TRUE(WriteFile(gSettings.dnrfile, text));
  CKDNSCache cache(kDNSListIncr, false);
  // The five taken are the addresses ending in 1, 3, 4, 5 and 12.
  EXPECT_EQ(cache.Load(), 5);

  struct Case {
    const char* address;
    const char* name;  // nullptr: not in the cache
  };
  const Case cases[] = {
      {"10.0.0.1", ""},        {"10.0.0.2", nullptr},  {"10.0.0.3", "com.zero"},
      {"10.0.0.4", ""},        {"10.0.0.5", "com.fresh"}, {"10.0.0.6", nullptr},
      {"10.0.0.7", nullptr},   {"10.0.0.8", nullptr},  {"10.0.0.9", nullptr},
      {"10.0.0.10", nullptr},  {"10.0.0.11", nullptr}, {"10.0.0.12", "com.example.ok"},
  };
  for (const Case& c : cases) {
    const char* found = cache.Find(Ip(c.address));
    if (!c.name) {
      EXPECT_EQ(found, nullptr) << c.address;
    } else {
      ASSERT_NE(found, nullptr) << c.address;
      EXPECT_STREQ(found, c.name) << c.address;
    }
  }
  // Lines without an expiry get a fresh one; an expiry of 0 stays 0 on
  // loading and is dropped by the next save.
  for (int32_t i = 0; i < cache.Count(); ++i) {
    const DNSCacheItem* item = cache.Item(i);
    char dotted[kIPv4TextSize];
    const std::string a = FormatIPv4(item->address, dotted);
    if (a == "10.0.0.4" || a == "10.0.0.5") {
      // A fresh expiry lies at least 90 days ahead, 90 * 86400 = 7776000 seconds. The test's clock
      // was read before loading, and 5 seconds of slack are allowed below that.
      EXPECT_GE(item->expiry, now_ + 90 * 86400 - 5) << a;
    } else if (a == "10.0.0.3") {
      EXPECT_EQ(item->expiry, 0);
    }
  }
  cache.Save();
  EXPECT_EQ(ReadFile(gSettings.dnrfile).find("10.0.0.3,"), std::string::npos);
}

TEST_F(DnsCacheTest, ChainsByLowByteFindTheNewestItemOfAnAddress) {
  CKDNSCache cache(kDNSListIncr, false);
  const std::string future = Future();
  // The three addresses end in the same byte, 7, so they meet in one chain, and the first address
  // is added twice on purpose.
  cache.Add(Ip("10.0.0.7"), "com.first", future.c_str());
  cache.Add(Ip("10.0.1.7"), "com.other", future.c_str());
  cache.Add(Ip("10.0.0.7"), "com.second", future.c_str());
  // Address 0 is not stored: Add returns 0 and the count stays at 3.
  EXPECT_EQ(cache.Add(0, "com.zero", future.c_str()), 0);
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_STREQ(cache.Find(Ip("10.0.0.7")), "com.second");
  EXPECT_STREQ(cache.Find(Ip("10.0.1.7")), "com.other");
  EXPECT_EQ(cache.Find(Ip("10.0.2.7")), nullptr);
  EXPECT_EQ(cache.Find(Ip("not an address")), nullptr);
  // All three share chain 7, newest first.
  EXPECT_EQ(cache.Item(2)->next, 1);
  EXPECT_EQ(cache.Item(1)->next, 0);
  EXPECT_EQ(cache.Item(0)->next, -1);
}

TEST_F(DnsCacheTest, GrowsByItsStepAndReportsAFailedGrowth) {
  // With a step of 3 the array grows when items 4, 7 and 10 arrive. Reading all ten back
  // afterwards shows that growth kept the items and their chains intact.
  CKDNSCache cache(3, false);
  for (int i = 1; i <= 10; ++i) {
    const std::string a = "10.0.0." + std::to_string(i);
    ASSERT_TRUE(cache.Add(Ip(a.c_str()), ("com.h" + std::to_string(i)).c_str(), nullptr));
  }
  EXPECT_EQ(cache.Count(), 10);
  for (int i = 1; i <= 10; ++i) {
    const std::string a = "10.0.0." + std::to_string(i);
    EXPECT_STREQ(cache.Find(Ip(a.c_str())), ("com.h" + std::to_string(i)).c_str());
  }
  // Four steps of three make room for twelve: the next two unresolvable
  // items need no allocation, the thirteenth grows the array and fails.
  EngineAllocFailures = 1;
  EXPECT_EQ(cache.Add(Ip("10.0.0.11"), nullptr, nullptr), 1);
  EXPECT_EQ(cache.Add(Ip("10.0.0.12"), nullptr, nullptr), 1);
  EXPECT_EQ(cache.Add(Ip("10.0.0.13"), "com.x", nullptr), 0);
  EngineAllocFailures = 0;
  // The failed growth is reported as out of memory, which sets status 2, and the cache stays
  // usable with its 12 items: nothing of the thirteenth is left in the count or the chains.
  EXPECT_EQ(GetProcessStatus(), 2);
  EXPECT_EQ(cache.Count(), 12);
  EXPECT_EQ(cache.Find(Ip("10.0.0.13")), nullptr);
}

TEST_F(DnsCacheTest, MissingOrUnwritableFileLeavesTheCacheAsItIs) {
  CKDNSCache cache(kDNSListIncr, false);
  EXPECT_EQ(cache.Load(), 0);
  EXPECT_EQ(cache.Count(), 0);
  cache.Add(Ip("10.0.0.1"), "com.a", nullptr);
  std::snprintf(gSettings.dnrfile, sizeof gSettings.dnrfile, "%s", dir_.file("no/such/dir/cache").c_str());
  // Clears failures noted earlier, so that the warning and the exit status checked below come from
  // this save.
  ClearRunFailures();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cache.Save(), 1);
  std::string told = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(testsupport::FileExists(gSettings.dnrfile));
  // A warning naming the file and why; the run's status stays.
  EXPECT_NE(told.find("xvltx: warning: cannot save DNS cache: " + dir_.file("no/such/dir/cache") +
                      ": No such file or directory"),
            std::string::npos)
      << told;
  EXPECT_EQ(RunExitStatus(), kExitOk);

  // No cache file named and no HOME: nothing written anywhere, said once.
  const char* home = getenv("HOME");
  // The value is copied because the pointer from getenv need not stay valid once the variable is
  // removed.
  const std::string saved = home ? home : "";
  unsetenv("HOME");
  // HOME has to be missing just while the defaults are worked out, since the cache file name is
  // derived from it there. It is put back before anything else runs, and stays unset if there was
  // none.
  SetDefaultSettings(&gSettings, 0);
  if (home) setenv("HOME", saved.c_str(), 1);
  EXPECT_STREQ(gSettings.dnrfile, "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(cache.Save(), 1);
  told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("xvltx: warning: DNS cache not saved"), std::string::npos) << told;
  ClearRunFailures();
}

// The cache is written under "<name>.tmp" and renamed: a cache that cannot
// be renamed into place (a folder there) stays as it was, with no temporary.
TEST_F(DnsCacheTest, ASaveThatCannotBeRenamedLeavesNoTemporary) {
  CKDNSCache cache(kDNSListIncr, false);
  cache.Add(Ip("10.0.0.1"), "com.a", nullptr);
  // A folder under the final name lets the temporary file be written but makes the rename fail, as
  // a file cannot replace a folder.
  ASSERT_EQ(mkdir(gSettings.dnrfile, 0755), 0);
  testing::internal::CaptureStderr();
  cache.Save();
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("xvltx: warning: cannot save DNS cache: "), std::string::npos) << told;
  EXPECT_FALSE(testsupport::FileExists(std::string(gSettings.dnrfile) + ".tmp"));
  ClearRunFailures();
}

TEST(DnsHostNames, OnlyPlainHostNamesPass) {
  // key says which way round the name is read: true for key form with the top label first, as in
  // com.example.www, false for the usual order.
  struct Case {
    const char* name;
    bool key;
    bool safe;
  };
  const Case cases[] = {
      {"www.example.com", false, true},
      {"com.example.www", true, true},
      {"host-1.my_zone.example.org", false, true},
      {"localhost", false, true},
      {"123.example.com", false, true},
      {"com.example.123", true, true},
      {"4.3.2.1", false, false},
      {"1.2.3.4", true, false},
      {"example.123", false, false},
      {"", false, false},
      {"a..b", false, false},
      {".a.b", false, false},
      {"a.b.", false, false},
      {"../../etc/passwd", false, false},
      {"a/b.com", false, false},
      {"a b.com", false, false},
      {"a,b.com", false, false},
      {"<b>.com", false, false},
      {"a%2f.com", false, false},
      {"a\n.com", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeHostName(c.name, c.key), c.safe) << c.name;
  // A label may have 63 characters but not 64.
  EXPECT_FALSE(IsSafeHostName((std::string(64, 'a') + ".com").c_str(), false));
  EXPECT_TRUE(IsSafeHostName((std::string(63, 'a') + ".com").c_str(), false));
  // This makes 34 labels in just 69 characters, so it is the number of labels that is refused and
  // not the length.
  std::string labels;
  for (int i = 0; i < 33; ++i) labels += "a.";
  labels += "com";
  EXPECT_FALSE(IsSafeHostName(labels.c_str(), false));
  // Ends at 263 characters in 27 short labels, which tests the total length.
  std::string longName;
  while (longName.size() < 260) longName += "abcdefghi.";
  longName += "com";
  EXPECT_FALSE(IsSafeHostName(longName.c_str(), false));
}

// A run from the web writes its cache below its start folder only: with a
// folder on the way swapped for a link the save is refused and told, and
// the link's target stays untouched.
TEST_F(DnsCacheTest, AWebRunNeverSavesThroughALink) {
  char real[PATH_MAX];
  // The real path is taken first because the temporary folder may itself lie behind a link, which
  // would get in the way of the check on "sub".
  ASSERT_NE(realpath(dir_.path().c_str(), real), nullptr);
  const std::string start = std::string(real) + "/start", outside = std::string(real) + "/outside";
  ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(symlink(outside.c_str(), (start + "/sub").c_str()), 0);
  CKDNSCache cache(kDNSListIncr, false);
  ASSERT_TRUE(cache.Add(Ip("10.1.2.3"), "com.example.www", Future().c_str()));
  // From here on output is confined to the start folder for the whole process, so it must be
  // lifted again before the test ends.
  SetOutputConfinement({start});
  std::snprintf(gSettings.dnrfile, sizeof gSettings.dnrfile, "%s/sub/dnr.cache", start.c_str());
  StreamCapture err(STDERR_FILENO);
  cache.Save();
  const std::string told = err.Finish();
  EXPECT_NE(told.find("cannot write DNS cache: " + start + "/sub/dnr.cache: a folder on its way"), std::string::npos)
      << told;
  // Neither the cache nor its temporary file may appear behind the link.
  EXPECT_TRUE(testsupport::FilesIn(outside).empty());
  // The same cache saved straight into the start folder goes through, which shows that the link
  // caused the refusal and not the confinement as such.
  std::snprintf(gSettings.dnrfile, sizeof gSettings.dnrfile, "%s/dnr.cache", start.c_str());
  cache.Save();
  ClearOutputConfinement();
  ClearRunFailures();
  EXPECT_NE(ReadFile(start + "/dnr.cache").find("10.1.2.3,com.example.www,"), std::string::npos);
}
