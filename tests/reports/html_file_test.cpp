/*
 * Compares the markup that htmlFile writes with exact strings or searched fragments. The tests up
 * to the frameset write to the fixture's temporary stream and fetch each piece of output with
 * Take(); the last two work on named files in a temporary folder. The writer takes font, table
 * style and output path from the global gSettings, so a test sets these before the call that uses
 * them.
 */
#include "reports/html_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reports/help_cards.h"
#include "settings/settings_record.h"
#include "common/written_files.h"
#include "support/test_support.h"

namespace {

// Resets gSettings before and after a test, so a font or table style set in one test does not
// reach the next.
class HtmlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSettings(&gSettings, 1);
    file_ = tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    if (file_) fclose(file_);
    SetDefaultSettings(&gSettings, 1);
  }
  // Everything written since the last call.
  std::string Take() {
    // A stream open for update needs a flush or a seek between writing and reading. ftell then
    // gives the end of the output, because the last write or the seek at the end of this method
    // left the position there.
    fflush(file_);
    long end = ftell(file_);
    std::string text(static_cast<size_t>(end - taken_), '\0');
    fseek(file_, taken_, SEEK_SET);
    size_t n = fread(text.data(), 1, text.size(), file_);
    text.resize(n);
    taken_ = end;
    // Returns to the end so the next write appends; this seek also permits writing again after the
    // read.
    fseek(file_, 0, SEEK_END);
    return text;
  }
  FILE* file_ = nullptr;
  long taken_ = 0;
};

}  // namespace

TEST_F(HtmlWriterTest, CellsWriteTheirExactMarkup) {
  htmlFile w;
  std::strcpy(gSettings.html_font, "arial");
  gSettings.html_fontsize = 2;
  const std::string font = "<font face=\"arial\" size=\"2\">\n";

  w.WriteTextCell(file_, 1, -1, "plain");
  EXPECT_EQ(Take(), "\t<td align=\"left\" >" + font + "plain</td>\n");
  w.WriteTextCell(file_, 3, 0x102030, "x");
  EXPECT_EQ(Take(), "\t<td align=\"left\" bgcolor=\"#102030\" colspan=\"3\" >" + font + "x</td>\n");
  w.WriteRightTextCell(file_, 1, -1, "<1%");
  EXPECT_EQ(Take(), "\t<td align=\"right\" >" + font + "&lt;1%</td>\n");
  // The label is shown decoded, %20 as a blank, while href keeps the escape.
  w.WriteLinkCell(file_, 1, 0xABCDEF, "/a%20b.html", "/a%20b.html");
  EXPECT_EQ(Take(), "\t<td align=\"left\" bgcolor=\"abcdef\">" + font +
                        "<a href=\"/a%20b.html\"><font color=\"#000000\">/a b.html</font></a></td>\n");
  w.WriteHeaderCell(file_, " ", 1);
  EXPECT_EQ(Take(), "<th>&nbsp; </th>");
  w.WriteHeaderCell(file_, "Hits", 2);
  EXPECT_EQ(Take(), "<th colspan=\"2\">" + font + "Hits</th>");
  w.BeginRow(file_, 0x00ff00, 1);
  EXPECT_EQ(Take(), "<tr bgcolor=\"#00ff00\">\n");
  w.BeginRow(file_, -1, 1);  // no colour attribute at all
  EXPECT_EQ(Take(), "<tr>\n");
  // Caption markup passes through unescaped, unlike the "<1%" cell above, so log text must be
  // escaped before it is used here.
  w.WriteCaption(file_, 3, 0, "<b>Own</b> caption");
  EXPECT_EQ(Take(), "<th colspan=\"3\" align=left>" + font + "<font size=\"3\"><b>Own</b> caption</font></th>\n");

  gSettings.html_font[0] = '\0';
  w.WriteNumberCell(file_, 1000000);
  EXPECT_EQ(Take(), "\t<td align=\"right\">1,000,000</td>\n");
}

TEST_F(HtmlWriterTest, TablesCountWhatTheyOpenInBothStyles) {
  htmlFile w;
  for (int style : {1, 0}) {
    gSettings.table_style = static_cast<uint8_t>(style);
    w.BeginTable(file_, 600);
    std::string open = Take();
    w.EndTable(file_);
    std::string close = Take();
    EXPECT_EQ(w.openTables, 0);
    size_t tables = 0;
    for (size_t at = open.find("<table"); at != std::string::npos; at = open.find("<table", at + 1))
      ++tables;
    // Style 1 nests two tables and style 0 three; EndTable must write as many closing tags and
    // bring openTables back to 0.
    EXPECT_EQ(tables, style == 1 ? 2u : 3u);
    EXPECT_EQ(close, style == 1 ? "</table>\n</table>\n" : "</table>\n</table>\n</table>\n");
  }
}

TEST_F(HtmlWriterTest, LogTextIsNeverActive) {
  htmlFile w;
  // The quote and bracket would end an attribute and its tag, so one text tries both attribute and
  // element output.
  const char* evil = "\"><img src=x onerror=alert(1)><script>alert(2)</script>";
  w.WriteTextCell(file_, 1, -1, evil);
  w.WriteLinkCell(file_, 1, -1, evil, evil);
  w.WriteLinkCell(file_, 1, -1, "javascript:alert(3)", "javascript:alert(3)");
  // URL schemes ignore case, so the upper-case form has to be refused as well.
  w.WriteLinkCell(file_, 1, -1, "JAVASCRIPT:alert(4)", "x");
  w.WriteNumberedLink(file_, 1, "javascript:alert(5)", evil);
  w.WriteSectionHeading(file_, evil);
  w.WriteAnchorName(file_, evil);
  // The closing mark inside this text would end the comment early and make the script live.
  w.WriteComment(file_, "x --> <script>alert(6)</script> <!-- y");
  w.WriteBoldLine(file_, evil);
  w.WriteLayoutTitle(file_, evil, 0x112233);
  std::string page = Take();
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  EXPECT_EQ(page.find("<img src=x"), std::string::npos) << page;
  EXPECT_EQ(page.find("href=\"javascript"), std::string::npos) << page;
  EXPECT_EQ(page.find("href=\"JAVASCRIPT"), std::string::npos) << page;
  // Shows that the text was escaped and not merely dropped, which would satisfy the searches above
  // too.
  EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
  // The only comment closes where the writer closes it.
  EXPECT_EQ(page.find("-->"), page.rfind("-->"));
}

TEST_F(HtmlWriterTest, QuickLinksPairEntriesAndTheMenuNavigates) {
  htmlFile w;
  // Entries go two to a row: Hourly opens a row, Daily closes it, and Weekly opens the second,
  // which stays open for want of a fourth entry.
  for (const char* name : {"Hourly", "Daily", "Weekly"}) w.WriteQuickLinkMenu(file_, name, name, 1);
  std::string rows = Take();
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t at = rows.find(s); at != std::string::npos; at = rows.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<tr>"), 2u);   // before the first and third entries
  EXPECT_EQ(count("</tr>"), 1u);  // after the second only
  EXPECT_NE(rows.find("<a href=\"Daily.html\">Daily</a>"), std::string::npos);

  w.WriteQuickLinkMenu(file_, "Main", "index.html", 2);
  std::string menu = Take();
  EXPECT_NE(menu.find("onchange=\"location.href=document.mjump.go.options[document.mjump.go."
                      "selectedIndex].value\""),
            std::string::npos)
      << menu;
  EXPECT_NE(menu.find("<option value=\"index.html\">Main Page Index</option>"), std::string::npos);
  EXPECT_EQ(w.openTables, 0);
}

TEST_F(HtmlWriterTest, FramesetFallsBackToDailyWithoutSummary) {
  htmlFile w;
  w.WriteFrameset(file_, "findex", "daily.html");
  std::string page = Take();
  EXPECT_NE(page.find("<frame src=\"findex.html\" name=\"list\""), std::string::npos);
  EXPECT_NE(page.find("<frame src=\"daily.html\" name=\"reportstat\" resize>"), std::string::npos);
}

TEST_F(HtmlWriterTest, FrontPageReplacesTheWaitingPageWithoutTail) {
  testsupport::TempDir dir;
  std::string path = dir.file("index.html");
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s", path.c_str());
  std::strcpy(gSettings.htmlfoot, "<p>end</p>");
  gSettings.html_quickindex = 0;
  gSettings.html_frames = 0;
  FILE* front = fopen(path.c_str(), "w+");
  ASSERT_NE(front, nullptr);
  htmlFile w;
  w.WriteFrontPage(nullptr, front, path.c_str(), 1);
  w.WriteText(front, "x");  // the report walk leaves the position anywhere
  // The page is read back by its path straight after this, so the call must have put all of
  // front's output on disk.
  w.CloseReportFile(nullptr, front, path.c_str(), 1);
  std::string page = testsupport::ReadFile(path);
  EXPECT_EQ(page.find("Please wait"), std::string::npos) << page;
  // A shorter page written over the waiting page without truncation would leave old closing tags
  // behind the new ones, which this string detects.
  EXPECT_EQ(page.find("</html><br><br></html>"), std::string::npos) << page;
  EXPECT_NE(page.find("<p>end</p>"), std::string::npos);
}

TEST_F(HtmlWriterTest, SpliceFillsMarkedPagesAndLeavesOthersAlone) {
  testsupport::TempDir dir;
  std::string front = dir.file("index.html");
  std::snprintf(gSettings.out, sizeof gSettings.out, "%s", front.c_str());
  // The list has to be started before files are added to it, and it is stopped again at the end of
  // the test.
  StartWrittenFileList();
  testsupport::WriteFile(front, "front");
  AddWrittenFile(front.c_str());  // the oldest entry is left out
  std::string marked = dir.file("Hourly.html"), plain = dir.file("Daily.html");
  testsupport::WriteFile(marked, "<p>a</p>\n<INCLUDE_QUICKLINKS>\n<p>b</p>\n");
  testsupport::WriteFile(plain, "<p>nothing to do</p>\n");
  AddWrittenFile(marked.c_str());
  AddWrittenFile(plain.c_str());
  htmlFile w;
  w.SpliceQuickLinks(nullptr, front.c_str(), ".html");
  std::string spliced = testsupport::ReadFile(marked);
  EXPECT_EQ(spliced.find("<INCLUDE_QUICKLINKS>"), std::string::npos);
  EXPECT_EQ(spliced.rfind("<p>a</p>\n", 0), 0u);
  EXPECT_NE(spliced.find("\n<p>b</p>\n"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(plain), "<p>nothing to do</p>\n");
  std::string list = testsupport::ReadFile(dir.file("findex.html"));
  EXPECT_EQ(list.find("target="), std::string::npos) << list;
  StopWrittenFileList();
}
