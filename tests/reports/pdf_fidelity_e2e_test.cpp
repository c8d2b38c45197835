// PDF reports show what the HTML shows: every help card with its icons, log
// text as logged and measured with the widths of the glyphs drawn, each
// session listing once, and links that all lead somewhere.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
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

// "NAME n" lines of a checker's output.
std::map<std::string, int> Counts(const std::string& out) {
  std::map<std::string, int> counts;
  std::istringstream in(out);
  std::string name;
  int n;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (fields >> name >> n) counts[name] = n;
  }
  return counts;
}

// No image object without pixels, and three icons on every help card.
void ExpectCardsWithIcons(const std::string& pdf) {
  SCOPED_TRACE(pdf);
  testsupport::RunResult r = testsupport::RunProgram({"/usr/bin/python3", kScripts + "pdf_images.py", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "EMPTY")) << r.out;
  std::map<std::string, int> c = Counts(r.out);
  EXPECT_GT(c["CARDS"], 10) << r.out;
  EXPECT_EQ(c["ICONS"], 3 * c["CARDS"]) << r.out;
  EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", pdf}).exit_code, 0);
}

std::string LogLine(const std::string& url, const std::string& client = "10.0.0.1",
                    int second = 0) {
  char time[64];
  std::snprintf(time, sizeof time, "[10/Oct/2026:13:%02d:%02d +0000]", second / 60 % 60,
                second % 60);
  return client + " - - " + time + " \"GET " + url + " HTTP/1.1\" 200 " +
         std::to_string(1000 + second) + " \"-\" \"Mozilla/5.0\"\n";
}

// Log text of every kind a name can hold: UTF-8 accents, a long run of a
// wide letter, a Latin-1 byte, control bytes, CJK, entity-like text, and
// two long addresses that differ only at their end.
std::string HostileLog() {
  const std::string longBase = "/long/" + [] {
    std::string s;
    for (int i = 0; i < 900; ++i) s += "abcdefghij";
    return s;
  }();
  std::string wide = "/";
  for (int i = 0; i < 200; ++i) wide += "\xC3\x9C";  // U with diaeresis
  const std::vector<std::pair<std::string, int>> urls = {
      {"/caf\xC3\xA9/na\xC3\xAFve.html", 3},
      {wide, 2},
      {"/latin1/caf\xE9.html", 2},
      {"/ctl/a\x01" "b\x1f" "c.html", 2},
      {"/cjk/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.html", 2},
      {"/ent/a&lt;b&nbsp;c&trade;d&#26085;.html", 2},
      {longBase + "-one", 3},
      {longBase + "-two", 2},
  };
  std::string log;
  int second = 0;
  for (const auto& [url, times] : urls)
    for (int i = 0; i < times; ++i) log += LogLine(url, "10.0.0.1", second++);
  for (int i = 0; i < 5; ++i) log += LogLine("/plain/index.html", "10.0.0.2", second++);
  return log;
}

}  // namespace

// Help-card icons are in every document: a single-domain run and each
// domain of a split run, the first one included.
TEST(PdfFidelity, EveryHelpCardHasItsIcons) {
  testsupport::TempDir dir;
  testsupport::RunResult run = testsupport::RunXvltx(
      {kSampleLog, "-reportformat", "pdf", "-o", dir.file("r.pdf")}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  ExpectCardsWithIcons(dir.file("r.pdf"));

  testsupport::RunResult split = testsupport::RunXvltx(
      {kVhostsLog, "-multivhosts", "-reportformat", "pdf", "-o", dir.file("s/index.pdf")},
      dir.path());
  ASSERT_EQ(split.exit_code, 0) << Tail(split.out);
  int documents = 0;
  for (const std::string& folder : testsupport::FilesIn(dir.file("s"))) {
    const std::string pdf = dir.file("s/" + folder + "/index.pdf");
    if (!testsupport::FileExists(pdf)) continue;
    ++documents;
    ExpectCardsWithIcons(pdf);
  }
  EXPECT_GE(documents, 2);
}

// Every byte value and character is measured as drawn: with and without
// wrapping no word ends past the right margin or prints over a neighbour.
// The text is the log's: literal, bad bytes as \xNN, what the fonts lack
// escaped, and long addresses cut so that they stay apart.
TEST(PdfFidelity, LogTextStaysInItsColumnAndReadsAsLogged) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("hostile.log"), HostileLog()));
  for (const char* wrap : {"0", "1"}) {
    SCOPED_TRACE(std::string("wrap ") + wrap);
    const std::string pdf = dir.file(std::string("r") + wrap + ".pdf");
    testsupport::RunResult run = testsupport::RunXvltx(
        {dir.file("hostile.log"), "-reportformat", "pdf", "-PDFTextWrap", wrap, "-o", pdf},
        dir.path());
    ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
    EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", pdf}).exit_code, 0);
    testsupport::RunResult boxes =
        testsupport::RunProgram({"/usr/bin/python3", kScripts + "pdf_bbox.py", pdf, "40"});
    EXPECT_EQ(boxes.exit_code, 0) << Tail(boxes.out);
    EXPECT_GT(Counts(boxes.out)["WORDS"], 1000) << Tail(boxes.out);

    const std::string text = testsupport::RunProgram({"pdftotext", "-raw", pdf, "-"}).out;
    for (const char* shown : {"/caf\xC3\xA9/na\xC3\xAFve.html", "/latin1/caf\\xe9.html",
                              "/ctl/a\\x01b\\x1fc.html", "/cjk/\\u65e5\\u672c\\u8a9e.html",
                              "/ent/a&lt;b&nbsp;c&trade;d&#26085;.html"})
      EXPECT_TRUE(Has(text, shown)) << shown;
    EXPECT_FALSE(Has(text, "caf\xC3\x83\xC2\xA9")) << "mojibake";
    if (std::string(wrap) == "0") {
      EXPECT_TRUE(Has(text, "...")) << "long names are cut with an ellipsis";
      EXPECT_TRUE(Has(text, "ghij-one")) << "the kept end is the name's own";
      EXPECT_TRUE(Has(text, "ghij-two"));
    }
  }
}

// Each visitor's listing is printed once, though the visitor is in several
// tables, and listing text is the log's.
TEST(PdfFidelity, EachSessionListingIsPrintedOnce) {
  testsupport::TempDir dir;
  std::string log;
  for (int i = 0; i < 6; ++i) {
    log += LogLine("/caf\xC3\xA9/page" + std::to_string(i) + ".html", "10.0.0.7", i * 60);
    log += LogLine("/ctl/\x01x.html", "10.0.0.8", i * 60 + 1);
    // A signed-in visitor whose name has characters of both encodings' top rows.
    std::string user = LogLine("/u.html", "10.0.0.9", i * 60 + 2);
    user.replace(user.find(" - - "), 5, " - jos\xC3\xA9\xE2\x82\xAC ");
    log += user;
  }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("visits.log"), log));
  testsupport::RunResult run = testsupport::RunXvltx(
      {dir.file("visits.log"), "-reportformat", "pdf", "-o", dir.file("r.pdf")}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  const std::string text = testsupport::RunProgram({"pdftotext", "-raw", dir.file("r.pdf"), "-"}).out;
  for (const char* visitor : {"10.0.0.7", "10.0.0.8"}) {
    const std::string heading = std::string("Session listing for ") + visitor + ",";
    size_t count = 0;
    for (size_t at = text.find(heading); at != std::string::npos; at = text.find(heading, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << visitor;
  }
  EXPECT_TRUE(Has(text, "/caf\xC3\xA9/page3.html"));
  EXPECT_TRUE(Has(text, "/ctl/\\x01x.html"));
  EXPECT_TRUE(Has(text, "Session listing for jos\xC3\xA9\xE2\x82\xAC,"));
  // The bookmark of the listing reads as the name does.
  const std::string facts = testsupport::RunProgram(
      {"/usr/bin/python3", kScripts + "check_pdf.py", dir.file("r.pdf")}).out;
  EXPECT_TRUE(Has(facts, "\tjos\xC3\xA9\xE2\x82\xAC\n")) << facts.substr(0, 3000);
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/python3", kScripts + "pdf_bbox.py",
                                     dir.file("r.pdf"), "40"}).exit_code, 0);
}

// A PDF option value the key cannot take stops a command-line run (status
// 1, the option named) and is warned of, with file and line, in a settings
// file.
TEST(PdfFidelity, BadOptionValuesAreTold) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("a.log"), LogLine("/index.html")));
  for (const std::vector<std::string>& option :
       {std::vector<std::string>{"-PDFTitleSize", "99"}, {"-PDFTextWrap", "maybe"},
        {"-PDFDataColor", "0xZZ"}, {"-PDFPageWidth", "Tabloid"}}) {
    std::vector<std::string> args = {dir.file("a.log"), "-reportformat", "pdf", "-o",
                                     dir.file("c.pdf")};
    args.insert(args.end(), option.begin(), option.end());
    testsupport::RunResult run = testsupport::RunXvltx(args, dir.path());
    EXPECT_EQ(run.exit_code, 1) << option[0] << Tail(run.out);
    EXPECT_TRUE(Has(run.out, "bad value for option " + option[0])) << Tail(run.out);
  }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("s.vxs"), "#Veltrax settings\nPDFTitleSize 99\n"));
  testsupport::RunResult run = testsupport::RunXvltx(
      {"-settingsfile", dir.file("s.vxs"), dir.file("a.log"), "-reportformat", "pdf", "-o",
       dir.file("f.pdf")},
      dir.path());
  EXPECT_EQ(run.exit_code, 0) << Tail(run.out);
  // Told with the file and line, as the reader tells its other lines.
  EXPECT_TRUE(Has(run.out, dir.file("s.vxs") + ":2: bad value, default used (PDFTitleSize 99)"))
      << Tail(run.out);
  EXPECT_TRUE(testsupport::FileExists(dir.file("f.pdf")));
}

namespace {

// Every link of a written PDF leads somewhere: a page of its own, or a file
// beside it; with `uri` false there is no address link at all.
void ExpectPdfLinksLead(const std::string& folder, const std::string& name, bool uri) {
  SCOPED_TRACE(folder + "/" + name);
  testsupport::RunResult r = testsupport::RunProgram(
      {"/usr/bin/python3", kScripts + "pdf_links.py", folder + "/" + name});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::istringstream in(r.out);
  std::string tag, kind, target;
  while (in >> tag) {
    if (tag != "LINK") {
      std::getline(in, target);
      continue;
    }
    in >> kind;
    std::getline(in, target);
    if (!target.empty() && target[0] == ' ') target.erase(0, 1);
    EXPECT_NE(kind, "NONE");
    if (kind == "Dest" || kind == "GoTo") {
      EXPECT_NE(target, "0") << kind;
    }
    if (kind == "URI") {
      EXPECT_TRUE(uri) << target;
    }
    if (kind == "GoToR") {
      const size_t slash = name.rfind('/');
      const std::string base = slash == std::string::npos ? "" : name.substr(0, slash + 1);
      EXPECT_TRUE(testsupport::FileExists(folder + "/" + base + target)) << target;
    }
  }
}

// The PDFs below `folder` (its own and its subfolders').
std::vector<std::string> PdfsBelow(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : testsupport::FilesIn(folder)) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) found.push_back(name);
    for (const std::string& inner : testsupport::FilesIn(folder + "/" + name, ".pdf"))
      found.push_back(name + "/" + inner);
  }
  return found;
}

}  // namespace

// Single, multi-domain and split runs: every link of every PDF, and of the
// HTML list pages written beside them, has a target.
TEST(PdfFidelity, EveryLinkOfEveryFileLeadsSomewhere) {
  testsupport::TempDir dir;
  struct Run {
    std::vector<std::string> args;
    bool links;
    bool listPages;
  } runs[] = {
      {{kSampleLog, "-PDFLinks", "Yes"}, true, false},
      {{kSampleLog, "-PDFLinks", "No"}, false, false},
      {{kVhostsLog, "-multivhosts", "-PDFLinks", "Yes"}, true, true},
      {{kVhostsLog, "-multimonths", "-PDFLinks", "Yes"}, true, true},
  };
  int n = 0;
  for (Run& run : runs) {
    const std::string folder = dir.file("run" + std::to_string(++n));
    std::vector<std::string> args = run.args;
    args.insert(args.end(), {"-reportformat", "pdf", "-o", folder + "/index.pdf"});
    testsupport::RunResult result = testsupport::RunXvltx(args, dir.path());
    ASSERT_EQ(result.exit_code, 0) << Tail(result.out);
    const std::vector<std::string> pdfs = PdfsBelow(folder);
    EXPECT_EQ(pdfs.size() > 1, run.listPages) << folder;
    for (const std::string& pdf : pdfs) ExpectPdfLinksLead(folder, pdf, run.links);
    if (!run.listPages) continue;
    testsupport::RunResult walk = testsupport::RunProgram(
        {"/usr/bin/python3", kScripts + "walk_links.py", folder, folder + "/index.html"});
    EXPECT_FALSE(Has(walk.out, "dead ")) << walk.out;
    EXPECT_TRUE(Has(walk.out, "pages walked")) << walk.out;
  }
}

// Each search engine's row leads to that engine's own phrase table, written
// after the engines' table as in the HTML.
TEST(PdfFidelity, SearchEngineLinksLeadToTheirPhraseTables) {
  testsupport::TempDir dir;
  const char* referrers[] = {"http://www.google.com/search?q=red+shoes",
                             "http://search.yahoo.com/search?p=green+tea",
                             "http://www.altavista.com/web/results?q=old+maps"};
  std::string log;
  for (int i = 0; i < 30; ++i) {
    std::string line = LogLine("/p" + std::to_string(i % 5) + ".html", "10.0.1." + std::to_string(i % 7), i);
    line.replace(line.find("\"-\""), 3, std::string("\"") + referrers[i % 3] + "\"");
    log += line;
  }
  ASSERT_TRUE(testsupport::WriteFile(dir.file("search.log"), log));
  const std::string pdf = dir.file("r.pdf");
  ASSERT_EQ(testsupport::RunXvltx({dir.file("search.log"), "-reportformat", "pdf", "-PDFLinks",
                                   "Yes", "-o", pdf},
                                  dir.path()).exit_code, 0);
  // The pages of the engines' report, from the outline.
  testsupport::RunResult outline = testsupport::RunProgram(
      {"/usr/bin/python3", kScripts + "check_pdf.py", pdf});
  int first = 0, next = 0;
  std::istringstream lines(outline.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("OUTLINE ", 0) != 0) continue;
    const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    const int page = std::stoi(line.substr(tab + 1, tab2 - tab - 1));
    const std::string title = line.substr(tab2 + 1);
    if (title == "Search Engines") first = page;
    if (title == "Search Engines History") next = page;
  }
  ASSERT_GT(first, 0) << outline.out;
  ASSERT_GT(next, first);
  const std::string text =
      testsupport::RunProgram({"pdftotext", "-f", std::to_string(first), "-l", std::to_string(next - 1), pdf, "-"}).out;
  for (const char* engine : {"Google (google.com)", "Yahoo! (search.yahoo.com)", "AltaVista (altavista.com)"}) {
    size_t count = 0;
    for (size_t at = text.find(engine); at != std::string::npos; at = text.find(engine, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << engine << ": its row and its phrase table";
  }
  testsupport::RunResult links = testsupport::RunProgram({"/usr/bin/python3", kScripts + "pdf_links.py", pdf});
  int intoReport = 0;
  std::istringstream in(links.out);
  while (std::getline(in, line)) {
    int page = 0;
    if (std::sscanf(line.c_str(), "LINK Dest %d", &page) == 1 && page >= first && page < next) ++intoReport;
  }
  EXPECT_GE(intoReport, 3) << links.out;
}

// On landscape pages (two text columns, shrunk graphs) no text is drawn
// below 6 pt: tables, listings and graphs alike.
TEST(PdfFidelity, LandscapeTextIsAtLeastSixPoints) {
  testsupport::TempDir dir;
  const std::string pdf = dir.file("l.pdf");
  testsupport::RunResult run = testsupport::RunXvltx(
      {kSampleLog, "-reportformat", "pdf", "-PDFPageWidth", "A4Landscape", "-o", pdf}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << Tail(run.out);
  const std::string streams = testsupport::ReadPdfDecoded(pdf);
  ASSERT_FALSE(streams.empty());
  int shown = 0;
  double size = 0;
  for (size_t at = 0; at < streams.size();) {
    const size_t tf = streams.find(" Tf", at);
    const size_t tj = streams.find(")Tj", at);
    if (tf == std::string::npos && tj == std::string::npos) break;
    if (tf < tj) {
      const size_t start = streams.find_last_of(" \r\n", tf - 1) + 1;
      size = std::atof(streams.substr(start, tf - start).c_str());
      at = tf + 3;
      continue;
    }
    const size_t open = streams.rfind('(', tj);
    if (open != std::string::npos && tj > open + 1) {
      ++shown;
      EXPECT_GE(size, 6.0) << streams.substr(open, std::min<size_t>(tj - open, 60));
      if (size < 6.0) break;
    }
    at = tj + 3;
  }
  EXPECT_GT(shown, 1000);
}
