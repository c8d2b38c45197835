/*
 * Checks how a queue of text lines becomes PDF content-stream operators. A test takes a block from
 * the fixture, queues lines and calls WritePDFTextBlock, which removes the lines it has placed
 * from the queue and returns the operators. ShownLines turns these back into page positions and
 * texts, so that the layout can be compared as numbers. Layout counts y down from the top of the
 * page while PDF counts it up from the bottom, hence expected values such as 792 - 110.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/pdf_font.h"
#include "settings/pdf_records.h"
#include "pdf/pdf_text_block.h"

namespace {

// The block points at the fixture's own font, so the fixture must outlive the blocks it hands out.
struct Fixture {
  PDFPageSetup page = DefaultPDFPageSetup();
  PDFHelveticaFont font{"Helvetica", 9, 4};
  PDFTextBlock Block(int column = 1) {
    PDFTextBlock block;
    block.page = page;
    block.font = &font;
    block.textColumn = column;
    return block;
  }
};

// A negative advance counts in multiples of the size: -1 at size 10 moves down 10, and -2 at size
// 14 makes 28. An align value of 0, 10 or 600 acts as an inset from the column edge.
PDFTextLine Line(const std::string& text, int align, int advance, int size = 10) {
  return PDFTextLine{text, align, advance, 0, size, 0};
}

// The Td operands of every shown line, made absolute.
struct Shown {
  double x, y;
  std::string text;
};
std::vector<Shown> ShownLines(const std::string& content) {
  std::vector<Shown> out;
  // Td operands are relative to the previous move, so they are summed, starting from 0, 0 for each
  // string passed in.
  double x = 0, y = 0;
  size_t pos = 0;
  while ((pos = content.find(" Td\r(", pos)) != std::string::npos) {
    size_t lineStart = content.rfind('\r', pos);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    double dx = 0, dy = 0;
    std::sscanf(content.c_str() + lineStart, "%lf %lf", &dx, &dy);
    x += dx;
    y += dy;
    size_t end = content.find(")Tj\r", pos);
    out.push_back({x, y, content.substr(pos + 5, end - pos - 5)});
    pos = end;
  }
  return out;
}

}  // namespace

TEST(PDFTextBlock, BlankLinesOnlyMoveOnce) {
  Fixture f;
  PDFTextBlock block = f.Block();
  PDFTextLineList lines = {Line(kPDFBlankLineMarker, 0, 5), Line(kPDFBlankLineMarker, 0, 0)};
  std::string out = WritePDFTextBlock(block, lines, 100, 0, 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(out.rfind("BT\r0 14 Td\r()Tj\rET\r", 0), 0u) << out;
  EXPECT_EQ(block.yReached, 114);
}

TEST(PDFTextBlock, RulesLabelsValuesAndHeights) {
  Fixture f;
  PDFTextBlock block = f.Block();
  PDFTextLineList lines = {Line(kPDFLineMarker, 10, 0), Line("Label", kAlignLabel, -1),
                           Line("Value", kAlignValue, 0)};
  std::string out = WritePDFTextBlock(block, lines, 100, 0, 0);
  // Rule inset by 10 on both sides, one default size (9) below y 100.
  EXPECT_NE(out.find("70 683 m\r562 683 l\rS\r"), std::string::npos) << out;
  auto shown = ShownLines(out);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Label");
  EXPECT_DOUBLE_EQ(shown[0].x, 60);
  EXPECT_DOUBLE_EQ(shown[0].y, 792 - 110);
  EXPECT_DOUBLE_EQ(shown[1].x, 60 + block.subColumnPitch);
  EXPECT_DOUBLE_EQ(shown[1].y, shown[0].y);
  // Integer arithmetic: 507 / 2 gives 253, so the pitch is 258 and the value lands at x 318.
  EXPECT_EQ(block.subColumnPitch, 5 + (512 - 5) / 2);

  PDFTextLineList heading = {Line("Title", -2, 0, 14), Line("v", kAlignValue, 0, 9)};
  EXPECT_EQ(TextBlockHeight(block, heading), 28);
}

TEST(PDFTextBlock, CentredRightAndSecondColumn) {
  Fixture f;
  f.page = PDFPageSetup(792, 612, 60, 40, 40, 20, 20, 20, 20, 1, "", 5, 0, 0);
  PDFTextBlock block = f.Block(2);
  PDFTextLineList lines = {Line("Mid", kAlignCentre, 10), Line("Right", kAlignRight, 10)};
  auto shown = ShownLines(WritePDFTextBlock(block, lines, 50, 0, 0));
  ASSERT_EQ(shown.size(), 2u);
  const int left = 60 + 40 + 326;
  const int mid = static_cast<int>(f.font.TextWidth("Mid", 10, 0));
  const int right = static_cast<int>(f.font.TextWidth("Right", 10, 0));
  // The column is (792 - 60 - 40 - 40) / 2 = 326 wide. Both halves are truncated separately;
  // folding them into one division would shift odd text widths by 1.
  EXPECT_DOUBLE_EQ(shown[0].x, left + 326 / 2 - mid / 2);
  EXPECT_DOUBLE_EQ(shown[1].x, left + 326 - right);
}

TEST(PDFTextBlock, LinesThatDoNotFitStayQueued) {
  Fixture f;
  PDFTextBlock block = f.Block();
  PDFTextLineList lines;
  for (int i = 0; i < 100; ++i) lines.push_back(Line("line " + std::to_string(i), 0, 12));
  std::string out = WritePDFTextBlock(block, lines, 40, 0, 0);
  // Baselines up to 792 - 20: (772 - 40) / 12 = 61 lines.
  EXPECT_EQ(lines.size(), 100u - 61u);
  EXPECT_EQ(lines.front().text, "line 61");
  EXPECT_LE(block.yReached, 772);
  // The page-number form skips the bottom check.
  PDFTextLineList number = {Line("Page 3", kAlignRight, 2000)};
  WritePDFTextBlock(block, number, 1, 0, 1);
  EXPECT_TRUE(number.empty());
}

TEST(PDFTextBlock, SubColumnGroupsFillSideBySide) {
  Fixture f;
  PDFTextBlock block = f.Block();
  PDFTextLineList lines;
  for (int i = 0; i < 5; ++i) lines.push_back(Line("g" + std::to_string(i), kAlignSubColumn, 10));
  lines.push_back(Line("after", 0, 10));
  std::vector<PDFSubColumnGroup> groups;
  GroupSubColumnLines(block, lines, groups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].lines, 5);
  // Five lines over two sub-columns round up to three: g0 to g2 on the left, g3 and g4 on the
  // right.
  EXPECT_EQ(groups[0].linesPerSubColumn, 3);
  auto shown = ShownLines(WritePDFTextBlock(block, lines, 100, 0, 0));
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_DOUBLE_EQ(shown[3].x, 60 + block.subColumnPitch);
  EXPECT_DOUBLE_EQ(shown[3].y, shown[0].y);     // sub-column 2 starts at the group's top
  EXPECT_DOUBLE_EQ(shown[5].y, shown[2].y - 10);  // then below the longest sub-column
}

// Layout always advances: a 20,000-character logged URL, a width limit of 0 or
// less, and a line taller than an empty column all get placed.
TEST(PDFTextBlock, LayoutAlwaysAdvances) {
  Fixture f;
  std::string url = "http://example.test/";
  while (url.size() < 20000) url += "abcdefghij";
  struct Case {
    const char* name;
    PDFTextLine line;
  };
  // An inset of 600 is more than the 512 wide column, which leaves a negative width, and an
  // advance of 5000 is more than the 792 high page.
  const Case cases[] = {
      {"long url", Line(url, 0, 12)},
      {"negative limit", Line(url.substr(0, 3000), 600, 12)},
      {"taller than a column", Line("tall", 0, 5000)},
  };
  for (const Case& c : cases) {
    PDFTextLineList lines = {c.line};
    PDFTextBlock block = f.Block();
    std::string all;
    int calls = 0;
    // The cap turns a layout that stops advancing into a failed check instead of an endless loop.
    while (!lines.empty() && calls < 2000) {
      WritePDFTextBlock(block, lines, 40, 0, 0);
      for (const Shown& s : ShownLines(block.content)) all += s.text;
      // The flow marks a fresh column whose call placed nothing.
      block.force = block.placed == 0;
      ++calls;
    }
    EXPECT_TRUE(lines.empty()) << c.name;
    EXPECT_LT(calls, 2000) << c.name;
    // The joined pieces must equal the input, so a split may neither drop nor repeat a character.
    EXPECT_EQ(all, c.line.text) << c.name;
  }
}
