/*
 * Runs the log parsers over malformed, oversized and delimiter-only lines and checks only that
 * each result stays in its allowed range. The first part feeds real headers and then one bad line
 * through LineFeeder. The second calls the custom layout parser under many settings, and the third
 * calls the parsers directly with field maps filled in by hand. Reads or writes out of bounds show
 * up as a crash or under a memory checker, not through the expectations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reading/custom_layout_parser.h"
#include "engine/reading/fieldmap_parsers.h"
#include "engine/reading/fixed_parsers.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/streaming_parsers.h"
#include "formats_support.h"

namespace {

// Lines no log should hold: each parser must give a result without reading
// or writing outside the line buffer.
std::vector<std::string> HostileLines() {
  const size_t longest = kLogLineBufferSize - 1;  // 10,239 characters
  // The string with embedded NULs is given its length, 7, because the plain constructor would stop
  // after the "a". The \x bytes are broken UTF-8: a lead byte without its continuation, bytes that
  // never occur, a sequence cut short and lone continuation bytes.
  std::vector<std::string> lines = {
      "",
      "\"",
      "\"\"\"\"\"\"",
      "[",
      "]  \"",
      "`",
      "\t\t\t\t\t",
      ", , , , , , , , , , , SVC",
      "|||||||",
      "x (",
      "Stat3:|||;;|",
      std::string("a\0b c\0d", 7),
      "10/10/23 \xC3\x28 \xFF\xFE \xE2\x82 \x80\x80",
      std::string(longest, 'x'),
      std::string(longest, '"'),
      std::string(longest, '\t'),
      std::string(longest, ' '),
  };
  std::string mixed;
  // The - 1 leaves out the terminating NUL, so the loop repeats just the 18 delimiters and stops
  // at exactly the longest length.
  const char pieces[] = " \t,|\"[]`_:;(=)?-1/";
  while (mixed.size() < longest) mixed += pieces[mixed.size() % (sizeof pieces - 1)];
  lines.push_back(mixed);
  std::string fields;
  while (fields.size() + 12 < longest) fields += "10/10/23 \"a\" ";
  // Each piece is 13 characters, so adding 12 in the condition stops before the limit is passed:
  // 787 pieces make 10,231 characters and 1,574 fields.
  lines.push_back(fields);
  std::string tail_join = "10/10/23\t13:55:36\t/a\t";
  tail_join += std::string(longest - tail_join.size(), 'q');
  lines.push_back(tail_join);
  // Fields at and around the fixed sizes they are copied into.
  for (size_t n : {255u, 256u, 1000u, 1022u, 1023u, 1024u, 1025u, 1100u, 4095u, 4096u}) {
    const std::string field(n, 'u');
    lines.push_back("10.0.0.1 - - [10/Oct/2023:13:55:36 +0000] \"GET /" + field + " HTTP/1.0\" 200 1 \"http://" +
                    field + "\" \"" + field + "\"");
    // The last number is too large for 64 bits; the one in the next line is the largest signed
    // 64-bit value.
    lines.push_back("10/10/23\t13:55:36\t" + field + "\t/" + field + "\t" + field + "\t200\t99999999999999999999");
    lines.push_back("99999999-01-01 10:00:00 " + field + " GET /" + field + " 200 9223372036854775807");
  }
  return lines;
}

struct HeaderSet {
  int code;
  std::vector<std::string> headers;
};

}  // namespace

TEST(HostileLines, NoParserCrashes) {
  const HeaderSet sets[] = {
      {kFormatWebstar, {"!!LOG_FORMAT DATE TIME URL SEARCH_ARGS HOST AGENT REFERER"}},
      {kFormatNetscape,
       {"format=%Ses->client.ip% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
        "%Req->srvhdrs.clf-status%"}},
      {kFormatPurveyer, {"#!PARAMETER a b %R %d %H:%M:%S %s \"%Q\" %n"}},
      {kFormatNetCache, {"#Software: NetCache", "#Fields: c-ip x-localtime x-request-line"}},
      {kFormatOracleWrb, {"#Software: Oracle WRB", "#Fields: c-ip date cs-method cs-uri"}},
      {kFormatWindowsMedia,
       {"#Software: Windows Media Services",
        "#Fields: c-ip date time cs(User-Agent) c-hostexe c-playerversion x-duration sc-bytes"}},
      {kFormatQtss, {"#Software: QTSS", "#Fields: c-ip date time c-starttime x-duration"}},
  };
  for (const HeaderSet& set : sets) {
    for (const std::string& line : HostileLines()) {
      SCOPED_TRACE(set.code);
      FormatState state;
      LineFeeder feeder;
      LogEntry entry;
      for (const std::string& h : set.headers) feeder.Feed(h, nullptr);
      // Without this check a header that was not recognised would send the bad line to some other
      // parser and the test would still pass.
      ASSERT_EQ(LogFormatCode, set.code);
      const int result = feeder.Feed(line, &entry);
      EXPECT_GE(result, -3);
      EXPECT_LE(result, 1);
    }
  }

  // The header-less formats and the user-defined layout, called directly.
  int (*const parsers[])(LineFields&, char*, LogEntry*) = {
      ParseWebstarLine,   ParseNetscapeLine,     ParsePurveyerLine,   ParseNetCacheLine,
      ParseOracleWrbLine, ParseIisLine,          ParseWebsiteLine,    ParseZeusLine,
      ParseFirstClassLine, ParseFilemakerLine,   ParseNetPresenzLine, ParseWindowsMediaLine,
      ParseQtssLine,      ParseRealServerLine,   ParseCustomLogLine,
  };
  FormatState state;
  const int16_t saved_separator = gSettings.custom_seperator;
  const int16_t saved_date = gSettings.custom_dateformat;
  const int16_t saved_time = gSettings.custom_timeformat;
  int16_t saved_index[kCustomDataItems];
  std::memcpy(saved_index, gSettings.custom_dataIndex, sizeof saved_index);
  // Item i reads column i + 1, so each item has a column and none is skipped.
  for (int i = 0; i < kCustomDataItems; ++i) gSettings.custom_dataIndex[i] = static_cast<int16_t>(i + 1);
  for (int separator : {' ', '\t', ',', '"'}) {
    for (int date_format = 0; date_format <= 8; ++date_format) {
      gSettings.custom_seperator = static_cast<int16_t>(separator);
      gSettings.custom_dateformat = static_cast<int16_t>(date_format);
      // The time form follows the date form modulo 4, so nine pairs are tried for each separator,
      // not every combination.
      gSettings.custom_timeformat = static_cast<int16_t>(date_format % 4);
      for (const std::string& line : HostileLines()) {
        LineBuffer buffer(line);
        LogEntry entry;
        const int result = ParseCustomLogLine(state.fields, buffer.get(), &entry);
        // This has to stay an EXPECT: an ASSERT would leave the test before the settings are put
        // back.
        EXPECT_TRUE(result == 0 || result == 1);
      }
    }
  }
  gSettings.custom_seperator = saved_separator;
  gSettings.custom_dateformat = saved_date;
  gSettings.custom_timeformat = saved_time;
  std::memcpy(gSettings.custom_dataIndex, saved_index, sizeof saved_index);

  // Maps pointing at every column, and at none.
  for (int fill : {0, 1, 63}) {
    // Fill 0 maps nothing. Fills 1 and 63 are both odd, so either gives this map slot + 1. In the
    // streaming map they differ: 63 gives slot 0 column 63, slot 1 column 0 and slot 2 column 1,
    // and the modulo keeps columns below 64.
    for (int slot = 0; slot < kFieldMapSlots; ++slot) gLogFieldMap.column[slot] = fill ? slot + fill % 2 : 0;
    for (int slot = 0; slot < kStreamFieldMapSlots; ++slot) {
      gStreamFieldMap.column[slot] = fill ? (slot + fill) % 64 : 0;
    }
    // No header was read here, so the expected field count is set by hand.
    state.fields.expected = static_cast<int16_t>(fill);
    for (auto parser : parsers) {
      for (const std::string& line : HostileLines()) {
        LineBuffer buffer(line);
        LogEntry entry;
        const int result = parser(state.fields, buffer.get(), &entry);
        EXPECT_GE(result, -2);
        EXPECT_LE(result, 1);
        // Without an entry to fill, a parser must return 0, even on a buffer that the call before
        // may have changed.
        EXPECT_EQ(parser(state.fields, buffer.get(), nullptr), 0);
      }
    }
  }
}
