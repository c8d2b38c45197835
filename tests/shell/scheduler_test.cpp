// Schedule files, due times and scheduled runs. HOME points at a scratch
// folder (the test main), so the schedule files and the transcript land there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/dates.h"
#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "shell/batch.h"
#include "shell/schedule_files.h"
#include "shell/scheduler.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::RunXvltx;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Transcript() {
  char path[1024];
  TranscriptPath(path, sizeof path);
  return ReadFile(path);
}

int FileMode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class Schedules : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDateTables();
    SetDefaultSettings(&gSettings, 0);
    FreeSchedules(0);
    BusyFlag = 0;
    ScheduledRunFlag = 0;
  }
  void TearDown() override {
    FreeSchedules(0);
    ScheduledRunFlag = 0;
    gInputLogs.count = 0;
  }
};

ScheduleEntry* AddEntry(const char* name, const char* logs, const char* prefs, TimeValue start,
                        int count, int unit) {
  ScheduleEntry* e = NewScheduleEntry();
  snprintf(e->name, sizeof e->name, "%s", name);
  snprintf(e->logs, sizeof e->logs, "%s", logs);
  snprintf(e->settings_file, sizeof e->settings_file, "%s", prefs);
  e->start = start;
  e->repeat_count = count;
  e->repeat_unit = unit;
  return e;
}

}  // namespace

TEST_F(Schedules, BothFileFormatsRoundTripPrivately) {
  TempDir dir;
  ScheduleEntry* a = AddEntry("Nightly", "/logs/a.log,ftp://u:secret@h/x.log", "/p/a.vxs",
                              MakeTimeValue(2024, 3, 1, 8, 0), 2, kRepeatHrs);
  a->active = 1;
  a->next_run = MakeTimeValue(2024, 3, 1, 10, 0);
  snprintf(a->send_to, sizeof a->send_to, "ftp://up/reports");
  AddEntry("", "/logs/b.log", "/p/b.vxs", MakeTimeValue(2024, 3, 2), 1, kRepeatMonths);

  for (int old_format = 0; old_format < 2; ++old_format) {
    std::string path = dir.file(old_format ? "old.txt" : "new.txt");
    ASSERT_EQ(old_format ? WriteOldScheduleFile(nullptr, path.c_str())
                         : WriteScheduleFile(nullptr, path.c_str()),
              1);
    EXPECT_EQ(FileMode(path), 0600);
    ScheduleEntry saved_a = *GetScheduleEntry(1);
    int read = old_format ? ReadOldScheduleFile(path.c_str(), 1) : ReadScheduleFile(path.c_str(), 1);
    ASSERT_EQ(read, 2) << ReadFile(path);
    ScheduleEntry* r = GetScheduleEntry(1);
    EXPECT_STREQ(r->name, "Nightly");
    EXPECT_EQ(r->active, 1);
    EXPECT_STREQ(r->logs, saved_a.logs);
    EXPECT_STREQ(r->settings_file, "/p/a.vxs");
    EXPECT_EQ(r->start, saved_a.start);
    EXPECT_EQ(r->next_run, saved_a.next_run);
    EXPECT_EQ(r->repeat_count, 2);
    EXPECT_EQ(r->repeat_unit, kRepeatHrs);
    EXPECT_STREQ(r->send_to, "ftp://up/reports");
    ScheduleEntry* b = GetScheduleEntry(2);
    EXPECT_STREQ(b->name, "Schedule 2");  // an empty name is written by position
    EXPECT_EQ(b->active, 0);
    EXPECT_EQ(b->repeat_unit, kRepeatMonths);
    EXPECT_STREQ(b->send_to, "");
    EXPECT_EQ(GetScheduleEntry(3), nullptr);
  }
  std::string text = ReadFile(dir.file("new.txt"));
  EXPECT_EQ(text.rfind("#Schedule File Veltrax Riruzero Ambrel Version 5.0.1 format\n", 0), 0u);
  EXPECT_NE(text.find("Repeat 2 # hrs\nRepeatType 1\nSendto ftp://up/reports\n\n\n"),
            std::string::npos);
}

TEST_F(Schedules, ReadingHoldsCountsAndUnitsInRange) {
  TempDir dir;
  std::string path = dir.file("s.txt");
  ASSERT_TRUE(WriteFile(path,
                        "Log ignored before any name\n"
                        "Name zero\nRepeat 0\nRepeatType 9\n"
                        "Name big\nActive On\nRepeat 20000\nRepeatType 2\n"
                        "Log :Disk:logs:a.log\nLog /b.log\nStartDate 99999999999\n"));
  ASSERT_EQ(ReadScheduleFile(path.c_str(), 0), 2);
  ScheduleEntry* zero = GetScheduleEntry(1);
  EXPECT_EQ(zero->repeat_unit, kRepeatMins);
  EXPECT_STREQ(zero->logs, "");
  // A count of 0 steps as 1.
  zero->start = 1000;
  EXPECT_EQ(ComputeNextRunAt(zero, 1000 + 90), 1000 + 120);
  ScheduleEntry* big = GetScheduleEntry(2);
  EXPECT_EQ(big->repeat_count, 1);
  EXPECT_STREQ(big->logs, "/logs/a.log,/b.log");
  EXPECT_EQ(big->start, INT32_MAX);
  EXPECT_NE(Transcript().find("Active Schedule 2: Start="), std::string::npos);
  EXPECT_EQ(ReadScheduleFile(dir.file("missing").c_str(), 1), -1);
  EXPECT_EQ(testsupport::CountSchedules(), 2);  // a file that cannot be opened leaves the list
}

TEST_F(Schedules, OldFormatFormsAndTheKeywordFallback) {
  TempDir dir;
  std::string old_path = dir.file("old.txt");
  ASSERT_TRUE(WriteFile(old_path,
                        "; header\n"
                        "#one\nOn\n/l/a.log\n/p.vxs\n2451545.0\n1.5\nsendto: ftp://x/y\n"
                        "#two\nOff\n/l/b.log\n/p.vxs\n100,200\n0.25\n"
                        "#three\nOff\n/l/c.log\n/p.vxs\n300\n1\n"));
  ASSERT_EQ(ReadOldScheduleFile(old_path.c_str(), 1), 3);
  ScheduleEntry* one = GetScheduleEntry(1);
  EXPECT_EQ(one->active, 1);
  EXPECT_EQ(one->start, JulianDayToSeconds(2451545.0));
  EXPECT_EQ(one->repeat_count, 36);
  EXPECT_EQ(one->repeat_unit, kRepeatHrs);
  EXPECT_STREQ(one->send_to, "ftp://x/y");
  ScheduleEntry* two = GetScheduleEntry(2);
  EXPECT_EQ(two->start, 100);
  EXPECT_EQ(two->next_run, 200);
  EXPECT_EQ(two->repeat_count, 6);
  EXPECT_EQ(two->repeat_unit, kRepeatHrs);
  ScheduleEntry* three = GetScheduleEntry(3);
  EXPECT_EQ(three->start, 300);
  EXPECT_EQ(three->repeat_count, 1);
  EXPECT_EQ(three->repeat_unit, kRepeatDays);

  std::string keyword_path = dir.file("kw.txt");
  ASSERT_TRUE(WriteFile(keyword_path, "#Schedule File x\nName k\nRepeat 3\nRepeatType 1\n"));
  ASSERT_EQ(ReadOldScheduleFile(keyword_path.c_str(), 1), 1);
  EXPECT_STREQ(GetScheduleEntry(1)->name, "k");
  EXPECT_EQ(GetScheduleEntry(1)->repeat_count, 3);
}

TEST(ScheduleTimes, RepeatFromMinutes) {
  struct Case {
    int64_t minutes;
    int count, unit;
  } cases[] = {{2160, 36, kRepeatHrs}, {360, 6, kRepeatHrs},  {1440, 1, kRepeatDays},
               {2880, 2, kRepeatDays}, {90, 90, kRepeatMins}, {0, 0, kRepeatHrs}};
  for (const Case& c : cases) {
    int count = -1, unit = -1;
    RepeatFromMinutes(c.minutes, &count, &unit);
    EXPECT_EQ(count, c.count) << c.minutes;
    EXPECT_EQ(unit, c.unit) << c.minutes;
  }
}

TEST(ScheduleTimes, NextRunIsTheFirstStepAfterNow) {
  TimeValue today8 = MakeTimeValue(2025, 6, 10, 8, 0);
  struct Case {
    const char* what;
    TimeValue start, now;
    int count, unit;
    TimeValue expected;
  } cases[] = {
      {"daily, checked at 09:00", today8 - 3 * 86400, today8 + 3600, 1, kRepeatDays,
       today8 + 86400},
      {"daily, checked at 08:00", today8 - 3 * 86400, today8, 1, kRepeatDays, today8 + 86400},
      {"start ahead", today8 + 50, today8, 1, kRepeatDays, today8 + 50},
      {"start now", today8, today8, 5, kRepeatMins, today8},
      {"every 2 hrs", today8, today8 + 3 * 3600, 2, kRepeatHrs, today8 + 4 * 3600},
      {"monthly from Jan 31", MakeTimeValue(2025, 1, 31, 8, 0), MakeTimeValue(2025, 2, 15),
       1, kRepeatMonths, MakeTimeValue(2025, 3, 3, 8, 0)},
      {"yearly from a leap day", MakeTimeValue(2024, 2, 29), MakeTimeValue(2024, 6, 1), 1,
       kRepeatYears, MakeTimeValue(2025, 3, 1)},
  };
  for (const Case& c : cases) {
    ScheduleEntry e;
    e.start = c.start;
    e.repeat_count = c.count;
    e.repeat_unit = c.unit;
    EXPECT_EQ(ComputeNextRunAt(&e, c.now), c.expected) << c.what;
    EXPECT_EQ(e.next_run, c.expected) << c.what;
  }
}

TEST_F(Schedules, MissingSettingsFileRunsNothingButAdvances) {
  TimeValue now = NowSeconds();
  ScheduleEntry* e = AddEntry("lost", "/nowhere/a.log", "/nowhere/none.vxs", now - 86400 - 60, 1,
                              kRepeatDays);
  e->active = 1;
  e->next_run = now - 60;
  ScheduleEntry* once = AddEntry("once", "/nowhere/b.log", "/nowhere/none2.vxs", now + 86400 * 30,
                                 1, kRepeatDays);
  once->run_once = 1;
  snprintf(gSettings.out, sizeof gSettings.out, "/keep/me");
  CheckSchedulesInProcess();
  EXPECT_GT(e->next_run, now);
  EXPECT_EQ(once->run_once, 0);
  EXPECT_STREQ(gSettings.out, "/keep/me");
  EXPECT_EQ(ScheduledRunFlag, 0);
  std::string t = Transcript();
  EXPECT_NE(t.find("Schedule #1. 'lost', failed to open settings /nowhere/none.vxs"),
            std::string::npos);
  EXPECT_NE(t.find("Schedule #2. 'once', failed to open settings"), std::string::npos);
  // The new next run was saved.
  TimeValue next = e->next_run;
  char path[1024];
  ScheduleKeywordPath(path, sizeof path);
  ASSERT_EQ(ReadScheduleFile(path, 1), 2);  // replaces (and frees) the list
  EXPECT_EQ(GetScheduleEntry(1)->next_run, next);
  EXPECT_EQ(FileMode(path), 0600);
}

TEST_F(Schedules, ARunThatCannotStartPutsTheSettingsBack) {
  TempDir dir;
  std::string prefs = dir.file("s.vxs");
  ASSERT_TRUE(WriteFile(prefs, "#Vel settings\nout " + dir.file("r/index.html") + "\n#END\n"));
  snprintf(gSettings.out, sizeof gSettings.out, "/before");
  ScheduleEntry* e = AddEntry("empty", (dir.path() + "/*.nomatch").c_str(), prefs.c_str(),
                              NowSeconds(), 1, kRepeatDays);
  EXPECT_EQ(RunScheduleEntry(e, 0), 0);
  EXPECT_STREQ(gSettings.out, "/before");
  EXPECT_EQ(ScheduledRunFlag, 0);
  EXPECT_NE(Transcript().find("No files matched wildcard"), std::string::npos);
}

// The crontab call runs one due schedule per process, restores nothing it
// should not and saves the new next runs; runschedule runs one by number.
TEST(ScheduledRuns, CheckScheduleRunsOneDueEntryPerCall) {
  TempDir home;
  std::string log = home.file("a.log");
  ASSERT_TRUE(WriteFile(log,
                        "127.0.0.1 - - [01/Jan/2026:00:00:00 +0000] \"GET / HTTP/1.0\" 200 10\n"
                        "127.0.0.2 - - [01/Jan/2026:00:01:00 +0000] \"GET /b HTTP/1.0\" 200 20\n"));
  for (int i = 1; i <= 2; ++i) {
    std::string prefs = home.file("s" + std::to_string(i) + ".vxs");
    ASSERT_TRUE(WriteFile(prefs, "#Vel settings\nout " + home.file("r" + std::to_string(i)) +
                                     "/index.html\n#END\n"));
  }
  long start = static_cast<long>(NowSeconds()) - 3600;
  std::string file = "#Schedule File x\n";
  for (int i = 1; i <= 2; ++i)
    file += "Name s" + std::to_string(i) + "\nActive On\nLog " + log + "\nPrefs " +
            home.file("s" + std::to_string(i) + ".vxs") + "\nStartdate " +
            std::to_string(start) + "\nNextRun " + std::to_string(start) +
            "\nRepeat 1\nRepeatType 2\n\n";
  ASSERT_TRUE(WriteFile(home.file(".schedule.txt"), file));
  std::vector<std::string> env = {"HOME=" + home.path()};

  auto first = RunXvltx({"-nogui", "-q", "-checkschedule"}, home.path(), env);
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_TRUE(FileExists(home.file("r1/index.html"))) << first.out;
  EXPECT_FALSE(FileExists(home.file("r2/index.html")));
  std::string transcript = ReadFile(home.file("Library/Preferences/Veltrax/Transcript"));
  EXPECT_NE(transcript.find("#1. Doing Schedule"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("... Completed Process"), std::string::npos);
  EXPECT_EQ(FileMode(home.file(".schedule.txt")), 0600);
  EXPECT_EQ(FileMode(home.file(".def_sched.txt")), 0600);

  auto second = RunXvltx({"-nogui", "-q", "-checkschedule"}, home.path(), env);
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_TRUE(FileExists(home.file("r2/index.html"))) << second.out;

  testsupport::RemoveTree(home.file("r1"));
  auto direct = RunXvltx({"-nogui", "-q", "-runschedule", "1"}, home.path(), env);
  EXPECT_EQ(direct.exit_code, 0) << direct.out;
  EXPECT_TRUE(FileExists(home.file("r1/index.html"))) << direct.out;
  auto missing = RunXvltx({"-nogui", "-q", "-runschedule", "9"}, home.path(), env);
  EXPECT_EQ(missing.exit_code, 1) << missing.out;
}

// The transcript names logs and locations: passwords of every URL are
// masked, and only its owner may read it.
TEST_F(Schedules, TranscriptMasksEveryUrlPasswordAndIsPrivate) {
  AppendTranscript("Log to process - 0.'ftp://ann:s3cr3t@h.example/a.log' and http://bob:pw2@x.example:80/b");
  AppendTranscript("#1. Upload to (ftp://carl:topsecret@up.example/)");
  std::string t = Transcript();
  for (const char* secret : {"s3cr3t", "pw2@", "topsecret"}) EXPECT_EQ(t.find(secret), std::string::npos) << secret;
  EXPECT_NE(t.find("ftp://ann:******@h.example/a.log"), std::string::npos) << t;
  EXPECT_NE(t.find("http://bob:***@x.example:80/b"), std::string::npos) << t;
  char path[1024];
  TranscriptPath(path, sizeof path);
  EXPECT_EQ(FileMode(path), 0600);
  chmod(path, 0644);
  AppendTranscript("again");
  EXPECT_EQ(FileMode(path), 0600);
  std::string plain = "no url user:pw@host here";
  MaskTranscriptPasswords(plain);
  EXPECT_EQ(plain, "no url user:pw@host here");
  // Whatever characters the password holds.
  // The first log of an entry, whose password holds the list's comma.
  ScheduleEntry* e = AddEntry("comma", "ftp://ann:pa,ss/w@h.example/a.log,/logs/b.log", "/p/a.vxs", NowSeconds(), 1,
                              kRepeatDays);
  char first[256];
  FirstLogMasked(e, first, sizeof first);
  EXPECT_STREQ(first, "ftp://ann:*******@h.example/a.log");
  for (const std::string password : {"se/cr@t", "pa,ss", "pa(ss)", "pa ss", "pa'ss", "a@b@c", "x?y#z"}) {
    std::string line = "Log to process - 0.'ftp://ann:" + password + "@h.example:21/a.log' (next)";
    MaskTranscriptPasswords(line);
    EXPECT_EQ(line, "Log to process - 0.'ftp://ann:" + std::string(password.size(), '*') + "@h.example:21/a.log' (next)")
        << password;
  }
}

// A schedule's logs are one list split at commas: a comma in the password
// of an address is part of it, so no piece of the password stands alone.
TEST(ScheduleLogs, SplitOnlyAtCommasOutsideAnAddressPassword) {
  struct Case {
    const char* logs;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},
      {"/logs/a.log", {"/logs/a.log"}},
      {"/logs/a.log,,/logs/b.log,", {"/logs/a.log", "", "/logs/b.log"}},
      {"ftp://ann:pa,ss@h.example/a.log,/logs/b.log", {"ftp://ann:pa,ss@h.example/a.log", "/logs/b.log"}},
      {"/logs/a.log,http://u:x,y/z,@h.example:8080/l.log, /logs/c.log",
       {"/logs/a.log", "http://u:x,y/z,@h.example:8080/l.log", " /logs/c.log"}},
      {"http://h.example/a.log,ftp://v:a,b@h2.example/b.log",
       {"http://h.example/a.log", "ftp://v:a,b@h2.example/b.log"}},
      {"http://h.example/a.log,/logs/x@y.log", {"http://h.example/a.log", "/logs/x@y.log"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitScheduleLogs(c.logs), c.items) << c.logs;
}

// A scheduled run of a list whose address password holds commas: the file
// keeps the address whole on its Log line, and the transcript shows it
// whole, its password masked.
TEST(ScheduledRuns, ACommaInALogPasswordIsNeitherSplitNorShown) {
  TempDir home;
  const std::string prefs = home.file("s.vxs");
  ASSERT_TRUE(WriteFile(prefs, "#Vel settings\nout " + home.file("r") + "/index.html\n#END\n"));
  const std::string url = "http://ann:pa,ss,wd@127.0.0.1:1/a.log";
  const long start = static_cast<long>(NowSeconds()) - 3600;
  ASSERT_TRUE(WriteFile(home.file(".schedule.txt"),
                        "#Schedule File x\nName s1\nActive On\nLog " + url + "\nLog " + home.file("b.log") +
                            "\nPrefs " + prefs + "\nStartdate " + std::to_string(start) + "\nNextRun " +
                            std::to_string(start) + "\nRepeat 1\nRepeatType 2\n\n"));
  auto run = RunXvltx({"-nogui", "-q", "-runschedule", "1"}, home.path(), {"HOME=" + home.path()});
  const std::string transcript = ReadFile(home.file("Library/Preferences/Veltrax/Transcript"));
  EXPECT_NE(transcript.find("Log to process - 0.'http://ann:********@127.0.0.1:1/a.log'"), std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("Log to process - 1.'" + home.file("b.log") + "'"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("Log to process - 2."), std::string::npos) << transcript;
  for (const char* piece : {"pa,", "ss,", "wd@"}) {
    EXPECT_EQ(transcript.find(piece), std::string::npos) << piece << "\n" << transcript;
    EXPECT_EQ(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
  }
  // Written back one log a line, the address whole.
  const std::string saved = ReadFile(home.file(".schedule.txt"));
  EXPECT_NE(saved.find("\nLog " + url + "\nLog " + home.file("b.log") + "\n"), std::string::npos) << saved;
}

// A schedule file without NextRun lines: the check computes the next due
// time and keeps it, so a later check runs the entry when it falls due.
TEST_F(Schedules, AMissingNextRunIsComputedAndKept) {
  TimeValue now = NowSeconds();
  ScheduleEntry* e = AddEntry("daily", "/nowhere/a.log", "/nowhere/none.vxs", now - 86400 * 3 - 3600, 1,
                              kRepeatDays);
  e->active = 1;
  e->next_run = 0;
  CheckSchedulesInProcess();
  const TimeValue due = e->next_run;
  EXPECT_GT(due, now);
  EXPECT_LE(due, now + 86400);
  char path[1024];
  ScheduleKeywordPath(path, sizeof path);
  ASSERT_EQ(ReadScheduleFile(path, 1), 1);
  EXPECT_EQ(GetScheduleEntry(1)->next_run, due);
  // Once that time has passed, the next check runs it.
  GetScheduleEntry(1)->next_run = now - 1;
  CheckSchedulesInProcess();
  EXPECT_NE(Transcript().find("Schedule #1. 'daily', failed to open settings"), std::string::npos);
}
