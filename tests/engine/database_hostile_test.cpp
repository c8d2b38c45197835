// A statistics database is outside input: cut, damaged or hostile files
// must load nothing and never crash or allocate what the file claims.
#include <gtest/gtest.h>

#include <cerrno>

#include <zlib.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/database/database.h"
#include "engine/database/database_layout.h"
#include "engine/postcalc/postcalc_run.h"
#include "engine/inputs/input_select.h"
#include "common/run_failures.h"
#include "hit_fixture.h"
#include "support/test_support.h"

using testsupport::TempDir;

namespace {

std::string ReadStream(const std::string& path) {
  std::string data;
  gzFile gz = gzopen(path.c_str(), "rb");
  char buffer[4096];
  int got;
  while (gz && (got = gzread(gz, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(got));
  if (gz) gzclose(gz);
  return data;
}

void WriteStream(const std::string& path, const std::string& data) {
  gzFile gz = gzopen(path.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  if (!data.empty()) gzwrite(gz, data.data(), static_cast<unsigned>(data.size()));
  gzclose(gz);
}

class HostileDatabase : public HitTest {
 protected:
  void SetUp() override {
    HitTest::SetUp();
    Start("access.log");
    for (int i = 0; i < 12; ++i) {
      FixtureHit h;
      char client[32];
      snprintf(client, sizeof client, i % 2 ? "10.0.0.%d" : "host%d.example.com", i % 4);
      h.client = client;
      h.url = i % 3 ? "/a.html" : "/b/c.html";
      h.referrer = "http://www.google.com/search?q=x";
      Feed(h);
    }
    PostCalculateDomains();
    path_ = dir_.file("good.vdb");
    ASSERT_EQ(SaveDatabaseFile(domain, path_.c_str()), 1);
    good_ = ReadStream(path_);
    FreeRunDomains();
    HighestDomainIndex = 0;
    domain = nullptr;
  }
  // Loads the bytes as a database; -1 damaged, else the domains read.
  int Load(const std::string& bytes) {
    const std::string file = dir_.file("test.vdb");
    WriteStream(file, bytes);
    gzFile stream = gzopen(file.c_str(), "rb");
    int total = 0;
    bool damaged = false;
    const int last = LoadDatabase(stream, 0, &total, &damaged);
    gzclose(stream);
    const int result = damaged ? -1 : last + 1;
    if (damaged) {
      for (DomainStats* d : DomainTable) EXPECT_EQ(d, nullptr);
      EXPECT_EQ(total, 0);
    }
    FreeRunDomains();
    HighestDomainIndex = 0;
    return result;
  }
  static std::string Patch32(std::string bytes, size_t offset, int32_t value) {
    PutBE32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
    return bytes;
  }
  TempDir dir_;
  std::string path_;
  std::string good_;
};

constexpr size_t kFirstHeader = kDatabaseMagicSize + kDatabaseDomainBlockSize + kDatabaseTagSize;
constexpr size_t kFirstEntry = kFirstHeader + kDatabaseListHeaderSize;

TEST_F(HostileDatabase, EveryCutLoadsWholeDomainsOrNothing) {
  ASSERT_GT(good_.size(), kFirstEntry);
  EXPECT_EQ(Load(good_), 1);
  // Cut in the magic or the domain block: the stream simply ends there.
  EXPECT_EQ(Load(good_.substr(0, 5)), 0);
  EXPECT_EQ(Load(good_.substr(0, 600)), 0);
  // Cut anywhere inside the statistics blocks: damaged, nothing kept.
  for (size_t cut = kFirstHeader + 3; cut < good_.size(); cut += 53) {
    const int got = Load(good_.substr(0, cut));
    // Only a cut between blocks or inside a tag keeps the whole domain.
    EXPECT_TRUE(got == -1 || got == 1) << cut;
  }
}

TEST_F(HostileDatabase, WrongMagicAndUnknownBlocksAreRefused) {
  std::string bad = good_;
  bad[0] = 'X';
  EXPECT_EQ(Load(bad), -1);
  WriteStream(dir_.file("bad.vdb"), bad);
  EXPECT_EQ(OpenDatabaseFile(dir_.file("bad.vdb").c_str()), nullptr);
  EXPECT_EQ(IsDatabaseFile(dir_.file("bad.vdb").c_str()), 0);
  EXPECT_EQ(IsDatabaseFile(dir_.file("missing.vdb").c_str()), 0);
  // A bzip2 file is never opened as a database.
  ASSERT_TRUE(testsupport::WriteFile(dir_.file("x.bz2"), "BZh91AY&SY"));
  EXPECT_EQ(IsDatabaseFile(dir_.file("x.bz2").c_str()), 0);

  std::string tag = good_;
  memcpy(tag.data() + kDatabaseMagicSize + kDatabaseDomainBlockSize, "STAT-bogus", 10);
  EXPECT_EQ(Load(tag), -1);
  std::string notStat = good_;
  memcpy(notStat.data() + kDatabaseMagicSize + kDatabaseDomainBlockSize, "XXXX-hour", 9);
  EXPECT_EQ(Load(notStat), -1);
}

// A tag names the block it is a leading part of; old files name the status
// block "errs". An empty block with a total of 7 hits is added under each tag.
TEST_F(HostileDatabase, BlockTagsFindTheirListsByTheirLeadingPart) {
  const auto statusHits = [this](const char* tag) {
    char block[kDatabaseTagSize + kDatabaseListHeaderSize] = {};
    memcpy(block, tag, strlen(tag));
    PutBE32(reinterpret_cast<uint8_t*>(block) + kDatabaseTagSize + 44, 7);
    WriteStream(dir_.file("tags.vdb"), good_ + std::string(block, sizeof block));
    gzFile stream = gzopen(dir_.file("tags.vdb").c_str(), "rb");
    int total = 0;
    const int last = LoadDatabase(stream, 0, &total);
    gzclose(stream);
    const int hits = last == 0 && DomainTable[0]->errtoprefs ? static_cast<int>(DomainTable[0]->errtoprefs->hits) : -1;
    FreeRunDomains();
    HighestDomainIndex = 0;
    return hits;
  };
  for (const char* tag : {"STAT-errs", "STAT-err", "STAT-ERRTOPREFS", "STAT-errtoprefs"}) {
    EXPECT_EQ(statusHits(tag), 7) << tag;
  }
  EXPECT_EQ(statusHits("STAT-errx"), -1);
}

TEST_F(HostileDatabase, HugeAndNegativeCountsFailWithoutAllocatingThem) {
  const struct {
    size_t offset;
    int32_t value;
  } cases[] = {
      {kFirstHeader + 20, 0x7FFFFFFF},   // entries used
      {kFirstHeader + 20, -5},
      {kFirstHeader + 24, 0x7FFFFFFF},   // capacity: only a hint
      {kFirstEntry + 4, static_cast<int32_t>(0xFFFE0000u)},  // name length -2
  };
  for (const auto& c : cases) {
    const int got = Load(Patch32(good_, c.offset, c.value));
    if (c.offset == kFirstHeader + 24) {
      EXPECT_EQ(got, 1);
    } else {
      EXPECT_EQ(got, -1) << c.offset << " " << c.value;
    }
  }
  // Mode bytes out of range.
  std::string modes = good_;
  modes[kFirstHeader + 86] = 9;
  EXPECT_EQ(Load(modes), -1);
}

// Records whose gzip check is fine but whose values cannot be: negative or
// huge counts, totals and times written over every field in turn. Each
// file is refused whole, or loads into statistics the run can go on with:
// the post-calculation and the run's totals never overflow (the sanitizer
// stops the test where they would).
TEST_F(HostileDatabase, ImpossibleValuesAreRefusedOrHarmless) {
  const int32_t values[] = {-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                            0x40000000};
  // The totals of the domain, a list and an entry, then fields all over the file.
  std::vector<size_t> offsets;
  for (const size_t field : {336, 360, 364, 368, 372, 392, 412, 428, 444, 448})
    offsets.push_back(kDatabaseMagicSize + field);
  // The first list's totals and its first entry's hits, sessions and errors.
  for (const size_t field : {44, 48, 52, 56, 60, 64, 80}) offsets.push_back(kFirstHeader + field);
  for (const size_t field : {16, 20, 36, 52, 64}) offsets.push_back(kFirstEntry + field);
  uint32_t seed = 2026;
  for (int i = 0; i < 600; ++i) {
    seed = seed * 1103515245u + 12345u;
    offsets.push_back(kDatabaseMagicSize + kDatabaseDomainBlockSize + (seed >> 8) % (good_.size() - 600));
  }
  int refused = 0, kept = 0;
  for (const size_t offset : offsets) {
    for (const int32_t value : values) {
      if (offset + 4 > good_.size()) continue;
      const std::string file = dir_.file("test.vdb");
      WriteStream(file, Patch32(good_, offset, value));
      gzFile stream = gzopen(file.c_str(), "rb");
      ASSERT_NE(stream, nullptr);
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      gRunTotals = RunTotals{};
      DomainStats* loaded = LoadDatabaseDomains(stream);
      if (loaded) PostCalculateDomains();
      testing::internal::GetCapturedStdout();
      const std::string err = testing::internal::GetCapturedStderr();
      if (!loaded) {
        ++refused;
        EXPECT_NE(err.find("cannot load statistics database"), std::string::npos) << offset;
        for (DomainStats* d : DomainTable) EXPECT_EQ(d, nullptr);
      } else {
        ++kept;
        EXPECT_GE(gRunTotals.hits, 0) << offset << " " << value;
        EXPECT_GE(loaded->hits, 0) << offset << " " << value;
      }
      FreeRunDomains();
      HighestDomainIndex = 0;
      SetProcessStatus(0);
      ClearRunFailures();
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(kept, 0);  // names, hashes and flags may take any value
}

TEST_F(HostileDatabase, EveryDomainOfALongSplitIsLoaded) {
  // Thirteen months of a split run: the table grows to hold them all.
  std::string many;
  for (int i = 0; i < 13; ++i) many += good_;
  EXPECT_EQ(Load(many), 13);
  EXPECT_EQ(Load(good_ + good_), 2);
}

TEST_F(HostileDatabase, AFailedSaveKeepsThePreviousDatabase) {
  Start("access.log");
  Feed(FixtureHit{});
  // The temporary file cannot be made: its name is a folder.
  ASSERT_EQ(mkdir((path_ + ".tmp").c_str(), 0700), 0);
  EXPECT_EQ(SaveDatabaseFile(domain, path_.c_str()), 0);
  EXPECT_EQ(DatabaseOutput.error, EISDIR);  // the run names the file with this reason
  EXPECT_EQ(ReadStream(path_), good_);
  rmdir((path_ + ".tmp").c_str());
}

}  // namespace
