// Saving domains into a statistics database and loading them back: every
// list, entry counter, history and session record comes back as it was.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <string>

#include "common/confined_output.h"
#include "engine/database/database.h"
#include "engine/database/database_layout.h"
#include "engine/postcalc/postcalc_run.h"
#include "hit_fixture.h"
#include "support/test_support.h"

using testsupport::TempDir;

namespace {

// Lists whose visitors, sessions and duration post-calculation counts anew.
bool Recounted(const char* tag) {
  return !strcmp(tag, "pages") || !strcmp(tag, "wkday") || !strcmp(tag, "date") || !strcmp(tag, "month");
}

void ExpectSameTimeRec(const TimeRec* a, const TimeRec* b, const std::string& where) {
  ASSERT_EQ(a == nullptr, b == nullptr) << where;
  if (!a) return;
  ASSERT_EQ(a->count, b->count) << where;
  for (int32_t i = 0; i < a->count; ++i) {
    EXPECT_EQ(a->items[i].key, b->items[i].key) << where;
    EXPECT_EQ(a->items[i].value, b->items[i].value) << where;
    EXPECT_EQ(a->items[i].count, b->items[i].count) << where;
  }
  ExpectSameTimeRec(a->second, b->second, where + " second");
}

void ExpectSameList(StatList* a, StatList* b, const char* tag) {
  ASSERT_EQ(a == nullptr || a->used == 0, b == nullptr || b->used == 0) << tag;
  if (!a || a->used == 0) return;
  const bool recount = Recounted(tag);
  EXPECT_EQ(a->used, b->used) << tag;
  EXPECT_EQ(a->hits, b->hits) << tag;
  EXPECT_EQ(a->pages, b->pages) << tag;
  EXPECT_EQ(a->errors, b->errors) << tag;
  EXPECT_EQ(a->bytes, b->bytes) << tag;
  EXPECT_EQ(a->bytesIn, b->bytesIn) << tag;
  if (!recount) {
    EXPECT_EQ(a->visitors, b->visitors) << tag;
  }
  EXPECT_EQ(a->historyFlags, b->historyFlags) << tag;
  EXPECT_EQ(a->detailMode, b->detailMode) << tag;
  EXPECT_EQ(a->nameMode, b->nameMode) << tag;
  for (int32_t i = 0; i < a->used && i < b->used; ++i) {
    const StatEntry& x = a->entries[i];
    const StatEntry& y = b->entries[i];
    const std::string where = std::string(tag) + "[" + std::to_string(i) + "] " + GetName(&x);
    EXPECT_EQ(std::string(GetName(&x)), std::string(GetName(&y))) << where;
    EXPECT_EQ(x.nameLength == kNamePackedAddress, y.nameLength == kNamePackedAddress) << where;
    EXPECT_EQ(x.hash, y.hash) << where;
    EXPECT_EQ(x.hits, y.hits) << where;
    EXPECT_EQ(x.bytes, y.bytes) << where;
    EXPECT_EQ(x.bytesIn, y.bytesIn) << where;
    EXPECT_EQ(x.pages, y.pages) << where;
    EXPECT_EQ(x.errors, y.errors) << where;
    // A client's agent, browser and system references are remapped on loading.
    const bool client = strcmp(tag, "client") == 0;
    if (!client) {
      EXPECT_EQ(x.kind, y.kind) << where;
      EXPECT_EQ(x.kind2, y.kind2) << where;
    }
    EXPECT_EQ(x.lastHit, y.lastHit) << where;
    EXPECT_EQ(x.sessionStart, y.sessionStart) << where;
    if (!recount) {
      EXPECT_EQ(x.sessions, y.sessions) << where;
      if (!client) {
        EXPECT_EQ(x.visitors, y.visitors) << where;
      }
      EXPECT_EQ(x.duration, y.duration) << where;
    }
    ExpectSameTimeRec(x.history, y.history, where);
    ASSERT_EQ(x.session == nullptr, y.session == nullptr) << where;
    if (x.session) {
      EXPECT_EQ(x.session->bytesInSession, y.session->bytesInSession) << where;
      EXPECT_EQ(x.session->sessionReferrer, y.session->sessionReferrer) << where;
      EXPECT_EQ(x.session->longestSessionPages, y.session->longestSessionPages) << where;
      ASSERT_EQ(x.session->eventCount, y.session->eventCount) << where;
      for (int32_t k = 0; k < x.session->eventCount; ++k) {
        EXPECT_EQ(x.session->events[k].code, y.session->events[k].code) << where;
        EXPECT_EQ(x.session->events[k].value, y.session->events[k].value) << where;
      }
    }
  }
}

// Owns a domain taken out of the table.
struct Detached {
  DomainStats* d = nullptr;
  ~Detached() { DeleteDomain(d); }
};

class DatabaseRoundTrip : public HitTest {
 protected:
  void FeedFixture() {
    Start("access.log");
    const char* agents[] = {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
                            "Mozilla/5.0 (X11; Linux i686) Gecko/20020101 Firefox/1.0", "Googlebot/2.1"};
    const char* urls[] = {"/index.html", "/a/b.html", "/img/x.gif", "/missing.html", "/dl/file.zip"};
    for (int i = 0; i < 60; ++i) {
      FixtureHit h;
      char date[16], time[16], client[32];
      snprintf(date, sizeof date, "03/%02d/2002", 10 + i % 3);
      snprintf(time, sizeof time, "%02d:%02d:00", 8 + i % 5, i % 60);
      if (i % 4 == 3)
        snprintf(client, sizeof client, "host%d.example.com", i % 3);
      else
        snprintf(client, sizeof client, "10.0.0.%d", 1 + i % 7);
      h.date = date;
      h.time = time;
      h.client = client;
      h.url = urls[i % 5];
      h.status = i % 5 == 3 ? "404" : "200";
      h.bytes = 100 + i;
      h.agent = agents[i % 3];
      h.referrer = i % 2 ? "http://www.google.com/search?q=log+analysis" : "http://site.example.com/a/b.html";
      Feed(h);
    }
    PostCalculateDomains();
  }
};

TEST_F(DatabaseRoundTrip, EveryListEntryHistoryAndSessionComesBack) {
  gSettings.weekstartday = 3;
  FeedFixture();
  ASSERT_NE(domain, nullptr);
  ASSERT_GT(domain->hits, 0);
  TempDir dir;
  const std::string path = dir.file("stats");
  ASSERT_EQ(SaveDatabaseFile(domain, path.c_str()), 1);
  // The extension is added; no temporary file stays behind.
  EXPECT_TRUE(IsDatabaseFile((path + ".vdb").c_str()));
  EXPECT_EQ(access((path + ".vdb.tmp").c_str(), F_OK), -1);

  Detached saved{domain};
  DomainTable[0] = nullptr;
  HighestDomainIndex = 0;
  // Read with another week start: the weekdays still land on their names.
  gSettings.weekstartday = 0;
  gzFile stream = OpenDatabaseFile((path + ".vdb").c_str());
  ASSERT_NE(stream, nullptr);
  int total = 5;
  bool damaged = true;
  EXPECT_EQ(LoadDatabase(stream, 0, &total, &damaged), 0);
  CloseDatabaseStream(stream);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(total, 5 + saved.d->hits);
  DomainStats* loaded = DomainTable[0];
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->name, saved.d->name);
  EXPECT_EQ(loaded->hits, saved.d->hits);
  EXPECT_EQ(loaded->errors, saved.d->errors);
  EXPECT_EQ(loaded->bytes, saved.d->bytes);
  EXPECT_EQ(loaded->firstDay, saved.d->firstDay);
  EXPECT_EQ(loaded->lastDay, saved.d->lastDay);

  int histories = 0, sessions = 0, packed = 0;
  for (const DatabaseBlock& b : kDatabaseBlocks) {
    if (b.weekdayList) {
      for (int w = 0; w < 7; ++w) ExpectSameList(saved.d->wdays[w], loaded->wdays[w], "wdays");
      continue;
    }
    StatList* x = saved.d->*(b.list);
    if (strcmp(b.tag, "wkday") == 0) {
      // Saved from Wednesday on, loaded from Sunday on: match by name.
      ASSERT_NE(x, nullptr);
      for (int32_t i = 0; i < x->used; ++i) {
        StatEntry* y = FindStat(loaded->wkday, GetName(&x->entries[i]));
        ASSERT_NE(y, nullptr) << GetName(&x->entries[i]);
        EXPECT_EQ(y->hits, x->entries[i].hits) << GetName(&x->entries[i]);
      }
      EXPECT_STREQ(GetName(&loaded->wkday->entries[0]), "Sunday");
      continue;
    }
    ExpectSameList(x, loaded->*(b.list), b.tag);
    if (!x) continue;
    for (int32_t i = 0; i < x->used; ++i) {
      histories += x->entries[i].history != nullptr;
      sessions += x->entries[i].session != nullptr;
      packed += x->entries[i].nameLength == kNamePackedAddress;
    }
  }
  // The fixture really exercised the optional parts.
  EXPECT_GT(sessions, 0);
  EXPECT_GT(packed, 0);
  EXPECT_GT(histories, 0);
}

}  // namespace

// A run from the web saves its database below its start folder only: a
// folder on the way swapped for a link leaves the link's target untouched.
TEST_F(DatabaseRoundTrip, AWebRunNeverSavesThroughALink) {
  FeedFixture();
  ASSERT_NE(domain, nullptr);
  TempDir dir;
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  const std::string start = std::string(real) + "/start", outside = std::string(real) + "/outside";
  ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(symlink(outside.c_str(), (start + "/sub").c_str()), 0);
  SetOutputConfinement({start});
  EXPECT_EQ(SaveDatabaseFile(domain, (start + "/sub/stats").c_str()), 0);
  EXPECT_EQ(DatabaseOutput.error, ELOOP);
  EXPECT_TRUE(testsupport::FilesIn(outside).empty());
  EXPECT_EQ(SaveDatabaseFile(domain, (start + "/stats").c_str()), 1);
  ClearOutputConfinement();
  EXPECT_TRUE(IsDatabaseFile((start + "/stats.vdb").c_str()));
  EXPECT_EQ(testsupport::FilesIn(start), (std::vector<std::string>{"stats.vdb", "sub"}));
}

// A database named through a link is saved beside the file the link points
// at (relative links from the link's folder, chains too): the link stays a
// link, and the new file keeps the old one's mode.
TEST_F(DatabaseRoundTrip, ALinkedDatabaseIsSavedAtItsTargetWithItsMode) {
  FeedFixture();
  ASSERT_NE(domain, nullptr);
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  const std::string target = dir.file("real/stats.vdb");
  ASSERT_TRUE(testsupport::WriteFile(target, "old"));
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(symlink("real/stats.vdb", dir.file("hop.vdb").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("hop.vdb").c_str(), dir.file("link.vdb").c_str()), 0);
  const mode_t mask = umask(022);
  EXPECT_EQ(SaveDatabaseFile(domain, dir.file("link.vdb").c_str()), 1);
  umask(mask);
  struct stat st;
  ASSERT_EQ(lstat(dir.file("link.vdb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(dir.file("hop.vdb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(IsDatabaseFile(target.c_str()));
  EXPECT_EQ(testsupport::FilesIn(dir.file("real")), (std::vector<std::string>{"stats.vdb"}));
  char resolved[1024];
  ResolveDatabaseLink(dir.file("link.vdb").c_str(), resolved, sizeof resolved);
  EXPECT_EQ(std::string(resolved), dir.file("real/stats.vdb"));

  // A web run still saves below its start folder only: a link out of it
  // leaves its target untouched.
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  const std::string start = std::string(real) + "/real";
  ASSERT_EQ(symlink(dir.file("outside.vdb").c_str(), (start + "/out.vdb").c_str()), 0);
  SetOutputConfinement({start});
  EXPECT_EQ(SaveDatabaseFile(domain, (start + "/out.vdb").c_str()), 0);
  ClearOutputConfinement();
  EXPECT_FALSE(testsupport::FileExists(dir.file("outside.vdb")));
}

// What the run refuses before any work: a database without write permission
// (frozen, also for root), or in a folder that cannot take its new file.
TEST(DatabaseWriteRefusal, FrozenDatabasesAreRefused) {
  TempDir dir;
  const std::string file = dir.file("stats.vdb");
  EXPECT_EQ(DatabaseWriteRefusal(file.c_str()), nullptr);  // not there yet
  ASSERT_TRUE(testsupport::WriteFile(file, "db"));
  EXPECT_EQ(DatabaseWriteRefusal(file.c_str()), nullptr);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const char* why = DatabaseWriteRefusal(file.c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_NE(std::string(why).find("not writable (mode 0444)"), std::string::npos) << why;
  ASSERT_EQ(symlink(file.c_str(), dir.file("link.vdb").c_str()), 0);
  EXPECT_NE(DatabaseWriteRefusal(dir.file("link.vdb").c_str()), nullptr);
}
