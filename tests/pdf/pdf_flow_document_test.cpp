// Whole documents through the text flow, images, tables and help cards,
// checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "pdf/pdf_help_section.h"
#include "pdf/pdf_table_layout.h"
#include "pdf_test_driver.h"
#include "pdf_test_images.h"
#include "settings/lang_strings.h"
#include "support/test_support.h"

using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

// Landscape gives the two-column layout that most tests here rely on; portrait uses the default
// setup. An empty banner name switches the banner off, and a name too long for the fixed array is
// cut by snprintf.
PDFPageSetup Page(bool landscape, int numbering, const std::string& banner = "") {
  PDFPageSetup page = landscape ? PDFPageSetup(792, 612, 60, 40, 40, 20, 20, 20, 20, 1, "", 5, 0, 0)
                                : DefaultPDFPageSetup();
  page.PDFPageNumberingPosition = numbering;
  page.PDFShowBanner = banner.empty() ? 0 : 1;
  std::snprintf(page.PDFBannerFile, sizeof page.PDFBannerFile, "%s", banner.c_str());
  return page;
}

// Uses EXPECT, so a test goes on to its own checks after a validity failure. The checker results
// are copied out only when the caller passes a place for them.
void ExpectValid(const std::string& path, pdftest::Check* out = nullptr) {
  pdftest::Check c = pdftest::RunCheckers(path);
  EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
  if (out) *out = c;
}

// Without -layout, pdftotext gives text in reading order, so column 1 comes before column 2. The
// checks on the order of lines depend on that.
std::string PlainText(const std::string& path) {
  return RunProgram({"pdftotext", path, "-"}).out;
}

// Lines of `pdfimages -list` after its two heading lines.
std::vector<std::string> ImageList(const std::string& path) {
  std::string out = RunProgram({"pdfimages", "-list", path}).out;
  std::vector<std::string> lines;
  size_t pos = 0;
  int n = 0;
  while (pos < out.size()) {
    size_t eol = out.find('\n', pos);
    // The last line may lack a newline; without this, pos would wrap round to 0 and the loop would
    // not end.
    if (eol == std::string::npos) eol = out.size();
    if (n++ >= 2) lines.push_back(out.substr(pos, eol - pos));
    pos = eol + 1;
  }
  return lines;
}

// One page rendered at 72 dpi (one pixel a point), read back as PPM.
struct Raster {
  // Width stays 0 when no rendered file could be read. Callers check it before using At, which
  // does no bounds check.
  int width = 0, height = 0;
  std::string pixels;
  // Returns the pixel as 0xRRGGBB, counting y from the top. On a 612 wide page, At(10, 2) reads
  // from byte (2 * 612 + 10) * 3 = 3702. The unsigned casts stop samples above 127 from becoming
  // negative and spoiling the OR.
  int At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (static_cast<unsigned char>(pixels[i]) << 16) |
           (static_cast<unsigned char>(pixels[i + 1]) << 8) | static_cast<unsigned char>(pixels[i + 2]);
  }
};
Raster Render(const std::string& pdf, int page, const TempDir& dir) {
  std::string base = dir.file("render" + std::to_string(page));
  // With -singlefile the page number is not added to the output name, so the result is exactly
  // base.ppm.
  RunProgram({"pdftoppm", "-r", "72", "-f", std::to_string(page), "-l", std::to_string(page),
              "-singlefile", pdf, base});
  std::string bytes = testsupport::ReadFile(base + ".ppm");
  Raster r;
  int maxval = 0, consumed = 0;
  // %n stores how many characters were read and is not counted in the result, hence 3. One more
  // byte is skipped below: the single whitespace between the header and the samples.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &consumed) == 3) {
    r.pixels = bytes.substr(consumed + 1);
  }
  return r;
}

std::vector<PDFCellLine> Lines(PDFDocument& doc, const std::string& text) {
  std::vector<PDFCellLine> lines;
  doc.font->SplitStyledRuns(text, doc.ScaledDataSize(), 0, lines);
  return lines;
}

// Fills a three-column table, leaving the drawing to WriteTable. Row r = 4 becomes "5",
// "/page4.html" and "996", so each row can be found again in the extracted text. A longCell
// replaces the page name of row 0 only.
void FillTable(PDFDocument& doc, const std::string& title, int rows,
               const std::string& longCell = "") {
  PDFTableLayout& t = *doc.tableLayout;
  t.title = title;
  const char* headings[] = {"Rank", "Requested page", "Hits"};
  for (int c = 0; c < 3; ++c)
    t.headings[c] = PDFTableColumn(headings[c], doc.font->StringWidth(headings[c], doc.ScaledHeadingSize(), 1), 2);
  for (int r = 0; r < rows; ++r) {
    t.SetCellLines(0, r, Lines(doc, std::to_string(r + 1)), 4);
    std::string page = r == 0 && !longCell.empty() ? longCell : "/page" + std::to_string(r) + ".html";
    t.SetCellLines(1, r, Lines(doc, page), 0);
    t.SetCellLines(2, r, Lines(doc, std::to_string(1000 - r)), 4);
  }
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(PDFFlowDocument, TextFlowsOverColumnsAndPagesWithNumbersAndBuiltInBanner) {
  TempDir dir;
  // A banner file that is not a JPEG: the built-in banner takes over.
  std::string banner = dir.file("my banner.jpg");
  ASSERT_TRUE(testsupport::WriteFile(banner, "not a picture"));
  std::string path = dir.file("flow.pdf");
  PDFDocument doc(Page(true, 1, banner), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.textQueue.push_back({"Section one", 0, kAdvanceOutlineTitle, 0, 9, 0});
  doc.AddHeadingLine("Summary of the period");
  for (int i = 0; i < 300; ++i) {
    if (i % 50 == 0) doc.AddSubHeadingLine("Block " + std::to_string(i / 50));
    std::string value = "value " + std::to_string(i);
    doc.AddLabelValueLine("Label " + std::to_string(i), &value);
  }
  // Everything above was only queued; this call lays it out, begins pages as needed and empties
  // the queue.
  doc.WriteTextLines(doc.textQueue, 0, 0);
  EXPECT_TRUE(doc.textQueue.empty());
  EXPECT_GE(doc.pageCount, 3);
  // Kept for the checks below, as Close resets the document.
  const int pages = doc.pageCount;
  ASSERT_EQ(doc.Close(), 1);

  pdftest::Check check;
  ExpectValid(path, &check);
  const std::string text = PlainText(path);
  // In order, across the columns.
  size_t last = text.find("Summary of the period");
  ASSERT_NE(last, std::string::npos);
  for (int i : {0, 49, 50, 120, 299}) {
    // The newline makes the match a whole label, so that a number is not mistaken for the start of
    // a longer one. The search begins at the front each time, and the comparison with last proves
    // the order.
    size_t at = text.find("Label " + std::to_string(i) + "\n");
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_GT(at, last) << i;
    last = at;
  }
  EXPECT_NE(text.find("value 299"), std::string::npos);
  // Numbers from the second page on, two per column; the first page's
  // columns (1 and 2) carry none.
  EXPECT_EQ(text.find("--- Page 2 ---"), std::string::npos);
  EXPECT_NE(text.find("--- Page 3 ---"), std::string::npos);
  // Numbers count columns, so page p holds 2p - 1 and 2p: page 2 has 3 and 4. The first column of
  // the last page is tested, because the second may not have been reached.
  EXPECT_NE(text.find("--- Page " + std::to_string(pages * 2 - 1) + " ---"), std::string::npos);
  // The built-in banner on every column: a 600 x 60 indexed image.
  std::vector<std::string> images = ImageList(path);
  ASSERT_FALSE(images.empty());
  for (const std::string& line : images) {
    EXPECT_NE(line.find(" 600    60  index"), std::string::npos) << line;
  }
  // The placement that found the banner file unusable places nothing; every
  // later column has the built-in banner.
  EXPECT_GE(images.size(), static_cast<size_t>(pages * 2 - 2));
  // rfind with position 0 tests only the start of the line, here the page column. The first banner
  // listed must be on page 1, so the built-in one takes over before that page is done.
  EXPECT_EQ(images.front().rfind("   1 ", 0), 0u) << images.front();
  // The outline entry names the first page.
  std::string bytes = testsupport::ReadFile(path);
  EXPECT_NE(bytes.find("/Title (Section one)"), std::string::npos);
}

TEST(PDFFlowDocument, PageNumberPositions) {
  struct Case {
    int position;
    std::vector<std::string> texts;
  };
  // Position 2 prints at both top and bottom, 4 only at the top and 5 only at the bottom, as the
  // ink checks below confirm.
  const Case cases[] = {{2, {"Page 3", "Page 4"}}, {4, {"Page 3"}}, {5, {"--- Page 3 ---"}}};
  for (const Case& c : cases) {
    PDFHelveticaFont font("Helvetica", 9, 4);
    TempDir dir;
    std::string path = dir.file("n.pdf");
    PDFDocument doc(Page(true, c.position), PDFTableStyle());
    ASSERT_EQ(doc.Open(path.c_str()), 1);
    for (int i = 0; i < 200; ++i) doc.AddLabelValueLine("Line " + std::to_string(i), nullptr);
    doc.WriteTextLines(doc.textQueue, 0, 0);
    ASSERT_EQ(doc.Close(), 1);
    ExpectValid(path);
    const std::string text = PlainText(path);
    for (const std::string& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << c.position << t;
    // Bottom-only numbers stand in the bottom margin; top ones in the top margin.
    Raster r = Render(path, 2, dir);
    ASSERT_GT(r.width, 0);
    bool inkTop = false, inkBottom = false;
    // Body text starts at y = 40, so ink above that can only come from the page number. The same
    // holds for the last 14 rows, 598 to 611.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < r.width; ++x) inkTop |= r.At(x, y) != 0xFFFFFF;
    for (int y = 612 - 14; y < 612; ++y)
      for (int x = 0; x < r.width; ++x) inkBottom |= r.At(x, y) != 0xFFFFFF;
    EXPECT_EQ(inkTop, c.position != 5) << c.position;
    EXPECT_EQ(inkBottom, c.position != 4) << c.position;
  }
}

TEST(PDFFlowDocument, LongLoggedUrlAndTallLinesStillEnd) {
  TempDir dir;
  // The start is 20 characters long and grows by 10 at a time to exactly 20000, with no space at
  // which a line could be broken.
  std::string url = "http://example.test/";
  while (url.size() < 20000) url += "abcdefghij";
  std::string path = dir.file("url.pdf");
  PDFTableStyle style;
  style.PDFTextWrap = 1;
  PDFDocument doc(Page(false, 1), style);
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.AddLabelValueLine(url, &url);
  // An advance of 5000 points is taller than any page here. Starting a new page can never make it
  // fit, so the writer has to place it anyway and go on to the next entry.
  doc.textQueue.push_back({"tall line", 0, 5000, 0, 9, 0});
  doc.textQueue.push_back({"after the tall line", 0, 12, 0, 9, 0});
  doc.WriteTextLines(doc.textQueue, 0, 0);
  // The same URL as a table cell with wrapping on.
  FillTable(doc, "Pages", 3, url);
  doc.WriteTable(3, "Continued on next page ...", "... continued from previous page.", "Pages", 1);
  doc.ResetTableLayout();
  // A generous upper limit that catches needless page breaks; a layout that kept starting pages
  // for the tall line would not get this far.
  EXPECT_LT(doc.pageCount, 80);
  ASSERT_EQ(doc.Close(), 1);
  ExpectValid(path);
  const std::string text = PlainText(path);
  EXPECT_NE(text.find("after the tall line"), std::string::npos);
  EXPECT_NE(text.find("/page2.html"), std::string::npos);
}

TEST(PDFFlowDocument, GraphImagesAndBannerFromJpeg) {
  TempDir dir;
  std::string rgb = dir.file("graph.jpg");
  std::string grey = dir.file("grey.jpg");
  std::string damaged = dir.file("damaged.jpg");
  std::string banner = dir.file("site banner.jpg");
  ASSERT_TRUE(pdftest::WriteFlatJpeg(rgb, 600, 400, 0xCC2222));
  ASSERT_TRUE(pdftest::WriteTestJpeg(grey, 120, 80, JCS_GRAYSCALE, [](int x, int, int) { return x * 2; }));
  // Begins with valid JPEG markers and then breaks off, so the failure comes from the decoder and
  // not from a missing file.
  ASSERT_TRUE(testsupport::WriteFile(damaged, "\xff\xd8\xff\xe0 broken"));
  ASSERT_TRUE(pdftest::WriteFlatJpeg(banner, 400, 500, 0x2244AA));
  std::string path = dir.file("images.pdf");
  PDFDocument doc(Page(true, 0, banner), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  // A 400 x 500 banner in a 326-point column is capped at 200 points.
  EXPECT_EQ(doc.bannerHeight, 200);
  // Top margin 40, the banner, and a gap of 20 below it.
  EXPECT_FLOAT_EQ(doc.currentY, 40 + 200 + 20);
  // The directory is dropped and the space becomes an underscore.
  EXPECT_EQ(doc.bannerSet.image->resourceName, "site_banner.jpg");
  const float before = doc.currentY;
  // A picture that fails to load must not use up any space in the column.
  EXPECT_EQ(doc.PlaceGraphImage(damaged), 0);
  EXPECT_FLOAT_EQ(doc.currentY, before);
  EXPECT_EQ(doc.PlaceGraphImage(rgb), 1);
  // The exact height is 217.33; the fraction is dropped before the gap of 20 is added.
  EXPECT_FLOAT_EQ(doc.currentY, before + 217 + 20);  // 400 x 326 / 600
  doc.EndPage();  // on to column 2
  EXPECT_EQ(doc.PlaceGraphImage(grey), 1);
  ASSERT_EQ(doc.Close(), 1);
  ExpectValid(path);
  std::vector<std::string> images = ImageList(path);
  // The banner is listed twice, once for each column, plus the red and the grey graph. The damaged
  // file adds none.
  ASSERT_EQ(images.size(), 4u);
  auto has = [&](const std::string& what) {
    for (const std::string& l : images)
      if (l.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(" 600   400  rgb     3   8"));
  EXPECT_TRUE(has(" 120    80  rgb     3   8"));
  EXPECT_TRUE(has(" 400   500  rgb     3   8"));
  // The red graph stands in column 1 under the banner.
  Raster r = Render(path, 1, dir);
  ASSERT_GT(r.width, 0);
  // Masking the low four bits of each channel absorbs small JPEG losses: 0xCC2222 becomes
  // 0xC02020. The point is 100 below where the graph starts, well inside its 217 points.
  EXPECT_EQ(r.At(60 + 150, static_cast<int>(before) + 100) & 0xF0F0F0, 0xC02020);
  EXPECT_EQ(r.At(60 + 150, 40 + 100) & 0xF0F0F0, 0x2040A0);  // the banner
}

TEST(PDFFlowDocument, TablesOverColumnsAndPages) {
  TempDir dir;
  std::string path = dir.file("table.pdf");
  PDFPageSetup page = Page(true, 1);
  PDFDocument doc(page, PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  // The key equals the text of row 3's page cell, whose kind is set below so that the cell becomes
  // a link to this address.
  doc.AddURILink("/page3.html", "http://example.test/page3.html");
  FillTable(doc, "Top pages", 150);
  doc.tableLayout->SetCellLines(1, 3, {}, 0);  // already there: kept
  doc.tableLayout->rows[3].cells[1].kind = 0x10;
  doc.outlineText = "Top pages";
  doc.WriteTable(150, "Continued on next page ...", "... continued from previous page.", "Top pages", 1);
  doc.ResetTableLayout();
  EXPECT_GE(doc.pageCount, 2);
  ASSERT_EQ(doc.Close(), 1);
  ExpectValid(path);
  const std::string text = PlainText(path);
  // The headings are repeated for each stretch of the table, so their count is the number of
  // passes. The notes join neighbouring passes: with 3 passes there are 2 of each.
  const size_t passes = Count(text, "Requested page");
  EXPECT_GE(passes, 3u);
  EXPECT_EQ(Count(text, "Continued on next page ..."), passes - 1);
  EXPECT_EQ(Count(text, "... continued from previous page."), passes - 1);
  size_t last = 0;
  for (int r : {0, 40, 80, 149}) {
    size_t at = text.find("/page" + std::to_string(r) + ".html");
    ASSERT_NE(at, std::string::npos) << r;
    EXPECT_GT(at, last);
    last = at;
  }
  std::string bytes = testsupport::ReadFile(path);
  EXPECT_NE(bytes.find("/URI (http://example.test/page3.html)"), std::string::npos);
  EXPECT_NE(bytes.find("/Annots"), std::string::npos);
  // The title row is filled blue when no colours are queued.
  Raster r = Render(path, 1, dir);
  ASSERT_GT(r.width, 0);
  const int titleY = 40 + 8;
  EXPECT_EQ(r.At(60 + 100, titleY), 0x0000FF);
  // The "continued from" note takes the first line of column 2, which pushes the title row down by
  // about 12 points.
  EXPECT_EQ(r.At(426 + 100, 40 + 8 + 12), 0x0000FF) << "second pass in column 2, one line lower";
}

TEST(PDFFlowDocument, HelpCardsWithIconsSplitAcrossPages) {
  LoadLanguage("", 0);
  TempDir dir;
  std::string icons[3] = {dir.file("ov.jpg"), dir.file("gr.jpg"), dir.file("tb.jpg")};
  const int colours[3] = {0xDD0000, 0x00AA00, 0x0000DD};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pdftest::WriteFlatJpeg(icons[i], 32, 32, colours[i]));
  std::string path = dir.file("cards.pdf");
  PDFTableStyle style;
  style.PDFTitleColor = 0x000080;
  PDFDocument doc(Page(false, 0), style);
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  for (int i = 0; i < 3; ++i) {
    // The slot decides which section an icon stands beside: 0 overview, 1 graph, 2 table. The
    // image object must exist before the JPEG can be loaded into it.
    doc.iconSets[i] = doc.CreateIconImage(icons[i]);
    ASSERT_EQ(doc.LoadJpegIntoImage(icons[i], doc.iconSets[i]), 1);
  }
  PDFHelpCardText small;
  small.caption = {{kPDFRunLineBreak, "Small card"}};
  small.overview = {{0, "A short overview of the report."}};
  small.graph = {{0, "How the graph reads."}};
  small.table = {{0, "How the table reads."}};
  doc.NewPage();
  doc.WriteTextSection(small, 1, 1);
  // Marks the bottom of the first card, so the search for the red icon below does not run into the
  // next cards.
  const float afterFirst = doc.currentY;
  doc.WriteTextSection(small, 0, 0);  // caption and overview only
  PDFHelpCardText big = small;
  big.caption = {{kPDFRunLineBreak, "Big card"}};
  std::string words;
  // 1500 distinct words are too many for one page, which forces the card to split, and finding
  // word1499 proves that the end was not lost.
  for (int i = 0; i < 1500; ++i) words += "word" + std::to_string(i) + " ";
  big.overview = {{0, words}};
  doc.WriteTextSection(big, 1, 1);
  EXPECT_GE(doc.pageCount, 3);
  ASSERT_EQ(doc.Close(), 1);
  ExpectValid(path);

  // Every card of page 1 draws its icons: three, one (overview only), and
  // one for the big card's overview, which starts there too.
  std::vector<std::string> images = ImageList(path);
  size_t onPage1 = 0;
  for (const std::string& l : images)
    if (l.find("   1     ") == 0 || l.rfind("   1 ", 0) == 0) ++onPage1;
  EXPECT_EQ(onPage1, 5u);
  const std::string text = PlainText(path);
  const std::string note = GetLangString(kCardContinuedText);
  EXPECT_EQ(note, "... continued from previous page.");
  EXPECT_GE(Count(text, note), 2u);
  EXPECT_NE(text.find("word1499"), std::string::npos);
  // No note may come before the big card's text, so the small cards were not split.
  EXPECT_LT(text.find("word0 "), text.find(note));
  // Page 1: the caption bar in the lightened title colour, the icon beside
  // the overview.
  Raster r = Render(path, 1, dir);
  ASSERT_GT(r.width, 0);
  // The bar is the title colour mixed with three parts white: 0 becomes 191 (0xBF) and 128 becomes
  // 223 (0xDF).
  EXPECT_EQ(r.At(60 + 300, 40 + 5), 0xBFBFDF);
  bool red = false;
  // Scans down a single pixel column through the icon beside the overview, so its exact height on
  // the page need not be known. The mask turns 0xDD0000 into 0xD00000.
  for (int y = 40; y < static_cast<int>(afterFirst); ++y) red |= (r.At(60 + 2 + 16, y) & 0xF0F0F0) == 0xD00000;
  EXPECT_TRUE(red);
}
