/*
 * Checks how access log lines in the common and combined formats become LogEntry fields, which
 * lines are refused and which odd forms are repaired. Some tests call ParseCommonLogLine on one
 * line; others go through LineFeeder or ParseLog, where the format is detected first and the
 * parser follows from it. A result of 1 is a hit and 0 a refused line. The format code and the
 * settings are globals, so tests build a FormatState first and set the code or settings just
 * before the parse that depends on them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/reading/common_log_parser.h"
#include "engine/core/diagnostics.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "formats_support.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Parsed, this gives the date 10/10/2023 and the time 13:55:36 -0700: the month becomes a number
// and the zone stays with the time.
const char kDate[] = "[10/Oct/2023:13:55:36 -0700]";

std::string Line(const std::string& before_date, const std::string& after_date) {
  return before_date + " " + kDate + " " + after_date;
}

std::string Describe(const LogEntry& e) {
  return Text(e.client) + "|" + Text(e.user) + "|" + Text(e.date) + "|" + Text(e.time) + "|" +
         Text(e.method) + "|" + Text(e.url) + "|" + Text(e.protocol) + "|" + Text(e.status) + "|" +
         std::to_string(e.bytes) + "|" + Text(e.referrer) + "|" + Text(e.agent) + "|" +
         Text(e.cookie) + "|" + Text(e.vhost);
}

// Reads a whole log the way a run does: open, detect, then parse every line.
std::vector<std::string> ParseLog(const std::string& path, std::vector<int>* results) {
  std::vector<std::string> entries;
  auto reader = std::make_unique<LogReader>();
  LogSource* source = OpenLogSource(path.c_str(), nullptr);
  EXPECT_NE(source, nullptr) << path;
  // EXPECT_NE does not leave the function, and ASSERT_NE cannot be used in one that returns a
  // value, so a missing source has to be caught here.
  if (!source) return entries;
  LogEntry entry;
  ClearLogEntry(&entry);
  LineFields fields;
  // Detection has to leave the log's lines to be read again below, as the tests expect one result
  // for each line of the file. What it stored in the entry is cleared before the first real line.
  DetectLogFormat(fields, *reader, source, &entry, path.c_str());
  ClearLogEntry(&entry);
  while (ReadLogLine(*reader, reader->line, source, path.c_str())) {
    const int result = ParseLogLine(fields, reader->line, &entry);
    results->push_back(result);
    // Refused lines leave a result but no entry, so the two vectors can differ in length. The
    // fields are copied into a string at once because the next read reuses reader->line.
    if (result == 1) entries.push_back(Describe(entry));
  }
  CloseLogSource(source, path.c_str());
  return entries;
}

}  // namespace

TEST(CommonLogParser, CommonAndCombinedLinesGiveEveryField) {
  struct Case {
    std::string line;
    int code;
    std::string fields;
  };
  const Case cases[] = {
      {Line("10.0.0.1 - frank", "\"GET /a.html?x=1 HTTP/1.0\" 200 2326"), kFormatCommon,
       "10.0.0.1|frank|10/10/2023|13:55:36 -0700|GET|/a.html?x=1|HTTP/1.0|200|2326|<none>|<none>|"
       "<none>|<none>"},
      {Line("host.example.org - -",
            "\"POST /form HTTP/1.1\" 302 17 \"http://ref.example/p?q=1\" \"Mozilla/5.0 (X11; Linux)\""),
       kFormatCombined,
       "host.example.org|<none>|10/10/2023|13:55:36 -0700|POST|/form|HTTP/1.1|302|17|"
       "http://ref.example/p?q=1|Mozilla/5.0 (X11; Linux)|<none>|<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new state and feeder for each case: the format code checked below must come from this line
    // and not from the case before.
    FormatState state;
    LineFeeder feeder;
    LogEntry entry;
    EXPECT_EQ(feeder.Feed(c.line, &entry), 1);
    EXPECT_EQ(LogFormatCode, c.code);
    EXPECT_EQ(ServerKind, 1);
    EXPECT_EQ(Describe(entry), c.fields);
    // The date is rewritten from 10/Oct/2023, so it points into the entry's own buffer. A
    // member-by-member copy of a LogEntry would therefore still point into the original.
    EXPECT_EQ(entry.date, entry.date_buffer);
  }
}

TEST(CommonLogParser, RepairsOfRealLogs) {
  struct Case {
    const char* name;
    std::string line;
    std::string fields;  // empty: the line is refused
  };
  // A bracketed date and a quoted request count as one field each, so with three words before the
  // date this makes seven fields. Without the byte count there are six and the line is refused; 21
  // more numbers make 28, which is refused too.
  const std::string ok = "\"GET / HTTP/1.0\" 200 10";
  // The boundary for the first field: 255 characters are accepted, and the case that adds one more
  // is refused.
  const std::string first255(255, 'h');
  const Case cases[] = {
      {"first field of 255", Line(first255 + " - -", ok),
       first255 + "|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|<none>|<none>|<none>"},
      {"first field of 256", Line(first255 + "h - -", ok), ""},
      {"quotes inside the request", Line("1.2.3.4 - -", "\"GET /s?q=\"word\"&x=1 HTTP/1.0\" 200 5"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/s?q=\"word\"&x=1|HTTP/1.0|200|5|<none>|<none>|"
       "<none>|<none>"},
      {"leading virtual host", Line("www.site.example 1.2.3.4 - -", ok),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|<none>|<none>|"
       "www.site.example"},
      {"user name of two words", Line("1.2.3.4 - John Smith", ok),
       "1.2.3.4|John Smith|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|<none>|<none>|<none>"},
      {"identity as virtual host", Line("1.2.3.4 shop.example -", ok),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|<none>|<none>|"
       "shop.example"},
      {"extra number before the referrer", Line("1.2.3.4 - -", ok + " 77 \"http://r/\" \"Agent 1\""),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|http://r/|Agent 1|<none>|"
       "<none>"},
      {"tenth field with '=' is the cookie",
       Line("1.2.3.4 - -", ok + " \"-\" \"Agent\" session=abc"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|Agent|session=abc|"
       "<none>"},
      {"tenth field without '=' is the host",
       Line("1.2.3.4 - -", ok + " \"-\" \"Agent\" www.b.example"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|Agent|<none>|"
       "www.b.example"},
      {"request of a dash", Line("1.2.3.4 - -", "\"-\" 400 0"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|-|-|<none>|400|0|<none>|<none>|<none>|<none>"},
      {"request of one word", Line("1.2.3.4 - -", "\"QUIT\" 400 -"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|QUIT|<none>|<none>|400|0|<none>|<none>|<none>|<none>"},
      {"doubled blank before a dash", "1.2.3.4 -  - " + std::string(kDate) + " " + ok,
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|<none>|<none>|<none>"},
      {"ipv6 client", Line("2001:db8::1 - -", ok),
       "2001:db8::1|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|<none>|<none>|"
       "<none>"},
      {"ipv6 client with port", Line("[2001:db8::1]:443 - -", ok),
       "[2001:db8::1]:443|<none>|10/10/2023|13:55:36 -0700|GET|/|HTTP/1.0|200|10|<none>|<none>|"
       "<none>|<none>"},
      {"escaped TLS handshake with two blanks",
       Line("1.2.3.4 - -", "\"\\x16\\x03\\x01\\x02\\x00\\x01 \\xFC\\x03 \\x03\" 400 157 \"-\" \"-\""),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|<none>|\\x16\\x03\\x01\\x02\\x00\\x01 \\xFC\\x03 \\x03|<none>|400|157|"
       "<none>|-|<none>|<none>"},
      {"escaped binary of one word", Line("1.2.3.4 - -", "\"\\x16\\x03\\x01\\x00\\xDA\" 400 157"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|<none>|\\x16\\x03\\x01\\x00\\xDA|<none>|400|157|<none>|<none>|"
       "<none>|<none>"},
      {"no method word", Line("1.2.3.4 - -", "\"SSH-2.0-Go\" 400 181"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|<none>|SSH-2.0-Go|<none>|400|181|<none>|<none>|<none>|<none>"},
      {"request of four words", Line("1.2.3.4 - -", "\"GET /a b.html c\" 400 0"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|GET|/a|b.html c|400|0|<none>|<none>|<none>|<none>"},
      {"method with a dash", Line("1.2.3.4 - -", "\"VERSION-CONTROL /a HTTP/1.1\" 200 0"),
       "1.2.3.4|<none>|10/10/2023|13:55:36 -0700|VERSION-CONTROL|/a|HTTP/1.1|200|0|<none>|<none>|<none>|<none>"},
      {"date without time", "1.2.3.4 - - [10/Oct/2023] " + ok, ""},
      {"date with a one-digit hour", "1.2.3.4 - - [10/Oct/2023:1:55:36 -0700] " + ok, ""},
      {"unreadable date", "1.2.3.4 - - [00/00:13:55:36 -0700] " + ok, ""},
      {"doubled blank elsewhere", "1.2.3.4  x - " + std::string(kDate) + " " + ok, ""},
      {"six fields", Line("1.2.3.4 - -", "\"GET / HTTP/1.0\" 200"), ""},
      {"28 fields", Line("1.2.3.4 - -", ok + std::string(" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21")), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatState state;
    LineBuffer line(c.line);
    LogEntry entry;
    // Called directly, without format detection, so the result is the common parser's own verdict.
    // After a 0 the entry is left unchecked.
    const int result = ParseCommonLogLine(state.fields, line.get(), &entry);
    if (c.fields.empty()) {
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(Describe(entry), c.fields);
    }
  }
}

TEST(CommonLogParser, ProxyUrlsGiveTheVirtualHost) {
  FormatState state;
  const std::string proxy =
      Line("1.2.3.4 - -", "\"GET http://Proxy.example:8080/path/x.html HTTP/1.0\" 200 10");
  LogEntry entry;
  {
    LineBuffer line(proxy);
    ASSERT_EQ(ParseCommonLogLine(state.fields, line.get(), &entry), 1);
    EXPECT_STREQ(entry.url, "http://Proxy.example:8080/path/x.html");
    EXPECT_EQ(entry.vhost, nullptr);
  }
  gSettings.multireport_mode = 1;  // one report per virtual host
  {
    LineBuffer line(proxy);
    ASSERT_EQ(ParseCommonLogLine(state.fields, line.get(), &entry), 1);
    EXPECT_STREQ(entry.vhost, "Proxy.example:8080");
    EXPECT_STREQ(entry.url, "/path/x.html");
  }
  // Turned off again, so that the split below comes from the two database settings. The scheme is
  // recognised in capitals too.
  gSettings.multireport_mode = 0;
  gSettings.database_active = 1;
  gSettings.database_extended = 1;
  {
    LineBuffer line(Line("1.2.3.4 - -", "\"GET HTTP://only.host HTTP/1.0\" 200 10"));
    ASSERT_EQ(ParseCommonLogLine(state.fields, line.get(), &entry), 1);
    EXPECT_STREQ(entry.vhost, "only.host");
    // No path follows the host, so the URL is null and not "/": code that uses the entry must
    // allow for that.
    EXPECT_EQ(entry.url, nullptr);
  }
}

TEST(CommonLogParser, ShortLineReadsNoFieldOfALongerOne) {
  FormatState state;
  LogEntry entry;
  LineBuffer long_line(Line("1.2.3.4 - -", "\"GET / HTTP/1.0\" 200 10 \"-\" \"A\" x=1 y z"));
  ASSERT_EQ(ParseCommonLogLine(state.fields, long_line.get(), &entry), 1);
  // Fields are numbered from 1 and the long line has twelve: seven up to the byte count, the
  // referrer, the agent and three more. This makes sure there is something at 12 that could be
  // left over.
  ASSERT_NE(state.fields.tokens[12], nullptr);
  LineBuffer short_line("a b c");
  EXPECT_EQ(ParseCommonLogLine(state.fields, short_line.get(), &entry), 0);
  // The short line has three words, so anything from 4 on would be left from the long one.
  for (int i = 4; i < kLogTokenCount; ++i) EXPECT_EQ(state.fields.tokens[i], nullptr) << i;
  EXPECT_EQ(state.fields.tokens[0], nullptr);
}

// The common parser clears only the tokens its last line set: tokens another
// parser set must still read as absent once the log turns common.
TEST(CommonLogParser, ShortLineReadsNoFieldAnotherParserSet) {
  FormatState state;
  state.NewLog();
  LogEntry entry;
  std::string columns = "#Fields: date time c-ip cs-method cs-uri-stem sc-status";
  std::string values = "2023-10-10 13:55:36 1.2.3.4 GET / 200";
  // These 30 bring the line to 36 columns, so tokens are set far beyond the nine of the common
  // line below.
  for (int i = 0; i < 30; ++i) {
    columns += " x-extra" + std::to_string(i);
    values += " v" + std::to_string(i);
  }
  LineBuffer header(columns);
  // The header gives the column order and has to come before the values. From here on the format
  // code is switched by hand.
  ParseLogLine(state.fields, header.get(), &entry);
  // A common line first, then the other format's line, then common again.
  LogFormatCode = kFormatCombined;
  // This line sets nine tokens. If the common parser later cleared no more than those, the W3C
  // values from 10 on would survive into the short line.
  LineBuffer common(Line("1.2.3.4 - -", "\"GET / HTTP/1.0\" 200 10 \"-\" \"A\""));
  ASSERT_EQ(ParseLogLine(state.fields, common.get(), &entry), 1);
  LogFormatCode = kFormatW3C;
  LineBuffer w3c(values);
  ParseLogLine(state.fields, w3c.get(), &entry);  // cut, hit or not
  // Without a token this high the loop below would prove nothing.
  ASSERT_NE(state.fields.tokens[30], nullptr);
  LogFormatCode = kFormatCombined;
  LineBuffer short_line("a b c");
  EXPECT_EQ(ParseLogLine(state.fields, short_line.get(), &entry), 0);
  for (int i = 4; i < kLogTokenCount; ++i) EXPECT_EQ(state.fields.tokens[i], nullptr) << i;
  // And a long common line after a short one leaves none of its own behind.
  LineBuffer long_line(Line("1.2.3.4 - -", "\"GET / HTTP/1.0\" 200 10 \"-\" \"A\" x=1 y z"));
  ASSERT_EQ(ParseLogLine(state.fields, long_line.get(), &entry), 1);
  LineBuffer again("a b c");
  EXPECT_EQ(ParseLogLine(state.fields, again.get(), &entry), 0);
  for (int i = 4; i < kLogTokenCount; ++i) EXPECT_EQ(state.fields.tokens[i], nullptr) << i;
}

TEST(CommonLogParser, HostileLinesNeverCrash) {
  // The strings with a NUL inside are built with a length, since the constructor without one would
  // stop at the first NUL.
  std::vector<std::string> lines = {
      "",
      "\"",
      "\"\"\"\"\"\"\"\"",
      std::string(10239, '"'),
      std::string(10239, ' '),
      std::string(10239, '['),
      std::string(10239, 'a'),
      std::string("1.2.3.4 - - [10/Oct/2023:13:55:36 -0700] \"GET /\0x HTTP/1.0\" 200 1", 60),
      std::string("\0\0\0\0", 4),
      "\xff\xfe\xfd [\xc3\x28:\xa0\xa1:\xe2\x28\xa1] \"\xf0\x28\x8c\xbc\" \xf8 \xfc",
      "1.2.3.4 - - [10/Oct/2023:13:55:36 -0700] \"GET /\xc3\x28 HTTP/1.0\" 200 1 \"\xff\" \"\xfe\"",
      "1.2.3.4 - - [10/Oct/2023:13:55:36 -0700] \"",
      "1.2.3.4 - - [10/Oct/2023:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1 \"ref",
      "1.2.3.4 - - [10/Oct/2023:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1 \"\" \"\" \"\" \"",
      "x x x x x x x x [ ` < \" ` ` < > ] \" \"",
      "- - - - - - - -",
      "a - - - - - - -",
  };
  std::string pattern;
  while (pattern.size() < 10239) pattern += "\" [ ` < ";
  lines.push_back(pattern.substr(0, 10239));
  // One 41-byte piece holds four fields, so 10239 bytes hold about a thousand, where 28 are
  // already refused.
  std::string many;
  while (many.size() < 10239) many += "1.2.3.4 - - " + std::string(kDate) + " ";
  lines.push_back(many.substr(0, 10239));

  const int codes[] = {0, kFormatCommon, kFormatCombined, kFormatW3C, kFormatIsaProxy,
                       kFormatWebstar, kFormatRealServer, kFormatDatabase};
  for (int code : codes) {
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(std::to_string(code) + " line " + std::to_string(i));
      FormatState state;
      LineFeeder feeder;
      LogEntry entry;
      // These two formats take their columns from a #Fields line. It is fed before the code is
      // set, because feeding a line can itself change LogFormatCode.
      if (code == kFormatW3C || code == kFormatIsaProxy) {
        feeder.Feed("#Fields: date time c-ip cs-username s-ip cs(User-Agent) cs(Referer)", nullptr);
      }
      LogFormatCode = static_cast<int16_t>(code);
      // Which code comes back does not matter here, as long as the parser gets to the end and
      // stays in the range from -3 to 1.
      const int result = feeder.Feed(lines[i], &entry);
      EXPECT_GE(result, -3);
      EXPECT_LE(result, 1);
      // The common parser also gets a fresh copy of the line, whatever the format code, and may
      // answer just 0 or 1.
      LineBuffer again(lines[i]);
      const int direct = ParseCommonLogLine(state.fields, again.get(), &entry);
      EXPECT_TRUE(direct == 0 || direct == 1);
    }
  }
}

TEST(CommonLogParser, SampleAccessLogParsesWhole) {
  FormatState state;
  std::vector<int> results;
  const auto entries = ParseLog(std::string(XVLTX_SOURCE_DIR) + "/examples/access.log", &results);
  EXPECT_EQ(LogFormatCode, kFormatCombined);
  ASSERT_EQ(results.size(), 3000u);
  EXPECT_EQ(entries.size(), 3000u);
  // Stops at the first refused line and names it, counting from 1.
  for (size_t i = 0; i < results.size(); ++i) ASSERT_EQ(results[i], 1) << "line " << i + 1;
}

// A server's log holds TLS handshakes and other requests that are no HTTP
// at all, answered with 400: each is a hit whose URL is its request text,
// shown escaped in the report, never "/".
TEST(CommonLogParser, RequestsThatAreNoHttpAreHitsUnderTheirOwnText) {
  const std::string log = std::string(XVLTX_FIXTURES_DIR) + "/nginx_tls.log";
  {
    FormatState state;
    std::vector<int> results;
    const auto entries = ParseLog(log, &results);
    EXPECT_EQ(LogFormatCode, kFormatCombined);
    EXPECT_EQ(results, std::vector<int>(8, 1));
    ASSERT_EQ(entries.size(), 8u);
    // No method is found, so that field is absent and the whole request text becomes the URL, with
    // its '<' still raw.
    EXPECT_NE(entries[2].find("|<none>|\\x16\\x03\\x01\\x02\\x00\\x01\\x00\\x01\\xfc\\x03\\x03\\x9a\\x1f<\\xd2\\x8e|<none>|400|181|"),
              std::string::npos)
        << entries[2];
  }
  TempDir dir;
  const auto run = testsupport::RunXvltx({log, "-o", dir.file("out/index.html")}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string failed = testsupport::ReadFile(dir.file("out/FailedURLs.html"));
  // The page shows that '<' as an HTML entity: the escaping belongs to the report, not to the
  // parser.
  for (const char* url : {"\\x16\\x03\\x01\\x02\\x00\\x01\\x00\\x01\\xfc\\x03\\x03\\x9a\\x1f&lt;\\xd2\\x8e (400)",
                          "\\x16\\x03\\x01\\x00\\xee\\x01\\x00\\x00\\xea\\x03\\x03 \\xc4\\xb1\\x8f (400)",
                          "SSH-2.0-Go (400)", "t3 12.2.1 (400)", "MGLNDD_203.0.113.1_443 (400)"})
    EXPECT_NE(failed.find(url), std::string::npos) << url;
  EXPECT_EQ(failed.find(">/ (400)"), std::string::npos);
}

TEST(CommonLogParser, GzipAndPlainCopiesGiveTheSameEntries) {
  // Line ends are mixed, with and without a carriage return, and the fourth line is refused, so
  // the two copies must agree on failures too.
  const std::string log =
      Line("10.0.0.1 - frank", "\"GET /a.html HTTP/1.0\" 200 2326") + "\n" +
      Line("10.0.0.2 - -", "\"GET /b.png HTTP/1.1\" 304 - \"http://r.example/\" \"Agent/1\"") + "\r\n" +
      Line("www.v.example 10.0.0.3 - -", "\"GET /c HTTP/1.1\" 404 0 \"-\" \"Agent/2\"") + "\n" +
      "garbage line that no parser takes\n" +
      Line("10.0.0.4 - Jane Doe", "\"GET /d?x=1 HTTP/1.1\" 200 99 \"-\" \"Agent/3\" id=7") + "\n";
  TempDir dir;
  const std::string plain = dir.file("access.log");
  const std::string packed = dir.file("access.log.gz");
  ASSERT_TRUE(WriteFile(plain, log));
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  // gzwrite returns the number of uncompressed bytes it took, or 0 on an error, so the check
  // compares with the whole size.
  ASSERT_EQ(gzwrite(gz, log.data(), static_cast<unsigned>(log.size())), static_cast<int>(log.size()));
  // Closing writes out the last compressed data and the gzip trailer; before that the file cannot
  // be read whole.
  ASSERT_EQ(gzclose(gz), Z_OK);

  FormatState state;
  std::vector<int> plain_results, packed_results;
  const auto from_plain = ParseLog(plain, &plain_results);
  // The packed copy must be detected from the start and not profit from what the plain one set.
  state.NewLog();
  const auto from_packed = ParseLog(packed, &packed_results);
  EXPECT_EQ(from_plain.size(), 4u);
  EXPECT_EQ(from_plain, from_packed);
  EXPECT_EQ(plain_results, packed_results);
  EXPECT_EQ(plain_results, (std::vector<int>{1, 1, 1, 0, 1}));
}

TEST(CommonLogParser, ByteCountsAre64BitAndBadOnesCountZero) {
  FormatState state;
  TempDir dir;
  const std::string path = dir.file("big.log");
  // The first is one above the signed 32-bit limit and the third is 2^32, which 32 bits would cut
  // to 0. The 20 digits do not fit 64 bits either.
  const char* kCounts[] = {"2147483648", "3000000000", "4294967296", "-",
                           "abc", "99999999999999999999", "12"};
  std::string text;
  for (const char* count : kCounts)
    text += Line("10.0.0.1 - -", std::string("\"GET / HTTP/1.0\" 200 ") + count) + "\n";
  ASSERT_TRUE(WriteFile(path, text));
  // Lines counted before this point must not add to the 2 expected at the end.
  ResetBadByteCounts();
  std::vector<int> results;
  std::vector<std::string> entries = ParseLog(path, &results);
  // A bad count does not cost the hit: all seven lines are kept, and the unreadable counts are
  // stored as 0.
  ASSERT_EQ(entries.size(), 7u);
  std::vector<int64_t> bytes;
  // The bytes follow the status in the description, and stoll stops at the next '|'. A count that
  // itself ends in 200 would mislead rfind, so none may be added to the list.
  for (const std::string& e : entries) bytes.push_back(std::stoll(e.substr(e.rfind("200|") + 4)));
  EXPECT_EQ(bytes, (std::vector<int64_t>{2147483648LL, 3000000000LL, 4294967296LL, 0, 0, 0, 12}));
  int64_t sum = 0;
  for (int64_t b : bytes) sum += b;
  EXPECT_EQ(sum, 2147483648LL + 3000000000LL + 4294967296LL + 12);
  EXPECT_EQ(BadByteCountLines(), 2);  // "abc" and the 20 digits; "-" is no count
}

TEST(CommonLogParser, ImpossibleDatesAndTimesMakeTheLineInvalid) {
  FormatState state;
  TempDir dir;
  const std::string path = dir.file("dates.log");
  // Among these are days their month lacks, year 0 and hours past 23. 29 February 2024 passes
  // because 2024 is a leap year, and its 23:59:60 because a leap second is allowed; the same day
  // in 2023 is refused.
  const char* kStamps[] = {"[10/Oct/2023:13:55:36 +0000]", "[30/Feb/2023:10:00:00 +0000]",
                           "[00/Oct/2023:10:00:00 +0000]", "[32/Oct/2023:10:00:00 +0000]",
                           "[10/Oct/0000:10:00:00 +0000]", "[10/Oct/2023:25:00:00 +0000]",
                           "[10/Oct/2023:99:99:99 +0000]", "[29/Feb/2024:23:59:60 +0000]",
                           "[29/Feb/2023:12:00:00 +0000]"};
  std::string text;
  for (const char* stamp : kStamps)
    text += std::string("10.0.0.1 - - ") + stamp + " \"GET / HTTP/1.0\" 200 5\n";
  ASSERT_TRUE(WriteFile(path, text));
  std::vector<int> results;
  ParseLog(path, &results);
  EXPECT_EQ(results, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1, 0}));
}
