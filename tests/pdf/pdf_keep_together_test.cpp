// What goes together stays together across a page break: a table never
// starts with its headings alone at a page foot, neither a table nor a
// text block leaves a single row or line to a page of its own, a heading
// goes on with its first row and summary rows with a row above them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "pdf/pdf_help_section.h"
#include "pdf/pdf_table_layout.h"
#include "pdf/pdf_text_block.h"
#include "settings/lang_strings.h"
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

namespace {

PDFTextLine Line(const std::string& text, int advance, int size, int keep) {
  PDFTextLine line;
  line.text = text;
  line.advance = advance;
  line.size = size;
  line.style = keep ? 1 : 0;
  line.keepWithNext = keep;
  return line;
}

// A listing as the session writer queues it: a heading, its spacing and
// sub-heading kept with what follows, then `rows` rows.
PDFTextLineList Listing(int rows) {
  PDFTextLineList lines = {Line("Session listing for 10.0.0.1", -2, 14, 1), Line("", 14, 14, 1),
                           Line("Session details", -1, 14, 1), Line("", 14, 14, 1)};
  for (int i = 0; i < rows; ++i) lines.push_back(Line("row " + std::to_string(i) + " end", -1, 9, 0));
  return lines;
}

std::string Filler() {
  return "Text before the listing";
}

}  // namespace

// A heading with room for itself but not for its first row goes on to the
// next page with that row; at the top of an empty page it stays, however
// little fits under it.
TEST(PDFKeepTogether, HeadingsGoOnWithTheirFirstRows) {
  TempDir dir;
  const std::string path = dir.file("listing.pdf");
  PDFDocument doc(Portrait(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  PDFTextLineList before = {Line(Filler(), -1, 9, 0)};
  doc.WriteTextLines(before, 0, 0);
  // Room for the heading lines (28 + 14 + 14 + 14 points), not for a row.
  const float foot = static_cast<float>(doc.pageSetup.PDFPageHeight - doc.pageSetup.PDFBottomMargin);
  doc.currentY = foot - 74;
  PDFTextLineList listing = Listing(3);
  doc.WriteTextLines(listing, 0, 0);
  // Nothing but headings: they fill columns and end, they cannot wait.
  PDFTextLineList headings;
  for (int i = 0; i < 120; ++i) headings.push_back(Line("Heading " + std::to_string(i) + " end", -1, 9, 1));
  doc.EndPage();
  doc.NewPage();
  doc.WriteTextLines(headings, 0, 0);
  EXPECT_TRUE(headings.empty());
  const int pages = doc.pageCount;
  ASSERT_EQ(doc.Close(), 1);
  ASSERT_GE(pages, 3);
  const std::string first = PageText(path, 1), second = PageText(path, 2);
  EXPECT_EQ(Count(first, Filler()), 1u);
  EXPECT_EQ(Count(first, "Session"), 0u) << first;
  EXPECT_EQ(Count(second, "Session listing for"), 1u);
  EXPECT_EQ(Count(second, "row 0 end"), 1u);
  size_t shown = 0;
  for (int p = 3; p <= pages; ++p) shown += Count(PageText(path, p), " end");
  EXPECT_EQ(shown, 120u);
}

// Summary rows that would start a page take the last data row along.
TEST(PDFKeepTogether, SummaryRowsKeepADataRowAbove) {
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
  const std::string path = dir.file("sums.pdf");
  PDFDocument doc(Portrait(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  // A page of data rows, then an Average and a Totals row.
  FillTable(doc, perPage);
  PDFTableLayout& t = *doc.tableLayout;
  for (int r = perPage; r < perPage + 2; ++r) {
    t.SetCellLines(0, r, Lines(doc, r == perPage ? "Average" : "Totals"), 10);
    t.SetCellLines(1, r, Lines(doc, "sum"), 4);
    t.rows[r].keepWithPrevious = true;
  }
  WriteTable(doc, perPage + 2);
  const int pages = doc.pageCount;
  ASSERT_EQ(doc.Close(), 1);
  ASSERT_EQ(pages, 2);
  const std::string second = PageText(path, 2);
  EXPECT_EQ(Count(PageText(path, 1), ".html"), static_cast<size_t>(perPage - 1));
  EXPECT_EQ(Count(second, ".html"), 1u) << second;
  EXPECT_EQ(Count(second, "Totals"), 1u);
}

// With text wrapping a row may be taller than a whole page: it fills the
// page, each cut cell ending in an ellipsis, and the table goes on below.
TEST(PDFKeepTogether, RowTallerThanAPageEndsInAnEllipsis) {
  TempDir dir;
  const std::string path = dir.file("tall.pdf");
  PDFTableStyle style;
  style.PDFTextWrap = 1;
  PDFDocument doc(Portrait(), style);
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  PDFTableLayout& t = *doc.tableLayout;
  t.title = "Referrers";
  const char* headings[] = {"Rank", "Referrer"};
  for (int c = 0; c < 2; ++c)
    t.headings[c] = PDFTableColumn(headings[c], doc.font->StringWidth(headings[c], doc.ScaledHeadingSize(), 1), 2);
  std::string words;
  for (int i = 0; i < 2500; ++i) words += "word" + std::to_string(i) + " ";
  words += "lastword";
  for (int r = 0; r < 3; ++r) {
    t.SetCellLines(0, r, Lines(doc, std::to_string(r + 1)), 4);
    t.SetCellLines(1, r, Lines(doc, r == 0 ? words : "/after" + std::to_string(r) + ".html"), 0);
  }
  WriteTable(doc, 3);
  const int pages = doc.pageCount;
  ASSERT_EQ(doc.Close(), 1);
  ASSERT_EQ(pages, 2);
  const std::string first = PageText(path, 1), second = PageText(path, 2);
  EXPECT_EQ(Count(first, "lastword"), 0u);
  EXPECT_TRUE(std::regex_search(first, std::regex("word[0-9]+\\.\\.\\.\n")))
      << first.substr(first.size() > 300 ? first.size() - 300 : 0);
  EXPECT_EQ(Count(second, "/after1.html"), 1u);
  EXPECT_EQ(Count(second, "continued from previous page"), 1u);
  // Nothing is drawn past the bottom margin.
  const std::string bbox = RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"}).out;
  double lowest = 0;
  for (size_t at = bbox.find("yMax=\""); at != std::string::npos; at = bbox.find("yMax=\"", at + 1))
    lowest = std::max(lowest, std::atof(bbox.c_str() + at + 6));
  EXPECT_LE(lowest, doc.pageSetup.PDFPageHeight - doc.pageSetup.PDFBottomMargin + 0.5);
}

// A help card goes whole where it fits; only when it does not fit below
// the text before it does it start the next page, whole again.
TEST(PDFKeepTogether, HelpCardMovesOnlyWhenItDoesNotFit) {
  LoadLanguage("", 0);
  PDFHelpCardText card;
  card.caption = {{kPDFRunLineBreak, "Help Card: Pages"}};
  card.overview = {{0, "The pages of the site."}};
  card.graph = {{0, "One bar per page."}};
  card.table = {{0, "One row per page with requests and bytes, and with the share of each "
                    "of them in all the site's traffic over the period."}};
  TempDir dir;
  const std::string path = dir.file("card.pdf");
  int stayed = 0, moved = 0;
  const PDFPageSetup page = Portrait();
  const float foot = static_cast<float>(page.PDFPageHeight - page.PDFBottomMargin);
  for (float room = 40; room <= 220; room += 4) {
    SCOPED_TRACE(room);
    PDFDocument doc(page, PDFTableStyle());
    ASSERT_EQ(doc.Open(path.c_str()), 1);
    doc.NewPage();
    PDFTextLineList before = {Line("Text above the card", -1, 9, 0)};
    doc.WriteTextLines(before, 0, 0);
    doc.currentY = foot - room;
    doc.WriteTextSection(card, 1, 1);
    const int pages = doc.pageCount;
    const float height = doc.currentY - (pages == 1 ? foot - room : doc.columnTop);
    ASSERT_EQ(doc.Close(), 1);
    const std::string text = RunProgram({"pdftotext", path, "-"}).out;
    EXPECT_EQ(Count(text, "continued from previous page"), 0u);
    if (pages == 1) {
      ++stayed;
      EXPECT_LE(doc.currentY, foot);
    } else {
      ++moved;
      EXPECT_EQ(Count(PageText(path, 1), "Help Card"), 0u);
      // It moved because it needs more than the room it left (its text
      // keeps two lines' room above the foot while a part goes on).
      EXPECT_GT(height + 3 * static_cast<float>(doc.ScaledDataSize()), room);
    }
  }
  EXPECT_GT(stayed, 0);
  EXPECT_GT(moved, 0);
}
