// What goes together stays together across a page break: a table never
// starts with its headings alone at a page foot, and neither a table nor a
// text block leaves a single row or line to a page of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "pdf/pdf_table_layout.h"
#include "pdf/pdf_text_block.h"
#include "support/test_support.h"

using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

PDFPageSetup Portrait() {
  PDFPageSetup page = DefaultPDFPageSetup();
  page.PDFPageNumberingPosition = 0;
  page.PDFShowBanner = 0;
  return page;
}

std::vector<PDFCellLine> Lines(PDFDocument& doc, const std::string& text) {
  std::vector<PDFCellLine> lines;
  doc.font->SplitStyledRuns(text, doc.ScaledDataSize(), 0, lines);
  return lines;
}

// A table of `rows` rows named "/rowN.html"; the first row has `firstLines`
// lines.
void FillTable(PDFDocument& doc, int rows, int firstLines = 1) {
  PDFTableLayout& t = *doc.tableLayout;
  t.title = "Pages";
  const char* headings[] = {"Rank", "Requested page"};
  for (int c = 0; c < 2; ++c)
    t.headings[c] = PDFTableColumn(headings[c], doc.font->StringWidth(headings[c], doc.ScaledHeadingSize(), 1), 2);
  for (int r = 0; r < rows; ++r) {
    t.SetCellLines(0, r, Lines(doc, std::to_string(r + 1)), 4);
    std::string text = "/row" + std::to_string(r) + ".html";
    for (int i = 1; i < (r == 0 ? firstLines : 1); ++i) text += "\nmore";
    t.SetCellLines(1, r, Lines(doc, text), 0);
  }
}

void WriteTable(PDFDocument& doc, int rows) {
  doc.WriteTable(rows, "Continued on next page ...", "... continued from previous page.", "Pages", 1);
  doc.ResetTableLayout();
}

std::string PageText(const std::string& path, int page) {
  return RunProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"}).out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Rows (or lines) of the document per page.
std::vector<size_t> PerPage(const std::string& path, int pages, const std::string& mark) {
  std::vector<size_t> counts;
  for (int p = 1; p <= pages; ++p) counts.push_back(Count(PageText(path, p), mark));
  return counts;
}

}  // namespace

// A tall first row that does not fit below the headings takes the title and
// headings to the next page with it.
TEST(PDFKeepTogether, TableHeadingsNeverStandAloneAtAPageFoot) {
  TempDir dir;
  const std::string path = dir.file("head.pdf");
  PDFDocument doc(Portrait(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  PDFTextLineList text;
  PDFTextLine line;
  line.text = "Text before the table";
  line.advance = -1;
  line.size = 9;
  text.push_back(line);
  doc.WriteTextLines(text, 0, 0);
  // Room for the title, the headings and a few short rows, not for a row of
  // twenty lines.
  doc.currentY = static_cast<float>(doc.pageSetup.PDFPageHeight - doc.pageSetup.PDFBottomMargin) - 110;
  FillTable(doc, 3, 20);
  WriteTable(doc, 3);
  const int pages = doc.pageCount;
  ASSERT_EQ(doc.Close(), 1);
  ASSERT_EQ(pages, 2);
  EXPECT_EQ(Count(PageText(path, 1), "Requested page"), 0u);
  EXPECT_EQ(Count(PageText(path, 2), "Requested page"), 1u);
  EXPECT_EQ(Count(PageText(path, 2), "/row0.html"), 1u);
}

// One row more than a page holds: two rows go to the second page, not one.
TEST(PDFKeepTogether, NoTableRowAloneOnAPage) {
  TempDir dir;
  int perPage = 0;
  {
    const std::string path = dir.file("full.pdf");
    PDFDocument doc(Portrait(), PDFTableStyle());
    ASSERT_EQ(doc.Open(path.c_str()), 1);
    FillTable(doc, 300);
    WriteTable(doc, 300);
    ASSERT_EQ(doc.Close(), 1);
    perPage = static_cast<int>(Count(PageText(path, 1), ".html"));
    ASSERT_GT(perPage, 10);
  }
  const std::string path = dir.file("one.pdf");
  PDFDocument doc(Portrait(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  FillTable(doc, perPage + 1);
  WriteTable(doc, perPage + 1);
  const int pages = doc.pageCount;
  ASSERT_EQ(doc.Close(), 1);
  ASSERT_EQ(pages, 2);
  const std::vector<size_t> rows = PerPage(path, 2, ".html");
  EXPECT_EQ(rows[0] + rows[1], static_cast<size_t>(perPage + 1));
  EXPECT_EQ(rows[1], 2u);
}

// The same for the lines of a text block (listings and text pages).
TEST(PDFKeepTogether, NoTextLineAloneOnAPage) {
  TempDir dir;
  auto lines = [](int n) {
    PDFTextLineList list;
    for (int i = 0; i < n; ++i) {
      PDFTextLine line;
      line.text = "line " + std::to_string(i) + " end";
      line.advance = -1;
      line.size = 9;
      list.push_back(line);
    }
    return list;
  };
  int perPage = 0;
  {
    const std::string path = dir.file("full.pdf");
    PDFDocument doc(Portrait(), PDFTableStyle());
    ASSERT_EQ(doc.Open(path.c_str()), 1);
    doc.NewPage();
    PDFTextLineList all = lines(400);
    doc.WriteTextLines(all, 0, 0);
    ASSERT_EQ(doc.Close(), 1);
    perPage = static_cast<int>(Count(PageText(path, 1), " end"));
    ASSERT_GT(perPage, 10);
  }
  const std::string path = dir.file("one.pdf");
  PDFDocument doc(Portrait(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  PDFTextLineList some = lines(perPage + 1);
  doc.WriteTextLines(some, 0, 0);
  const int pages = doc.pageCount;
  ASSERT_EQ(doc.Close(), 1);
  ASSERT_EQ(pages, 2);
  const std::vector<size_t> counts = PerPage(path, 2, " end");
  EXPECT_EQ(counts[0] + counts[1], static_cast<size_t>(perPage + 1));
  EXPECT_EQ(counts[1], 2u);
}
