// PDF reports of the real binary set as a typesetter would set them: page
// flow over whole fixture documents (tests/reports/pdf_flow.py over
// `pdftotext -bbox`), text inside the margins at large sizes, the split
// run's index, the language every document declares, and the corners of the
// page and banner options.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string kScripts = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/";
const std::string kSampleLog = std::string(XVLTX_SOURCE_DIR) + "/examples/access.log";
const std::string kVhostsLog = std::string(XVLTX_FIXTURES_DIR) + "/multi_vhosts.log";

std::string Tail(const std::string& out) {
  return out.size() > 2000 ? out.substr(out.size() - 2000) : out;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The PDFs below `folder`, its own and its subfolders'.
std::vector<std::string> PdfsBelow(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : testsupport::FilesIn(folder)) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) found.push_back(folder + "/" + name);
    for (const std::string& inner : testsupport::FilesIn(folder + "/" + name, ".pdf"))
      found.push_back(folder + "/" + name + "/" + inner);
  }
  return found;
}

std::string PdfInfo(const std::string& pdf) { return testsupport::RunProgram({"pdfinfo", pdf}).out; }

}  // namespace

// The sample, the sample in large text and a landscape split run over
// several domains: no heading ends a column, no help card leaves the room
// it fits in empty, no summary row starts a continued table, and no word
// runs past the right margin (40 points by default).
TEST(PdfFlow, WholeDocumentsFlowAsSet) {
  testsupport::TempDir dir;
  const struct {
    const char* name;
    std::vector<std::string> args;
  } runs[] = {
      {"sample", {kSampleLog}},
      {"large", {kSampleLog, "-PDFDataSize", "13", "-PDFColHeadingSize", "16", "-PDFTitleSize", "18"}},
      {"domains", {kVhostsLog, "-multivhosts", "-PDFPageWidth", "A4Landscape"}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const std::string folder = dir.file(run.name);
    std::vector<std::string> args = run.args;
    args.insert(args.end(), {"-reportformat", "pdf", "-o", folder + "/index.pdf"});
    const testsupport::RunResult result = testsupport::RunXvltx(args, dir.path());
    ASSERT_EQ(result.exit_code, 0) << Tail(result.out);
    const std::vector<std::string> pdfs = PdfsBelow(folder);
    ASSERT_FALSE(pdfs.empty());
    for (const std::string& pdf : pdfs) {
      SCOPED_TRACE(pdf);
      const testsupport::RunResult flow =
          testsupport::RunProgram({"/usr/bin/python3", kScripts + "pdf_flow.py", pdf, "20"});
      EXPECT_EQ(flow.exit_code, 0) << flow.out;
      EXPECT_TRUE(std::regex_search(flow.out, std::regex("LINES [1-9]"))) << flow.out;
      const testsupport::RunResult margin =
          testsupport::RunProgram({"/usr/bin/python3", kScripts + "pdf_bbox.py", pdf, "40"});
      EXPECT_EQ(margin.exit_code, 0) << margin.out.substr(0, 2000);
      // Every document says what it is and in which language.
      EXPECT_TRUE(Has(testsupport::ReadPdfDecoded(pdf), "/Lang (en)"));
    }
  }
}

// The named file of a split run is titled as the HTML index is and shows
// the Virtual Hosts graph that the HTML index page shows, above the links
// to the domains' documents.
TEST(PdfFlow, SplitRunIndexHasItsTitleAndVirtualHostsGraph) {
  testsupport::TempDir dir;
  const testsupport::RunResult run = testsupport::RunXvltx(
      {kVhostsLog, "-multivhosts", "-reportformat", "pdf", "-o", dir.file("out/index.pdf")},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  const std::string pdf = dir.file("out/index.pdf");
  const std::string html = testsupport::ReadFile(dir.file("out/VirtualHost.html"));
  ASSERT_TRUE(Has(html, "<img src=\"VirtualHost.gif\"")) << html.substr(0, 500);
  EXPECT_TRUE(std::regex_search(PdfInfo(pdf), std::regex("Title:\\s+Veltrax Riruzero Virtual Domain Report\n")))
      << PdfInfo(pdf);
  EXPECT_TRUE(Has(testsupport::ReadFile(dir.file("out/index.html")),
                  "<title>Veltrax Riruzero Virtual Domain Report</title>"));
  EXPECT_TRUE(Has(testsupport::ReadPdfDecoded(pdf), "/Lang (en)"));
  // The graph: its title and a legend entry per domain, drawn in colour
  // before the list of documents.
  const std::string text = testsupport::RunProgram({"pdftotext", "-layout", pdf, "-"}).out;
  const size_t graph = text.find("Virtual Hosts");
  std::smatch first;
  ASSERT_TRUE(std::regex_search(text, first, std::regex("1 +www\\.alpha\\.com"))) << text;
  const size_t list = static_cast<size_t>(first.position(0));
  ASSERT_NE(graph, std::string::npos) << text;
  EXPECT_LT(graph, list);
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 20);
  const testsupport::RunResult facts =
      testsupport::RunProgram({"/usr/bin/python3", kScripts + "check_pdf.py", pdf});
  std::smatch page;
  ASSERT_TRUE(std::regex_search(facts.out, page, std::regex("PAGE 1 ([0-9.]+) ([0-9.]+)"))) << facts.out;
  EXPECT_GT(std::stod(page[2]), 0.02) << facts.out;  // coloured bars, not text alone
}

// A paper named by either size option sets the whole page; -h states the
// real defaults; a banner file that cannot be used is a warning naming it,
// and the run goes on.
TEST(PdfOptions, PaperNamesAndUnusableBannersAreAsTold) {
  testsupport::TempDir dir;
  std::string log;
  for (int i = 0; i < 20; ++i)
    log += "10.0.0." + std::to_string(i % 4) + " - - [10/Oct/2026:13:00:" + (i < 10 ? "0" : "") +
           std::to_string(i) + " +0000] \"GET /p" + std::to_string(i % 3) +
           ".html HTTP/1.1\" 200 1200 \"-\" \"Mozilla/5.0\"\n";
  ASSERT_TRUE(testsupport::WriteFile(dir.file("a.log"), log));
  const struct {
    std::vector<std::string> option;
    const char* size;
  } papers[] = {
      {{"-PDFPageHeight", "A4Landscape"}, "842 x 595"},
      {{"-PDFPageHeight", "A4"}, "595 x 842"},
      {{"-PDFPageHeight", "USLetterLandscape"}, "792 x 612"},
      {{"-PDFPageWidth", "A4Landscape"}, "842 x 595"},
      {{"-PDFPageWidth", "A4Landscape", "-PDFPageHeight", "USLetter"}, "612 x 792"},
  };
  int n = 0;
  for (const auto& paper : papers) {
    const std::string pdf = dir.file("p" + std::to_string(++n) + ".pdf");
    std::vector<std::string> args = {dir.file("a.log"), "-reportformat", "pdf", "-o", pdf};
    args.insert(args.end(), paper.option.begin(), paper.option.end());
    const testsupport::RunResult run = testsupport::RunXvltx(args, dir.path());
    ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
    EXPECT_TRUE(Has(PdfInfo(pdf), std::string("Page size:       ") + paper.size))
        << paper.option.back() << "\n" << PdfInfo(pdf);
  }

  // -h states the defaults a run has: no page numbers unless asked.
  const testsupport::RunResult help = testsupport::RunXvltx({"-h"}, dir.path());
  EXPECT_TRUE(std::regex_search(help.out, std::regex("-PDFPageNumberingPosition X [^\n]*\\(default 0\\)\n")))
      << help.out.substr(0, 200);
  EXPECT_TRUE(std::regex_search(help.out, std::regex("-PDFPageHeight X [^\n]*\\(default 792\\)\n")));

  ASSERT_TRUE(testsupport::WriteFile(dir.file("notes.jpg"), "not a picture\n"));
  const struct {
    std::string file;
    const char* told;
  } banners[] = {
      {dir.file("missing.jpg"), "warning: banner file not used, pages have no banner: "},
      {dir.file("notes.jpg"), "warning: banner file not used, the built-in banner is shown: "},
  };
  for (const auto& banner : banners) {
    const std::string pdf = dir.file("b" + std::to_string(++n) + ".pdf");
    const testsupport::RunResult run = testsupport::RunXvltx(
        {dir.file("a.log"), "-reportformat", "pdf", "-PDFBannerFile", banner.file, "-o", pdf}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << Tail(run.out);
    EXPECT_TRUE(Has(run.out, banner.told + banner.file)) << Tail(run.out);
    // Told once, not for every page.
    EXPECT_EQ(run.out.find(banner.told), run.out.rfind(banner.told));
    EXPECT_TRUE(testsupport::FileExists(pdf));
  }
}
