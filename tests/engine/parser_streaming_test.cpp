/*
 * Checks the streaming media parsers, which fill player, network and playback fields besides the
 * usual ones. Windows Media and QuickTime lines need their #Software and #Fields headers fed
 * first, while a RealServer line is recognised by itself. Much of what is checked is derived
 * rather than copied: start times, bandwidth steps, lost packets and the list of play events. The
 * last tests cover moving a time back and holding it within the 32-bit range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/streaming_parsers.h"
#include "engine/records/timerec.h"
#include "formats_support.h"

namespace {

const char kWmsFields[] =
    "#Fields: c-ip date time c-dns cs-uri-stem c-starttime x-duration c-rate c-status c-playerid "
    "c-playerversion cs(User-Agent) c-hostexe c-cpu filelength filesize sc-bytes s-pkts-sent "
    "c-pkts-lost-client c-buffercount c-buffertime c-quality s-ip s-cpu-util audiocodec";

// The 25 values match the 25 names above one for one. The user agent is a dash, so the agent has
// to be built from other columns.
const char kWmsLine[] =
    "10.0.0.1 2023-10-10 13:55:36 - mms://s/a.wmv 7 100 1 200 {id} 9.0.0.2980 - wmplayer.exe "
    "Pentium 300 5000 12800 1000 10 2 3 100 10.0.0.2 5 WMA";

}  // namespace

TEST(WindowsMediaLogParser, PlayerAndNetworkFields) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  feeder.Feed("#Software: Windows Media Services 9.0", nullptr);
  feeder.Feed(kWmsFields, nullptr);
  ASSERT_EQ(LogFormatCode, kFormatWindowsMedia);
  ASSERT_EQ(feeder.Feed(kWmsLine, &entry), 1);
  EXPECT_STREQ(entry.client, "10.0.0.1");
  EXPECT_STREQ(entry.date, "10/10/2023");
  EXPECT_STREQ(entry.time, "13:55:36");
  EXPECT_STREQ(entry.status, "200");
  EXPECT_STREQ(entry.url, "mms://s/a.wmv");
  EXPECT_STREQ(entry.player_id, "{id}");
  EXPECT_STREQ(entry.player_version, "9.0.0.2980");
  EXPECT_STREQ(entry.agent, "wmplayer.exe 9.0.0.2980");  // made from program and version
  EXPECT_STREQ(entry.client_cpu, "Pentium");
  EXPECT_STREQ(entry.vhost, "10.0.0.2");
  EXPECT_STREQ(entry.audio_codec, "WMA");
  EXPECT_EQ(entry.start_time, 7);
  EXPECT_EQ(entry.play_duration, 100);
  EXPECT_EQ(entry.rate, 1);
  EXPECT_EQ(entry.file_length, 300);
  EXPECT_EQ(entry.file_size, 5000);
  EXPECT_EQ(entry.bytes, 12800);
  EXPECT_EQ(entry.packets_sent, 1000);
  EXPECT_EQ(entry.packets_received, 990);  // sent minus lost
  EXPECT_EQ(entry.buffer_count, 2);
  EXPECT_EQ(entry.buffer_time, 3);
  EXPECT_EQ(entry.quality, 100);
  EXPECT_EQ(entry.server_cpu, 5);
  EXPECT_EQ(entry.average_bandwidth, 2048);  // 12800 * 8 / 100 = 1024, rounded up a step

  // A real agent is %-decoded; a line starting with a blank is passed over.
  std::string line = kWmsLine;
  // The search includes "wmplayer" because an earlier dash, in the c-dns column, would match " - "
  // first. %2F decodes to a slash, which the expected agent shows as an underscore, and no version
  // is appended to a real agent.
  line.replace(line.find(" - wmplayer"), 3, " Player%2F9 ");
  ASSERT_EQ(feeder.Feed(line, &entry), 1);
  EXPECT_STREQ(entry.agent, "Player_9");
  EXPECT_EQ(feeder.Feed(std::string(" ") + kWmsLine, &entry), -1);
}

TEST(QtssLogParser, FieldCountAndStartTimes) {
  struct Case {
    const char* name;
    const char* fields;
    std::string line;
    int result;
    std::string date, time, agent;
  };
  const char* no_start = "#Fields: c-ip date time cs-uri-stem x-duration c-status cs(User-Agent) sc-bytes";
  const char* with_start =
      "#Fields: c-ip date time cs-uri-stem c-starttime x-duration c-status sc-bytes";
  // Without a start column the logged time is moved back by the duration: 13:55:36 less 60 seconds
  // is 13:54:36. With one, 1000000000 itself gives date and time, and the 60 is not subtracted.
  // The header names eight fields; nine are accepted and ten are not. The blank within the
  // parentheses does not split the agent, whose closing parenthesis is missing from the expected
  // text.
  const Case cases[] = {
      {"moved back by the play duration", no_start,
       "10.0.0.1 2023-10-10 13:55:36 /a.mov 60 200 QuickTime (qtver=4.1;cpu=PPC) 1000", 1,
       "10/10/2023", "13:54:36", "QuickTime (qtver=4.1;cpu=PPC"},
      {"one field more", no_start, "10.0.0.1 2023-10-10 13:55:36 /a.mov 0 200 - 1000 x", 1,
       "10/10/2023", "13:55:36", "<none>"},
      {"two fields more", no_start, "10.0.0.1 2023-10-10 13:55:36 /a.mov 0 200 - 1000 x y", 0, "",
       "", ""},
      {"start time column", with_start, "10.0.0.1 2023-10-10 13:55:36 /a.mov 1000000000 60 200 1",
       1, "09/09/2001", "01:46:40", "<none>"},
      {"no date", no_start, "10.0.0.1 - 13:55:36 /a.mov 0 200 - 1000", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatState state;
    LineFeeder feeder;
    LogEntry entry;
    feeder.Feed("#Software: QTSS/4.1", nullptr);
    feeder.Feed(c.fields, nullptr);
    ASSERT_EQ(LogFormatCode, kFormatQtss);
    const int result = feeder.Feed(c.line, &entry);
    EXPECT_EQ(result, c.result);
    if (result == 1) {
      EXPECT_EQ(Text(entry.date), c.date);
      EXPECT_EQ(Text(entry.time), c.time);
      EXPECT_EQ(Text(entry.agent), c.agent);
      EXPECT_STREQ(entry.url, "/a.mov");
      EXPECT_STREQ(entry.status, "200");
    }
  }
}

TEST(RealServerLogParser, StatisticsEventsAndTrailingGroup) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  // The client block splits at underscores, and the agent is made from its fourth and third parts.
  // Stat1 ends in two codec names that contain blanks themselves. The group after UNKNOWN starts
  // with file size, length and play time; its seventh field is the start time, which replaces the
  // date in brackets.
  const std::string line =
      "10.0.0.1 - - [10/Oct/2023:13:55:36 -0700]  \"GET /a.rm RTSP/1.0\" 200 5000 "
      "[Win95_4.0_6.0.9.584_plus32_SP60_en-US_686] [id-1] "
      "\"Stat1: 100 0 2 3 4 Windows Media Audio Windows Media Video\" "
      "\"Stat2: 64000 1 2 3 4 5 6 7 50\" \"Stat3:0|0|PAUSE;1000|5000|SEEK;3000|5000|STOP;\" "
      "UNKNOWN 5000 300 120 0 0 000 28/Jun/2023:10:00:00 0 2048 77";
  ASSERT_EQ(feeder.Feed(line, &entry), 1);
  EXPECT_EQ(LogFormatCode, kFormatRealServer);
  EXPECT_STREQ(entry.client, "10.0.0.1");
  EXPECT_STREQ(entry.status, "200");
  EXPECT_EQ(entry.bytes, 5000);
  EXPECT_STREQ(entry.url, "/a.rm");
  EXPECT_STREQ(entry.protocol, "RTSP/1.0");
  EXPECT_STREQ(entry.client_os, "Win95");
  EXPECT_STREQ(entry.os_version, "4.0");
  EXPECT_STREQ(entry.player_version, "6.0.9.584");
  EXPECT_STREQ(entry.player_language, "en-US");
  EXPECT_STREQ(entry.client_cpu, "686");
  EXPECT_STREQ(entry.agent, "plus32 6.0.9.584");
  EXPECT_STREQ(entry.player_id, "id-1");
  EXPECT_STREQ(entry.audio_codec, "Windows Media Audio");
  EXPECT_STREQ(entry.video_codec, "Windows Media Video");
  EXPECT_EQ(entry.packets_received, 100);
  EXPECT_EQ(entry.packets_sent, 77);  // the group's tenth field wins
  EXPECT_EQ(entry.file_size, 5000);
  EXPECT_EQ(entry.file_length, 300);
  EXPECT_EQ(entry.play_duration, 120);
  EXPECT_EQ(entry.average_bandwidth, 2048);
  EXPECT_EQ(entry.buffer_count, 1);
  EXPECT_EQ(entry.buffer_time, 150);  // 50 * 300 / 100
  EXPECT_EQ(entry.quality, -1);
  EXPECT_STREQ(entry.date, "06/28/2023");
  EXPECT_STREQ(entry.time, "10:00:00");
  // Stat3 offsets are milliseconds from this start, so 1000 becomes start + 1 and 3000 becomes
  // start + 3. The SEEK goes from 1000 to 5000 and therefore counts as forward.
  const int32_t start = MakeTimeValue(2023, 6, 28, 10, 0, 0);
  EXPECT_EQ(entry.hit_time, start);
  // PAUSE at 0 first is skipped; SEEK forward, STOP, then the closing 0.
  const std::vector<int32_t> events = {kEventForward, start + 1, kEventPlayEnd, start + 3, 0};
  // The list holds pairs of event code and time, closed by a single 0.
  EXPECT_EQ(entry.events, events);
}

TEST(RealServerLogParser, EndTimeAndSkippedRequests) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  // Without the trailing group there is no start time, so the one in brackets is used. A client
  // block without underscores becomes the agent as a whole and leaves client_os null.
  ASSERT_EQ(feeder.Feed("10.0.0.1 - - [10/Oct/2023:13:55:36 -0700]  \"GET /a.rm\" 200 5000 "
                        "[Win95] [id]",
                        &entry),
            1);
  EXPECT_STREQ(entry.date, "10/10/2023");
  EXPECT_STREQ(entry.time, "13:55:36");
  EXPECT_STREQ(entry.url, "/a.rm");
  EXPECT_EQ(entry.protocol, nullptr);
  EXPECT_STREQ(entry.agent, "Win95");
  EXPECT_EQ(entry.client_os, nullptr);
  // With no Stat3 block the list is empty, without even the closing 0.
  EXPECT_TRUE(entry.events.empty());
  // A request of "-" is passed over with -1, whereas an unreadable date gives 0.
  EXPECT_EQ(feeder.Feed("10.0.0.1 - - [10/Oct/2023:13:55:36 -0700] \"-\" 200 0 x y", &entry), -1);
  EXPECT_EQ(feeder.Feed("10.0.0.1 - - [x]  \"GET /a.rm\" 200", &entry), 0);
}

TEST(StreamingParsers, ShiftToStartTimeRewritesOwnBuffers) {
  LogEntry entry;
  std::snprintf(entry.date_buffer, sizeof entry.date_buffer, "01/01/2024");
  entry.date = entry.date_buffer;
  char time[] = "00:00:30";
  entry.time = time;
  // 60 seconds before 00:00:30 on 1 January is 23:59:30 on the last day of 2023, so day, month and
  // year all have to change.
  const int32_t value = ShiftToStartTime(&entry, 60);
  EXPECT_EQ(value, MakeTimeValue(2023, 12, 31, 23, 59, 30));
  EXPECT_STREQ(entry.date, "12/31/2023");
  EXPECT_STREQ(entry.time, "23:59:30");
  EXPECT_STREQ(time, "00:00:30");  // the line is not written
  LogEntry copy;
  CopyLogEntry(&copy, &entry);
  // The copy must point into its own buffer; a pointer into the source entry would dangle once
  // that entry is gone or reused.
  EXPECT_EQ(copy.time, copy.time_buffer);
}

TEST(StreamingParsers, ShiftBeforeTheEarliestDateStaysInRange) {
  LogEntry entry;
  std::snprintf(entry.date_buffer, sizeof entry.date_buffer, "11/02/1034");
  entry.date = entry.date_buffer;
  char time[] = "08:00:30";
  entry.time = time;
  // A shift past the lower end is held at INT32_MIN; wrapping round would turn it into a date far
  // in the future.
  EXPECT_EQ(ShiftToStartTime(&entry, 1000), INT32_MIN);
}

// A start past the last time value is held at the top of the range; the
// events after it stay there instead of wrapping round.
TEST(RealServerLogParser, EventsAfterTheLatestTimeStayInRange) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  ASSERT_EQ(feeder.Feed("10.0.0.1 - - [10/Oct/2023:13:55:36 -0700]  \"GET /a.rm RTSP/1.0\" 200 5000 [Win95] [id] "
                        "\"Stat3:0|0|RESUME;5000|5000|STOP;\" 5000 300 120 0 0 000 28/Jun/2099:10:00:00",
                        &entry),
            1);
  EXPECT_EQ(entry.hit_time, INT32_MAX);
  const std::vector<int32_t> events = {kEventPlayEnd, INT32_MAX, 0};
  // The RESUME at 0 is skipped. STOP is 5 seconds after the start, and adding 5 to INT32_MAX would
  // overflow, so the event keeps the maximum.
  EXPECT_EQ(entry.events, events);
}
