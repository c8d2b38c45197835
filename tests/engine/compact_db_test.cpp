/*
 * Writes hits into compact database files, reads them back and compares them, then checks how
 * damaged files are handled. A Hit owns the texts, Entry() lends them to WriteRecord, and after
 * closing and reopening, ReadRecord fills an entry that Snapshot copies before the next read.
 * Several tests also check the bytes on disk: a 32-byte header, index blocks with one entry per
 * day, and compressed chunks made of frames. The offsets written out in those tests therefore have
 * to follow any change of the file layout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/database/compact_db.h"
#include "engine/database/compact_db_file.h"
#include "engine/database/database_layout.h"
#include "common/dates.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A hit whose texts live in the fixture, so entries can be compared after
// the database has handed back its own copies.
struct Hit {
  std::string file, date, time, client, url, agent, status, method;
  int32_t port = 80;
  int64_t bytes = 0;
  std::vector<int32_t> events;
  std::string codec;

  // The entry only points into this Hit's strings, so the Hit must outlive it and stay unchanged
  // while it is in use. An empty agent becomes null, to cover an absent text. The fixed numbers,
  // such as 7 bytes in and a duration of 3, are the ones the comparisons expect.
  LogEntry Entry() {
    LogEntry e;
    e.file = file.data();
    e.date = date.data();
    e.time = time.data();
    e.client = client.data();
    e.url = url.data();
    e.agent = agent.empty() ? nullptr : agent.data();
    e.status = status.data();
    e.method = method.data();
    e.port = port;
    e.bytes = bytes;
    e.bytes_in = 7;
    e.duration = 3;
    e.events = events;
    if (!codec.empty()) e.audio_codec = codec.data();
    e.quality = 9;
    e.play_duration = 42;
    return e;
  }
};

// Each number gives a distinct client, address and time; these tests stay at 12 or below, so the
// seconds are two digits within one minute. Number 3 has a byte count of -1, which makes sure a
// negative value survives the round trip.
Hit MakeHit(const std::string& log, const std::string& date, int n) {
  Hit h;
  h.file = log;
  h.date = date;
  h.time = "10:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n % 60);
  h.client = "10.0.0." + std::to_string(n);
  h.url = "/page" + std::to_string(n) + ".html";
  h.agent = n % 2 ? "Agent/1.0" : "";  // absent on even hits
  h.status = "200";
  h.method = "GET";
  h.bytes = n == 3 ? -1 : 1000 + n;
  return h;
}

// Makes a null pointer visible as text, so an absent field cannot pass for an empty one.
std::string Text(const char* p) { return p ? p : "<null>"; }

// What a read entry held, copied out before the next read reuses its texts.
struct Got {
  std::string file, date, time, client, url, agent, status, method, referrer, codec;
  int32_t port, duration, quality, play_duration;
  int64_t bytes;
  uint64_t bytes_in;
  std::vector<int32_t> events;
};

// The values are matched to the members of Got by position alone. Swapping two neighbours of the
// same type would still compile, so keep this order and the struct in step.
Got Snapshot(const LogEntry& e) {
  return {Text(e.file),   Text(e.date),   Text(e.time),     Text(e.client),   Text(e.url),
          Text(e.agent),  Text(e.status), Text(e.method),   Text(e.referrer), Text(e.audio_codec),
          e.port,         e.duration,     e.quality,        e.play_duration,  e.bytes,
          e.bytes_in,     e.events};
}

// The referrer is never set by Entry(), so it must come back as null. Quality, play duration,
// events and codec are left to the caller, because what is expected of them depends on whether the
// file is extended.
void ExpectSame(const Hit& want, const Got& got) {
  EXPECT_EQ(got.file, want.file);
  EXPECT_EQ(got.date, want.date);
  EXPECT_EQ(got.time, want.time);
  EXPECT_EQ(got.client, want.client);
  EXPECT_EQ(got.url, want.url);
  EXPECT_EQ(got.agent, want.agent.empty() ? "<null>" : want.agent);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.method, want.method);
  EXPECT_EQ(got.referrer, "<null>");
  EXPECT_EQ(got.port, want.port);
  EXPECT_EQ(got.bytes, want.bytes);
  EXPECT_EQ(got.bytes_in, 7u);
  EXPECT_EQ(got.duration, 3);
}

// The byte counts of the frames of the chunk at the offset.
std::vector<int32_t> FrameLengths(const std::string& path, int64_t offset) {
  // A chunk unpacks to a row of frames, each a 4-byte big-endian length followed by that many
  // bytes. The bodies are read only to reach the next length. A short body ends the loop with its
  // length already in the list.
  std::vector<int32_t> lengths;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return lengths;
  fseek(f, static_cast<long>(offset), SEEK_SET);
  // gzclose closes the descriptor it was given, so it gets a duplicate and fclose keeps the
  // original. Both share one file position, which is how the seek above takes effect here.
  gzFile gz = gzdopen(dup(fileno(f)), "rb");
  uint8_t b[4];
  while (gz && gzread(gz, b, 4) == 4) {
    const int32_t n = GetBE32(b);
    lengths.push_back(n);
    std::vector<uint8_t> skip(static_cast<size_t>(n));
    if (gzread(gz, skip.data(), static_cast<unsigned>(n)) != n) break;
  }
  if (gz) gzclose(gz);
  fclose(f);
  return lengths;
}

class CompactDbTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in order of
  // declaration. The name is also the one Open makes from "hits" by adding the extension.
  std::string path_ = dir_.file("hits.vkdb");

  // Three days written out of order (day 2, day 1, day 3), several log names.
  std::vector<Hit> WriteThreeDays(int extended) {
    std::vector<Hit> written;
    CKV5Database db;
    EXPECT_EQ(db.Open(dir_.file("hits").c_str(), extended), 1);
    const char* dates[] = {"03/02/2020", "03/01/2020", "03/03/2020"};
    int n = 1;
    for (const char* date : dates) {
      for (int i = 0; i < 4; ++i, ++n) {
        Hit h = MakeHit(i < 2 ? "a.log" : "b.log", date, n);
        if (extended) {
          h.events = {13, n, 14, 2 * n, 0};
          h.codec = "mp3";
        }
        LogEntry e = h.Entry();
        EXPECT_EQ(db.WriteRecord(&e), 1);
        written.push_back(h);
      }
    }
    // The callers open the file again, so it has to be closed before they do.
    db.Close();
    // Day order on reading: 1, 2, 3.
    std::vector<Hit> ordered(written.begin() + 4, written.begin() + 8);
    // Hits 1 to 4 were written for day 2, 5 to 8 for day 1 and 9 to 12 for day 3, so the result
    // runs 5-8, 1-4, 9-12.
    ordered.insert(ordered.end(), written.begin(), written.begin() + 4);
    ordered.insert(ordered.end(), written.begin() + 8, written.end());
    return ordered;
  }

  // ReadRecord returns 0 both at the end and on a failure, so callers check State() to tell them
  // apart. The sizes are added to *payload, which must therefore start at zero.
  std::vector<Got> ReadAllRecords(CKV5Database* db, int64_t* payload = nullptr) {
    std::vector<Got> out;
    LogEntry e;
    int32_t size = 0;
    while (db->ReadRecord(&e, &size)) {
      out.push_back(Snapshot(e));
      if (payload) *payload += size;
    }
    return out;
  }
};

TEST_F(CompactDbTest, NewFileHasHeaderAndOneEmptyIndexBlock) {
  CKV5Database db;
  ASSERT_EQ(db.Open(dir_.file("hits").c_str(), 0), 1);
  db.Close();
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // Header, entry count, entry area and offset of the next block: 73044 bytes. The whole entry
  // area is reserved at once, even though no day is stored yet.
  EXPECT_EQ(st.st_size, 32 + 4 + 73000 + 8);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A name already ending in the extension (in capitals) gets no second one.
  ASSERT_EQ(db.Open(dir_.file("other.VKDB").c_str(), 0), 1);
  db.Close();
  EXPECT_TRUE(testsupport::FileExists(dir_.file("other.VKDB")));
  EXPECT_FALSE(testsupport::FileExists(dir_.file("other.VKDB.vkdb")));
  int32_t first = -1;
  // Null is passed for the results not wanted. The -1 above shows that the first time is really
  // set to 0 for a file without hits.
  EXPECT_EQ(ProbeCompactDatabase(path_.c_str(), &first, nullptr, nullptr), 1);
  EXPECT_EQ(first, 0);
}

TEST_F(CompactDbTest, HitsComeBackEqualInDayOrderAfterReopening) {
  for (int extended = 0; extended <= 1; ++extended) {
    SCOPED_TRACE(extended);
    // Without this the second turn would open the plain file left by the first, and its flag would
    // win over the extended one asked for.
    std::remove(path_.c_str());
    const std::vector<Hit> want = WriteThreeDays(extended);
    CKV5Database db;
    ASSERT_EQ(db.Open(path_.c_str(), 1 - extended), 1);
    EXPECT_EQ(db.Extended(), extended);  // the file's flag, not the argument
    EXPECT_EQ(db.CountRecords(), 12);
    int64_t payload = 0;
    std::vector<Got> got = ReadAllRecords(&db, &payload);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectSame(want[i], got[i]);
      if (extended) {
        EXPECT_EQ(got[i].events, want[i].events);
        EXPECT_EQ(got[i].codec, "mp3");
        EXPECT_EQ(got[i].quality, 9);
        EXPECT_EQ(got[i].play_duration, 42);
      } else {
        EXPECT_TRUE(got[i].events.empty());
        EXPECT_EQ(got[i].codec, "<null>");
      }
    }
    EXPECT_EQ(db.State(), 1);

    int32_t first = 0;
    int64_t total = 0;
    int ext = -1;
    ASSERT_EQ(ProbeCompactDatabase(path_.c_str(), &first, &total, &ext), 1);
    // The earliest hit is number 5, the first one of day 1, at 10:00:05. The index has to report
    // it although day 2 was written first.
    EXPECT_EQ(first, testsupport::ParseDateToSeconds("03/01/2020") + 10 * 3600 + 5);
    // The total in the header must equal the sum of the sizes that ReadRecord reported one by one.
    EXPECT_EQ(total, payload);
    EXPECT_EQ(ext, extended);
  }
}

TEST_F(CompactDbTest, SelectRangeReadsOnlyTheChosenDays) {
  const std::vector<Hit> want = WriteThreeDays(0);
  CKV5Database db;
  ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
  const int32_t day2 = testsupport::ParseDateToSeconds("03/02/2020");
  int64_t total = 0;
  // Both ends are included: 86399 is the last second of the day.
  ASSERT_EQ(db.SelectRange(&total, day2, day2 + 86399), 1);
  // Day 2 was written first but stands second in the index, which is sorted by day.
  EXPECT_EQ(total, db.Index()[1].payload);
  std::vector<Got> got = ReadAllRecords(&db);
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    ExpectSame(want[4 + i], got[i]);
  }
  // The range ends at midnight of day 1, while the first hit of that day comes at 10:00:05, so no
  // hit falls inside.
  EXPECT_EQ(db.SelectRange(nullptr, 0, day2 - 86400), 0);  // empty range
}

TEST_F(CompactDbTest, ElevenHitsMakeTwoFramesAndUndatedHitsJoinTheOpenDay) {
  CKV5Database db;
  ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
  std::vector<Hit> hits;
  // The sixth hit has a date that cannot be parsed. It is counted with the day being written, and
  // its text must still come back unchanged.
  for (int n = 1; n <= 11; ++n) hits.push_back(MakeHit("a.log", n == 6 ? "garbage" : "05/05/2021", n));
  for (Hit& h : hits) {
    LogEntry e = h.Entry();
    ASSERT_EQ(db.WriteRecord(&e), 1);
  }
  db.Close();
  ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
  ASSERT_EQ(db.Index().size(), 1u);
  EXPECT_EQ(db.Index()[0].records, 11);
  std::vector<int32_t> frames = FrameLengths(path_, db.Index()[0].offset);
  ASSERT_EQ(frames.size(), 2u);
  // Ten hits in the first frame and one in the second make the first about ten times as long. The
  // factor 8 leaves room for records of slightly different length.
  EXPECT_GT(frames[0], 8 * frames[1]);
  std::vector<Got> got = ReadAllRecords(&db);
  ASSERT_EQ(got.size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    ExpectSame(hits[i], got[i]);
  }
}

TEST_F(CompactDbTest, TextsTooLongForTheFormatAreRefusedWhole) {
  CKV5Database db;
  ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
  Hit h = MakeHit("a.log", "05/05/2021", 1);
  h.url.assign(70000, 'u');
  LogEntry e = h.Entry();
  EXPECT_EQ(db.WriteRecord(&e), 0);
  // A refused record is not a failure of the database: the state stays 1 and the next hit is
  // accepted. After reopening, only that second hit may be there.
  EXPECT_EQ(db.State(), 1);
  Hit ok = MakeHit("a.log", "05/05/2021", 2);
  e = ok.Entry();
  EXPECT_EQ(db.WriteRecord(&e), 1);
  db.Close();
  ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
  std::vector<Got> got = ReadAllRecords(&db);
  ASSERT_EQ(got.size(), 1u);
  ExpectSame(ok, got[0]);
}

TEST_F(CompactDbTest, ManyDaysContinueTheIndexInASecondBlock) {
  const int days = kCompactDbBlockEntries + 20;
  CKV5Database db;
  ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
  int32_t day0 = testsupport::ParseDateToSeconds("01/01/2000");
  char date[16];
  for (int d = 0; d < days; ++d) {
    std::tm t{};
    // Widened to 64 bits before the multiplication, so the product cannot overflow however many
    // days are used.
    const time_t value = day0 + static_cast<int64_t>(d) * 86400;
    gmtime_r(&value, &t);
    strftime(date, sizeof date, "%m/%d/%Y", &t);
    Hit h = MakeHit("a.log", date, 1);
    LogEntry e = h.Entry();
    ASSERT_EQ(db.WriteRecord(&e), 1);
  }
  db.Close();
  ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
  ASSERT_EQ(db.Index().size(), static_cast<size_t>(days));
  // Each day holds only hit number 1, at 10:00:01, which is 36001 seconds after midnight.
  EXPECT_EQ(db.Index().back().first_time, day0 + (days - 1) * 86400 + 36001);
  // The first block's next-block offset points past the chunks.
  const std::string bytes = ReadFile(path_);
  // The offset of the next block sits right behind the header, the entry count and the entry area,
  // at byte 73036.
  const int64_t next = GetBE64(reinterpret_cast<const uint8_t*>(bytes.data()) + 32 + 4 + 73000);
  EXPECT_GT(next, db.Index().back().offset);
  int count = 0;
  LogEntry e;
  while (db.ReadRecord(&e, nullptr)) ++count;
  EXPECT_EQ(count, days);
  EXPECT_EQ(db.State(), 1);
}

TEST_F(CompactDbTest, DamagedFilesFailCleanly) {
  WriteThreeDays(1);
  const std::string good = ReadFile(path_);
  CKV5Database probe;
  ASSERT_EQ(probe.Open(path_.c_str(), 0), 1);
  // The index is in day order, not file order, since day 2 was written first. The lowest and
  // highest offsets therefore have to be searched for.
  int64_t first = INT64_MAX, last = 0;
  for (const CompactDayIndexEntry& e : probe.Index()) {
    first = std::min(first, e.offset);
    last = std::max(last, e.offset);
  }
  probe.Close();

  // The text is taken by value, so every patch works on a copy and the good file stays intact for
  // the next case.
  auto put32 = [](std::string s, size_t at, int32_t v) {
    PutBE32(reinterpret_cast<uint8_t*>(s.data()) + at, v);
    return s;
  };
  auto put64 = [](std::string s, size_t at, int64_t v) {
    PutBE64(reinterpret_cast<uint8_t*>(s.data()) + at, v);
    return s;
  };
  std::string old = good;
  memcpy(old.data() + 6, "4.5", 4);
  // The patches rely on these positions: 12 holds the number of days, 20 the payload total and 32
  // the entry count of the first block. Entries start at 36 and take 20 bytes each, with the chunk
  // offset at 4 and the record count at 12. Open refuses damage it can see in the header and
  // index; damage in the chunks, or a record count of 500 where 4 are stored, shows up only on
  // reading.
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"short header", good.substr(0, 20), false},
      {"version 4.5", old, false},
      {"negative count", put32(good, 12, -1), false},
      {"count beyond the file", put32(good, 12, 1 << 30), false},
      {"more entries than the blocks hold", put32(good, 12, 4), false},
      {"block count too large", put32(good, 32, 5000), false},
      {"entry offset past the end", put64(good, 32 + 4 + 20 + 4, 1LL << 40), false},
      {"negative record count", put32(good, 32 + 4 + 12, -5), false},
      {"truncated index", good.substr(0, 40), false},
      {"truncated last chunk", good.substr(0, last + 10), true},
      {"garbage chunks", good.substr(0, first) + std::string(good.size() - first, 'x'), true},
      {"more records than stored", put32(good, 32 + 4 + 12, 500), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(path_, c.bytes));
    CKV5Database db;
    ASSERT_EQ(db.Open(path_.c_str(), 0), c.opens ? 1 : 0);
    if (!c.opens) {
      EXPECT_EQ(db.State(), 0);
      continue;
    }
    LogEntry e;
    while (db.ReadRecord(&e, nullptr)) {
    }
    // Reading stops with state 4, not with the 1 of a normal end, so lost records cannot be taken
    // for a complete file.
    EXPECT_EQ(db.State(), 4);
    EXPECT_EQ(db.WriteRecord(&e), 0);  // refused once failed
  }

  // A header total at the top of its range stays there when a day is added.
  ASSERT_TRUE(WriteFile(path_, put64(good, 20, INT64_MAX)));
  {
    CKV5Database db;
    ASSERT_EQ(db.Open(path_.c_str(), 0), 1);
    Hit h = MakeHit("a.log", "06/06/2022", 1);
    LogEntry e = h.Entry();
    ASSERT_EQ(db.WriteRecord(&e), 1);
    db.Close();
    int64_t total = 0;
    ASSERT_EQ(ProbeCompactDatabase(path_.c_str(), nullptr, &total, nullptr), 1);
    EXPECT_EQ(total, INT64_MAX);
  }

  // Every single-byte change anywhere must end in a clean result.
  for (size_t at = 0; at < good.size(); at += (at < 120 ? 1 : 97)) {
    std::string bad = good;
    // XOR with a value other than zero changes the byte whatever it was. Every byte below 120 is
    // tried, which takes in the header and all three used entries (36 to 95); after that, one byte
    // in 97 keeps the run short.
    bad[at] = static_cast<char>(bad[at] ^ 0x5A);
    ASSERT_TRUE(WriteFile(path_, bad));
    CKV5Database db;
    if (!db.Open(path_.c_str(), 0)) continue;
    LogEntry e;
    int guard = 0;
    // The good file holds 12 hits, so 1000 is far more than needed and only stops a reader that
    // would never end.
    while (db.ReadRecord(&e, nullptr) && ++guard < 1000) {
    }
    EXPECT_LT(guard, 1000);
    // Both results are allowed, because a change may land in bytes that reading does not depend
    // on.
    EXPECT_TRUE(db.State() == 1 || db.State() == 4);
  }
}

}  // namespace
