// A small log of scanners and UTF-8 text (a Cyrillic search term and page,
// "/café.html", a byte of no UTF-8 character, junk request targets and
// referrers without a scheme) through the real binary in each text format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"
#include "support/test_support.h"

namespace {

const std::string kLog = std::string(XVLTX_FIXTURES_DIR) + "/scanner_utf8.log";
const std::string kWalker = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/walk_links.py";
const std::string kChecker = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/check_html.py";
const std::string kReader = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/read_xls.py";

const char kCafe[] = "/caf\xC3\xA9.html";
const char kTerm[] = "\xD0\xBB\xD0\xB8\xD1\x86\xD0\xBE";  // лицо

std::string RunFormat(const testsupport::TempDir& dir, const char* format, const std::string& out) {
  testsupport::RunResult run =
      testsupport::RunXvltx({kLog, "-reportformat", format, "-o", out}, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  return testsupport::ReadFile(out);
}

}  // namespace

// Pages say UTF-8 and are UTF-8; only site paths and web addresses are
// links, so the walk finds no dead link and no file that no page uses.
TEST(TextEncodingEndToEnd, HtmlIsUtf8AndLinksOnlyAddresses) {
  testsupport::TempDir dir;
  const std::string front = dir.file("out/index.html");
  testsupport::RunResult run = testsupport::RunXvltx({kLog, "-o", front}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  testsupport::RunResult walk =
      testsupport::RunProgram({"/usr/bin/python3", kWalker, dir.file("out"), front});
  EXPECT_EQ(walk.exit_code, 0) << walk.out;

  std::vector<std::string> pages;
  for (const char* name : {"index.html", "Pages.html", "FailedURLs.html", "SearchPhrases.html",
                           "ReferringURLs.html", "URLs.html"})
    if (testsupport::FileExists(dir.file(std::string("out/") + name)))
      pages.push_back(dir.file(std::string("out/") + name));
  ASSERT_GE(pages.size(), 3u);
  std::vector<std::string> argv = {"/usr/bin/python3", kChecker};
  argv.insert(argv.end(), pages.begin(), pages.end());
  testsupport::RunResult checked = testsupport::RunProgram(argv);
  EXPECT_EQ(checked.exit_code, 0) << checked.out;

  const std::string urls = testsupport::ReadFile(dir.file("out/URLs.html"));
  EXPECT_NE(urls.find(std::string(">") + kCafe + "</font></a>"), std::string::npos);
  EXPECT_NE(urls.find("/bad\\xff.html"), std::string::npos);
  EXPECT_EQ(urls.find("\xFF"), std::string::npos);
  std::string all;
  for (const std::string& p : pages) all += testsupport::ReadFile(p);
  EXPECT_NE(all.find(kTerm), std::string::npos);
  for (const char* junk : {"href=\"mstshash", "href=\"api.ipify", "href=\"*", "href=\"1, 2",
                           "href=\"example.net", "href=\"javascript"})
    EXPECT_EQ(all.find(junk), std::string::npos) << junk;
}

TEST(TextEncodingEndToEnd, CsvRtfAndExcelCarryTheCharacters) {
  testsupport::TempDir dir;
  const std::string csv = RunFormat(dir, "comma", dir.file("report.csv"));
  EXPECT_NE(csv.rfind("\xEF\xBB\xBF", 0), 0u);  // no byte-order mark
  EXPECT_TRUE(testsupport::IsValidUtf8(csv.data(), csv.size()));
  EXPECT_NE(csv.find(kCafe), std::string::npos);
  EXPECT_NE(csv.find("/bad\\xff.html"), std::string::npos);
  // The Monthly table names month and year apart.
  EXPECT_NE(csv.find("Aug 2009"), std::string::npos);
  EXPECT_NE(csv.find("Sep 2009"), std::string::npos);

  const std::string rtf = RunFormat(dir, "rtf", dir.file("report.rtf"));
  for (unsigned char c : rtf) ASSERT_LT(c, 128);
  EXPECT_NE(rtf.find("/caf\\u233?.html"), std::string::npos);
  EXPECT_NE(rtf.find("\\u1083?\\u1080?\\u1094?\\u1086?"), std::string::npos);  // лицо
  EXPECT_NE(rtf.find("/bad\\\\xff.html"), std::string::npos);
  testsupport::RunResult text =
      testsupport::RunProgram({"/usr/bin/unrtf", "--text", dir.file("report.rtf")});
  EXPECT_EQ(text.exit_code, 0) << text.out;

  // Code page 1252 keeps é; the Cyrillic letters it lacks are written by
  // their code points, never '?'.
  RunFormat(dir, "excel", dir.file("report.xls"));
  testsupport::RunResult read =
      testsupport::RunProgram({"/usr/bin/python3", kReader, dir.file("report.xls")});
  ASSERT_EQ(read.exit_code, 0) << read.out;
  EXPECT_NE(read.out.find(std::string(" ") + kCafe + "\n"), std::string::npos) << read.out;
  const std::string face = "\\u043B\\u0438\\u0446\\u043E";
  EXPECT_NE(read.out.find(" /" + face + "-" + face + "-" + face), std::string::npos) << read.out;
  EXPECT_EQ(read.out.find("??"), std::string::npos) << read.out;
  EXPECT_EQ(read.out.find("\xD0"), std::string::npos);
}

// The PDF's fonts are WinAnsi: é is its byte and Cyrillic escaped as
// \uNNNN in graphs and tables alike; no UTF-8 sequence reaches a string.
TEST(TextEncodingEndToEnd, PdfGraphsAndTablesShowTheFontEncoding) {
  testsupport::TempDir dir;
  const std::string pdf = dir.file("report.pdf");
  RunFormat(dir, "pdf", pdf);
  const std::string streams = testsupport::ReadPdfDecoded(pdf);
  ASSERT_FALSE(streams.empty());
  for (const char* raw : {"\\303\\251", "\\320\\273", "\\321\\206", "\\377", kCafe, kTerm})
    EXPECT_EQ(streams.find(raw), std::string::npos) << raw;
  EXPECT_NE(streams.find("(/caf\\351.html)Tj"), std::string::npos);  // a graph's bar label
  EXPECT_NE(streams.find("\\\\u043b\\\\u0438\\\\u0446\\\\u043e"), std::string::npos);
  EXPECT_NE(streams.find("/bad\\\\xff.html"), std::string::npos);

  testsupport::RunResult text = testsupport::RunProgram({"pdftotext", pdf, "-"});
  ASSERT_EQ(text.exit_code, 0) << text.out;
  EXPECT_NE(text.out.find(kCafe), std::string::npos);
  EXPECT_EQ(text.out.find("caf\xC3\x83\xC2\xA9"), std::string::npos);  // "cafÃ©"
}
