/*
 * Checks the parsers for formats whose field positions are fixed, so no header has to be read
 * first. One table pairs each line with the parser to call, its result and, for a hit, the
 * expected fields joined into a string. The second test goes through LineFeeder instead, to show
 * that an IIS line is recognised from its own content and to check numbers that the string leaves
 * out.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/reading/fixed_parsers.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "formats_support.h"

namespace {

// client|date|time|status|method|url|agent|bytes|referrer|user|vhost
std::string Describe(const LogEntry& e) {
  return Text(e.client) + "|" + Text(e.date) + "|" + Text(e.time) + "|" + Text(e.status) + "|" +
         Text(e.method) + "|" + Text(e.url) + "|" + Text(e.agent) + "|" + std::to_string(e.bytes) +
         "|" + Text(e.referrer) + "|" + Text(e.user) + "|" + Text(e.vhost);
}

struct Case {
  const char* name;
  // The parsers share one signature, which lets a single loop run them all.
  int (*parser)(LineFields&, char*, LogEntry*);
  std::string line;
  int result;
  std::string fields;  // checked when the result is 1
};

}  // namespace

TEST(FixedLayoutParsers, FieldsFromTheirPositions) {
  // Zeus dates are packed, so 231010 135536 is 10/10/2023 13:55:36. If the fifth Zeus field is a
  // number it is the status; otherwise status, bytes, referrer and agent are each read one field
  // later. A FileMaker line moves its client and URL one column on when PM or a U column comes
  // before them, and the client must look like an address, so host.example is refused.
  const Case cases[] = {
      {"iis with parameters, referrer and agent", ParseIisLine,
       "10.0.0.1, bob, 10/10/23, 13:55:36, W3SVC1, WWW, 10.0.0.2, 15, 300, 2326, 200, 0, GET, "
       "/a.html, q=1, http://r/, Mozilla/5.0",
       1, "10.0.0.1|10/10/2023|13:55:36|200|<none>|/a.html?q=1|Mozilla/5.0|2326|http://r/|bob|10.0.0.2"},
      {"iis of 15 fields", ParseIisLine,
       "10.0.0.1, -, 10/10/23, 13:55:36, W3SVC1, WWW, 10.0.0.2, 15, 300, 2326, 200, 0, GET, "
       "/a.html, -",
       1, "10.0.0.1|10/10/2023|13:55:36|200|<none>|/a.html|<none>|2326|<none>|-|10.0.0.2"},
      {"iis numeric referrer, dash agent", ParseIisLine,
       "10.0.0.1, -, 10/10/23, 13:55:36, W3SVC1, WWW, 10.0.0.2, 15, 300, 2326, 200, 0, GET, "
       "/a.html, -, 12, -",
       1, "10.0.0.1|10/10/2023|13:55:36|200|<none>|/a.html|<none>|2326|<none>|-|10.0.0.2"},
      {"iis of 9 fields", ParseIisLine, "10.0.0.1, -, 10/10/23, 13:55:36, W3SVC1, WWW, x, 1, 2", 0,
       ""},
      {"website", ParseWebsiteLine,
       "10/10/2023 13:55:36\t10.0.0.1\twww.example.com\t-\tbob\tGET\t/a.html\thttp://r/\tx\t"
       "Mozilla/5.0\t200\t512",
       1, "10.0.0.1|10/10/2023|13:55:36|200|<none>|/a.html|Mozilla/5.0|512|http://r/|bob|www.example.com"},
      {"website header", ParseWebsiteLine, "!!LOG\t1\t2\t3\t4\t5\t6\t7\t8\t9", -1, ""},
      {"website too short", ParseWebsiteLine, "10/10/2023 13:55:36\t1\t2\t3", 0, ""},
      {"zeus numeric fifth field", ParseZeusLine,
       "231010 135536|10.0.0.1|GET /a.html HTTP/1.0|x|200|y|512|z|http://r/|Mozilla/5.0", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a.html|Mozilla/5.0|512|http://r/|<none>|<none>"},
      {"zeus fields one later", ParseZeusLine,
       "231010 135536|10.0.0.1|GET /a.html|x|y|200|z|512|w|-|Mozilla/5.0", 1,
       "10.0.0.1|10/10/2023|13:55:36|200|GET|/a.html|Mozilla/5.0|512|<none>|<none>|<none>"},
      {"zeus request of five words", ParseZeusLine, "231010 135536|h|a b c d e|x|200", 0, ""},
      {"firstclass", ParseFirstClassLine,
       "[10/10/23 1:40:05 PM] 10.0.0.1\tbob\tx\ty\t/a.html\tMozilla/5.0\thttp://r/", 1,
       "10.0.0.1|10/10/2023|13:40:05|<none>|<none>|/a.html|Mozilla/5.0|0|http://r/|bob|<none>"},
      {"firstclass too short", ParseFirstClassLine, "[10/10/23 1:40 PM] h\tb\tc", 0, ""},
      {"filemaker 12-hour time", ParseFilemakerLine, "10/10/2023 1:40:05 PM 10.0.0.1 /a.html", 1,
       "10.0.0.1|10/10/2023|13:40:05|<none>|<none>|/a.html|<none>|0|<none>|<none>|<none>"},
      {"filemaker 24-hour time", ParseFilemakerLine, "10/10/2023 13:55:36 10.0.0.1 /a.html", 1,
       "10.0.0.1|10/10/2023|13:55:36|<none>|<none>|/a.html|<none>|0|<none>|<none>|<none>"},
      {"filemaker U column", ParseFilemakerLine, "10/10/2023 13:55:36 U 10.0.0.1 /a.html", 1,
       "10.0.0.1|10/10/2023|13:55:36|<none>|<none>|/a.html|<none>|0|<none>|<none>|<none>"},
      {"filemaker client not an address", ParseFilemakerLine,
       "10/10/2023 1:40:05 PM host.example /a.html", 0, ""},
      {"filemaker doubled blank", ParseFilemakerLine, "10/10/2023  13:55:36 10.0.0.1 /a", 0, ""},
      {"netpresenz", ParseNetPresenzLine, "NetPresenz 10/10/2023 10.0.0.1 /a", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatState state;
    // The parsers take a writable char*, so each case works on its own copy of the line.
    LineBuffer buffer(c.line);
    LogEntry entry;
    const int result = c.parser(state.fields, buffer.get(), &entry);
    EXPECT_EQ(result, c.result);
    if (c.result == 1 && result == 1) {
      EXPECT_EQ(Describe(entry), c.fields);
    }
  }
}

TEST(FixedLayoutParsers, IisNumbersAndRecognisedDispatch) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  // No header is fed: the line alone has to lead to the IIS parser.
  ASSERT_EQ(feeder.Feed("10.0.0.1, -, 10/10/23, 13:55:36, W3SVC1, WWW, 10.0.0.2, 15, 300, 2326, "
                        "200, 0, GET, /a.html, -,",
                        &entry),
            1);
  EXPECT_EQ(LogFormatCode, kFormatIis);
  // Fields 8 and 9 hold the duration and the bytes received; field 10, the 2326, is the bytes
  // sent.
  EXPECT_EQ(entry.duration, 15);
  EXPECT_EQ(entry.bytes_in, 300u);
  EXPECT_EQ(feeder.fields.expected, 17);  // the empty field after the last comma counts
}
