/*
 * Checks the parsers whose column order comes from header lines in the log itself. Each table test
 * hands its headers and data lines to RunCases, which feeds the headers first, checks that they
 * selected the expected format, and then compares one data line's result and fields. The order
 * matters, because a data line can only be split into named fields once the headers have been
 * read. Two further tests feed several lines into one entry, to cover the join of URL and query
 * and the clearing of old fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reading/fieldmap_parsers.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "formats_support.h"

namespace {

// client|date|time|status|method|url|agent|bytes|referrer|user|vhost|cookie
std::string Describe(const LogEntry& e) {
  return Text(e.client) + "|" + Text(e.date) + "|" + Text(e.time) + "|" + Text(e.status) + "|" +
         Text(e.method) + "|" + Text(e.url) + "|" + Text(e.agent) + "|" + std::to_string(e.bytes) +
         "|" + Text(e.referrer) + "|" + Text(e.user) + "|" + Text(e.vhost) + "|" + Text(e.cookie);
}

struct Case {
  const char* name;
  std::string line;
  int result;
  std::string fields;  // checked when the result is 1
};

// Feeds the header lines of a new log, then each case's line.
void RunCases(const std::vector<std::string>& headers, const std::vector<Case>& cases,
              int code) {
  // State, feeder and entry are new for each case, so the headers are fed again and no case
  // depends on the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatState state;
    LineFeeder feeder;
    LogEntry entry;
    // A header line gives -2 and fills no entry, so none is passed.
    for (const std::string& h : headers) EXPECT_EQ(feeder.Feed(h, nullptr), -2);
    EXPECT_EQ(LogFormatCode, code);
    const int result = feeder.Feed(c.line, &entry);
    EXPECT_EQ(result, c.result);
    // The actual result is tested too: after an unexpected failure the entry may not be filled,
    // and comparing it would only add noise.
    if (c.result == 1 && result == 1) {
      EXPECT_EQ(Describe(entry), c.fields);
    }
  }
}

}  // namespace

TEST(WebstarLogParser, FieldsFromTheUpperCaseHeader) {
  const std::vector<std::string> headers = {
      "!!WEBSTAR",
      "!!LOG_FORMAT DATE TIME RESULT HOSTNAME C-IP URL SEARCH_ARGS AGENT BYTES_SENT REFERER "
      "USER COOKIE HOST"};
  const std::vector<Case> cases = {
      {"every column, name missing",
       "10/10/23\t13:55:36\t200\t-\t10.0.0.1\t/a.html\tq=1\t\"Mozilla/5.0\"\t512\t\"http://r/\"\t"
       "bob\tid=7\t\"www.example.com User-Agent: x\"",
       1,
       "10.0.0.1|10/10/2023|13:55:36|200|<none>|/a.html?q=1|Mozilla/5.0|512|http://r/|bob|"
       "www.example.com |id=7"},
      {"host name kept, dashes",
       "10/10/23\t13:55:36\t404\thost.example\t10.0.0.1\t/b\t-\tA\t0\t-\t-\t-\t",
       1, "host.example|10/10/2023|13:55:36|404|<none>|/b|A|0|-|-|<none>|<none>"},
      {"one tab short with a trailing tab",
       "10/10/23\t13:55:36\t200\th\t10.0.0.1\t/c\t-\tA\t1\tR\tu\tc=1\t", 1,
       "h|10/10/2023|13:55:36|200|<none>|/c|A|1|R|u|<none>|c=1"},
      {"one tab too many", "10/10/23\t13:55:36\t200\th\t1\t/c\t-\tA\t1\tR\tu\tc\tv\tw", 0, ""},
      {"unusable date", "x\t13:55:36\t200\th\t1\t/c\t-\tA\t1\tR\tu\tc\tv", 0, ""},
      {"a header in the data", "10/10/23\t!!Bad\t200\th\t1\t/c\t-\tA\t1\tR\tu\tc\tv", -2, ""},
  };
  RunCases(headers, cases, kFormatWebstar);
}

TEST(WebstarLogParser, QueryJoinStaysInTheLineBuffer) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  feeder.Feed("!!LOG_FORMAT DATE TIME URL SEARCH_ARGS", nullptr);
  // A line that fills the buffer leaves no room behind it: the URL stays.
  std::string line = "10/10/23\t13:55:36\t/a\t";
  // One byte is kept for the terminating NUL. The part before the query is 21 characters, so with
  // 10,239 usable ones the query gets 10,218.
  line += std::string(kLogLineBufferSize - 1 - line.size(), 'q');
  ASSERT_EQ(feeder.Feed(line, &entry), 1);
  EXPECT_STREQ(entry.url, "/a");
  // The short line leaves room for the query, so it is joined again; the full line before it has
  // no lasting effect.
  ASSERT_EQ(feeder.Feed("10/10/23\t13:55:36\t/a\tx=1", &entry), 1);
  EXPECT_STREQ(entry.url, "/a?x=1");
}

TEST(NetscapeLogParser, FieldsFromTheFormatLine) {
  const std::vector<std::string> headers = {
      "format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] "
      "\"%Req->reqpb.clf-request%\" %Req->srvhdrs.clf-status% %Req->srvhdrs.content-length% "
      "\"%Req->headers.referer%\" \"%Req->headers.user-agent%\""};
  // The quote after x is followed by a blank, just as a closing quote would be, yet the URL keeps
  // both quotes and the status is still 200. A doubled blank counts as an extra, empty field, so
  // that line is refused like the one with a field too many. The -0700 does not change the time.
  const std::vector<Case> cases = {
      {"combined layout",
       "10.0.0.1 - bob [10/Oct/2023:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326 "
       "\"http://r/\" \"Mozilla/5.0\"",
       1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a.html|Mozilla/5.0|2326|http://r/|bob|<none>|<none>"},
      {"quote inside the request",
       "10.0.0.1 - - [10/Oct/2023:13:55:36 -0700] \"GET /s?q=\"x\" HTTP/1.0\" 200 1 \"-\" \"A\"", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/s?q=\"x\"|A|1|<none>|<none>|<none>|<none>"},
      {"one field more",
       "10.0.0.1 - - [10/Oct/2023:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1 \"-\" \"A\" extra", 0,
       ""},
      {"doubled blank", "10.0.0.1  - - [10/Oct/2023:13:55:36 -0700] \"GET /\" 200 1 \"-\" \"A\"",
       0, ""},
      {"date without a time",
       "10.0.0.1 - - [10/Oct/2023] \"GET / HTTP/1.0\" 200 1 \"-\" \"A\"", 0, ""},
  };
  RunCases(headers, cases, kFormatNetscape);
}

TEST(PurveyerLogParser, FieldsFromTheParameterLine) {
  const std::vector<std::string> headers = {
      "#!PARAMETER fmt = %R %d %H:%M:%S %s \"%Q\" %n \"%:User-agent:\" \"%:Referer:\""};
  // The %d column supplies both date and time: the x in the next column is ignored and 13:55:36
  // still comes out.
  const std::vector<Case> cases = {
      {"every column",
       "10.0.0.1 10/Oct/2023:13:55:36 x 200 \"GET /a.html HTTP/1.0\" 512 \"Mozilla/5.0\" "
       "\"http://r/\"",
       1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a.html|Mozilla/5.0|512|http://r/|<none>|<none>|"
       "<none>"},
      {"dashes", "10.0.0.1 10/Oct/2023:13:55:36 x 200 \"GET /\" 0 \"-\" \"-\"", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/|<none>|0|<none>|<none>|<none>|<none>"},
      {"doubled blank in the request",
       "10.0.0.1 10/Oct/2023:13:55:36 x 200 \"GET  /\" 0 \"-\" \"-\"", 0, ""},
      {"no date", "10.0.0.1", 0, ""},
  };
  RunCases(headers, cases, kFormatPurveyer);
}

TEST(NetCacheLogParser, RequestLineGivesMethodAndUrl) {
  const std::vector<std::string> headers = {
      "#Software: NetCache NetApp/5.5",
      "#Fields: c-ip x-localtime x-username x-request-line sc-status x-sc-contentlength "
      "cs(User-Agent) cs(Referer)"};
  // Here the zone stays attached to the time, giving "13:55:36 -0700". An hour of one digit,
  // 1:55:36, makes the parser refuse the line.
  const std::vector<Case> cases = {
      {"proxy request",
       "10.0.0.1 [10/Oct/2023:13:55:36 -0700] - \"GET http://x.example/a.html HTTP/1.0\" 200 512 "
       "\"Mozilla/5.0\" \"-\"",
       1,
       "10.0.0.1|10/10/2023|13:55:36 -0700|200|GET|http://x.example/a.html|Mozilla/5.0|512|"
       "<none>|<none>|<none>|<none>"},
      {"time without two-digit hours",
       "10.0.0.1 [10/Oct/2023:1:55:36 -0700] - \"GET / HTTP/1.0\" 200 512 \"A\" \"-\"", 0, ""},
  };
  RunCases(headers, cases, kFormatNetCache);
}

TEST(OracleWrbLogParser, BackquotedFieldsAndLooseCount) {
  const std::vector<std::string> headers = {
      "#Software: Oracle WRB",
      "#Fields: c-ip date time cs-method cs-uri sc-status bytes cs(User-Agent)"};
  const std::vector<Case> cases = {
      {"every column", "10.0.0.1 2023-10-10 13:55:36 GET /a.html 200 512 `Mozilla/5.0 (X11)`", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a.html|Mozilla/5.0 (X11)|512|<none>|<none>|<none>|"
       "<none>"},
      {"one field more", "10.0.0.1 2023-10-10 13:55:36 GET /a 200 512 A extra", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a|A|512|<none>|<none>|<none>|<none>"},
      {"one field fewer", "10.0.0.1 2023-10-10 13:55:36 GET /a 200 512", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a|<none>|512|<none>|<none>|<none>|<none>"},
      {"two fields more", "10.0.0.1 2023-10-10 13:55:36 GET /a 200 512 A x y", 0, ""},
  };
  RunCases(headers, cases, kFormatOracleWrb);
}

TEST(FieldMapParsers, ReusedEntryKeepsNothingFromTheLineBefore) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  feeder.Feed("!!LOG_FORMAT DATE TIME URL AGENT", nullptr);
  ASSERT_EQ(feeder.Feed("10/10/23\t13:55:36\t/a\tAgent", &entry), 1);
  // The agent column is empty here. If the parser set only the fields it found, "Agent" from the
  // first line would be counted for this hit.
  ASSERT_EQ(feeder.Feed("10/11/23\t13:55:37\t/b\t", &entry), 1);
  EXPECT_EQ(entry.agent, nullptr);
  EXPECT_STREQ(entry.url, "/b");
}
