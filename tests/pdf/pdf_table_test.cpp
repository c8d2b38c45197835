/*
 * Checks how a table gets its column widths and how it is then drawn. A fixture fills a layout
 * with headings and cells measured in Helvetica; FitTableColumns settles the widths, wrapping or
 * cutting text and, if need be, making it smaller. Drawing goes through a PDFTextContext, one pass
 * at a time: DrawPDFTableFrame first, WritePDFTableText after it, with nextRow telling where the
 * next pass goes on. A test therefore fills the layout, fits it and only then draws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/pdf_font.h"
#include "settings/pdf_records.h"
#include "pdf/pdf_table_draw.h"
#include "pdf/pdf_table_layout.h"

namespace {

// Keeps a layout together with the font it measures with. The layout points at that font, so the
// fixture must live as long as its layout is used.
struct TableFixture {
  PDFHelveticaFont font{"Helvetica", 9, 4};
  PDFTableLayout layout;
  explicit TableFixture(int wrap = 0, float keep = 0.25f, int minChars = 3)
      : layout(minChars, keep, wrap, 2) {
    layout.font = &font;
    layout.titleFont = {14, 1, 0};
    layout.headingFont = {12, 1, 0};
    layout.dataFont = {9, 0, 0};
  }
  // Measures at size 9 and style 0, the same as dataFont; Heading likewise uses 12 and 1, as in
  // headingFont. A font changed without its helper would leave stored widths that do not match it.
  std::vector<PDFCellLine> Lines(const std::string& text) {
    std::vector<PDFCellLine> out;
    font.SplitStyledRuns(text, 9, 0, out);
    return out;
  }
  void Heading(int column, const std::string& text) {
    layout.headings[column] = PDFTableColumn(text, font.StringWidth(text, 12, 1), 2);
  }
  void Cell(int column, int row, const std::string& text, int kind = 0) {
    layout.SetCellLines(column, row, Lines(text), kind);
  }
  int Sum() {
    int sum = 0;
    for (auto& c : layout.columnWidths) sum += c.width;
    return sum;
  }
};

}  // namespace

TEST(PDFTableLayout, CellsAndDefaults) {
  TableFixture t;
  t.Cell(0, 0, "first");
  // The first text set for a cell stays, whatever a second SetCell brings. A cell never set has
  // width 0, and a row counts as many lines as its tallest cell, here 3.
  EXPECT_EQ(t.layout.SetCell(0, 0, t.Lines("second"), 0), 0);
  EXPECT_EQ(t.layout.rows.at(0).cells.at(0).lines.at(0).text, "first");
  EXPECT_EQ(t.layout.GetCellWidth(5, 5), 0);
  t.layout.SetCell(1, 0, t.Lines("a<br>b<br>c"), 0);
  EXPECT_EQ(PDFTableLayout::RowLineCount(t.layout.rows[0]), 3);
}

TEST(PDFTableLayout, NarrowTableSharesTheSlack) {
  TableFixture t;
  // Column 0 is 30 wide (a narrow first column keeps its width).
  t.layout.headings[0] = PDFTableColumn("#", 30, 2);
  t.Heading(1, "Hits");
  t.Heading(2, "A long heading text");
  for (int r = 0; r < 3; ++r) {
    t.layout.SetCellLines(0, r, {PDFCellLine{"1", 30, "", 0}}, 0);
    t.Cell(1, r, "12345");
    t.Cell(2, r, "x");
  }
  MeasureTableColumns(t.layout, t.font);
  std::vector<int> before;
  for (auto& c : t.layout.columnWidths) before.push_back(c.width);
  // Clears what the first measuring added up, so that FitTableColumns does not start from totals
  // already filled.
  t.layout.stats.clear();
  t.layout.sumExcess = t.layout.maxExcess = 0;
  t.layout.maxExcessColumn = 0;
  FitTableColumns(t.layout, t.font, 400);
  ASSERT_EQ(t.layout.columnWidths.size(), 3u);
  EXPECT_EQ(t.layout.columnWidths[0].width, before[0]);
  const int slack = 400 - (before[0] + before[1] + before[2]);
  // Column 0 takes no share, so the slack is halved between the other two: of 99, column 1 would
  // get 49 and column 2 would get 49 + 1, which keeps the sum at 400.
  EXPECT_EQ(t.layout.columnWidths[1].width, before[1] + slack / 2);
  // The rest of the division goes to the column with the largest heading excess.
  EXPECT_EQ(t.layout.columnWidths[2].width, before[2] + slack / 2 + slack % 2);
  EXPECT_EQ(t.Sum(), 400);
}

TEST(PDFTableLayout, WrapModeSplitsHeadingsAndCells) {
  TableFixture t(1);
  t.Heading(0, "Visits per day");
  t.Heading(1, "URL");
  t.Cell(0, 0, "1");
  t.Cell(1, 0, "/a/very/long/path/name/that/does/not/fit-in-the-column/at-all index.html");
  FitTableColumns(t.layout, t.font, 150);
  const PDFTableColumn& heading = t.layout.headings[0];
  ASSERT_EQ(heading.lines.size(), 2u);
  EXPECT_EQ(heading.lines[0].text, "Visits");
  EXPECT_EQ(heading.lines[1].text, "per day");
  EXPECT_EQ(t.Sum(), 150);
  const PDFTableColumn& cell = t.layout.rows.at(0).cells.at(1);
  ASSERT_GT(cell.lines.size(), 1u);
  std::string joined;
  // A line may fill the column less a margin of 2 on both sides and 1 more: a width of 100 leaves
  // 95.
  const int limit = t.layout.columnWidths[1].width - 2 * 2 - 1;
  for (const PDFCellLine& line : cell.lines) {
    EXPECT_LE(static_cast<int>(t.font.TextWidth(line.text, 9, 0)), limit) << line.text;
    joined += line.text;
    const char last = line.text.back();
    // The last line ends where the text ends, so only the earlier ones must stop at a slash, a
    // hyphen or the l of at-all, whose blank was dropped.
    if (&line != &cell.lines.back()) {
      EXPECT_TRUE(last == '/' || last == '-' || last == 'l') << line.text;
    }
  }
  // Lines break after slashes and hyphens or at a blank, which is dropped.
  std::string original = "/a/very/long/path/name/that/does/not/fit-in-the-column/at-all index.html";
  // The blank at a break is gone from the lines, so both sides are compared without blanks; any
  // other lost or doubled character still shows.
  std::erase(joined, ' ');
  std::erase(original, ' ');
  EXPECT_EQ(joined, original);
}

// A long text column takes the whole excess, wrapped or cut; headings keep
// every character (at most wrapped at a blank).
TEST(PDFTableLayout, LongTextColumnTakesTheExcessAndHeadingsStayWhole) {
  std::string url = "/";
  while (url.size() < 3000) url += "segment-";
  struct Case {
    int wrap;
    int available;
    std::vector<std::string> headings;
    std::vector<std::string> cells;
    bool fits;  // the columns fit into `available`
  };
  const Case cases[] = {
      {1, 300, {"Pages Least Visited", "Hits", "Mean Time"}, {url, "12", "00:10"}, true},
      {0, 300, {"Pages Least Visited", "Hits", "Mean Time"}, {url, "12", "00:10"}, true},
      {1, 200, {"Mean Path", "Sessions"}, {url, "3"}, true},
      {0, 200, {"Mean Path", "Sessions"}, {url, "3"}, true},
      // Too narrow for the headings: they wrap, never lose a letter.
      {0, 30, {"Requested pages of the site", "Hits"}, {"ab", "12"}, false},
  };
  for (const Case& c : cases) {
    TableFixture t(c.wrap, 0.25f);
    for (size_t i = 0; i < c.headings.size(); ++i) {
      t.Heading(static_cast<int>(i), c.headings[i]);
      t.Cell(static_cast<int>(i), 0, c.cells[i]);
    }
    FitTableColumns(t.layout, t.font, c.available);
    const std::string label = std::to_string(c.wrap) + " " + c.headings[0];
    // The columns fill the width exactly when they can; at 30 the headings alone need more, so the
    // sum is not checked.
    if (c.fits) {
      EXPECT_EQ(t.Sum(), c.available) << label;
    }
    // Joining the lines with a blank gives the heading back only if the breaks fell at blanks and
    // no letter was cut.
    for (size_t i = 0; i < c.headings.size(); ++i) {
      std::string joined;
      for (const PDFCellLine& line : t.layout.headings[static_cast<int>(i)].lines)
        joined += (joined.empty() ? "" : " ") + line.text;
      EXPECT_EQ(joined, c.headings[i]) << label;
    }
    if (c.wrap && c.fits) {
      const int limit = t.layout.columnWidths[0].width - 2 * 2 - 1;
      for (const PDFCellLine& line : t.layout.rows.at(0).cells.at(0).lines)
        EXPECT_LE(static_cast<int>(t.font.TextWidth(line.text, 9, 0)), limit) << label;
    }
  }
}

TEST(PDFTableLayout, HugeCellWrapAlwaysAdvances) {
  TableFixture t(1);
  std::string url = "http://example.test/";
  while (url.size() < 20000) url += "abcdefghij";
  t.Heading(0, "URL");
  t.Cell(0, 0, url);
  FitTableColumns(t.layout, t.font, 6);  // a limit below 0
  const PDFTableColumn& cell = t.layout.rows.at(0).cells.at(0);
  std::string joined;
  for (const PDFCellLine& line : cell.lines) {
    // Even when no character fits, each line must take at least one; an empty line would mean that
    // the wrapping had not moved on and might never end.
    EXPECT_FALSE(line.text.empty());
    joined += line.text;
  }
  EXPECT_EQ(joined, url);
}

namespace {

struct DrawFixture : TableFixture {
  PDFPageSetup page = DefaultPDFPageSetup();
  PDFTableStyle style;
  // Gives each cell its own text, such as r79c1, so a search in the output finds one exact cell.
  // The fit comes last because it needs the headings and cells in place.
  void Fill(int rows, int columns = 2) {
    layout.title = "Top (pages)";
    for (int c = 0; c < columns; ++c) Heading(c, "Head" + std::to_string(c));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) Cell(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    FitTableColumns(layout, font, page.GetColumnWidth());
  }
};

}  // namespace

TEST(PDFTableDraw, PassesRepeatHeadingsAndContinuationTexts) {
  DrawFixture d;
  d.Fill(80);
  PDFTextContext ctx(&d.layout, 80, "Continued below", "Continued above", d.page, d.style, &d.font,
                     400, 1);
  std::vector<std::string> pieces;
  float y = 400;
  int passes = 0;
  // Each turn is one pass, and the limit of 10 ends the loop if nextRow stops moving. The content
  // is cleared so that a piece holds its own pass only.
  while (ctx.nextRow < ctx.rowCount && passes < 10) {
    ctx.content.clear();
    DrawPDFTableFrame(ctx, y);
    pieces.push_back(WritePDFTableText(ctx, y, d.layout.title, nullptr, ""));
    y = 40;
    ++passes;
  }
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].find("(Continued above)"), std::string::npos);
  EXPECT_NE(pieces[0].find("(Continued below)"), std::string::npos);
  EXPECT_NE(pieces[1].find("(Continued above)"), std::string::npos);
  for (const std::string& p : pieces) {
    EXPECT_NE(p.find("(Head0)Tj"), std::string::npos);
    EXPECT_NE(p.find("(Top \\(pages\\))Tj"), std::string::npos);
    EXPECT_EQ(p.find("% Veltrax Table"), std::string::npos);
    EXPECT_EQ(p.find("% Filled Rect"), std::string::npos);
  }
  EXPECT_NE(pieces.back().find("(r79c1)Tj"), std::string::npos);
  EXPECT_EQ(pieces.back().find("(Continued below)"), std::string::npos);
  // No colours queued: the title row is blue, no row fills.
  EXPECT_NE(pieces[0].find("0 0 1 rg\r"), std::string::npos);
  // Looks for a second filled rectangle after the first: with no row colours queued, only the
  // title bar may have one.
  EXPECT_EQ(pieces[0].find("re\rf\r", pieces[0].find("re\rf\r") + 1), std::string::npos);
}

// Title texts read on their bar whatever colours the settings give.
TEST(PDFTableDraw, TitleTextReadsOnItsBar) {
  struct Case {
    int text, bar, expected;
  };
  // Black on blue is too faint and turns white, black on light grey stays, yellow on white turns
  // black, and a bar of -1 leaves the text colour as given.
  const Case cases[] = {{0x000000, 0x0000FF, 0xFFFFFF}, {0x000000, 0xCCCCCC, 0x000000},
                        {0xFFFF00, 0xFFFFFF, 0x000000}, {0xFFFFFF, 0x000088, 0xFFFFFF},
                        {0x123456, -1, 0x123456}};
  for (const Case& c : cases)
    EXPECT_EQ(PDFReadableTextColour(c.text, c.bar), c.expected) << std::hex << c.text << " " << c.bar;
  // The step is 0x050505, so the loop walks 52 greys from black to white. On each one the result
  // must reach a ratio of 4.5, whichever text colour was asked for.
  for (int bar = 0; bar <= 0xFFFFFF; bar += 0x0F0F0F / 3)
    for (int text : {0x000000, 0x0000FF, 0x808080, 0xFFFFFF})
      EXPECT_GE(PDFContrastRatio(PDFReadableTextColour(text, bar), bar), 4.5) << std::hex << bar;
  // The default blue bar gets a white title.
  DrawFixture d;
  d.Fill(2);
  PDFTextContext ctx(&d.layout, 2, "", "", d.page, d.style, &d.font, 100, 1);
  float y = 100;
  DrawPDFTableFrame(ctx, y);
  const std::string text = WritePDFTableText(ctx, y, d.layout.title, nullptr, "");
  const size_t title = text.find("(Top \\(pages\\))Tj");
  ASSERT_NE(title, std::string::npos) << text;
  // In PDF a colour holds for what follows it, so 1 g, which sets white, must stand before the
  // title is shown.
  EXPECT_NE(text.rfind("1 g\r", title), std::string::npos) << text;
}

TEST(PDFTableDraw, CurvedCornersCommentsAndColours) {
  DrawFixture d;
  d.page.PDFCurvedTables = 1;
  d.page.PDFCommentsOn = 1;
  d.Fill(3);
  // One colour for each drawn row, in order: title, heading, three data rows. The frame uses them
  // all up, so the queue is empty afterwards. Equal channels are written as a grey, 128 / 255 =
  // 0.5019608 with g, while the red title needs rg.
  d.layout.rowColours = {0xFF0000, 0x808080, 0x00FF00, 0x0000FF, 0x00FF00};
  PDFTextContext ctx(&d.layout, 3, "", "", d.page, d.style, &d.font, 100, 1);
  float y = 100;
  std::string frame = DrawPDFTableFrame(ctx, y);
  EXPECT_NE(frame.find("% Veltrax Table\r"), std::string::npos);
  EXPECT_NE(frame.find("% Filled Rect\r1 0 0 rg\r"), std::string::npos);
  EXPECT_NE(frame.find("0.5019608 g\r"), std::string::npos);  // heading row
  EXPECT_NE(frame.find("% Arc 90 180\r"), std::string::npos);
  EXPECT_NE(frame.find("% Arc 270 360\r"), std::string::npos);
  EXPECT_TRUE(d.layout.rowColours.empty());
}

TEST(PDFTableDraw, LinkCellsAreBlueWithTheirRectangle) {
  DrawFixture d;
  d.layout.title = "Links";
  d.Heading(0, "URL");
  d.Cell(0, 0, "http://a.test/", 0x10);
  FitTableColumns(d.layout, d.font, 512);
  PDFTextContext ctx(&d.layout, 1, "", "", d.page, d.style, &d.font, 100, 1);
  std::string placedText, placedRect, resolved;
  bool leave = false;
  PDFTableLinks links;
  // Takes the document's place and records which text and rectangle the table hands over to be
  // linked. The key given to WritePDFTableText goes to resolveTarget instead.
  links.placeCell = [&](const std::string& text, const std::string& rect, bool l) {
    placedText = text;
    placedRect = rect;
    leave = l;
  };
  links.resolveTarget = [&](const std::string& key, const std::string&) { resolved = key; };
  float y = 100;
  DrawPDFTableFrame(ctx, y);
  std::string text = WritePDFTableText(ctx, y, "Links", &links, "Report key");
  EXPECT_EQ(placedText, "http://a.test/");
  EXPECT_TRUE(leave);
  EXPECT_EQ(resolved, "Report key");
  EXPECT_EQ(placedRect.rfind("[ 60 ", 0), 0u) << placedRect;
  const size_t blue = text.find("0 0 1 rg\r");
  ASSERT_NE(blue, std::string::npos);
  EXPECT_LT(blue, text.find("(http://a.test/)Tj"));
}

// Large text in many columns: when cutting the widest column and wrapping
// headings is not enough, the table's text gets smaller until its columns,
// measured at the size they are drawn in, fit between the margins.
TEST(PDFTableLayout, LargeTextIsSetSmallerUntilTheTableFits) {
  TableFixture t;
  t.layout.headingFont = {16, 1, 0};
  t.layout.dataFont = {13, 0, 0};
  const char* headings[] = {"Organization", "Hits", "%", "Bytes", "%", "Sessions", "Visitors", "Pages", "Time", "Errors"};
  // Widths are measured here at 16 and 13, since the fixture's helpers would measure at 12 and 9.
  for (int c = 0; c < 10; ++c)
    t.layout.headings[c] = PDFTableColumn(headings[c], t.font.StringWidth(headings[c], 16, 1), 2);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 10; ++c) {
      const std::string text = c == 0 ? "[UNRESOLVED IP] " + std::to_string(r) : "1,263,5" + std::to_string(r);
      std::vector<PDFCellLine> lines = {PDFCellLine{text, static_cast<double>(t.font.StringWidth(text, 13, 0)), "", 0}};
      t.layout.SetCellLines(c, r, lines, c == 0 ? 1 : 4);
    }
  }
  const int available = 512;
  FitTableColumns(t.layout, t.font, available);
  EXPECT_LE(t.Sum(), available);
  EXPECT_LT(t.layout.dataFont.size, 13);
  EXPECT_GE(t.layout.dataFont.size, 6);
  for (int c = 0; c < 10; ++c) {
    const PDFTableColumn& heading = t.layout.Heading(c);
    for (const PDFCellLine& line : heading.lines) {
      // Widths must be measured anew once the text is smaller; one left over from size 16 would no
      // longer match the letters drawn.
      EXPECT_EQ(line.width, t.font.StringWidth(line.text, t.layout.headingFont.size, 1)) << line.text;
      EXPECT_LE(line.width, t.layout.columnWidths[c].width) << line.text;
    }
  }
  for (const auto& [index, row] : t.layout.rows)
    for (const auto& [column, cell] : row.cells)
      EXPECT_EQ(cell.lines[0].width, t.font.StringWidth(cell.lines[0].text, t.layout.dataFont.size, 0));

  // At the usual sizes the same table keeps them.
  TableFixture u;
  for (int c = 0; c < 10; ++c) u.Heading(c, headings[c]);
  for (int c = 0; c < 10; ++c) u.Cell(c, 0, c == 0 ? "[UNRESOLVED IP]" : "1,263");
  FitTableColumns(u.layout, u.font, available);
  EXPECT_EQ(u.layout.dataFont.size, 9);
  EXPECT_EQ(u.layout.headingFont.size, 12);
  EXPECT_LE(u.Sum(), available);
}
