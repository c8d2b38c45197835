// Drawing a fitted PDF table in passes, one per text column or page: the
// frame (fills, grid, rounded corners) and the text (title, headings, cells,
// link rectangles), with the continuation texts between passes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/pdf_records.h"
#include "pdf/pdf_table_layout.h"

class PDFFont;

// What the table text needs of the document's link annotations.
struct PDFTableLinks {
  // The internal link whose target name is `key` or `title` gets the current
  // page as its destination and leaves the waiting list.
  std::function<void(const std::string& key, const std::string& title)> resolveTarget;
  // The waiting link annotation of a link cell whose text is `linkText` gets
  // `rect` and joins the page; `leave` takes it off the waiting list.
  std::function<void(const std::string& linkText, const std::string& rect, bool leave)> placeCell;
};

class PDFTextContext {
 public:
  PDFTextContext(PDFTableLayout* layout, int rowCount, const std::string& continuedBelow,
                 const std::string& continuedAbove, const PDFPageSetup& page,
                 const PDFTableStyle& style, PDFFont* font, int currentY, int textColumn);
  ~PDFTextContext() = default;

  PDFPageSetup page;
  PDFTableLayout* layout;
  std::string content;
  std::string second;
  PDFFont* font;
  int titleColour = -1;
  int headingColour = -1;
  int rowCount;
  int usedHeight;
  std::string continuedBelow;
  std::string continuedAbove;
  PDFTableColumn defaultCell;
  int textColumn;
  PDFTableStyle style;
  int continued = 0;
  int firstRow = 0;
  int headingRows = 0;
  float passHeight = 0;
  int nextRow = 0;
  int tableWidth = 0;
  float cellInset = 0.01f;
  int fillCache = -1;
  // Set by the table flow for a pass that starts at the top of a column: a
  // row taller than the whole column is then clipped and placed.
  int forceRows = 0;
  // Heights of the rows of the last frame pass (heading row first) and the
  // data rows in layout order.
  std::vector<float> passRowHeights;
  std::vector<PDFTableRow*> rowList;
};

int PDFTableColumnLeft(const PDFTextContext& context);
std::string DrawPDFTableFrame(PDFTextContext& context, float& y);
std::string WritePDFTableText(PDFTextContext& context, float y, const std::string& title,
                              const PDFTableLinks* links, const std::string& linkKey);

// Primitives appending to the context's content.
void PDFTableMoveLine(PDFTextContext& context, double x1, double y1, double x2, double y2);
void PDFTableLineTo(PDFTextContext& context, double x, double y);
void PDFTableStrokeLine(PDFTextContext& context, double x1, double y1, double x2, double y2);
void PDFTableFillRect(PDFTextContext& context, double x, double y, int colour, double w, double h);
std::string PDFTableFillColor(PDFTextContext& context, int colour);
void DrawCornerArc(std::string& out, double x1, double y1, double x2, double y2);

// Height of a row of `lines` text lines in `size`: the leading counts once.
float PDFTableRowHeight(PDFFont& font, int size, int lines);
// Whether the title, the heading row and the next data row of a table fit
// in the column from `y` (from the page top) down: a table never starts
// with its headings alone at a page foot.
bool PDFTableHeadFits(PDFTextContext& context, float y);

// WCAG contrast ratio of two 0xRRGGBB colours (1 to 21).
double PDFContrastRatio(int a, int b);
// `text` when it reads at 4.5:1 or better on `background` (-1: no
// background), else white or black, whichever reads better.
int PDFReadableTextColour(int text, int background);
