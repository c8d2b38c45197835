// A small 2016 log with crawlers that name a browser, status codes with and
// without names, an empty URL, control characters and a Latin-1 byte, run
// through the real binary in every text format.
#include <gtest/gtest.h>


#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string kLog = std::string(XVLTX_FIXTURES_DIR) + "/traffic_mix.log";
const std::string kReader = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/read_xls.py";

// The first control character other than the line ends and tabs of the
// file's own layout; -1 when there is none.
long RawControlAt(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Without the cast, bytes from 128 up could be negative as plain char and pass the "< 32"
    // test, so a Latin-1 letter would be reported as a control character.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 32 && c != '\n' && c != '\r' && c != '\t') || c == 127) return static_cast<long>(i);
  }
  return -1;
}

// Runs the binary on the shared log with the format and the output path, then puts the extra
// options last. It checks nothing itself: each caller asserts exit_code before it reads the
// output.
testsupport::RunResult RunFormat(const testsupport::TempDir& dir, const std::string& format,
                           const std::string& out, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {kLog, "-reportformat", format, "-o", out};
  args.insert(args.end(), extra.begin(), extra.end());
  return testsupport::RunXvltx(args, dir.path());
}

}  // namespace

TEST(TrafficEndToEnd, RobotsStatusCodesAndEmptyUrlsInHtml) {
  testsupport::TempDir dir;
  testsupport::RunResult run = RunFormat(dir, "html", dir.file("index.html"));
  ASSERT_EQ(run.exit_code, 0) << run.out;

  // Googlebot and Bingbot name Chrome and Safari too; they are robots only.
  const std::string robots = testsupport::ReadFile(dir.file("Spiders-Robots.html"));
  // The newline before the name and the closing tag after it tie the match to a whole cell, so a
  // longer name such as "Googlebot-Image" would not pass.
  EXPECT_NE(robots.find("\nGooglebot</td>"), std::string::npos) << robots;
  EXPECT_NE(robots.find("\nBingbot</td>"), std::string::npos) << robots;
  const std::string browsers = testsupport::ReadFile(dir.file("Browsers.html"));
  // Shows that the browser table was filled at all; without it the missing names checked next
  // would prove nothing on an empty page.
  EXPECT_NE(browsers.find("Firefox 115.0"), std::string::npos);
  for (const char* no : {"Chrome", "Safari"}) EXPECT_EQ(browsers.find(no), std::string::npos) << no;

  // Each code its own row: named, or by its number.
  const std::string errors = testsupport::ReadFile(dir.file("ServerErrors.html"));
  // A code without a name reads "Status" and its number, while a named one may carry the number in
  // brackets. The newline in front again ties each match to the start of a cell.
  for (const char* row : {"\nStatus 429</td>", "\nStatus 418</td>", "\nStatus 410</td>",
                          "\nGateway Timeout (504)</td>", "\nFile Not Found (404)</td>"})
    EXPECT_NE(errors.find(row), std::string::npos) << row;
  // The codes must not be gathered under this common label, so it may not occur anywhere on the
  // page.
  EXPECT_EQ(errors.find("Incomplete/Undefined"), std::string::npos);

  // "GET ?x=1" leaves no URL; its row is labelled.
  const std::string pages = testsupport::ReadFile(dir.file("Pages.html"));
  EXPECT_NE(pages.find("<font color=\"#000000\">(empty URL)</font>"), std::string::npos) << pages;
}

TEST(TrafficEndToEnd, ControlCharactersNeverReachAPageRaw) {
  testsupport::TempDir dir;
  testsupport::RunResult run = RunFormat(dir, "html", dir.file("index.html"));
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::vector<std::string> pages = testsupport::FilesIn(dir.path(), ".html");
  // An empty folder would let the loop below pass without looking at a single page.
  ASSERT_GT(pages.size(), 20u);
  for (const std::string& page : pages) {
    const std::string text = testsupport::ReadFile(dir.file(page));
    EXPECT_EQ(RawControlAt(text), -1) << page;
  }
  // Shown in the cell, %-coded in the link; the text graph keeps its columns.
  const std::string entry = testsupport::ReadFile(dir.file("EntryPages.html"));
  // The doubled backslash in the source is one in the page: the line feed of the URL is shown as
  // the four characters \x0a. The ">" and "<" around it make this the whole cell text.
  EXPECT_NE(entry.find(">/ctl\\x0aline\\x1b[31m.html<"), std::string::npos) << entry;
  const std::string referrals = testsupport::ReadFile(dir.file("ReferralURLs.html"));
  EXPECT_NE(referrals.find("<a href=\"http://ref.example/a%01b%1b[0m\">"), std::string::npos);
  EXPECT_NE(referrals.find(">http://ref.example/a\\x01b\\x1b[0m<"), std::string::npos);
  EXPECT_NE(referrals.find("\nhttp://ref.example/a   |="), std::string::npos) << referrals;
}

TEST(TrafficEndToEnd, CsvFieldsShowControlCharacters) {
  testsupport::TempDir dir;
  const std::string out = dir.file("report.csv");
  testsupport::RunResult run = RunFormat(dir, "comma", out);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string text = testsupport::ReadFile(out);
  EXPECT_EQ(RawControlAt(text), -1);
  // RawControlAt lets line feeds pass, so it cannot notice one left raw inside a field. This match
  // does: a raw 0x0a would break the row in two after "/ctl".
  EXPECT_NE(text.find("\n1,/ctl\\x0aline\\x1b[31m.html,2,"), std::string::npos);
  EXPECT_NE(text.find(",Status 429,"), std::string::npos);
}

TEST(TrafficEndToEnd, RtfIsBalancedSevenBitAndReadable) {
  testsupport::TempDir dir;
  const std::string out = dir.file("report.rtf");
  testsupport::RunResult run = RunFormat(dir, "rtf", out);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string doc = testsupport::ReadFile(out);
  // Walks the groups of the document. depth must end at 0, and lowest catches a "}" that comes
  // before its "{": the text "}{" also ends at depth 0 but takes lowest to -1.
  int depth = 0, lowest = 0;
  for (size_t i = 0; i < doc.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(doc[i]);
    ASSERT_LT(c, 128) << "byte " << i;
    // The character after a backslash is skipped, because \{ and \} are literal braces and open or
    // close no group. In a control word this skips only its first letter, which changes no count.
    if (c == '\\') {
      ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      lowest = std::min(lowest, --depth);
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(RawControlAt(doc), -1);
  // Four backslashes in the source are two in the file, and RTF reads those two as one literal
  // backslash. A reader therefore sees /caf\xe9.html.
  EXPECT_NE(doc.find("/caf\\\\xe9.html"), std::string::npos);
  EXPECT_NE(doc.find("/ctl\\\\x0aline\\\\x1b[31m.html"), std::string::npos);

  // Has a separate RTF reader turn the file back into text, where the escapes must show a single
  // backslash again. The program has to be installed at this path.
  testsupport::RunResult text = testsupport::RunProgram({"/usr/bin/unrtf", "--text", out});
  ASSERT_EQ(text.exit_code, 0) << text.out;
  EXPECT_NE(text.out.find("/ctl\\x0aline\\x1b[31m.html"), std::string::npos);
  EXPECT_NE(text.out.find("Status 429"), std::string::npos);
}

TEST(TrafficEndToEnd, ExcelOpensWithoutOverrideAndFormulasHoldTheirValues) {
  testsupport::TempDir dir;
  const std::string out = dir.file("report.xls");
  testsupport::RunResult run = RunFormat(dir, "excel", out);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // The script prints what it finds in the workbook, and the checks below search that output: some
  // messages must be absent, others present.
  testsupport::RunResult read = testsupport::RunProgram({"/usr/bin/python3", kReader, out});
  ASSERT_EQ(read.exit_code, 0) << read.out;
  EXPECT_EQ(read.out.find("codepage missing"), std::string::npos);
  // CODEPAGE 1252 right after BOF: the report set's ISO-8859-1.
  EXPECT_EQ(testsupport::ReadFile(out).substr(8, 6), std::string("\x42\x00\x02\x00\xE4\x04", 6));
  // The leading newline matches "control" and "mismatch" only as the first word of an output line,
  // so the same words inside a cell text do no harm.
  EXPECT_EQ(read.out.find("\ncontrol "), std::string::npos) << read.out;
  EXPECT_EQ(read.out.find("\nmismatch "), std::string::npos) << read.out;
  // At least one formula must have been read; otherwise the absence of a mismatch would say
  // nothing about formula values.
  EXPECT_NE(read.out.find("\nformula "), std::string::npos);
  EXPECT_NE(read.out.find(" /ctl\\x0aline\\x1b[31m.html\n"), std::string::npos);
  EXPECT_NE(read.out.find(" /caf\\xe9.html\n"), std::string::npos);  // no UTF-8: shown as a byte
}

TEST(TrafficEndToEnd, QuickLinksAreSplicedInsideTheBody) {
  testsupport::TempDir dir;
  testsupport::RunResult run = RunFormat(dir, "html", dir.file("index.html"), {"-html_quickindex"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string page = testsupport::ReadFile(dir.file("Hourly.html"));
  // rfind with position 0 can match only at the very start, so nothing, not even the spliced list,
  // may come before the document type.
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>", 0), 0u)
      << page.substr(0, 400);
  // The tag is searched in a lower-case copy because it may be written in either case. Changing
  // the case byte by byte keeps the length, so the offset can be compared with one found in the
  // original page.
  std::string lower = page;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const size_t body = lower.find("<body"), list = page.find("<li><a href=\"Hourly.html\"");
  ASSERT_NE(body, std::string::npos);
  // Needed before the comparison: npos is the largest size_t, so a missing list would still count
  // as lying after the body tag.
  EXPECT_NE(list, std::string::npos);
  EXPECT_LT(body, list);
  // The marker must be gone from the finished page.
  EXPECT_EQ(page.find("<INCLUDE_QUICKLINK"), std::string::npos);
}
