// PDF runs of the real binary: command-line PDF options, links that lead
// somewhere, compressed files, and the named file of a split run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdf_test_images.h"
#include "support/test_support.h"

namespace {

// What tests/reports/pdf_links.py reports of a PDF.
struct PdfLinks {
  int pages = 0;
  std::string size;
  std::vector<std::string> images;
  std::map<std::string, int> kinds;  // link kind -> count
  std::vector<std::string> files;    // GoToR targets
  std::string raw;
};

PdfLinks ReadLinks(const std::string& path) {
  PdfLinks f;
  f.raw = testsupport::RunProgram({"/usr/bin/python3",
                                   std::string(XVLTX_SOURCE_DIR) + "/tests/reports/pdf_links.py",
                                   path})
              .out;
  std::istringstream in(f.raw);
  std::string tag;
  while (in >> tag) {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (tag == "PAGES") f.pages = std::stoi(rest);
    if (tag == "SIZE") f.size = rest;
    if (tag == "IMAGE") f.images.push_back(rest);
    if (tag == "LINK") {
      const std::string kind = rest.substr(0, rest.find(' '));
      ++f.kinds[kind];
      if (kind == "GoToR") f.files.push_back(rest.substr(6));
    }
  }
  return f;
}

bool IsPdf(const std::string& path) { return testsupport::ReadFile(path).rfind("%PDF-", 0) == 0; }

int QpdfCheck(const std::string& path) {
  return testsupport::RunProgram({"qpdf", "--check", path}).exit_code;
}

std::string Tail(const std::string& out) {
  return out.size() > 2000 ? out.substr(out.size() - 2000) : out;
}

const std::string kSampleLog = std::string(XVLTX_SOURCE_DIR) + "/examples/access.log";

}  // namespace

// Each PDF option takes its own value: the banner is read from the named
// file, the output goes where -o says, and a named paper sets both sides.
TEST(PdfOptions, CommandLineValuesStopAtTheNextOption) {
  testsupport::TempDir dir;
  ASSERT_TRUE(pdftest::WriteFlatJpeg(dir.file("b.jpg"), 200, 40, 0x3366CC));
  testsupport::RunResult run = testsupport::RunXvltx(
      {kSampleLog, "-reportformat", "pdf", "-PDFBannerFile", dir.file("b.jpg"), "-o",
       dir.file("r.pdf"), "-PDFPageWidth", "A4Landscape"},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  ASSERT_TRUE(IsPdf(dir.file("r.pdf"))) << Tail(run.out);
  EXPECT_EQ(QpdfCheck(dir.file("r.pdf")), 0);
  const PdfLinks f = ReadLinks(dir.file("r.pdf"));
  EXPECT_EQ(f.size, "842 595") << f.raw;
  EXPECT_NE(std::find(f.images.begin(), f.images.end(), "b.jpg"), f.images.end()) << f.raw;
}

// With links on, every annotation has a destination, and the internal ones
// (weekday names, search engines) lead to pages of the document.
TEST(PdfLinksE2E, EveryLinkLeadsSomewhere) {
  testsupport::TempDir dir;
  testsupport::RunResult run = testsupport::RunXvltx(
      {kSampleLog, "-reportformat", "pdf", "-PDFLinks", "Yes", "-o", dir.file("r.pdf")},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  const PdfLinks f = ReadLinks(dir.file("r.pdf"));
  EXPECT_EQ(f.kinds.count("NONE"), 0u) << f.raw;
  EXPECT_GE(f.kinds.count("Dest") ? f.kinds.at("Dest") : 0, 7) << f.raw;  // the seven weekdays
  EXPECT_GT(f.kinds.count("URI") ? f.kinds.at("URI") : 0, 0) << f.raw;
}

// A year and a half of hits: Flate streams make the file far smaller than
// the same report written plain, and both pass qpdf.
TEST(PdfCompression, LongLogGivesAFileFourTimesSmaller) {
  testsupport::TempDir dir;
  std::string log;
  const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 18; ++m)
    for (int day = 1; day <= 28; ++day)
      for (int h = 0; h < 24; h += 5) {
        char line[256];
        snprintf(line, sizeof line,
                 "10.1.%d.%d - - [%02d/%s/%d:%02d:%02d:00 +0000] \"GET /p%d.html HTTP/1.1\" "
                 "%d %d \"-\" \"Mozilla/5.0\"\n",
                 m, day, day, months[m % 12], 2009 + m / 12, h, day, (day * h) % 30,
                 h == 20 ? 404 : 200, 1000 + day * h);
        log += line;
      }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("long.log"), log));
  size_t sizes[2] = {};
  for (const char* setting : {"Yes", "No"}) {
    const std::string out = dir.file(std::string("r") + setting + ".pdf");
    testsupport::RunResult run = testsupport::RunXvltx(
        {dir.file("long.log"), "-reportformat", "pdf", "-PDFCompression", setting, "-o", out},
        dir.path());
    ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
    EXPECT_EQ(QpdfCheck(out), 0) << setting;
    const std::string bytes = testsupport::ReadFile(out);
    EXPECT_EQ(bytes.find("/FlateDecode") != std::string::npos, setting[0] == 'Y');
    sizes[setting[0] == 'Y'] = bytes.size();
  }
  EXPECT_LT(sizes[1] * 4, sizes[0]) << sizes[1] << " vs " << sizes[0];
}

// Words of a PDF as pdftotext -bbox places them.
struct PdfWord {
  int page;
  double pageWidth, xMax, height;
  std::string text;
};

std::vector<PdfWord> ReadWords(const std::string& path) {
  const std::string html = testsupport::RunProgram({"pdftotext", "-bbox", path, "-"}).out;
  static const std::regex kPage(R"re(<page width="([\d.]+)")re");
  static const std::regex kWord(
      R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  int page = 0;
  double width = 0;
  std::istringstream in(html);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, kPage)) {
      ++page;
      width = std::stod(m[1]);
    } else if (std::regex_search(line, m, kWord)) {
      words.push_back({page, width, std::stod(m[2]), std::stod(m[3]) - std::stod(m[1]), m[4]});
    }
  }
  return words;
}

// URLs of 300 to 20,000 characters: wrapped, every table keeps its text
// inside its right edge; not wrapped, the text is cut at a readable size and
// no heading loses a letter.
TEST(PdfLongText, TablesKeepTextInsideTheirEdge) {
  testsupport::TempDir dir;
  std::string log;
  int second = 0;
  // A log line holds at most 10,239 characters: the longest path is read
  // whole, the 20,000 one must not break anything.
  const int lengths[] = {300, 1500, 6000, 10000, 20000};
  for (int day = 2; day <= 3; ++day)
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k <= i; ++k) {
        std::string path = "/";
        while (static_cast<int>(path.size()) < lengths[i]) path += "seg" + std::to_string(i) + "-";
        char head[128];
        snprintf(head, sizeof head, "10.0.%d.%d - - [0%d/Nov/2026:10:%02d:%02d +0000] \"GET ", day,
                 k, day, second / 60 % 60, second % 60);
        log += head + path + ".html HTTP/1.1\" 200 1000 \"http://ref.example" + path.substr(0, 100) +
               "\" \"Mozilla/5.0\"\n";
        second += 7;
      }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("long.log"), log));
  const double rightMargin = 40;  // the default
  for (const char* wrap : {"Yes", "No"}) {
    const std::string out = dir.file(std::string("r") + wrap + ".pdf");
    testsupport::RunResult run = testsupport::RunXvltx(
        {dir.file("long.log"), "-reportformat", "pdf", "-PDFTextWrap", wrap, "-o", out},
        dir.path());
    ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
    const std::vector<PdfWord> words = ReadWords(out);
    ASSERT_GT(words.size(), 100u) << "pdftotext (poppler-utils) must be installed";
    bool pathShown = false;
    for (const PdfWord& w : words) {
      EXPECT_LE(w.xMax, w.pageWidth - rightMargin + 0.5)
          << wrap << " page " << w.page << ": " << w.text.substr(0, 60);
      pathShown = pathShown || w.text.find("seg3-seg3") != std::string::npos;  // 10,000 long
      if (wrap[0] == 'N') {
        // Times text of 6 pt is 5.4 high.
        EXPECT_GE(w.height, 5.3) << "page " << w.page << ": " << w.text.substr(0, 60);
        for (const char* cut : {"Hit", "Sessio", "Mea", "Vis", "Byt"})
          EXPECT_NE(w.text, cut) << "page " << w.page;
      }
    }
    EXPECT_TRUE(pathShown) << wrap;
  }
}

// A split run's named file is a PDF index whose links open each domain's
// document; the HTML list pages keep .html names.
TEST(PdfSplitRun, NamedFileIsAPdfIndexOfTheDomains) {
  testsupport::TempDir dir;
  testsupport::RunResult run = testsupport::RunXvltx(
      {std::string(XVLTX_FIXTURES_DIR) + "/multi_vhosts.log", "-multidomains",
       "-reportformat", "pdf", "-o", dir.file("out/x.pdf")},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  ASSERT_TRUE(IsPdf(dir.file("out/x.pdf"))) << Tail(run.out);
  EXPECT_EQ(QpdfCheck(dir.file("out/x.pdf")), 0);
  const PdfLinks f = ReadLinks(dir.file("out/x.pdf"));
  ASSERT_FALSE(f.files.empty()) << f.raw;
  EXPECT_EQ(f.kinds.size(), 1u) << f.raw;  // only links to the domains' files
  for (const std::string& file : f.files) {
    EXPECT_TRUE(IsPdf(dir.file("out/" + file))) << file;
    EXPECT_EQ(QpdfCheck(dir.file("out/" + file)), 0) << file;
  }
  // No other file is named .pdf unless it is one.
  std::vector<std::string> pending = {dir.file("out")};
  int pdfs = 0;
  while (!pending.empty()) {
    const std::string folder = pending.back();
    pending.pop_back();
    for (const std::string& name : testsupport::FilesIn(folder)) {
      const std::string path = folder + "/" + name;
      if (!testsupport::FilesIn(path).empty()) pending.push_back(path);
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
        ++pdfs;
        EXPECT_TRUE(IsPdf(path)) << path;
      }
    }
  }
  EXPECT_EQ(pdfs, static_cast<int>(f.files.size()) + 1);
}
