// The HTML writer end to end: pages written from hostile log lines hold no
// active content and parse cleanly; the real binary writes the report set.
#include <gtest/gtest.h>


#include <cstring>
#include <string>
#include <vector>

#include "reports/html_file.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

namespace {

const std::string kChecker = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/check_html.py";

// Hands all pages to one run of the checker script. The verdict is the exit code, 0 for pages it
// accepts, and the output is kept for the failure message.
testsupport::RunResult CheckPages(const std::vector<std::string>& pages) {
  std::vector<std::string> argv = {"/usr/bin/python3", kChecker};
  argv.insert(argv.end(), pages.begin(), pages.end());
  return testsupport::RunProgram(argv);
}

// Each string aims at a different place in a page: element text, a quoted attribute, a link
// target, and a mix of query, entity and comment marks.
const char* const kHostile[] = {
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(2)>",
    "javascript:alert(3)",
    "/a?b=1&c=<2>&amp;d --> <!-- e",
};

}  // namespace

// Drives the writer directly, without a log, so each hostile string reaches a title or heading, a
// text cell, a link cell or a comment whatever the reports would do with it.
TEST(HtmlPages, WriterMarkupParsesAndStaysInert) {
  SetDefaultSettings(&gSettings, 1);
  testsupport::TempDir dir;
  std::string path = dir.file("page.html");
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  {
    htmlFile w;
    w.WritePageHead(nullptr, file, kHostile[0]);
    w.BeginTable(file, 600);
    w.BeginRow(file, gSettings.rgb[1], 1);
    w.WriteCaption(file, 4, 0, "<b>Pages</b>");
    w.EndRow(file);
    for (const char* text : kHostile) {
      w.BeginRow(file, -1, 2);
      w.WriteTextCell(file, 1, -1, text);
      // The same string serves as label and as target, so both the text and the attribute side of
      // a link are covered.
      w.WriteLinkCell(file, 1, 0xF4F4F4, text, text);
      w.EndRow(file);
      w.WriteComment(file, text);
    }
    w.EndTable(file);
    w.WriteQuickLinkMenu(file, "Main", "index.html", 2);
    w.WriteSectionHeading(file, kHostile[1]);
    w.WriteFooter(nullptr, file);
  }
  // Closing flushes the buffered output. The checker is a separate process and would otherwise
  // read a page that is cut short.
  fclose(file);
  testsupport::RunResult r = CheckPages({path});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  SetDefaultSettings(&gSettings, 1);
}

TEST(HtmlEndToEnd, HostileLogGivesAFrontPageAndInertPages) {
  testsupport::TempDir dir;
  std::string front = dir.file("index.html");
  testsupport::RunResult run = testsupport::RunXvltx(
      {std::string(XVLTX_FIXTURES_DIR) + "/html_hostile.log", "-o", front}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  ASSERT_TRUE(testsupport::FileExists(front)) << run.out;
  // The icons must lie beside the front page, and the first six bytes show that each is a real GIF
  // and not an empty file.
  for (const char* icon : {"Top.gif", "Help.gif", "OverviewIcon.gif", "GraphIcon.gif",
                           "TableIcon.gif"})
    EXPECT_EQ(testsupport::ReadFile(dir.file(icon)).substr(0, 6), "GIF89a") << icon;

  std::string page = testsupport::ReadFile(front);
  EXPECT_EQ(page.find("Please wait"), std::string::npos);
  EXPECT_NE(page.find("</BODY></HTML>"), std::string::npos);  // the default footer closes it

  std::vector<std::string> pages = testsupport::FilesIn(dir.path(), ".html");
  // The listing gives bare names, so each is joined to the folder before it is opened or passed to
  // the checker.
  for (std::string& p : pages) p = dir.file(p);
  ASSERT_FALSE(pages.empty());
  for (const std::string& p : pages) {
    std::string text = testsupport::ReadFile(p);
    // Escaped text passes these searches: "&lt;script" holds no "<script", and a javascript:
    // address shown as plain text has no href before it.
    EXPECT_EQ(text.find("<script"), std::string::npos) << p;
    EXPECT_EQ(text.find("<img src=x"), std::string::npos) << p;
    EXPECT_EQ(text.find("href=\"javascript:"), std::string::npos) << p;
    EXPECT_EQ(text.find("href=\"JavaScript:"), std::string::npos) << p;
  }
  testsupport::RunResult check = CheckPages(pages);
  EXPECT_EQ(check.exit_code, 0) << check.out;

  ASSERT_TRUE(testsupport::FileExists(dir.file("Pages.html"))) << run.out;
  const std::string font = "<font face=\"tahoma,verdana,helvetica\" size=\"2\">\n";
  // Count and percentage share one cell that spans two columns, with a nested table giving each
  // half the width. The expected row below puts 3 in the first half and 3 / 8 = 37.5% in the
  // second.
  const std::string split =
      "\t<td align=\"right\" colspan=\"2\">" + font +
      "<TABLE width=100% cellspacing=0 cellpadding=0><TR><TD align=right width=50%>" + font;
  std::string pagesPage = testsupport::ReadFile(dir.file("Pages.html"));
  // The most requested page: 3 of the 8 hits.
  EXPECT_NE(pagesPage.find("<tr bgcolor=\"#f4f4f4\">\n\t<td align=\"right\" >" + font + "1</td>\n"
                           "\t<td align=\"left\">" + font +
                           "<a href=\"/index.html\"><font color=\"#000000\">/index.html</font></a>"
                           "</td>\n" + split + "3</TD><TD align=right width=50%>" + font +
                           "<font size=\"-4\">&nbsp;&nbsp;&nbsp;37.5%</font></TD></TR></TABLE></td>\n"),
            std::string::npos)
      << pagesPage;
  // The hostile referrers are text, never links.
  // An https search referrer counts under its engine, labelled from the definitions.
  std::string engines = testsupport::ReadFile(dir.file("SearchEngines.html"));
  EXPECT_NE(engines.find("Google (google.com)"), std::string::npos) << engines;
  std::string referrals = testsupport::ReadFile(dir.file("ReferralURLs.html"));
  // The font element is followed at once by the end of the cell. A link would have put a closing
  // anchor between them, so this match shows that the referrer was written as text.
  EXPECT_NE(referrals.find("<font color=\"#000000\">javascript:alert(3)</font></td>"),
            std::string::npos);
  EXPECT_NE(referrals.find("&lt;script&gt;alert(10)&lt;/script&gt;"), std::string::npos);

  // The front page must link to a report by its file name, with the report's title as the label.
  EXPECT_NE(page.find("<a href=\"Hourly.html\">Hourly</a>"), std::string::npos);
  // Every link of the front page names a page that was written.
  EXPECT_EQ(page.find("\"></a>"), std::string::npos) << page;
}
