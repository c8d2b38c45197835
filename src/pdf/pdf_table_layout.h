// The table of a PDF report: heading columns, cells by row and column,
// per-column statistics and the fitting of the column widths to a text
// column (shrink, truncate, wrap or widen).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "pdf/pdf_font.h"

// One heading column or one data cell.
struct PDFTableColumn {
  double width = 0;  // for a cell built from lines: its widest line, as an integer
  int kind = 0;      // 1/2/4 alignment, 8 highlighted, 0x10/0x20 link
  int16_t flag = 0;  // 1 once the drawing reduced its font size
  std::vector<PDFCellLine> lines;

  PDFTableColumn() = default;
  PDFTableColumn(const std::string& text, double width, int kind);
  static PDFTableColumn FromLines(const std::vector<PDFCellLine>& lines, int kind);
};

struct PDFTableFont {
  int size = 0;
  int style = 0;
  int colour = 0;
};

struct PDFTableRow {
  PDFTableFont dataFont;  // the data font when the row was made
  PDFTableColumn defaultCell;
  int cellCount = 0;
  std::map<int, PDFTableColumn> cells;
  // A summary row (subtotals, others, average, totals): never the first
  // row of a column while a data row stands before it.
  bool keepWithPrevious = false;
};

struct PDFColumnStat {
  int heading = 0;
  int data = 0;
  int widest = 0;
  int excess = 0;  // heading - data
};

struct PDFWidestCell {
  std::string label;
  int column = 0;
  double width = 0;
};

struct PDFColumnWidth {
  int width = 0;
  int dataWidth = 0;
};

class PDFTableLayout {
 public:
  PDFTableLayout(int minimumHeadingChars, float keepRatio, int wrap, int cellMargin);

  void ResetCells();
  // Clears the statistics (used with the whole-table reset).
  void ResetStatistics();
  int SetCell(int column, int row, const std::vector<PDFCellLine>& lines, int kind);
  int SetCellLines(int column, int row, const std::vector<PDFCellLine>& lines, int kind);
  double GetCellWidth(int column, int row) const;
  static int RowLineCount(const PDFTableRow& row);
  int ColumnCount() const;
  int RowCount() const { return static_cast<int>(rows.size()); }
  // The heading column at `index`, or the "PDFError" default.
  PDFTableColumn& Heading(int index);

  std::string title;
  PDFTableFont titleFont;
  int headingCursor = 0;
  PDFTableFont headingFont;
  PDFTableColumn defaultHeading;
  std::map<int, PDFTableColumn> headings;
  int cellColumn = 0;
  int cellRow = 0;
  PDFTableFont dataFont;
  int widestWidth = 0;
  int widestIndex = -1;
  std::map<int, PDFTableRow> rows;
  // Column statistics.
  std::map<int, PDFColumnStat> stats;
  int sumHeading = 0;
  int sumData = 0;
  int sumWidest = 0;
  int sumExcess = 0;
  int maxExcessColumn = 0;
  int maxExcess = 0;
  std::vector<int> headingExcesses;
  int measuredMaxExcess = 0;
  int measuredMaxExcessColumn = -1;
  std::map<int, PDFWidestCell> widestCells;
  std::deque<int> rowColours;
  std::deque<int> highlightColours;
  int highlightColumn = -1;
  PDFTableColumn* currentCell = nullptr;
  int shrunkColumn = -1;
  int minimumHeadingChars = 3;
  float keepRatio = 0.25f;
  int wrap = 0;
  PDFFont* font = nullptr;
  int cellMargin = 0;
  std::vector<PDFColumnWidth> columnWidths;
};

void AddLayoutRow(PDFTableLayout& layout, int column, int headingWidth, int dataWidth);

// Fits the columns to `available` points; the widths end up in
// layout.columnWidths.
void FitTableColumns(PDFTableLayout& layout, PDFFont& font, int available);

// The steps of FitTableColumns; `excess` is what the columns are too wide.
void MeasureTableColumns(PDFTableLayout& layout, PDFFont& font);
void WrapTableHeadings(PDFTableLayout& layout, PDFFont& font, int& excess);
int WrapTableHeading(PDFTableLayout& layout, PDFFont& font, int column, int width, int& excess);
void FindWidestColumn(PDFTableLayout& layout);
void ShrinkTableColumns(PDFTableLayout& layout, PDFFont& font, int& excess);
// Narrows the widest column by up to `excess`, never below its heading.
void NarrowWidestColumn(PDFTableLayout& layout, PDFFont& font, int& excess);
void GiveExcessToWidest(PDFTableLayout& layout, int& excess);
void ExpandTableColumns(PDFTableLayout& layout, int slack);
void WrapTableCells(PDFTableLayout& layout, PDFFont& font, int& excess);
