/*
 * Feeds single log lines to the line parser and checks what it learns: the format code, the server
 * kind and, for header lines, which column fills which slot of the field maps. The recognition
 * tests go through a LineFeeder and read its result, where 1 is a hit, 0 no hit, -2 a header line,
 * -1 an empty line and -3 a line of no known format. The map tests call ParseLogLine directly. The
 * results land in globals that carry over from line to line, so each test, and each table case,
 * starts with its own FormatState.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/reading/field_maps.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "formats_support.h"
#include "settings/settings_record.h"

namespace {

const char kCommonLine[] =
    "10.0.0.1 - - [10/Oct/2023:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326";
const char kCombinedLine[] =
    "10.0.0.1 - - [10/Oct/2023:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326 "
    "\"http://ref.example/\" \"Mozilla/5.0\"";

}  // namespace

// Each line is fed twice. The pass without an entry must learn the code and return 0, and the pass
// with an entry must give the case's result without changing that code. A result of 0 on the
// second pass means the format was recognised but this line yields no hit.
TEST(FormatRecognition, FirstDataLineDecidesTheCode) {
  struct Case {
    const char* name;
    std::string line;
    int code;
    int result;  // with an entry
    int server_kind;
  };
  const std::string five_tabs = "10/10/23\t13:55:36\t200\t10.0.0.1\t/a.html\t123";
  const std::string website = "10/10/2023\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11";
  // Thirteen fields make 12 commas, and the W3SVC1 field supplies the "SVC" that the 22-comma line
  // in the next test also has; the comma count tells the two apart.
  const std::string iis = "10.0.0.1, -, 10/10/23, 13:55:36, W3SVC1, WWW, 10.0.0.2, 1, 2, 3, 200, 0, GET";
  const Case cases[] = {
      {"common", kCommonLine, kFormatCommon, 1, 1},
      {"combined", kCombinedLine, kFormatCombined, 1, 1},
      {"realserver two blanks", "1.2.3.4 - - [10/Oct/2023:13:55:36 -0700]  \"GET x\"",
       kFormatRealServer, 0, 60},
      {"realserver PNA", "1.2.3.4 - - x PNA y", kFormatRealServer, 0, 60},
      {"iis", iis, kFormatIis, 1, 1},
      {"website", website, kFormatWebsite, 1, 1},
      {"openmarket", "x log { y }", kFormatOpenMarket, 0, 1},
      {"firstclass", "[10/10/23] something", kFormatFirstClass, 0, 1},
      {"netpresenz", "NetPresenz says hello", kFormatNetPresenz, 0, 1},
      {"hotline", "Date/time of the hit", kFormatHotline, 0, 1},
      {"webstar without header", five_tabs, kFormatWebstar, 1, 1},
      {"zeus", "a|b|c|d|e|f|g", kFormatZeus, 0, 1},
      {"filemaker", "10/10/2023 13:55:36 10.0.0.1 /a.html", kFormatFilemaker, 1, 1},
      {"database", std::string("vxdb5.0\x01\x02", 9), kFormatDatabase, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop because a known code is kept for later lines: with shared state the
    // combined case would still read as common.
    FormatState state;
    LineFeeder feeder;
    LogEntry entry;
    EXPECT_EQ(feeder.Feed(c.line, nullptr), 0);  // no entry: only the format is learned
    EXPECT_EQ(LogFormatCode, c.code);
    EXPECT_EQ(ServerKind, c.server_kind);
    EXPECT_EQ(feeder.Feed(c.line, &entry), c.result);
    EXPECT_EQ(LogFormatCode, c.code);
  }
}

TEST(FormatRecognition, LinesWithoutAFormat) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  EXPECT_EQ(feeder.Feed("", &entry), -1);
  EXPECT_EQ(feeder.Feed("just some words here", &entry), -3);
  EXPECT_EQ(LogFormatCode, 0);
  EXPECT_EQ(ServerKind, 0);
  // The tail has the shape of a common line, but the bytes above 0x7F in its first word make the
  // result 0 instead of 1. No code is set either, so a later line can still decide the format.
  EXPECT_EQ(feeder.Feed("\xC3\xA9t\xE9 10.0.0.1 - - [10/Oct/2023:13:55:36 -0700] \"GET /\" 1 2", &entry), 0);
  EXPECT_EQ(LogFormatCode, 0);
  // 22 commas with "SVC" is no IIS line; nothing later matches either.
  EXPECT_EQ(feeder.Feed("SVC" + std::string(22, ','), &entry), -3);
  // The code, once known, holds for the later lines of the log.
  EXPECT_EQ(feeder.Feed(kCommonLine, &entry), 1);
  // A combined line is now read as a common one: it still gives a hit, and its two extra quoted
  // fields do not switch the code.
  EXPECT_EQ(feeder.Feed(kCombinedLine, &entry), 1);
  EXPECT_EQ(LogFormatCode, kFormatCommon);
}

TEST(FormatRecognition, CustomLayoutAndZeroByteOverride) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  gSettings.usecustomformat = 1;
  EXPECT_EQ(feeder.Feed("onefield", &entry), 0);  // a line of one field gives no hit
  EXPECT_EQ(LogFormatCode, kFormatCustom);

  // A Filemaker log has no bytes column: zero-byte hits are kept for the run,
  // while the user's setting stays as it is.
  gSettings.usecustomformat = 0;
  gSettings.ignorezerobyte = 1;
  // Drops the custom code learned above, so that the Filemaker line is recognised afresh.
  state.NewLog();
  EXPECT_EQ(IgnoreZeroByteHits(), 1);
  feeder.Feed("10/10/2023 13:55:36 10.0.0.1 /a.html", &entry);
  EXPECT_EQ(LogFormatCode, kFormatFilemaker);
  EXPECT_EQ(IgnoreZeroByteHits(), 0);
  EXPECT_EQ(gSettings.ignorezerobyte, 1);
  ResetZeroByteOverride();
  EXPECT_EQ(IgnoreZeroByteHits(), 1);
}

// Header lines return -2 whether or not they settle a format: "#Version" and unknown software
// leave the code at 0. The database dump line is the exception and returns 1. Upper-case field
// names select Webstar on a fresh log but do not displace a common code learned from data. A
// Netscape format line counts as common just when it ends after the common fields; one more field
// makes it Netscape.
TEST(FormatRecognition, HeaderLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // the last one is checked
    int result;
    int code;
  };
  const Case cases[] = {
      {"w3c field names", {"#Fields: date time c-ip cs-uri-stem sc-status"}, -2, kFormatW3C},
      {"upper-case field names", {"#Fields: DATE TIME RESULT HOSTNAME URL"}, -2, kFormatWebstar},
      {"upper-case names keep common", {kCommonLine, "#Fields: DATE TIME RESULT HOSTNAME URL"}, -2,
       kFormatCommon},
      {"iis software", {"#Software: Microsoft Internet Information Server 4.0"}, -2, kFormatW3C},
      {"isa software", {"#Software: Microsoft Internet Security and Acceleration Server"}, -2,
       kFormatIsaProxy},
      {"media software", {"#Software: Windows Media Services 9"}, -2, kFormatWindowsMedia},
      {"other software", {"#Software: generic web server"}, -2, 0},
      {"webstar", {"!!WEBSTAR"}, -2, kFormatWebstar},
      {"common log format", {"!!LOG_FORMAT COMMON_LOG_FORMAT"}, -2, kFormatCommon},
      {"version", {"#Version: 1.0"}, -2, 0},
      {"database dump", {"#Veltrax Database 5.0"}, 1, kFormatDatabase},
      {"netscape common",
       {"format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
        "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length%"},
       -2, kFormatCommon},
      {"netscape common but longer",
       {"format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
        "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length% %Req->headers.referer%"},
       -2, kFormatNetscape},
      {"parameter common", {"#!PARAMETER %r %i %u [%d/%b/%Y:%H:%M:%S %O] \"%q\" %s %n"}, -2,
       kFormatCommon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatState state;
    LineFeeder feeder;
    LogEntry entry;
    int result = 0;
    for (const std::string& line : c.lines) result = feeder.Feed(line, &entry);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(LogFormatCode, c.code);
  }
}

// With cluster analysis on, a software header must leave ServerKind alone, hence the odd 7 that
// can be told from a recognised value. With it off, the QTSS header replaces 7 by 60.
TEST(FormatRecognition, ClusterAnalysisKeepsTheServerKind) {
  FormatState state;
  LineFeeder feeder;
  LogEntry entry;
  gSettings.clustering_enabled = 1;
  ASSERT_EQ(feeder.Feed(kCommonLine, &entry), 1);
  ServerKind = 7;  // a value recognition would never give
  EXPECT_EQ(feeder.Feed("#Software: Microsoft Internet Information Server", &entry), -2);
  EXPECT_EQ(ServerKind, 7);
  gSettings.clustering_enabled = 0;
  EXPECT_EQ(feeder.Feed("#Software: QTSS", &entry), -2);
  EXPECT_EQ(LogFormatCode, kFormatQtss);
  EXPECT_EQ(ServerKind, 60);
}

// The text after "#Date:" is stored without its leading blank, and a header with no date empties
// the earlier one. Of the 5000 digits, kHeaderDateTextSize - 1 are kept, which leaves room for the
// terminating zero.
TEST(FormatRecognition, HeaderDateIsBounded) {
  FormatState state;
  LineFeeder feeder;
  feeder.Feed("#Date: 2026-11-09 00:00:00", nullptr);
  EXPECT_STREQ(HeaderDateText, "2026-11-09 00:00:00");
  feeder.Feed("#Date:", nullptr);
  EXPECT_STREQ(HeaderDateText, "");
  feeder.Feed("#Date: " + std::string(5000, '7'), nullptr);
  EXPECT_EQ(std::string(HeaderDateText), std::string(kHeaderDateTextSize - 1, '7'));
}

// A clock needs two digits for the hour but may have one for the seconds. A slash date must begin
// with a digit and hold two slashes; counting stops at the tab, so the slash in "x/y" does no
// harm, while a third slash inside the date does.
TEST(FormatRecognition, ClockAndSlashDateShapes) {
  EXPECT_EQ(IsClockText("13:55:36"), 1);
  EXPECT_EQ(IsClockText("13:55:3"), 1);
  EXPECT_EQ(IsClockText("13:55:"), 0);
  EXPECT_EQ(IsClockText("1:55:36"), 0);
  EXPECT_EQ(IsClockText(nullptr), 0);
  EXPECT_EQ(IsSlashDate("10/10/2023\tx/y"), 1);
  EXPECT_EQ(IsSlashDate("10/10/20/23"), 0);
  EXPECT_EQ(IsSlashDate("x10/10/23"), 0);
  EXPECT_EQ(IsSlashDate(nullptr), 0);
}

// ---- Field maps ------------------------------------------------------------

namespace {

// Runs a header line without an entry, so the field maps and the given fields are the whole
// outcome. The line buffer is gone on return; a test that reads the tokens has to keep its own.
void MapHeader(LineFields& fields, const std::string& text) {
  LineBuffer line(text);
  ParseLogLine(fields, line.get(), nullptr);
}

}  // namespace

// Columns count from 1 and 0 means the log has no such column. The map must come out the same with
// cluster analysis on and off here, as the server is named by "s-ip".
TEST(FieldMaps, W3CFieldsLine) {
  const std::string header =
      "#Fields: date time c-ip cs-username s-ip cs-method cs-uri-stem cs-uri-query sc-status "
      "sc-bytes cs(User-Agent)";
  for (int cluster : {0, 1}) {
    SCOPED_TRACE(cluster);
    FormatState state;
    gSettings.clustering_enabled = static_cast<uint8_t>(cluster);
    MapHeader(state.fields, header);
    const int32_t* m = gLogFieldMap.column;
    EXPECT_EQ(LogFormatCode, kFormatW3C);
    EXPECT_EQ(m[kSlotClient], 3);
    EXPECT_EQ(m[kSlotDate], 1);
    EXPECT_EQ(m[kSlotTime], 2);
    EXPECT_EQ(m[kSlotUser], 4);
    EXPECT_EQ(m[kSlotServer], 5);
    EXPECT_EQ(m[kSlotMethod], 6);
    EXPECT_EQ(m[kSlotUrl], 7);
    EXPECT_EQ(m[kSlotQuery], 8);
    EXPECT_EQ(m[kSlotStatus], 9);
    EXPECT_EQ(m[kSlotBytes], 10);
    EXPECT_EQ(m[kSlotAgent], 11);
    // One more than the 11 named columns, since numbering starts at 1.
    EXPECT_EQ(state.fields.expected, 12);
    EXPECT_EQ(SavedFieldMap.column[kSlotAgent], 11);
  }
  // Under cluster analysis only "s-ip" names the server.
  FormatState state;
  gSettings.clustering_enabled = 1;
  MapHeader(state.fields, "#Fields: date time cs-host sc-bytes");
  EXPECT_EQ(gLogFieldMap.column[kSlotServer], 0);
  gSettings.clustering_enabled = 0;
  MapHeader(state.fields, "#Fields: date time cs-host sc-bytes");
  EXPECT_EQ(gLogFieldMap.column[kSlotServer], 3);
}

// The first cs-uri-query of a Welcome log fills the URL slot and the second the query slot. The
// event slot is a flag: s-event is the fifth column, yet the slot holds 1.
TEST(FieldMaps, WelcomeQueryColumnsAndEventFlag) {
  FormatState state;
  MapHeader(state.fields, "#Software: Welcome Plugin");
  ASSERT_EQ(LogFormatCode, kFormatWelcome);
  MapHeader(state.fields, "#Fields: date time cs-uri-query cs-uri-query s-event");
  EXPECT_EQ(gLogFieldMap.column[kSlotUrl], 3);
  EXPECT_EQ(gLogFieldMap.column[kSlotQuery], 4);
  EXPECT_EQ(gLogFieldMap.column[kSlotEventFlag], 1);
  // A new field line clears the earlier map.
  MapHeader(state.fields, "#Fields: time date");
  EXPECT_EQ(gLogFieldMap.column[kSlotUrl], 0);
  EXPECT_EQ(gLogFieldMap.column[kSlotDate], 2);
  EXPECT_EQ(gLogFieldMap.column[kSlotEventFlag], 0);
}

TEST(FieldMaps, UpperCaseNames) {
  FormatState state;
  MapHeader(state.fields, "!!LOG_FORMAT DATE TIME RESULT STATUS HOSTNAME C-IP URL AGENT BYTES SEARCH_ARGS");
  const int32_t* m = gLogFieldMap.column;
  EXPECT_EQ(LogFormatCode, kFormatWebstar);
  EXPECT_EQ(m[kSlotDate], 1);
  EXPECT_EQ(m[kSlotStatus], 4);  // STATUS wins over RESULT
  EXPECT_EQ(m[kSlotClient], 5);
  EXPECT_EQ(m[kSlotClientAddress], 6);
  EXPECT_EQ(m[kSlotQuery], 10);
  EXPECT_EQ(state.fields.expected, 9);  // tabs of a data line

  // Without HOSTNAME, C-IP takes the client slot itself and the address slot stays 0; above, with
  // both names present, each had its own slot.
  FormatState again;
  MapHeader(again.fields, "!!LOG_FORMAT DATE TIME C-IP URL");
  EXPECT_EQ(gLogFieldMap.column[kSlotClient], 3);
  EXPECT_EQ(gLogFieldMap.column[kSlotClientAddress], 0);
}

TEST(FieldMaps, NoBytesColumnKeepsZeroByteHitsForTheRunOnly) {
  FormatState state;
  gSettings.ignorezerobyte = 1;
  MapHeader(state.fields, "#Fields: date time c-ip cs-uri-stem");
  EXPECT_EQ(IgnoreZeroByteHits(), 0);
  EXPECT_EQ(gSettings.ignorezerobyte, 1);  // the user's value is kept
  // Clears the override left by the first header, so the 1 below shows that a header with sc-bytes
  // does not set it again.
  ResetZeroByteOverride();
  MapHeader(state.fields, "#Fields: date time c-ip cs-uri-stem sc-bytes");
  EXPECT_EQ(IgnoreZeroByteHits(), 1);
}

// The header names 101 columns, of which 63 are stored. Each name from x2 on carries its own
// column number, so tokens[63] being "x63" shows both the limit and that the tokens are indexed
// from 1.
TEST(FieldMaps, AtMost63ColumnNames) {
  FormatState state;
  std::string header = "#Fields: date";
  for (int i = 2; i <= 100; ++i) header += " x" + std::to_string(i);
  header += " sc-bytes";  // column 101: past the table, ignored
  // Held here instead of going through MapHeader, so that the line is still alive when its tokens
  // are compared below.
  LineBuffer line(header);
  ParseLogLine(state.fields, line.get(), nullptr);
  EXPECT_EQ(state.fields.expected, 64);
  EXPECT_EQ(gLogFieldMap.column[kSlotBytes], 0);
  EXPECT_STREQ(state.fields.tokens[63], "x63");

  std::string upper = "#Fields: DATE";
  for (int i = 2; i <= 80; ++i) upper += " X";
  MapHeader(state.fields, upper);
  // The upper-case parser counts tabs between fields: 80 names are cut to 63, and 63 fields have
  // 62 tabs.
  EXPECT_EQ(state.fields.expected, 62);
}

TEST(FieldMaps, OtherHeaderParsers) {
  {
    FormatState state;
    MapHeader(state.fields, "#Software: NetCache 5");
    MapHeader(state.fields, "#Fields: x-localtime c-ip  x-request-line sc-status x-transaction");
    const int32_t* m = gLogFieldMap.column;
    EXPECT_EQ(m[kSlotDate], 1);
    EXPECT_EQ(m[kSlotClient], 2);
    EXPECT_EQ(m[kSlotUrl], 3);  // a doubled blank starts no column
    // sc-status is the fourth name and x-transaction the fifth; the status slot ends up with the
    // later one.
    EXPECT_EQ(m[kSlotStatus], 5);
    EXPECT_EQ(state.fields.expected, 6);
  }
  {
    FormatState state;
    MapHeader(state.fields,
              "format=%Ses->client.ip% - [%SYSDATE%] \"%Req->reqpb.clf-request%\" %Req->srvhdrs.clf-status%");
    const int32_t* m = gLogFieldMap.column;
    EXPECT_EQ(LogFormatCode, kFormatNetscape);
    EXPECT_EQ(m[2], 1);  // client: the first word holds "format="
    // The lone "-" takes column 2, which puts the date in 3, the request in 4 and the status in 5.
    EXPECT_EQ(m[1], 3);
    EXPECT_EQ(m[0], 4);
    EXPECT_EQ(m[3], 5);
    EXPECT_EQ(state.fields.expected, 6);
  }
  {
    FormatState state;
    MapHeader(state.fields, "#!PARAMETER Format %R %d %s %Q %n \"User-agent\"");
    const int32_t* m = gLogFieldMap.column;
    EXPECT_EQ(LogFormatCode, kFormatPurveyer);
    EXPECT_EQ(m[0], 0);
    // This parser counts from 0: "%d" is the second word after "Format" and gets 1, and the quoted
    // name is the sixth and gets 5.
    EXPECT_EQ(m[1], 1);
    EXPECT_EQ(m[3], 2);
    EXPECT_EQ(m[4], 3);
    EXPECT_EQ(m[5], 4);
    EXPECT_EQ(m[6], 5);
  }
  {
    FormatState state;
    MapHeader(state.fields, "#Software: Windows Media Services");
    MapHeader(state.fields, "#Fields: c-ip date time cs-uri-stem c-playerid x-duration");
    const int32_t* s = gStreamFieldMap.column;
    EXPECT_EQ(s[kStreamClientAddress], 1);
    EXPECT_EQ(s[kStreamDate], 2);
    EXPECT_EQ(s[kStreamUrl], 4);
    EXPECT_EQ(s[kStreamPlayerId], 5);
    EXPECT_EQ(s[kStreamPlayDuration], 6);
    EXPECT_EQ(state.fields.expected, 7);
    EXPECT_EQ(gLogFieldMap.column[kSlotDate], 0);  // the web map stays empty
  }
  {
    FormatState state;
    MapHeader(state.fields, "#Software: QTSS");
    MapHeader(state.fields, "#Fields: c-ip  date c-starttime ");
    const int32_t* s = gStreamFieldMap.column;
    EXPECT_EQ(s[kStreamClientAddress], 1);
    EXPECT_EQ(s[kStreamDate], 3);  // two blanks make an empty name
    EXPECT_EQ(s[kStreamStartTimeQtss], 4);
    EXPECT_EQ(state.fields.expected, 5);  // the empty last name is not counted
  }
  {
    FormatState state;
    // The line names no columns, so a fixed map is filled in. The date is 4 because it is the
    // fourth blank-separated word of a common line; such a line has ten words, which puts the
    // server column one past its end.
    MapHeader(state.fields, "!!LOG_FORMAT COMMON_LOG_FORMAT");
    const int32_t* m = gLogFieldMap.column;
    EXPECT_EQ(m[kSlotClient], 1);
    EXPECT_EQ(m[kSlotDate], 4);
    EXPECT_EQ(m[kSlotServer], 11);
    EXPECT_EQ(SavedFieldMap.column[kSlotServer], 11);
  }
}
