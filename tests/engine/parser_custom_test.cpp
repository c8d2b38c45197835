/*
 * Checks that a user-defined column layout puts the parts of a log line into the right entry
 * fields. A scoped helper writes the separator, the date and time forms and the column numbers
 * into the global gSettings, and puts the earlier values back when it goes out of scope. Two tests
 * send whole lines through LineFeeder, so the choice of format is covered as well; the table of
 * date and time forms calls ParseCustomLogLine directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/reading/custom_layout_parser.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "formats_support.h"
#include "settings/settings_record.h"

namespace {

// Sets a layout and puts the user's one back afterwards.
class CustomLayout {
 public:
  // state_ is built before this body runs and destroyed after the destructor's body, so the
  // usecustomformat set here is undone last.
  CustomLayout(int separator, int date_format, int time_format) {
    saved_sep_ = gSettings.custom_seperator;
    saved_date_ = gSettings.custom_dateformat;
    saved_time_ = gSettings.custom_timeformat;
    std::memcpy(saved_index_, gSettings.custom_dataIndex, sizeof saved_index_);
    // Columns are numbered from 1, so 0 leaves an item without one; clearing the array keeps
    // columns set earlier out of the test.
    std::memset(gSettings.custom_dataIndex, 0, sizeof gSettings.custom_dataIndex);
    gSettings.usecustomformat = 1;
    gSettings.custom_seperator = static_cast<int16_t>(separator);
    gSettings.custom_dateformat = static_cast<int16_t>(date_format);
    gSettings.custom_timeformat = static_cast<int16_t>(time_format);
  }
  ~CustomLayout() {
    gSettings.custom_seperator = saved_sep_;
    gSettings.custom_dateformat = saved_date_;
    gSettings.custom_timeformat = saved_time_;
    std::memcpy(gSettings.custom_dataIndex, saved_index_, sizeof saved_index_);
  }
  CustomLayout& Column(int field, int column) {
    gSettings.custom_dataIndex[field] = static_cast<int16_t>(column);
    return *this;
  }

 private:
  FormatState state_;  // restores usecustomformat
  int16_t saved_sep_, saved_date_, saved_time_;
  int16_t saved_index_[kCustomDataItems];
};

std::string Describe(const LogEntry& e) {
  return Text(e.client) + "|" + Text(e.date) + "|" + Text(e.time) + "|" + Text(e.status) + "|" +
         Text(e.method) + "|" + Text(e.url) + "|" + Text(e.agent) + "|" + std::to_string(e.bytes) +
         "|" + Text(e.referrer) + "|" + Text(e.user);
}

}  // namespace

TEST(CustomLayoutParser, CommaLayoutWithQuotedRequest) {
  CustomLayout layout(44, kCustomDateIso, kCustomTimeClock);
  layout.Column(kCustomDate, 1).Column(kCustomTime, 2).Column(kCustomClient, 3)
      .Column(kCustomRequest, 5).Column(kCustomBytes, 6).Column(kCustomAgent, 7)
      .Column(kCustomUser, 8).Column(kCustomPort, 9).Column(kCustomBytesIn, 10);
  LineFeeder feeder;
  LogEntry entry;
  ASSERT_EQ(feeder.Feed("2023-10-10,13:55:36,10.0.0.1,x,\"GET /a.html HTTP/1.0\",512,-,bob,8080,7",
                        &entry),
            1);
  EXPECT_EQ(LogFormatCode, kFormatCustom);
  EXPECT_EQ(Describe(entry),
            "10.0.0.1|10/10/2023|13:55:36|<none>|GET|/a.html|<none>|512|<none>|bob");
  // Describe leaves out port and bytes_in, so they are compared on their own.
  EXPECT_EQ(entry.port, 8080);
  EXPECT_EQ(entry.bytes_in, 7u);

  // A method column replaces the request's first word.
  layout.Column(kCustomMethod, 4);
  // The line ends after five columns although columns 6 to 10 are still mapped, and it is a hit
  // all the same.
  ASSERT_EQ(feeder.Feed("2023-10-10,13:55:36,10.0.0.1,POST,\"GET /a.html HTTP/1.0\"", &entry), 1);
  EXPECT_STREQ(entry.method, "POST");
  EXPECT_STREQ(entry.url, "/a.html");
}

TEST(CustomLayoutParser, BracketedDateWithBlankSeparator) {
  CustomLayout layout(32, kCustomDateCommon, kCustomTimeNone);
  // The blank inside the brackets does not split the date: the client is still column 2. No time
  // column is set, so the time comes out of the date column, and the -0400 does not change it.
  layout.Column(kCustomDate, 1).Column(kCustomClient, 2).Column(kCustomRequest, 3)
      .Column(kCustomStatus, 4).Column(kCustomReferrer, 5);
  LineFeeder feeder;
  LogEntry entry;
  ASSERT_EQ(feeder.Feed("[06/Aug/2000:14:59:29 -0400] 10.0.0.1 \"GET /x HTTP/1.0\" 200 http://r/",
                        &entry),
            1);
  EXPECT_EQ(Describe(entry),
            "10.0.0.1|08/06/2000|14:59:29|200|GET|/x|<none>|0|http://r/|<none>");
}

TEST(CustomLayoutParser, DateAndTimeForms) {
  struct Case {
    const char* name;
    int date_format, time_format;
    std::string line;
    int result;
    std::string date, time;
  };
  // 1000000000 seconds from the start of 1970 is 09/09/2001 01:46:40 UTC; the time is taken from
  // that value too, although column 2 holds an address. Day first reads 10/11/23 as 10 November,
  // and 1:40:05 PM becomes 13:40:05.
  const Case cases[] = {
      {"unix time", kCustomDateUnix, kCustomTimeUnix, "1000000000;10.0.0.1", 1, "09/09/2001",
       "01:46:40"},
      {"day first", kCustomDateDmy, kCustomTimeAmPm, "10/11/23;1:40:05 PM", 1, "11/10/2023",
       "13:40:05"},
      {"ctime", kCustomDateCtime, kCustomTimeClock, "Thu Aug  1 10:32:18 1996;10:32:18", 1,
       "08/01/1996", "10:32:18"},
      {"unreadable date is still a hit", kCustomDateIso, kCustomTimeClock, "garbage;10:00:00", 1,
       "<none>", "10:00:00"},
      {"one field", kCustomDateIso, kCustomTimeClock, "2023-10-10", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CustomLayout layout(';', c.date_format, c.time_format);
    layout.Column(kCustomDate, 1).Column(kCustomTime, 2);
    LineBuffer buffer(c.line);
    LineFields fields;
    LogEntry entry;
    const int result = ParseCustomLogLine(fields, buffer.get(), &entry);
    EXPECT_EQ(result, c.result);
    if (result == 1) {
      EXPECT_EQ(Text(entry.date), c.date);
      EXPECT_EQ(Text(entry.time), c.time);
    }
  }
}
