/*
 * Sends /query requests to the test server and checks the xml, html and raw answers against a
 * six-line log whose figures can be counted by hand. The suite writes that log once and registers
 * its folder with StartFolders; most tests then name it through Query() or in an address of their
 * own. The server runs inside the test process, so the tests can also read gSettings and the
 * analysis tables directly. An analysis stays in memory after its request: a later request without
 * a file reports on it, and several tests rely on that. The last two tests call the text helpers
 * without any server.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/lists/domains.h"
#include "http_support.h"
#include "net/query.h"
#include "net/query_tables.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

using httptest::Body;
using httptest::Curl;

namespace {

// Two visitors: 10.0.0.1 goes index -> x<b>&y -> products, 10.0.0.2 index ->
// products; a 404 on missing.html.
const char* kLog =
    "10.0.0.1 - - [10/Oct/2023:13:00:00 +0000] \"GET /index.html HTTP/1.0\" 200 1000 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.1 - - [10/Oct/2023:13:00:20 +0000] \"GET /x<b>&y.html HTTP/1.0\" 200 500 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.1 - - [10/Oct/2023:13:01:00 +0000] \"GET /products.html HTTP/1.0\" 200 2000 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.2 - - [10/Oct/2023:14:00:00 +0000] \"GET /index.html HTTP/1.0\" 200 1000 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.2 - - [10/Oct/2023:14:00:30 +0000] \"GET /products.html HTTP/1.0\" 200 2000 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.2 - - [10/Oct/2023:14:00:40 +0000] \"GET /missing.html HTTP/1.0\" 404 100 \"-\" \"Mozilla/5.0\"\n";

class QueryTest : public ::testing::Test {
 protected:
  // StartFolders comes last because it needs the path of the log. The server started before this
  // directory was made, and it refuses logs outside its start folders, so without this call the
  // queries for log_ would be refused.
  static void SetUpTestSuite() {
    ASSERT_NE(httptest::ServerPort(), 0);
    dir_ = new testsupport::TempDir();
    log_ = dir_->file("access.log");
    ASSERT_TRUE(testsupport::WriteFile(log_, kLog));
    httptest::StartFolders(dir_->file("r/index.html"), {log_});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Runs the analysis (progress off) after the settings commands, then the
  // statistics commands.
  static std::string Query(const std::string& before, const std::string& stats) {
    // The settings go before the file and the statistics after it: Query("format=raw",
    // "stat=summary") asks for /query?format=raw&file=<log>&stat=summary. An empty first part also
    // drops its '&'.
    return Curl("/query?" + before + (before.empty() ? "" : "&") + "file=" + log_ + "&" + stats);
  }

  // Shared by the tests of the suite. It is a pointer so that TearDownTestSuite can delete the
  // directory when the suite ends, not when the process exits.
  static testsupport::TempDir* dir_;
  static std::string log_;
};

testsupport::TempDir* QueryTest::dir_ = nullptr;
std::string QueryTest::log_;

// Get returns all that the socket delivered, headers included, so equality here also means that no
// status line and no header are sent. The closing tag appears because xml is the format when none
// is given.
TEST_F(QueryTest, EmptyQueryAnswersOnlyTheClosingTag) { EXPECT_EQ(httptest::Get("/query?"), "</logfilestats>\n"); }

TEST_F(QueryTest, InfoHelpAndInvalidCommands) {
  std::string info = Curl("/query?info");
  EXPECT_NE(info.find("Content-Type: text/xml\r\n\r\n<logfilestats src=\"Veltrax Riruzero Ambrel 5.0.1\" created=\""),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("<info interfaceversion=\"106\" name=\"Veltrax Riruzero Ambrel\" build=\"5.0.1\" />"
                      "</logfilestats>\n"),
            std::string::npos);

  std::string help = Curl("/query?help");
  EXPECT_NE(help.find("</HEAD>\n<BODY><font size=2><b>Veltrax Riruzero Ambrel 5.0.1 HTTP"),
            std::string::npos);
  EXPECT_NE(help.find("<font size=2>mostactivehour</font>"), std::string::npos);
  // help leaves the output mode at xml, so the closing tag follows.
  EXPECT_EQ(help.substr(help.size() - 16), "</logfilestats>\n");

  // An unknown command ends the reading of the query: the message quotes it with everything behind
  // it, its '&' written as %26, and the valid stat=summary after it is not carried out.
  std::string bogus = Body(Curl("/query?bogus=1&stat=summary"));
  EXPECT_NE(bogus.find("#!Invalid Veltrax Query 'bogus=1%26stat=summary'"), std::string::npos) << bogus;
  EXPECT_EQ(bogus.find("<summary>"), std::string::npos);
  EXPECT_EQ(bogus.substr(bogus.size() - 16), "</logfilestats>\n");

  // After info the rest of the query is quoted from its '&' on, so the message starts with %26 and
  // not with a command name.
  std::string after_info = Body(Curl("/query?info&stat=summary"));
  EXPECT_NE(after_info.find("#!Invalid Veltrax Query '%26stat=summary'"), std::string::npos) << after_info;
}

// Parameters count wherever they stand: the last format wins and the one
// header is in it.
TEST_F(QueryTest, ParametersInAnyOrder) {
  std::string answer = Curl("/query?format=html&format=xml");
  EXPECT_NE(answer.find("Content-Type: text/xml\r\n\r\n"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("text/html"), std::string::npos);
  EXPECT_EQ(Body(answer).substr(Body(answer).size() - 16), "</logfilestats>\n");
  // The statistic before the format and the file: an HTML answer.
  std::string html = Curl("/query?stat=hits&file=" + log_ + "&format=html");
  EXPECT_NE(html.find("Content-Type: text/html\r\n\r\n"), std::string::npos) << html;
  EXPECT_NE(html.find("<h2>Hits</h2>"), std::string::npos) << html;
  EXPECT_EQ(html.find("logfilestats"), std::string::npos);
  // dotop: only the most hit pages, the most hit first.
  std::string top = Body(Curl("/query?format=raw&stat=hits&dotop=2&file=" + log_));
  size_t at = top.find("#hits\n");
  ASSERT_NE(at, std::string::npos) << top;
  // The cut runs up to and including the newline of the last row, so a third row would fail the
  // comparison. The log has two requests each for index and products but one for x<b>&y.html,
  // which dotop=2 must leave out.
  EXPECT_EQ(top.substr(at, top.find("\n\n", at) + 1 - at), "#hits\n/index.html 2\n/products.html 2\n") << top;
}

// Whatever a request echoes is escaped for its answer's format.
TEST_F(QueryTest, EchoesAreEscapedForTheFormat) {
  // Decoded, this is a script element in the XHTML namespace, which browsers treat as a script
  // inside an XML document too. The xml answer therefore needs escaping as much as the html one;
  // it uses percent codes where html uses entities.
  const std::string script = "%3Cx:script%20xmlns:x=%22http://www.w3.org/1999/xhtml%22%3Ealert(1)%3C/x:script%3E";
  std::string xml = Body(Query("", "stat=" + script));
  EXPECT_EQ(xml.find("<x:script"), std::string::npos) << xml;
  EXPECT_NE(xml.find("#!Unknown statistic '%3Cx:script"), std::string::npos) << xml;
  std::string html = Body(Query("format=html", "stat=" + script));
  EXPECT_EQ(html.find("<x:script"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt;x:script"), std::string::npos) << html;
  // The decoded %0A would start a new line reading "#:)Processing Successful", just like the real
  // success line of a raw answer. The newline has to come back as %0A, while '#' and the blank may
  // stay as they are.
  std::string raw = Body(Query("format=raw", "stat=x%0A%23:)Processing%20Successful"));
  EXPECT_NE(raw.find("#!Unknown statistic 'x%0A#:)Processing Successful'\n"), std::string::npos) << raw;
  std::string invalid = Body(Curl("/query?bogus=%3Cb%3E"));
  EXPECT_EQ(invalid.find("<b>"), std::string::npos) << invalid;
}

TEST_F(QueryTest, QueryRunRefusesUrlsAndMissingLogs) {
  // A URL, a file that does not exist and the start folder itself, which is a directory.
  for (const std::string& name : {std::string("http://127.0.0.1:1/x.log"), dir_->file("none.log"), dir_->path()}) {
    std::string answer = Body(Curl("/query?format=raw&file=" + name));
    EXPECT_NE(answer.find("#!Log '" + name + "' refused"), std::string::npos) << answer;
  }
  // The same path is accepted as file= in other tests, so the refusal here comes from its use as a
  // database.
  std::string db = Body(Curl("/query?format=raw&database=" + log_ + "&file=" + log_));
  EXPECT_NE(db.find("#!Database '" + log_ + "' refused"), std::string::npos) << db;
}

// A refused log answers with its error only, never with the figures of the
// analysis before it; outside the start folders or not a log is refused.
TEST_F(QueryTest, ARefusedLogAnswersItsErrorOnly) {
  // A good analysis comes first, so that there are figures in memory which a refused request could
  // wrongly repeat.
  ASSERT_NE(Body(Query("format=raw", "stat=summary")).find("\nhits=6\n"), std::string::npos);
  testsupport::TempDir other;
  // Same name and same content as the accepted log: only its place outside the start folders
  // differs.
  std::string outside = other.file("access.log");
  ASSERT_TRUE(testsupport::WriteFile(outside, kLog));
  // The opposite case: the place and the ending are fine, but the lines are not those of an access
  // log.
  std::string not_a_log = dir_->file("notes.log");
  ASSERT_TRUE(testsupport::WriteFile(not_a_log, "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/:/bin/sh\n"));
  for (const std::string& name : {outside, not_a_log, std::string("/etc/passwd"), dir_->file("../" + other.path())}) {
    std::string body = Body(Curl("/query?format=raw&file=" + name + "&stat=summary"));
    EXPECT_NE(body.find("refused"), std::string::npos) << name << "\n" << body;
    EXPECT_EQ(body.find("hits="), std::string::npos) << name << "\n" << body;
    EXPECT_EQ(body.find("Processing Successful"), std::string::npos) << name;
  }
}

// After a refused query the next answer is as it was: its header names the
// logs last read and the figures are theirs. The header's date is one line.
TEST_F(QueryTest, ARefusedQueryLeavesTheNextAnswerAsItWas) {
  ASSERT_NE(Body(Query("format=raw", "stat=summary")).find("\nhits=6\n"), std::string::npos);
  EXPECT_NE(Body(Curl("/query?format=xml&file=/etc/passwd")).find("refused"), std::string::npos);
  // No file is named, so this reports on the logs read by the first query; the refused name must
  // not have replaced them in the header.
  const std::string next = Body(Curl("/query?format=xml&stat=summary"));
  const std::string escaped = EscapeQueryText(log_.c_str());
  EXPECT_NE(next.find("\" logs=\"" + escaped + "\">"), std::string::npos) << next;
  EXPECT_EQ(next.find("passwd"), std::string::npos) << next;
  const size_t created = next.find("created=\"");
  ASSERT_NE(created, std::string::npos) << next;
  // The 9 is the length of created=" with its quote, so the date runs from there to the next
  // quote.
  const std::string date = next.substr(created + 9, next.find('"', created + 9) - created - 9);
  EXPECT_EQ(date.find_first_of("\r\n"), std::string::npos) << date;
  EXPECT_GT(date.size(), 20u) << date;
  EXPECT_NE(Body(Curl("/query?format=raw&stat=summary")).find("\nhits=6\n"), std::string::npos);
}

// The query is split at '&' before each value is decoded: an encoded '&'
// stays inside its value.
TEST_F(QueryTest, AnEncodedAmpersandStaysInItsValue) {
  // If the query were decoded first, this would split into the valid log and stat=summary and
  // answer with hits. Split first, the file name is the log's path with "&stat=summary" at its
  // end, and no such log may be read.
  const std::string body = Body(Curl("/query?format=raw&file=" + log_ + "%26stat=summary"));
  EXPECT_NE(body.find("#!Log '" + log_ + "&stat=summary' refused"), std::string::npos) << body;
  EXPECT_EQ(body.find("hits="), std::string::npos) << body;
  // Values are still decoded.
  std::string encoded;
  for (char c : log_) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  EXPECT_NE(Body(Curl("/query?format=raw&file=" + encoded + "&stat=summary")).find("\nhits=6\n"), std::string::npos);
}

TEST_F(QueryTest, SettingsComeBackAfterTheQuery) {
  // Both start from values that differ from those in the request, so a setting left behind would
  // show. Curl takes the run lock for a moment after the answer, which orders these reads after
  // the server's writes.
  gSettings.ignorecase = 0;
  gSettings.date = 1;
  Curl("/query?ignorecase=1&date=last28&format=raw");
  EXPECT_EQ(gSettings.ignorecase, 0);
  EXPECT_EQ(gSettings.date, 1);
}

TEST_F(QueryTest, RawSummaryAndPages) {
  std::string answer = Query("format=raw", "stat=summary&stat=pages&stat=errors");
  EXPECT_NE(answer.find("Content-Type: text/plain\r\n\r\n"), std::string::npos);
  std::string body = Body(answer);
  EXPECT_NE(body.find("#:)Processing Successful\n"), std::string::npos) << body;
  EXPECT_NE(body.find("#summary\nlogstart="), std::string::npos);
  // The log has six lines, so the 404 on missing.html counts as a hit too.
  EXPECT_NE(body.find("\nhits=6\n"), std::string::npos) << body;
  EXPECT_NE(body.find("#end\n"), std::string::npos);
  EXPECT_NE(body.find("#pages\n"), std::string::npos);
  EXPECT_NE(body.find(" /products.html\n"), std::string::npos);
  EXPECT_NE(body.find("#Errors\n"), std::string::npos);
  EXPECT_EQ(body.find("</logfilestats>"), std::string::npos);
}

TEST_F(QueryTest, XmlAnswersEscapePageNames) {
  std::string body = Body(Query("", "stat=pages&stat=traversals&stat=entries"));
  EXPECT_NE(body.find("<message text=\"Processing Successful\"/>\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("<b>"), std::string::npos);
  EXPECT_NE(body.find("<pages>\n"), std::string::npos);
  EXPECT_NE(body.find("name=\"/x%3Cb%3E%26y.html\""), std::string::npos) << body;
  EXPECT_NE(body.find("<traversal src=\"/index.html\" dest=\"/products.html\" traffic=\"1\"/>"), std::string::npos)
      << body;
  EXPECT_NE(body.find("<file name=\"/index.html\" entries=\"2\"/>"), std::string::npos);
  EXPECT_EQ(body.substr(body.size() - 16), "</logfilestats>\n");
}

TEST_F(QueryTest, HtmlAnswersEscapePageNames) {
  std::string body = Body(Query("format=html", "stat=hits&stat=all"));
  EXPECT_NE(body.find("<h2>Hits</h2>\n"), std::string::npos) << body;
  // This can tell an unescaped page name only as long as the html answer uses no bold tag of its
  // own.
  EXPECT_EQ(body.find("<b>"), std::string::npos);
  EXPECT_NE(body.find("<tr><td>/x&lt;b&gt;&amp;y.html</td><td>1</td></tr>"), std::string::npos) << body;
}

TEST_F(QueryTest, SessionsAggregateEqualPaths) {
  // The two visits take different paths, and the raw list has to show both. For stat=sessions only
  // the opening and closing tags are looked for.
  std::string body = Body(Query("format=raw", "stat=allsessions"));
  EXPECT_NE(body.find("#allsessions\nsession 1 "), std::string::npos) << body;
  EXPECT_NE(body.find("session 2 "), std::string::npos);
  std::string xml = Body(Query("", "stat=sessions"));
  EXPECT_NE(xml.find("<sessions start=\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("</sessions>"), std::string::npos);
}

TEST_F(QueryTest, MostActiveNamesTheBusiestHourOfItsDay) {
  // The 13:00 and 14:00 hours have three log lines each, and the earlier one is named. The raw
  // times are seconds since 1970 in UTC: the day starts at 1696896000, and 13 * 3600 = 46800 more
  // gives 1696942800.
  std::string body = Body(Query("detail=1", "stat=mostactive"));
  EXPECT_NE(body.find("<mostactivehour time=\"Oct 10 2023 13:00:00\" rawtime=\"1696942800\" hits=\"3\" sessions=\"0\">"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("<mostactiveday time=\"Oct 10 2023 00:00:00\" rawtime=\"1696896000\" hits=\"6\""),
            std::string::npos);
  EXPECT_NE(body.find("</mostactivehour>"), std::string::npos);
  EXPECT_NE(body.find("<hits start=\"Oct 10 2023 13:00:00\" end=\"Oct 10 2023 14:00:00\">"), std::string::npos);
}

TEST_F(QueryTest, StatisticBeforeAnyAnalysisWhenNoneRan) {
  // The tables outlive a request, and gtest by default runs the tests above first, which fill
  // them. The checks below are reached when this test runs before any analysis, for example when a
  // filter picks it alone.
  if (DomainTable[0] && GetQueryTable(0)) GTEST_SKIP() << "an analysis already ran in this process";
  // The format given after the statistic still sets the answer's.
  std::string answer = Curl("/query?stat=hits&format=raw");
  EXPECT_NE(answer.find("Content-Type: text/plain\r\n\r\n"), std::string::npos) << answer;
  EXPECT_EQ(Body(answer), "#!No analysis has yet been run\n");
}

TEST(QueryText, EscapeQueryTextKeepsAttributesWellFormed) {
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
  // and 'f' is one. The apostrophe stays as it is, so an escaped value belongs in double quotes.
  EXPECT_EQ(EscapeQueryText("a\"b&c<d>e\x01" "f'g"), "a%22b%26c%3Cd%3Ee%01f'g");
  std::string long_name(20000, 'x');
  // Overlong text is cut, not refused: of 20000 plain characters 16380 remain.
  EXPECT_EQ(EscapeQueryText(long_name.c_str()).size(), 16380u);
}

TEST(QueryText, NextQueryItem) {
  char text[] = "a=1&b=2";
  char* cursor = text;
  // The item must end at the '&' while the cursor already stands behind it, so both are checked
  // after each call. After the last item the cursor is left at an empty string.
  EXPECT_STREQ(NextQueryItem(&cursor, 0), "a=1");
  EXPECT_STREQ(cursor, "b=2");
  EXPECT_STREQ(NextQueryItem(&cursor, 0), "b=2");
  EXPECT_STREQ(cursor, "");
}

}  // namespace
