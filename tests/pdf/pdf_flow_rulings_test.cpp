// Link markers, page-number lines across documents and help cards on
// two-column pages.
#include <gtest/gtest.h>

#include <string>

#include "pdf/pdf_document.h"
#include "pdf/pdf_help_section.h"
#include "pdf_test_driver.h"
#include "settings/lang_strings.h"
#include "support/test_support.h"

using testsupport::TempDir;

// A marker is cut only at position 0 and only with digits between LINK and the closing bracket.
// The LINK12 case thus loses its first eight characters and keeps the later bracket, while a
// marker with no digits or with letters stays as plain text.
TEST(PDFFlowRulings, OnlyALeadingLinkMarkerIsStripped) {
  PDFOutlinesObject root(1);
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"<LINK3>Top pages", "Top pages"},
      {"<LINK12>a > b", "a > b"},
      {"Visitor <LINK3>name", "Visitor <LINK3>name"},
      {"x<LINK1>", "x<LINK1>"},
      {"<LINK>plain", "<LINK>plain"},
      {"<LINKab>", "<LINKab>"},
      {"a > b", "a > b"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(root.ResolveLinkMarkers(text, 5), c.expected) << c.text;
  }
}

namespace {

// The page measures 792 by 612 points and its second column runs from 426 to 752, which the card
// test relies on. A numbering of 3 gives the page-number lines.
PDFPageSetup Landscape(int numbering) {
  PDFPageSetup page(792, 612, 60, 40, 40, 20, 20, 20, 20, 0, "", 5, 0, 0);
  page.PDFPageNumberingPosition = numbering;
  page.PDFCompression = 0;  // the tests read the content streams
  return page;
}

}  // namespace

// One PDFDocument writes two files in turn under the same numbering setting, so a number line left
// over from the first would turn up in the second.
TEST(PDFFlowRulings, PageNumbersComeFirstAndDoNotCarryOver) {
  TempDir dir;
  PDFDocument doc(Landscape(3), PDFTableStyle());
  std::string first = dir.file("first.pdf"), second = dir.file("second.pdf");
  ASSERT_EQ(doc.Open(first.c_str()), 1);
  // 250 lines run past page 2, so there is a page 3 to look for.
  for (int i = 0; i < 250; ++i) doc.AddLabelValueLine("Line " + std::to_string(i), nullptr);
  doc.WriteTextLines(doc.textQueue, 0, 0);
  ASSERT_EQ(doc.Close(), 1);
  std::string bytes = testsupport::ReadFile(first);
  // The number line is the first text of its page's content stream.
  size_t number = bytes.find("(--- Page 3 ---)Tj");
  ASSERT_NE(number, std::string::npos);
  size_t stream = bytes.rfind("stream\r", number);
  // The closing parenthesis stands 15 characters into the searched text, so this holds only if
  // nothing else is shown earlier in the stream.
  EXPECT_EQ(bytes.find(")Tj", stream), number + 15);

  ASSERT_EQ(doc.Open(second.c_str()), 1);
  doc.AddLabelValueLine("Only line", nullptr);
  doc.WriteTextLines(doc.textQueue, 0, 0);
  ASSERT_EQ(doc.Close(), 1);
  // A document of one page gets no number line, though numbering is still 3.
  EXPECT_EQ(testsupport::ReadFile(second).find("--- Page"), std::string::npos);
}

TEST(PDFFlowRulings, CardContinuesInTheCurrentColumn) {
  LoadLanguage("", 0);
  TempDir dir;
  std::string path = dir.file("card.pdf");
  PDFDocument doc(Landscape(0), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  PDFHelpCardText card;
  card.caption = {{kPDFRunLineBreak, "Card"}};
  std::string words;
  // 600 words overflow one column but not the whole page, which the page and column checks below
  // depend on.
  for (int i = 0; i < 600; ++i) words += "word" + std::to_string(i) + " ";
  card.overview = {{0, words}};
  doc.NewPage();
  doc.WriteTextSection(card, 0, 0);
  // Column 1 filled, the card went on in column 2 of the same page.
  EXPECT_EQ(doc.pageCount, 1);
  EXPECT_EQ(doc.currentColumn, 2);
  ASSERT_EQ(doc.Close(), 1);
  pdftest::Check check = pdftest::RunCheckers(path);
  EXPECT_EQ(check.qpdf, 0) << check.qpdfOut;
  // The rest of the card stands inside the second column (426 to 752).
  std::string bbox = testsupport::RunProgram({"pdftotext", "-bbox", path, "-"}).out;
  size_t word = bbox.find(">word599<");
  ASSERT_NE(word, std::string::npos);
  // In the bbox output a word's coordinates come before its text, so searching backwards finds the
  // xMin of word599 itself; 6 skips the attribute name, equals sign and quote.
  size_t xmin = bbox.rfind("xMin=\"", word);
  const double x = std::stod(bbox.substr(xmin + 6));
  EXPECT_GT(x, 426);
  EXPECT_LT(x, 426 + 326);
  EXPECT_NE(bbox.find(">continued<"), std::string::npos);
}

TEST(PDFFlowRulings, QueuedLinesAndTitlePage) {
  TempDir dir;
  std::string path = dir.file("title.pdf");
  PDFDocument doc(DefaultPDFPageSetup(), PDFTableStyle());
  doc.AddLabelValueLine("Label", nullptr);
  // A label alone queues two lines and a label with a value three more, hence 5 below. Queueing
  // needs no open document.
  EXPECT_EQ(doc.textQueue.size(), 2u);
  std::string value = "v";
  doc.AddLabelValueLine("Label", &value);
  EXPECT_EQ(doc.textQueue.size(), 5u);
  doc.textQueue.clear();
  doc.AddHeadingLine("Heading");
  ASSERT_EQ(doc.textQueue.size(), 2u);
  EXPECT_EQ(doc.textQueue[0].advance, 14);
  EXPECT_EQ(doc.textQueue[1].advance, 21);
  doc.textQueue.clear();

  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.documentTitle = "Logs of the site";
  doc.AddPageTitleLines("");
  EXPECT_EQ(doc.pageCount, 1);
  // The title page has already been ended here, so no page is current although one is counted.
  EXPECT_EQ(doc.currentPage, nullptr);
  ASSERT_EQ(doc.Close(), 1);
  pdftest::Check check = pdftest::RunCheckers(path);
  EXPECT_EQ(check.qpdf, 0) << check.qpdfOut;
  EXPECT_NE(check.text.find("Logs of the site"), std::string::npos);
}
