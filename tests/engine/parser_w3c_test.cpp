/*
 * Checks how W3C extended log lines become log entries. Header directives are fed first, because
 * they set the format, the column layout and the fallback date that the data lines depend on. Most
 * tests pass headers and one line to ParseAfter, then compare the result code and a flat text of
 * the entry. What the headers set outlives a call, partly in globals such as LogFormatCode and
 * HeaderDateText, so independent cases each make their own FormatState. One test instead runs a
 * sample file through detection and the reading loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "engine/reading/w3c_log_parser.h"
#include "formats_support.h"

namespace {

std::string Describe(const LogEntry& e) {
  return Text(e.client) + "|" + Text(e.date) + "|" + Text(e.time) + "|" + Text(e.status) + "|" +
         Text(e.method) + "|" + Text(e.url) + "|" + Text(e.agent) + "|" + std::to_string(e.bytes) +
         "|" + std::to_string(e.bytes_in) + "|" + Text(e.referrer) + "|" + Text(e.user) + "|" +
         Text(e.vhost) + "|" + Text(e.cookie);
}

// The description stays empty unless result is 1, so rejected cases expect "".
struct Parsed {
  int result;
  std::string fields;
};

// Feeds the header lines, then parses `line`; the entry's texts are turned
// into a description before the buffers go away.
Parsed ParseAfter(LineFields& fields, const std::vector<std::string>& headers, const std::string& line) {
  // The feeder works on the caller's fields, so a later call with no headers still reads by the
  // columns an earlier call set.
  LineFeeder feeder(fields);
  LogEntry entry;
  for (const std::string& h : headers) feeder.Feed(h, nullptr);
  const int result = feeder.Feed(line, &entry);
  return {result, result == 1 ? Describe(entry) : std::string()};
}

// Fourteen columns. The cookie stands before the referrer here, while Describe prints the referrer
// first.
const char kFields[] =
    "#Fields: date time c-ip cs-username s-ip cs-method cs-uri-stem cs-uri-query sc-status "
    "sc-bytes cs-bytes cs(User-Agent) cs(Cookie) cs(Referer)";

}  // namespace

TEST(W3CLogParser, FieldsFromTheHeaderColumns) {
  struct Case {
    const char* name;
    std::string line;
    int result;
    std::string fields;
  };
  std::string sixty_two = "2023-10-10";
  // The date is field one and i runs from 2 to 62, adding 61 more: 62 fields.
  for (int i = 2; i <= 62; ++i) sixty_two += " f";
  // Extra words are folded back by position. "DOMAIN bob" makes 15 words for 14 columns and puts
  // "bob" where the server address belongs, so the two words become one user name. The unquoted
  // agent makes 16 words; its three are joined with '+', and the cookie and referrer fall back
  // into their own columns.
  const Case cases[] = {
      {"every column",
       "2023-10-10 13:55:36 10.0.0.1 bob 192.0.2.1 GET /a.asp x=1&y=2 200 512 80 Agent/1 id=5 "
       "http://r.example/",
       1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a.asp?x=1&y=2|Agent/1|512|80|http://r.example/|bob|"
       "192.0.2.1|id=5"},
      {"dashes are absent",
       "2023-10-10 13:55:36 10.0.0.1 - - GET /a.asp - 404 0 0 - - -", 1,
       "10.0.0.1|10/10/2023|13:55:36|404|GET|/a.asp|<none>|0|0|<none>|<none>|<none>|<none>"},
      {"user name of two words",
       "2023-10-10 13:55:36 10.0.0.1 DOMAIN bob 192.0.2.1 GET /a - 200 1 2 A - -", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a|A|1|2|<none>|DOMAIN bob|192.0.2.1|<none>"},
      {"agent logged with blanks",
       "2023-10-10 13:55:36 10.0.0.1 - 192.0.2.1 GET /a - 200 1 2 Mozilla/4.0 (compatible; MSIE) "
       "c=1 http://r/",
       1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a|Mozilla/4.0+(compatible;+MSIE)|1|2|http://r/|"
       "<none>|192.0.2.1|c=1"},
      {"quoted field keeps its blanks",
       "2023-10-10 13:55:36 10.0.0.1 - 192.0.2.1 GET /a - 200 1 2 \"Mozilla 4 (X)\" - -", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a|Mozilla 4 (X)|1|2|<none>|<none>|192.0.2.1|<none>"},
      {"one field fewer", "2023-10-10 13:55:36 10.0.0.1 - 192.0.2.1 GET /a - 200 1 2 A -", 0, ""},
      {"unusable date", "2023-10 13:55:36 10.0.0.1 - 192.0.2.1 GET /a - 200 1 2 A - -", 0, ""},
      {"leading blank", " 2023-10-10 13:55:36 10.0.0.1 - 192.0.2.1 GET /a - 200 1 2 A - -", -1, ""},
      {"62 fields", sixty_two, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatState state;
    const Parsed p = ParseAfter(state.fields, {kFields}, c.line);
    // Checked for the rejected lines too: a bad data line must not change the format the header
    // chose.
    EXPECT_EQ(LogFormatCode, kFormatW3C);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.fields, c.fields);
  }
}

TEST(W3CLogParser, UserNameFollowedByAnAddressIsReadUnchanged) {
  FormatState state;
  // One field more, but the server column holds an address: nothing moves.
  const Parsed p = ParseAfter(state.fields, {"#Fields: date time cs-username s-ip cs-uri-stem"},
                             "2023-10-10 13:55:36 bob 192.0.2.1 /a extra");
  EXPECT_EQ(p.result, 1);
  // The sixth word has no column and appears in no field, yet the line still counts as an entry.
  EXPECT_EQ(p.fields,
            "<none>|10/10/2023|13:55:36|<none>|<none>|/a|<none>|0|0|<none>|bob|192.0.2.1|<none>");
}

TEST(W3CLogParser, HeaderDateAndQueryJoin) {
  FormatState state;
  const std::vector<std::string> headers = {"#Software: Microsoft Internet Information Server 4.0",
                                            "#Date: 2023-10-11 00:00:00",
                                            "#Fields: time c-ip cs-uri-stem cs-uri-query"};
  Parsed p = ParseAfter(state.fields, headers, "08:00:01 10.0.0.9 /q.asp a=1");
  EXPECT_EQ(p.result, 1);
  // The date comes from "#Date:" and the time from the line. 2023-10-11 turns into 10/11/2023,
  // month first.
  EXPECT_EQ(p.fields,
            "10.0.0.9|10/11/2023|08:00:01|<none>|<none>|/q.asp?a=1|<none>|0|0|<none>|<none>|<none>|"
            "<none>");
  // No headers this time: columns and date carry over from the call before. A "-" query must not
  // leave a bare '?' on the url.
  p = ParseAfter(state.fields, {}, "08:00:02 10.0.0.9 /q.asp -");
  EXPECT_NE(p.fields.find("|08:00:02|<none>|<none>|/q.asp|"), std::string::npos);
  // A stem that already holds '?' is left alone.
  p = ParseAfter(state.fields, {}, "08:00:03 10.0.0.9 /q.asp?b=2 a=1");
  EXPECT_NE(p.fields.find("|/q.asp?b=2|"), std::string::npos);
  // Without a "#Date:" line there is no date.
  HeaderDateText[0] = '\0';
  p = ParseAfter(state.fields, {}, "08:00:04 10.0.0.9 /q.asp a=1");
  // With neither a date column nor a header date, the line is rejected.
  EXPECT_EQ(p.result, 0);
}

TEST(W3CLogParser, EventLogsAndIsaProxy) {
  {
    FormatState state;
    const Parsed p =
        ParseAfter(state.fields, {"#Fields: date time s-event c-ip"}, "2023-10-10 13:55:36 x 1.2.3.4");
    // The line fills all four columns, but gets -2, not the 0 of a malformed line.
    EXPECT_EQ(p.result, -2);
  }
  {
    FormatState state;
    const Parsed p = ParseAfter(
        state.fields,
        {"#Software: Microsoft Internet Security and Acceleration Server 2000",
         "#Fields: c-ip cs-username c-agent date time cs-uri sc-status"},
        "10.0.0.1\tanonymous\tMozilla/4.0 (compatible; MSIE 6.0)\t2023-10-10\t13:55:36\t"
        "http://x.example/a b\t200");
    EXPECT_EQ(LogFormatCode, kFormatIsaProxy);
    EXPECT_EQ(ServerKind, 50);
    EXPECT_EQ(p.result, 1);
    // Tabs separate the fields here, so blanks inside the agent and the url are kept and not
    // turned into '+'.
    EXPECT_EQ(p.fields,
              "10.0.0.1|10/10/2023|13:55:36|200|<none>|http://x.example/a b|"
              "Mozilla/4.0 (compatible; MSIE 6.0)|0|0|<none>|anonymous|<none>|<none>");
  }
}

TEST(W3CLogParser, ShortLineReadsNoFieldOfALongerOne) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  feeder.Feed("#Fields: date time c-ip cs-uri-stem", nullptr);
  ASSERT_EQ(feeder.Feed("2023-10-10 13:55:36 1.2.3.4 /a b c d e f g h", &entry), 0);
  // Tokens count from 1: the eleven words of the long line reach tokens[11].
  ASSERT_NE(feeder.fields.tokens[11], nullptr);
  EXPECT_EQ(feeder.Feed("2023-10-10 13:55:36", &entry), 0);
  // Two words fill tokens 1 and 2. A pointer left from the longer line would let a short one pass
  // with old words as its client and url.
  for (int i = 3; i < kLogTokenCount; ++i) EXPECT_EQ(feeder.fields.tokens[i], nullptr) << i;
  EXPECT_EQ(feeder.Feed("2023-10-10 13:55:36 2001:db8::1 /a", &entry), 1);
  EXPECT_STREQ(entry.client, "2001:db8::1");
}

TEST(W3CLogParser, SampleLogParsesWhole) {
  FormatState state;
  const std::string path = std::string(XVLTX_SOURCE_DIR) + "/examples/ex261109.log";
  auto reader = std::make_unique<LogReader>();
  LogSource* source = OpenLogSource(path.c_str(), nullptr);
  ASSERT_NE(source, nullptr);
  LogEntry entry;
  // The loop below still counts the four header lines, so detection must not use them up.
  DetectLogFormat(state.fields, *reader, source, &entry, path.c_str());
  EXPECT_EQ(LogFormatCode, kFormatW3C);
  // Detection was handed the same entry; clearing it keeps its leftovers out of the first hit.
  ClearLogEntry(&entry);
  int hits = 0, headers = 0, others = 0;
  std::string first;
  while (ReadLogLine(*reader, reader->line, source, path.c_str())) {
    const int result = ParseLogLine(state.fields, reader->line, &entry);
    if (result == 1) {
      // Described at once, since the next read fills the same line buffer.
      if (++hits == 1) first = Describe(entry);
    } else if (result == -2) {
      ++headers;
    } else {
      // Gathers both 0 and -1, so a single malformed line in the sample fails the test.
      ++others;
    }
  }
  CloseLogSource(source, path.c_str());
  EXPECT_EQ(hits, 1500);
  EXPECT_EQ(headers, 4);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(first,
            "81.8.0.72|11/09/2026|00:10:58|200|GET|/downloads/page23.html|Mozilla/5.0+(Linux;+Android+14;+"
            "Pixel+8)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0.6099.43+Mobile+Safari/537.36|"
            "32794|0|https://forum.example.net/thread/76|<none>|192.0.2.10|<none>");
}

// A common-layout header followed by a W3C software line leaves an agent
// column with no field count: the agent join must not reach past the fields.
TEST(W3CLogParser, AgentJoinStaysInsideTheLine) {
  std::string many;
  // 61 words, one fewer than the 62-field line rejected above.
  for (int i = 0; i < 61; ++i) many += "x ";
  for (const std::string& line : {std::string("a b c d e f g h i j"), many}) {
    FormatState state;
    const Parsed parsed = ParseAfter(
        state.fields, {"!!LOG_FORMAT COMMON_LOG_FORMAT", "#Software: Microsoft Internet Information Server"}, line);
    EXPECT_EQ(LogFormatCode, kFormatW3C);
    EXPECT_EQ(parsed.result, 0) << line;
  }
}

// A time no server writes rejects its line; the times a server does write,
// fractions of a second and an absent time included, are read.
TEST(W3CLogParser, TimesOutsideADayRejectTheLine) {
  // The hour may have one digit ("0:00") but minutes need two ("12:5:00" fails), seconds may be
  // left out, and 60 is accepted for a leap second. Signs and exponents such as "+1" or "1e9" must
  // not pass as numbers.
  struct Case {
    const char* time;
    int result;
  } cases[] = {
      {"13:55:36", 1}, {"0:00", 1}, {"23:59:60", 1}, {"13:55:36.250", 1}, {"-", 1},
      {"-1:00:00", 0}, {"1e9:0:0", 0}, {"24:00:00", 0}, {"12:60:00", 0}, {"123:00:00", 0},
      {"12:00:00x", 0}, {"12:5:00", 0}, {"+1:00:00", 0},
  };
  for (const Case& c : cases) {
    FormatState state;
    // Every other column is valid, so a 0 can only come from the time.
    const Parsed p = ParseAfter(state.fields, {"#Fields: date time c-ip cs-method cs-uri-stem sc-status"},
                                std::string("2023-10-10 ") + c.time + " 10.0.0.1 GET /a 200");
    EXPECT_EQ(p.result, c.result) << c.time;
  }
}
