// The W3C export: escaping and dates, the line structure under hostile
// field texts, and a whole run whose export reads back as the same hits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logsource.h"
#include "engine/run/process.h"
#include "engine/core/diagnostics.h"
#include "engine/export/w3c_export.h"
#include "settings/settings_record.h"
#include "common/checked_output.h"
#include "common/written_files.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

int Columns(const std::string& line) {
  int n = 1;
  for (char c : line) n += c == '\t';
  return n;
}

// The fields of every hit of a log as our own reader and parsers see them.
struct Hit {
  std::string date, time, client, url, status, agent, referrer, user, method, cookie, vhost;
  int64_t bytes;
};

std::string Text(const char* p) { return p ? p : ""; }

std::vector<Hit> ReadHits(const std::string& path) {
  std::vector<Hit> hits;
  int64_t size = 0;
  LogSource* source = OpenLogSource(path.c_str(), &size);
  if (!source) return hits;
  LogReader reader;
  LogEntry entry;
  LogFormatCode = 0;
  LineFields fields;
  DetectLogFormat(fields, reader, source, &entry, path.c_str());
  while (ReadLogLine(reader, reader.line, source, path.c_str())) {
    if (ParseLogLine(fields, reader.line, &entry) != 1) continue;
    hits.push_back({Text(entry.date), Text(entry.time), Text(entry.client), Text(entry.url),
                    Text(entry.status), Text(entry.agent), Text(entry.referrer), Text(entry.user),
                    Text(entry.method), Text(entry.cookie), Text(entry.vhost), entry.bytes});
  }
  CloseLogSource(source, path.c_str());
  LogFormatCode = 0;
  return hits;
}

}  // namespace

TEST(W3CExport, EscapesUrls) {
  struct Case {
    const char* url;
    const char* escaped;
  };
  const Case cases[] = {
      {"/a b?x=1 2", "/a%20b?x=1%202"},
      {"/a   b", "/a%20b"},            // a run of blanks is one escape
      {"/\t\t\n", "/%09%0a"},          // control bytes never reach the file raw
      {"/\xe4\xb8\xb8", "/%e4%b8%b8"}, // every byte of a character is kept
      {"/\xc3\xc3", "/%c3%c3"},
      {"/\"q\"", "/%22q%22"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_STREQ(W3CEscapeUrl(c.url, out, sizeof out), c.escaped) << c.url;
  }
  // The cap never leaves half an escape behind.
  std::string longUrl(20000, 'a');
  longUrl[9997] = ' ';
  static char big[12000];
  W3CEscapeUrl(longUrl.c_str(), big, sizeof big);
  EXPECT_EQ(std::string(big).size(), 9997u);
  char small[6];
  EXPECT_STREQ(W3CEscapeUrl("/ab cd", small, sizeof small), "/ab");
}

TEST(W3CExport, DatesAndPaths) {
  char out[32];
  EXPECT_STREQ(W3CFormatDate("03/07/2002", out, sizeof out), "2002-03-07");
  EXPECT_STREQ(W3CFormatDate(nullptr, out, sizeof out), "-");
  EXPECT_STREQ(W3CFormatDate("3/7/02", out, sizeof out), "-");
  EXPECT_STREQ(W3CExportPath("/out/report.html", out, sizeof out), "/out/report.log");
  EXPECT_STREQ(W3CExportPath("/out/report", out, sizeof out), "/out/report");
  EXPECT_STREQ(W3CExportPath("a.b.pdf", out, sizeof out), "a.b.log");
  // A name given with the option is used as it is while it is the output.
  SetW3CExportName("exp.w3c");
  EXPECT_STREQ(W3CExportPath("exp.w3c", out, sizeof out), "exp.w3c");
  EXPECT_STREQ(W3CExportPath("r/index.html", out, sizeof out), "r/index.log");
  SetW3CExportName(nullptr);
  EXPECT_STREQ(W3CExportPath("exp.w3c", out, sizeof out), "exp.log");
}

// Whatever the fields hold, every hit is one line of fifteen columns.
TEST(W3CExport, FieldTextsNeverBreakTheLineStructure) {
  TempDir dir;
  const std::string path = dir.file("x.log");
  ASSERT_EQ(WriteW3CLog(path.c_str(), nullptr), 1);
  EXPECT_EQ(IsW3CExportOpen(), 1);
  char date[] = "11/02/2026", time[] = "10:00:00", client[] = "1.2.3.4";
  char url[] = "/a b?q=1", status[] = "200", agent[] = "Evil\tAgent\r\nX 1";
  char cookie[] = "\"quoted", user[] = "line\nbreak";
  LogEntry e;
  e.date = date;
  e.time = time;
  e.client = client;
  e.url = url;
  e.status = status;
  e.agent = agent;
  e.cookie = cookie;
  e.user = user;
  e.bytes = int64_t{5} << 32;  // beyond 32 bits
  EXPECT_EQ(WriteW3CLog(nullptr, &e), 1);
  EXPECT_EQ(e.url, nullptr);  // the entry is cleared
  LogEntry bare;
  EXPECT_EQ(WriteW3CLog(nullptr, &bare), 1);
  EXPECT_EQ(WriteW3CLog(nullptr, nullptr), 1);
  EXPECT_EQ(IsW3CExportOpen(), 0);
  EXPECT_EQ(WriteW3CLog(nullptr, &bare), 0);  // nothing open

  const auto lines = Lines(ReadFile(path));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "#Software: Veltrax Riruzero generated log file.");
  EXPECT_EQ(lines[1], "#Version: 1.0");
  EXPECT_EQ(lines[2].rfind("#Date: ", 0), 0u);
  EXPECT_EQ(lines[2].size(), 17u);
  EXPECT_EQ(lines[3],
            "#Fields: date\ttime\ts-ip\tc-ip\tcs-username\tcs-method\tcs-uri-stem\tcs-uri-query\t"
            "sc-status\tsc-bytes\tcs-bytes\ts-port\tcs(User-Agent)\tcs(Referer)\tcs(Cookie)");
  EXPECT_EQ(lines[4],
            "2026-11-02\t10:00:00\t-\t1.2.3.4\tline+break\t-\t/a%20b\tq=1\t200\t21474836480\t0\t0\t"
            "Evil+Agent++X+1\t-\t%22quoted");
  EXPECT_EQ(lines[5], "-\t-\t-\t-\t-\t-\t-\t-\t-\t0\t0\t0\t-\t-\t-");
  for (size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(Columns(lines[i]), 15);
}

TEST(W3CExport, UnwritablePathFails) {
  EXPECT_EQ(WriteW3CLog("/nonexistent-folder/x/y.log", nullptr), 0);
  EXPECT_EQ(IsW3CExportOpen(), 0);
  ClearOutputFailure();  // the failed open would refuse every later output
}

// A run with the export on writes every hit of a combined log, counts
// nothing, and the file reads back through the W3C parser as the same hits.
TEST(W3CExport, ExportedRunReadsBackAsTheSameHits) {
  TempDir dir;
  SetDefaultSettings(&gSettings, 0);
  gSettings.usecgi = 1;
  const std::string log = dir.file("access.log");
  ASSERT_TRUE(WriteFile(
      log,
      "10.0.0.1 - alice [02/Nov/2026:10:00:01 +0000] \"GET /index.html HTTP/1.1\" 200 1234 "
      "\"http://ref.example/\" \"Mozilla/5.0\"\n"
      "10.0.0.2 - - [02/Nov/2026:10:00:02 +0000] \"POST /form.cgi?a=1&b=2 HTTP/1.1\" 302 0 "
      "\"-\" \"curl/8\"\n"
      "10.0.0.3 - - [03/Nov/2026:23:59:59 +0000] \"GET /missing.gif HTTP/1.0\" 404 99 "
      "\"-\" \"Agent\tWith\tTabs\"\n"));
  snprintf(gSettings.out, sizeof gSettings.out, "%s", dir.file("report.html").c_str());
  const char* names[] = {log.c_str()};
  ProcessParams params;
  params.log_names = names;
  params.log_count = 1;
  params.w3c_export = 1;
  // A failed export leaves its output failure behind; a run of the program
  // forgets it as it starts, and so does this one.
  ClearOutputFailure();
  EXPECT_EQ(RunProcess(&params), 0);
  EXPECT_EQ(gRunTotals.hits, 3);
  EXPECT_EQ(gRunTotals.bytes, 0);  // exported, not counted

  const std::string exported = dir.file("report.log");
  const auto lines = Lines(ReadFile(exported));
  ASSERT_EQ(lines.size(), 7u);
  for (size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(Columns(lines[i]), 15) << lines[i];

  auto original = ReadHits(log);
  auto again = ReadHits(exported);
  EXPECT_EQ(LogFormatCode, 0);
  ASSERT_EQ(original.size(), 3u);
  ASSERT_EQ(again.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    const Hit& a = original[i];
    const Hit& b = again[i];
    // Text columns carry blanks as '+'.
    auto plus = [](std::string t) {
      for (char& c : t)
        if (c == ' ' || c == '\t') c = '+';
      return t;
    };
    const std::string agent = plus(a.agent);
    EXPECT_EQ(b.date, a.date);
    // The time column holds the clock alone, without the common log's zone.
    EXPECT_EQ(b.time, a.time.substr(0, a.time.find(' ')));
    EXPECT_EQ(b.client, a.client);
    EXPECT_EQ(b.url, a.url);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.bytes, a.bytes);
    EXPECT_EQ(b.agent, agent);
    EXPECT_EQ(b.referrer, a.referrer);
    EXPECT_EQ(b.user, a.user);
    EXPECT_EQ(b.method, a.method);
  }
  SetDefaultSettings(&gSettings, 0);
}
