// The per-engine phrase tables end to end: each search engine's table holds
// the phrases its referrers carried, with their counts, in HTML and PDF.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

std::string Line(int n, const std::string& referrer, int bytes) {
  char time[64];
  std::snprintf(time, sizeof time, "[10/Mar/2026:10:%02d:00 +0000]", n);
  return "10.0.0." + std::to_string(n) + " - - " + time + " \"GET /p" + std::to_string(n % 3) +
         ".html HTTP/1.1\" 200 " + std::to_string(bytes) + " \"" + referrer +
         "\" \"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0\"\n";
}

// Markup and layout gone: the words of the tables, one blank between each.
std::string Flatten(std::string text) {
  text = std::regex_replace(text, std::regex("<[^>]*>|&nbsp;"), " ");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// Each engine's title, its heading row and its phrase rows, in this order.
const char* const kTables[] = {
    "Google (google.com) Search Term Hits % Bytes Sent % 1 red shoes 2 66.7% 2.0kB 50.0% "
    "2 blue hats 1 33.3% 2.0kB 50.0% Average 1 33.3% 2.0kB 50.0% 2 Totals 3 100% 3.9kB 100%",
    "Bing (bing.com) Search Term Hits % Bytes Sent % 1 red shoes 1 100% 500 100%",
    "Yahoo! (search.yahoo.com) Search Term Hits % Bytes Sent % 1 green tea 1 100% 2.0kB 100%",
};

class SearchTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The phrase may follow other parameters; a plain referral and a
    // referrer without a query add nothing to the tables.
    const std::string log = Line(1, "http://www.google.com/search?q=red+shoes", 1000) +
                            Line(2, "http://www.google.com/search?hl=en&q=red+shoes", 1000) +
                            Line(3, "http://www.google.com/search?q=blue+hats", 2000) +
                            Line(4, "http://search.yahoo.com/search?p=green+tea", 2000) +
                            Line(5, "http://www.bing.com/search?q=red+shoes", 500) +
                            Line(6, "-", 500) + Line(7, "http://www.google.com/", 500);
    ASSERT_TRUE(testsupport::WriteFile(dir.file("search.log"), log));
  }
  testsupport::TempDir dir;
};

TEST_F(SearchTables, EachEngineHoldsItsPhrasesInHtml) {
  // One thread and several count the same.
  for (const char* threads : {"1", "4"}) {
    const std::string out = dir.file(std::string("html") + threads);
    testsupport::RunResult run = testsupport::RunXvltx(
        {dir.file("search.log"), "-o", out + "/index.html"}, dir.path(), {std::string("XVLTX_THREADS=") + threads});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    // Both engine reports end with the engines' phrase tables.
    for (const char* page : {"/SearchEngines.html", "/SearchEnginesHistory.html"}) {
      const std::string text = Flatten(testsupport::ReadFile(out + page));
      for (const char* table : kTables)
        EXPECT_NE(text.find(table), std::string::npos) << threads << page << "\n" << table << "\n" << text;
    }
  }
}

TEST_F(SearchTables, EachEngineHoldsItsPhrasesInPdf) {
  const std::string pdf = dir.file("r.pdf");
  testsupport::RunResult run =
      testsupport::RunXvltx({dir.file("search.log"), "-reportformat", "pdf", "-o", pdf}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string text = Flatten(testsupport::RunProgram({"pdftotext", "-layout", pdf, "-"}).out);
  for (const char* table : kTables) EXPECT_NE(text.find(table), std::string::npos) << table << "\n" << text;
}

}  // namespace

namespace {

// Five engines met in one order and ranked in the other (the first one met
// has the fewest hits), 30 phrases each, so that the tables fill pages.
std::string EnginesLog() {
  const char* const referrers[] = {
      "http://www.altavista.com/web/results?q=", "http://search.yahoo.com/search?p=",
      "http://www.bing.com/search?q=", "http://www.google.com/search?q=",
      "http://www.lycos.com/search?query="};
  std::string log;
  int n = 0;
  for (int k = 0; k < 5; ++k)
    for (int t = 0; t < 30; ++t)
      for (int w = 0; w < (t == 0 ? k + 1 : 1); ++w) {
        ++n;
        char line[512];
        std::snprintf(line, sizeof line,
                      "10.1.%d.%d - - [10/Mar/2026:%02d:%02d:%02d +0000] \"GET /p.html HTTP/1.1\" 200 100 "
                      "\"%sterm%d+e%d\" \"Mozilla/5.0\"\n",
                      k, t + 1, 10 + n / 3600, n / 60 % 60, n % 60, referrers[k], t, k);
        log += line;
      }
  return log;
}

const char* const kEngineNames[] = {"AltaVista (altavista.com)", "Yahoo! (search.yahoo.com)",
                                    "Bing (bing.com)", "Google (google.com)", "Lycos (lycos.com)"};

}  // namespace

// Every engine's name opens its own phrase table: the HTML anchor and the PDF
// destination follow the engine, not its place in the ranking.
TEST(SearchEngineLinks, EachNameOpensItsOwnPhraseTable) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("engines.log"), EnginesLog()));
  const std::string script = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/follow_links.py";

  ASSERT_EQ(testsupport::RunXvltx({dir.file("engines.log"), "-o", dir.file("html/index.html")}, dir.path())
                .exit_code, 0);
  testsupport::RunResult html = testsupport::RunProgram(
      {"/usr/bin/python3", script, "html", dir.file("html/SearchEngines.html")});
  ASSERT_EQ(html.exit_code, 0) << "needs python3-html5lib\n" << html.out;
  for (const char* engine : kEngineNames) {
    // The link, and the caption of the table it leads to.
    const std::string link = std::string("LINK ") + engine + "\t" + engine + " Search Term ";
    EXPECT_NE(html.out.find(link), std::string::npos) << engine << "\n" << html.out;
  }
  EXPECT_EQ(html.out.find("DEAD"), std::string::npos) << html.out;

  const std::string pdf = dir.file("r.pdf");
  ASSERT_EQ(testsupport::RunXvltx({dir.file("engines.log"), "-reportformat", "pdf", "-PDFLinks", "Yes",
                                   "-o", pdf},
                                  dir.path()).exit_code, 0);
  testsupport::RunResult links =
      testsupport::RunProgram({"/usr/bin/python3", script, "pdf", pdf});
  ASSERT_EQ(links.exit_code, 0) << "needs qpdf and poppler-utils\n" << links.out;
  // Each engine's row of both engine reports leads to a page where the
  // engine's caption heads its phrase table.
  std::istringstream lines(links.out);
  std::string line;
  std::map<std::string, int> followed;
  while (std::getline(lines, line)) {
    for (const char* engine : kEngineNames) {
      if (line.rfind(std::string("LINK ") + engine + "\t", 0) != 0) continue;
      ++followed[engine];
      EXPECT_NE(line.find("\tSearch Term Hits"), std::string::npos) << line;
    }
  }
  for (const char* engine : kEngineNames) EXPECT_EQ(followed[engine], 2) << engine << "\n" << links.out;
}
