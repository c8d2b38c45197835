// Session listings of one visitor: the walk over its events, the HTML and
// RTF lines, the session limit, and log text that tries to break out of
// either format or out of the report folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/dates.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "report_test_support.h"
#include "reports/html_file.h"
#include "reports/rtf_file.h"
#include "reports/session_writer.h"
#include "common/written_files.h"
#include "support/test_support.h"

namespace {

// kStart lies one hour into a day counted from zero, so a few hours more stay in that day and kDay
// more reaches the next.
constexpr int32_t kDay = 86400;
constexpr int32_t kStart = 20000 * kDay + 3600;

// Expected dates and clock values go through the project's own formatters, so the tests check
// which moment or length is shown and not how it is spelled.
std::string Date(int32_t t) {
  char buf[64];
  FormatDateTime(t, buf, sizeof buf);
  return buf;
}

std::string Clock(int32_t s) {
  char buf[64];
  FormatClock(s, buf, sizeof buf);
  return buf;
}

// One client has a session record that each test fills by hand with Event(); Listing() then lets a
// writer turn it into a file in the report folder and returns the text. The client's sessions,
// duration and bytes are set separately from the events: they feed the totals and averages, while
// the events feed the lines of each session.
class SessionListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", dir_.path().c_str());
    snprintf(gSettings.htmlhead, sizeof gSettings.htmlhead, "<body>");
    snprintf(gSettings.htmlfoot, sizeof gSettings.htmlfoot, "</body>");
    urls_ = domain_.AddList(kListUrl, 0);
    referrers_ = domain_.AddList(kListReferrer, 0);
    clients_ = domain_.AddList(kListClient, 0);
    client_ = FindOrAddStat(clients_, "10.0.0.1");
    client_->session = NewSessionRec();
  }
  // The session records are freed while domain_ and its lists still exist, and the pointer is
  // cleared so that no freed record can be reached through the entry.
  void TearDown() override {
    for (int32_t i = 0; i < clients_->used; ++i) {
      StatEntry* e = GetStatEntry(clients_, i);
      if (e && e->session) {
        FreeSessionRec(e->session);
        e->session = nullptr;
      }
    }
  }
  // Returns the entry's hash, which the tests pass to Event() as the code of a hit. Kind 3 is
  // listed as a download, kind 1 as a plain page.
  uint32_t Url(const char* name, int kind, int64_t bytes) {
    StatEntry* e = FindOrAddStat(urls_, name);
    e->kind = static_cast<uint8_t>(kind);
    e->bytes = bytes;
    return e->hash;
  }
  void Event(int32_t code, int32_t value) { SessionRecAdd(client_->session, code, value); }
  // Takes URL hashes, which are unsigned. The cast selects the signed overload; without it this
  // one would call itself without end.
  void Event(uint32_t code, int32_t value) { Event(static_cast<int32_t>(code), value); }

  // Writes the listing with `writer`'s session writer; returns its text.
  std::string Listing(baseFile& writer, const char* visitor, const char* name = "Visitors") {
    snprintf(nameBuffer_, sizeof nameBuffer_, "%s", name);
    // The writer replaces the name in nameBuffer_ with the file name it used, such as
    // Visitors-0.html, and some tests read it back from there. A null result means that no listing
    // was written.
    char* result = writer.sessionWriter->WriteVisitorSessions(
        domain_.get(), clients_, nameBuffer_, sizeof nameBuffer_, "Visitors",
        "http://site.example", visitor, 0);
    if (!result) return "(none)";
    return testsupport::ReadFile(dir_.file(result));
  }

  ReportSettingsScope settings_;
  testsupport::TempDir dir_;
  FixtureDomain domain_{"site.example"};
  StatList* urls_ = nullptr;
  StatList* referrers_ = nullptr;
  StatList* clients_ = nullptr;
  StatEntry* client_ = nullptr;
  char nameBuffer_[256];
};

}  // namespace

// Code 1 starts a session, 4 gives the hash of its referrer, and a URL hash is a hit at the given
// time. The length runs from the start to the last hit plus 30 s: 10 + 30 = 40 and 5 + 30 = 35.
// The bytes of the second session are the difference of two running totals, 3548 - 3048 = 500.
TEST_F(SessionListingTest, HtmlListingOfTwoDaysHasItsExactLines) {
  const uint32_t index = Url("/index.html", 1, 1000);
  const uint32_t zip = Url("/file.zip", 3, 2048);
  const uint32_t odd = Url("/a<b>.html", 1, 10);
  const uint32_t ref = FindOrAddStat(referrers_, "http://ref.example/?q={x}&y=<z>")->hash;
  // The summary lines use these fields and not the events: 100 s over 2 sessions, and over 2 days,
  // is 50 s, and 3000 bytes show as 2.9kB although the events end at 3548. The 1.50 pages per
  // session are 3 hits, the download included, over 2 sessions.
  client_->sessions = 2;
  client_->duration = 100;
  client_->bytes = 3000;
  Event(1, kStart);
  Event(4, static_cast<int32_t>(ref));
  Event(index, kStart);
  Event(zip, kStart + 10);
  // As the engine closes sessions: the visitor's running byte total, the
  // last hit, the next session's time.
  Event(2, 3048);
  Event(6, kStart + 10);
  Event(3, kStart + kDay);
  Event(1, kStart + kDay);
  Event(odd, kStart + kDay + 5);
  Event(2, 3548);
  Event(6, kStart + kDay + 5);
  Event(3, kStart + kDay + 5);

  htmlFile writer;
  ASSERT_NE(writer.sessionWriter, nullptr);
  const std::string daySep = "<tr>\n\t<td colspan=\"2\"><hr><br></td>\n</tr>\n";
  const std::string gap = "<tr>\n\t<td><br><br></td>\n</tr>\n";
  const std::string expected =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
      "<title>Visitors</title>\n</head>\n\n<CENTER><body>"
      "Session listing for <b>10.0.0.1</b>, Average session length " + Clock(50) + "<br>"
      "<ul><br><center><font size=\"6\"><b><i>Sessions list</i></b></font></center><br>\n\n"
      "<table border=\"0\" width=\"90%\">\n" +
      daySep + gap + "<tr>\n\t<td bgcolor=\"#e0e0e0\" colspan=\"2\"><b>Session #1</b> . <b>" +
      Date(kStart) + "</b><br>\n"
      "<b> Referral:  <a href=\"http://ref.example/?q={x}&amp;y=&lt;z&gt;\">"
      "http://ref.example/?q={x}&amp;y=&lt;z&gt;</a>  </b> <br>\n"
      "1. " + Date(kStart) + " <a href=\"http://site.example/index.html\">/index.html</a> <br>\n"
      "2. " + Date(kStart + 10) +
      " Download  <a href=\"http://site.example/file.zip\">/file.zip</a> <br>\n"
      "\n<b>Estimated Session length " + Clock(40) + "</b><br>\n"
      "<b>Data bytes used 3.0kB</b><br>\n"
      "<b>Attempted Downloads 1 (2.0kB)</b><br>\n"
      "</td></tr>\n" +
      daySep + gap + "<tr>\n\t<td colspan=\"2\"><b>Session #2</b> . <b>" + Date(kStart + kDay) +
      "</b><br>\n"
      "1. " + Date(kStart + kDay + 5) +
      " <a href=\"http://site.example/a&lt;b&gt;.html\">/a&lt;b&gt;.html</a> <br>\n"
      "\n<b>Estimated Session length " + Clock(35) + "</b><br>\n"
      "<b>Data bytes used 500</b><br>\n"
      "</td></tr>\n"
      "<b>Total days 2</b><br>\n"
      "<b>Total Data bytes used 2.9kB</b><br>\n"
      "<b>Average Data bytes/Day 1.5kB</b><br>\n"
      "\n<b>Total Time Online " + Clock(100) + "</b><br>\n"
      "\n<b>Average Time Online/Day " + Clock(50) + "</b><br>\n"
      "<b>Average Pages/Session 1.50</b><br>\n"
      "<b>Total Attempted Downloads 1 (2.0kB)</b><br>\n"
      "<!-- Virtual Host tail --></table></center><br>\n</body>";
  EXPECT_EQ(Listing(writer, "10.0.0.1"), expected);
  EXPECT_STREQ(nameBuffer_, "Visitors-0.html");
}

// A visitor whose hits are no pages: each session runs from its first hit
// to its last and holds its own bytes; the rows add up to the totals.
TEST_F(SessionListingTest, SessionsWithoutPagesShowTheirOwnLengthAndBytes) {
  // The lengths 630, 30 and 2730 s add up to 3390, and 3390 / 3 gives the average of 1130. The
  // second session begins and ends in the same second and still counts 30 s.
  client_->sessions = 3;
  client_->duration = (600 + 30) + 30 + (2700 + 30);
  client_->bytes = 6000 + 4000 + 11000;
  const int32_t second = kStart + 4 * 3600, third = kStart + kDay;
  const std::pair<int32_t, int32_t> sessions[] = {{kStart, kStart + 600}, {second, second}, {third, third + 2700}};
  // Running totals, so the rows must show their differences: 6000, then 10000 - 6000 = 4000, then
  // 21000 - 10000 = 11000 bytes.
  const int32_t totals[] = {6000, 10000, 21000};
  for (int k = 0; k < 3; ++k) {
    Event(1, sessions[k].first);
    Event(2, totals[k]);
    Event(6, sessions[k].second);
    Event(3, k < 2 ? sessions[k + 1].first : sessions[k].second);
  }
  htmlFile writer;
  const std::string text = Listing(writer, "10.0.0.1");
  size_t at = 0;
  for (const auto& [length, bytes] : {std::pair<int32_t, const char*>{630, "5.9kB"}, {30, "3.9kB"}, {2730, "10.7kB"}}) {
    const std::string row = "<b>Estimated Session length " + Clock(length) + "</b><br>\n<b>Data bytes used " + bytes;
    // Searching on from the previous match requires the rows to stand in session order.
    at = text.find(row, at);
    EXPECT_NE(at, std::string::npos) << row << "\n" << text;
  }
  EXPECT_NE(text.find("Average session length " + Clock(1130)), std::string::npos);
  EXPECT_NE(text.find("<b>Total Data bytes used 20.5kB</b>"), std::string::npos);
  EXPECT_NE(text.find("<b>Total Time Online " + Clock(3390) + "</b>"), std::string::npos);
}

// Eight pages against a limit of 5 leave 3 omitted, and the fifth line is the page hit at kStart +
// 4. The second session is then left out as a whole and appears only in the count of omitted
// sessions.
TEST_F(SessionListingTest, TheSessionLimitHidesPagesAndLaterSessions) {
  gSettings.sessionLimit = 5;
  client_->sessions = 2;
  client_->duration = 60;
  Event(1, kStart);
  for (int i = 0; i < 8; ++i)
    Event(Url(("/p" + std::to_string(i) + ".html").c_str(), 1, 10), kStart + i);
  Event(2, 0);
  Event(3, 0);
  Event(1, kStart + 100);
  Event(Url("/late.html", 1, 10), kStart + 101);
  Event(2, 0);
  Event(3, 0);

  htmlFile writer;
  const std::string text = Listing(writer, "10.0.0.1");
  EXPECT_NE(text.find("5. " + Date(kStart + 4)), std::string::npos) << text;
  EXPECT_EQ(text.find("6. "), std::string::npos) << text;
  EXPECT_NE(text.find("<b>Pages omitted from this session 3</b><br>\n"), std::string::npos);
  EXPECT_EQ(text.find("Session #2"), std::string::npos);
  EXPECT_EQ(text.find("/late.html"), std::string::npos);
  EXPECT_NE(text.find("<b>Note: This listing has been truncated due to the session limit "
                      "(sessionLimit) setting. </b><br>\n<b> </b><br>\n"
                      "<b>Total sessions omitted from this listing 1</b><br>\n"
                      "<b>Total days 1</b><br>\n"),
            std::string::npos)
      << text;
  // One day still prints the per-day average in HTML.
  EXPECT_NE(text.find("Average Time Online/Day " + Clock(60)), std::string::npos);
}

// SetUp gave the client a session record, but it is empty: the writer returns null and leaves no
// file behind.
TEST_F(SessionListingTest, VisitorWithoutEventsGetsNoListing) {
  htmlFile writer;
  EXPECT_EQ(Listing(writer, "10.0.0.1"), "(none)");
  EXPECT_FALSE(testsupport::FileExists(dir_.file("Visitors-0.html")));
}

TEST_F(SessionListingTest, HostileLogTextStaysTextInHtml) {
  const uint32_t page = Url("\"><script>alert(1)</script>", 1, 10);
  const uint32_t js = FindOrAddStat(referrers_, "javascript:alert(2)")->hash;
  client_->sessions = 1;
  Event(1, kStart);
  Event(4, static_cast<int32_t>(js));
  Event(page, kStart);
  Event(2, 10);
  Event(3, 0);
  htmlFile writer;
  const std::string text = Listing(writer, "<img src=x onerror=alert(3)>", "../../etc/Vis/x");
  EXPECT_EQ(text.find("<script"), std::string::npos) << text;
  EXPECT_EQ(text.find("<img"), std::string::npos) << text;
  EXPECT_EQ(text.find("href=\"javascript:"), std::string::npos) << text;
  EXPECT_NE(text.find("<b> Referral:  javascript:alert(2)  </b> <br>\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("&lt;img src=x onerror=alert(3)&gt;"), std::string::npos);
  // The listing name from the caller stays one file in the report folder.
  EXPECT_STREQ(nameBuffer_, "_._.._etc_Vis_x-0.html");
  EXPECT_TRUE(testsupport::FileExists(dir_.file(nameBuffer_)));
}

// There is no code 6 here, so the length is taken up to the last page: 2 + 30 = 32 s. The average
// of 20 s comes from duration over one session. The body is compared exactly up to the total
// online time, and the footer, with the closing braces of a document that has not been joined, is
// looked up separately.
TEST_F(SessionListingTest, RtfListingIsAPartWithEscapedText) {
  const uint32_t page = Url("/a{\\b}\\par.html", 1, 10);
  const uint32_t ref = FindOrAddStat(referrers_, "http://r.example/}{")->hash;
  client_->sessions = 1;
  client_->duration = 20;
  Event(1, kStart);
  Event(4, static_cast<int32_t>(ref));
  Event(page, kStart + 2);
  Event(2, 10);
  Event(3, 0);
  rtfFile writer;
  ASSERT_NE(writer.sessionWriter, nullptr);
  // The list must be running before the listing is written, or the part would not be recorded in
  // it.
  StartWrittenFileList();
  const std::string text = Listing(writer, "evil}{\\rtf1");
  EXPECT_STREQ(nameBuffer_, "Visitors-0.rtf");
  EXPECT_EQ(GetWrittenFile(1), dir_.file("Visitors-0.rtf"));
  StopWrittenFileList();

  EXPECT_EQ(text.rfind(RtfDocumentHead(), 0), 0u);
  const std::string body = text.substr(RtfDocumentHead().size());
  const std::string expected =
      "{\\plain\\f0\\fs20\\cf0\\n\n \\par \\qc\\widctlpar\\adjustright \\cbpat0 \\f4\\cgrid{\\b\\cf" +
      std::to_string(ClosestRtfColor(0xAAAAAA)) + "\\fs32 Visitors \\par } }\\pard \n"
      "{\\qc Session listing for {\\b evil\\}\\{\\\\rtf1}, Average length " + Clock(20) +
      " \\par {\\fi1\\b\\qc\\fs16\\b\\i Sessions list \\par } \\par \\par \\fs16}\n\n"
      " \\par {\\fs16\\b Session #1 " + Date(kStart) + " } \\par \n"
      "{\\fs14 {\\b Referral http://r.example/\\}\\{  } \\par }\n"
      "{\\fs14 1. " + Date(kStart + 2) + " /a\\{\\\\b\\}\\\\par.html   \\par }\n"
      "\n{\\fs16\\b Estimated Session length " + Clock(32) + " } \\par \n"
      "{\\fs16\\b Data bytes used 10 } \\par \\par \n\n"
      "{\\b Total days 1 } \\par \n\n"
      "\n{\\b Total online time " + Clock(20) + "} \\par \n";
  EXPECT_EQ(body.substr(0, expected.size()), expected) << body;
  EXPECT_NE(body.find("{ \\par \\pagebb{\\b \\par }}       }}\n\n"), std::string::npos);
}

TEST_F(SessionListingTest, ControlCharactersInListingsAreShownNotRaw) {
  // The literal is split because \x takes in all hex digits that follow: written together, \x01b
  // would be the single character 0x1b.
  const uint32_t page = Url("/a\x01" "b\n.html", 1, 10);
  const uint32_t ref = FindOrAddStat(referrers_, "http://r\x1b[0m.example/")->hash;
  client_->sessions = 1;
  Event(1, kStart);
  Event(4, static_cast<int32_t>(ref));
  Event(page, kStart);
  Event(2, 10);
  Event(3, 0);
  {
    htmlFile writer;
    const std::string text = Listing(writer, "v\x07x");
    // Where char is signed, bytes from 0x80 up are negative and would fail the comparison without
    // the cast.
    for (char c : text) EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 32) << text;
    EXPECT_NE(text.find("/a\\x01b\\x0a.html"), std::string::npos) << text;
    EXPECT_NE(text.find("http://r\\x1b[0m.example/"), std::string::npos) << text;
    EXPECT_NE(text.find("v\\x07x"), std::string::npos) << text;
  }
  // The same session record is listed a second time, which works because writing a listing does
  // not use up its events. In RTF the backslash of the shown \x01 is escaped in turn, so the file
  // holds two. Tabs are not accepted here, unlike in the HTML listing, which indents its table
  // cells with them.
  rtfFile writer;
  StartWrittenFileList();
  const std::string text = Listing(writer, "v\x07x");
  StopWrittenFileList();
  for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << text;
  EXPECT_NE(text.find("/a\\\\x01b\\\\x0a.html"), std::string::npos) << text;
  EXPECT_NE(text.find("{\\b v\\\\x07x}"), std::string::npos) << text;
}
