/*
 * Fits the columns of a table to a given width. Cells are stored by row and column while the
 * widest cell of each column is tracked; measuring combines those widths with the headings into
 * columnWidths. The sum of the widths less the space available is the excess, which the steps pass
 * on by reference, each subtracting what it gained. Too much width is met by wrapping headings and
 * narrowing or wrapping the widest column, too little by widening columns. Whatever acts on the
 * widest column needs FindWidestColumn to have run on the current widths. If an excess remains,
 * the text shrinks and the fitting starts over.
 */
#include "pdf/pdf_table_layout.h"

#include <algorithm>
#include <cmath>

#include "pdf/pdf_fit.h"

namespace {

constexpr int kNegativeWidth = 20;  // what a width below 0 becomes

int NotNegative(int width) { return width < 0 ? kNegativeWidth : width; }

}  // namespace

PDFTableColumn::PDFTableColumn(const std::string& text, double w, int k) : width(w), kind(k) {
  lines.push_back(PDFCellLine{text, w, std::string(), 0});
}

// The cell is as wide as its widest line with the fraction dropped: lines of 41.7 and 38.2 give
// 41. Without lines the width is 0.
PDFTableColumn PDFTableColumn::FromLines(const std::vector<PDFCellLine>& lines, int kind) {
  PDFTableColumn cell;
  cell.kind = kind;
  cell.lines = lines;
  double widest = 0;
  for (const PDFCellLine& line : lines) widest = std::max(widest, line.width);
  cell.width = std::trunc(widest);
  return cell;
}

PDFTableLayout::PDFTableLayout(int minChars, float ratio, int wrapFlag, int margin)
    : defaultHeading("PDFError", 20, 0),
      minimumHeadingChars(minChars),
      keepRatio(ratio),
      wrap(wrapFlag),
      cellMargin(margin) {}

// Statistics and widestCells survive this, so a table that is filled anew also needs
// ResetStatistics, or the old widest cells still count.
void PDFTableLayout::ResetCells() {
  rows.clear();
  cellColumn = 0;
  cellRow = 0;
  widestWidth = 0;
  widestIndex = -1;
  currentCell = nullptr;
}

void PDFTableLayout::ResetStatistics() {
  stats.clear();
  sumHeading = sumData = sumWidest = sumExcess = 0;
  maxExcessColumn = 0;
  maxExcess = 0;
  headingExcesses.clear();
  measuredMaxExcess = 0;
  measuredMaxExcessColumn = -1;
  widestCells.clear();
}

// The first cell set at a position stays: a second one is refused with 0 and changes nothing. A
// new row copies the data font in force at that moment.
int PDFTableLayout::SetCell(int column, int row, const std::vector<PDFCellLine>& lines, int kind) {
  auto found = rows.find(row);
  if (found == rows.end()) {
    PDFTableRow record;
    record.dataFont = dataFont;
    record.defaultCell = PDFTableColumn("PDFError", 20, 0);
    found = rows.emplace(row, std::move(record)).first;
  }
  PDFTableRow& record = found->second;
  if (record.cells.count(column)) return 0;
  record.cells.emplace(column, PDFTableColumn::FromLines(lines, kind));
  record.cellCount = static_cast<int>(record.cells.size());
  return 1;
}

int PDFTableLayout::SetCellLines(int column, int row, const std::vector<PDFCellLine>& lines,
                                 int kind) {
  // A refused cell must not reach the widest-cell record, so this test comes first. Accepted
  // widths of 30, 45 and 40 in one column leave 45 there.
  if (!SetCell(column, row, lines, kind)) return 0;
  const double width = GetCellWidth(column, row);
  auto found = widestCells.find(column);
  if (found == widestCells.end()) {
    widestCells.emplace(column, PDFWidestCell{"Multiline String", column, width});
  } else if (width > found->second.width) {
    found->second.width = width;
  }
  return 1;
}

// Looks up with find, so asking for a missing cell gives 0 and creates no row or cell.
double PDFTableLayout::GetCellWidth(int column, int row) const {
  auto r = rows.find(row);
  if (r == rows.end()) return 0;
  auto c = r->second.cells.find(column);
  return c == r->second.cells.end() ? 0 : c->second.width;
}

int PDFTableLayout::RowLineCount(const PDFTableRow& row) {
  int count = 0;
  for (const auto& [column, cell] : row.cells)
    count = std::max(count, static_cast<int>(cell.lines.size()));
  return count;
}

// The row with the lowest index speaks for the whole table; its cell count is taken as the columns
// 0 to count - 1.
int PDFTableLayout::ColumnCount() const {
  // A table without data rows has the columns of its headings.
  return rows.empty() ? static_cast<int>(headings.size()) : rows.begin()->second.cellCount;
}

// Columns without a heading share the one default object, and the result is a reference, so a
// change made through it shows in all of them.
PDFTableColumn& PDFTableLayout::Heading(int index) {
  auto found = headings.find(index);
  return found == headings.end() ? defaultHeading : found->second;
}

void AddLayoutRow(PDFTableLayout& layout, int column, int heading, int data) {
  // A column counts once; without this a second call would add its widths to the sums again. New
  // widths get in only after ResetStatistics.
  if (layout.stats.count(column)) return;
  // Heading 50 and data 30 give widest 50 and excess 20; heading 30 and data 50 give widest 50 and
  // excess -20, which is left out of sumExcess.
  PDFColumnStat stat{heading, data, std::max(heading, data), heading - data};
  layout.stats.emplace(column, stat);
  layout.sumHeading += heading;
  layout.sumData += data;
  layout.sumWidest += stat.widest;
  if (heading > data) {
    layout.sumExcess += heading - data;
    // On a tie the column added first keeps the maximum.
    if (heading - data > layout.maxExcess) {
      layout.maxExcess = heading - data;
      layout.maxExcessColumn = column;
    }
  }
}

namespace {

// Moves a column's statistics row to a new heading width.
void UpdateHeadingStat(PDFTableLayout& layout, int column, int heading) {
  auto found = layout.stats.find(column);
  if (found == layout.stats.end()) return;
  PDFColumnStat& stat = found->second;
  // The old contributions leave the sums before the row is overwritten. With data 40 and a heading
  // going from 60 to 35, sumHeading falls by 25, and sumWidest and sumExcess by 20 each.
  layout.sumHeading += heading - stat.heading;
  if (stat.excess > 0) layout.sumExcess -= stat.excess;
  layout.sumWidest -= stat.widest;
  stat.heading = heading;
  stat.widest = std::max(heading, stat.data);
  stat.excess = heading - stat.data;
  layout.sumWidest += stat.widest;
  if (stat.excess > 0) layout.sumExcess += stat.excess;
  if (column < static_cast<int>(layout.headingExcesses.size()))
    layout.headingExcesses[column] = std::max(stat.excess, 0);
}

}  // namespace

// A column becomes as wide as the wider of its heading and its widest data cell; without a widest
// cell the heading alone decides and no statistics row is made. Each column adds one entry to
// headingExcesses, so its index is the column.
void MeasureTableColumns(PDFTableLayout& layout, PDFFont& font) {
  layout.columnWidths.clear();
  layout.headingExcesses.clear();
  const int columns = layout.ColumnCount();
  const int headingCount = static_cast<int>(layout.headings.size());
  for (int i = 0; i < columns; ++i) {
    PDFTableColumn& heading = layout.Heading(layout.headingCursor);
    layout.currentCell = &heading;
    // Headings are taken in turn and start over after the last; without headings the cursor stays
    // 0, which also avoids a modulo by zero.
    layout.headingCursor = headingCount > 0 ? (layout.headingCursor + 1) % headingCount : 0;
    const int h = font.StringWidth(heading.lines.empty() ? "" : heading.lines[0].text,
                                   layout.headingFont.size, layout.headingFont.style);
    int d = 0;
    int width = h;
    auto widest = layout.widestCells.find(i);
    if (widest != layout.widestCells.end()) {
      d = static_cast<int>(widest->second.width);
      AddLayoutRow(layout, i, h, d);
      if (h < d) {
        layout.headingExcesses.push_back(0);
        width = d;
      } else {
        layout.headingExcesses.push_back(h - d);
        if (h - d > layout.measuredMaxExcess) {
          layout.measuredMaxExcess = h - d;
          layout.measuredMaxExcessColumn = i;
        }
      }
    } else {
      layout.headingExcesses.push_back(0);
    }
    layout.columnWidths.push_back({width, d});
  }
}

void FindWidestColumn(PDFTableLayout& layout) {
  layout.widestIndex = -1;
  layout.widestWidth = 0;
  for (size_t i = 0; i < layout.columnWidths.size(); ++i) {
    // The first column is taken whatever its width, and a tie goes to the leftmost. With no
    // columns the index stays -1, which later steps test for.
    if (layout.widestIndex < 0 || layout.columnWidths[i].width > layout.widestWidth) {
      layout.widestIndex = static_cast<int>(i);
      layout.widestWidth = layout.columnWidths[i].width;
    }
  }
}

// Returns the column's new width, or the old one when wrapping is impossible or gains nothing. A
// heading already wrapped has no blank left in its first line, so another call leaves it alone.
int WrapTableHeading(PDFTableLayout& layout, PDFFont& font, int column, int width, int& excess) {
  PDFTableColumn& heading = layout.Heading(column);
  const std::string text = heading.lines.empty() ? std::string() : heading.lines[0].text;
  const size_t blank = text.find(' ');
  if (blank == std::string::npos || blank + 1 == text.size()) return width;
  // A run of blanks counts as one break, so the second line doesn't start with a blank.
  const size_t second = text.find_first_not_of(' ', blank);
  if (second == std::string::npos) return width;
  // The words after the first stay together on line 2, so none is lost.
  const std::string line1 = text.substr(0, blank);
  const std::string line2 = text.substr(second);
  const int w1 = font.StringWidth(line1, layout.headingFont.size, layout.headingFont.style);
  const int w2 = font.StringWidth(line2, layout.headingFont.size, layout.headingFont.style);
  const int wrapped = std::max(w1, w2);
  // The column cannot get narrower than its data: a column whose data is
  // wider than the wrapped heading gains nothing, and the excess stays for
  // the data to wrap.
  const int data = column < static_cast<int>(layout.columnWidths.size())
                       ? layout.columnWidths[column].dataWidth
                       : 0;
  const int narrowest = std::max(wrapped, data);
  if (narrowest >= width) return width;
  heading.lines = {PDFCellLine{line1, static_cast<double>(w1), std::string(), 0},
                   PDFCellLine{line2, static_cast<double>(w2), std::string(), 0}};
  // With lines of 40 and 55, data 30 and width 90, up to 35 can be gained. An excess of 20 takes
  // only 20 and leaves the column at 70; an excess of 50 takes 35, leaving the column at 55 and 15
  // to the next step.
  const int gain = std::min(width - narrowest, excess);
  excess -= gain;
  // The statistics get the width of the wrapped heading, which can be less than the column width
  // returned below.
  UpdateHeadingStat(layout, column, wrapped);
  return NotNegative(width - gain);
}

void WrapTableHeadings(PDFTableLayout& layout, PDFFont& font, int& excess) {
  // Goes from the left and stops once the excess is used up, so headings further right stay on one
  // line.
  for (size_t i = 0; i < layout.columnWidths.size() && excess > 0; ++i)
    layout.columnWidths[i].width =
        WrapTableHeading(layout, font, static_cast<int>(i), layout.columnWidths[i].width, excess);
}

namespace {

// The widest line of a column's heading.
int HeadingWidth(PDFTableLayout& layout, PDFFont& font, int column) {
  int widest = 0;
  for (const PDFCellLine& line : layout.Heading(column).lines)
    widest = std::max(widest,
                      font.StringWidth(line.text, layout.headingFont.size, layout.headingFont.style));
  return widest;
}

}  // namespace

void NarrowWidestColumn(PDFTableLayout& layout, PDFFont& font, int& excess) {
  if (layout.widestIndex < 0 || excess <= 0) return;
  int& width = layout.columnWidths[layout.widestIndex].width;
  // Its data is cut when drawn; its heading stays whole.
  const int narrowest = HeadingWidth(layout, font, layout.widestIndex);
  // The lower bound of 0 keeps a column already narrower than its heading from being widened here.
  const int gain = std::max(std::min(excess, width - narrowest), 0);
  width -= gain;
  excess -= gain;
  layout.widestWidth = width;
  layout.shrunkColumn = layout.widestIndex;
}

void GiveExcessToWidest(PDFTableLayout& layout, int& excess) {
  if (layout.widestIndex < 0) return;
  int& width = layout.columnWidths[layout.widestIndex].width;
  // A width of 120 with excess 30 becomes 90; 30 with excess 50 would be -20 and becomes 20. The
  // heading is not considered here.
  width = NotNegative(width - excess);
  layout.widestWidth = width;
  excess = 0;
  layout.shrunkColumn = layout.widestIndex;
}

void ShrinkTableColumns(PDFTableLayout& layout, PDFFont& font, int& excess) {
  // Headings are never cut: the widest column gives what it can, then
  // headings wrap at a blank, then the widest column gives the rest.
  NarrowWidestColumn(layout, font, excess);
  if (excess > 0) WrapTableHeadings(layout, font, excess);
  // Wrapping can lower the limit set by the heading. With heading 100, data 80, wrapped heading 55
  // and excess 60, the first call gains nothing, the wrap takes 20, and this call goes from 80 to
  // 55, leaving 15.
  NarrowWidestColumn(layout, font, excess);
}

void WrapTableCells(PDFTableLayout& layout, PDFFont& font, int& excess) {
  // This sets the excess to 0 before any text is wrapped, so with wrap set FitTableColumns has no
  // reason to reduce the text size.
  GiveExcessToWidest(layout, excess);
  if (layout.widestIndex < 0) return;
  // The text gets the column less both margins and one more unit: width 90 with margin 3 leaves
  // 83.
  const int limit = layout.widestWidth - 2 * layout.cellMargin - 1;
  const int size = layout.dataFont.size;
  const int style = layout.dataFont.style;
  for (auto& [rowIndex, row] : layout.rows) {
    auto found = row.cells.find(layout.widestIndex);
    if (found == row.cells.end()) continue;
    std::vector<PDFCellLine> wrapped;
    for (const PDFCellLine& line : found->second.lines) {
      const std::string& text = line.text;
      size_t pos = 0;
      while (text.size() - pos > 1 &&
             PDFTextWiderThan(font, std::string_view(text).substr(pos), limit, size, style)) {
        const std::string_view rest = std::string_view(text).substr(pos);
        std::string piece = PDFFitHead(font, rest, limit, size, FitKeepHead | FitWordBreak, style);
        // At least one character per piece, and never the whole rest.
        if (piece.empty()) piece = std::string(rest.substr(0, 1));
        // Together with the line above, this makes each pass advance by at least one character and
        // leave at least one for the last line, so the loop ends and no empty line appears.
        if (piece.size() >= rest.size()) piece = std::string(rest.substr(0, rest.size() - 1));
        pos += piece.size();
        // The blank at the break is dropped, but only when a character follows it, so the
        // remainder is never empty.
        if (pos + 1 < text.size() && text[pos] == ' ') ++pos;
        const double width = std::trunc(font.TextWidth(piece, size, style));
        wrapped.push_back(PDFCellLine{std::move(piece), width, std::string(), 0});
      }
      // Nothing was cut off, so the line is kept as it is, with its other fields.
      if (pos == 0) {
        wrapped.push_back(line);
      } else {
        std::string rest = text.substr(pos);
        const double width = std::trunc(font.TextWidth(rest, size, style));
        wrapped.push_back(PDFCellLine{std::move(rest), width, std::string(), 0});
      }
    }
    found->second.lines = std::move(wrapped);
  }
}

void ExpandTableColumns(PDFTableLayout& layout, int slack) {
  const int columns = static_cast<int>(layout.columnWidths.size());
  if (columns == 0 || slack <= 0) return;
  // A first column of at most 40 keeps its width and is left out of the sharing.
  const bool narrowFirst = layout.columnWidths[0].width <= 40;
  int n = narrowFirst ? columns - 1 : columns;
  // A single narrow column would make n 0 and the division below fail.
  if (n < 1) n = 1;
  const int share = slack / n;
  // Slack 50 over four columns with a narrow first one gives three shares of 16 and a rest of 2.
  // The rest goes to the column whose heading exceeds its data the most, and is not handed out if
  // that is the narrow first one.
  const int rest = slack - share * n;
  for (int i = 0; i < columns; ++i)
    if (!(i == 0 && narrowFirst)) layout.columnWidths[i].width += share;
  int target = layout.maxExcess > 0 ? layout.maxExcessColumn : 0;
  if (target >= columns) target = 0;
  if (!(target == 0 && narrowFirst)) layout.columnWidths[target].width += rest;
}

namespace {

// One fitting at the layout's sizes; what the columns are still too wide.
int FitAtSizes(PDFTableLayout& layout, PDFFont& font, int available) {
  MeasureTableColumns(layout, font);
  // Widths of 100, 80 and 60 with 200 available give 40; a negative result is slack to hand out.
  int excess = -available;
  for (const PDFColumnWidth& c : layout.columnWidths) excess += c.width;
  if (layout.wrap && excess > 0) WrapTableHeadings(layout, font, excess);
  if (excess > 0) {
    // Has to follow the wrapping of headings, which may have changed which column is widest.
    FindWidestColumn(layout);
    if (layout.wrap) {
      WrapTableCells(layout, font, excess);
    } else {
      ShrinkTableColumns(layout, font, excess);
    }
  } else if (excess < 0) {
    ExpandTableColumns(layout, -excess);
  }
  // The next measuring must start at heading 0 again to pair headings with their columns.
  layout.headingCursor = 0;
  return excess;
}

// Every heading and cell measured again at the layout's (new) sizes.
void RemeasureTable(PDFTableLayout& layout, PDFFont& font) {
  for (auto& [index, heading] : layout.headings) {
    double widest = 0;
    for (PDFCellLine& line : heading.lines) {
      line.width = font.StringWidth(line.text, layout.headingFont.size, layout.headingFont.style);
      widest = std::max(widest, line.width);
    }
    heading.width = widest;
  }
  // Must come before the cells are measured: the old, larger widths would otherwise win the
  // maximum below, and AddLayoutRow would skip columns it already knows.
  layout.ResetStatistics();
  for (auto& [rowIndex, row] : layout.rows) {
    row.dataFont = layout.dataFont;
    for (auto& [column, cell] : row.cells) {
      // Highlighted cells are measured in the heading's style, but at the data size.
      const int style = (cell.kind & 8) ? layout.headingFont.style : layout.dataFont.style;
      double widest = 0;
      for (PDFCellLine& line : cell.lines) {
        line.width = font.StringWidth(line.text, layout.dataFont.size, style);
        widest = std::max(widest, line.width);
      }
      cell.width = std::trunc(widest);
      auto found = layout.widestCells.find(column);
      if (found == layout.widestCells.end())
        layout.widestCells.emplace(column, PDFWidestCell{"Multiline String", column, cell.width});
      else
        found->second.width = std::max(found->second.width, cell.width);
    }
  }
}

// Text below this size is hard to read; a table never shrinks under it.
constexpr int kSmallestTableSize = 6;

}  // namespace

void FitTableColumns(PDFTableLayout& layout, PDFFont& font, int available) {
  int excess = FitAtSizes(layout, font, available);
  // Columns too wide even with the widest one cut and the headings wrapped
  // (large text, many columns): the table's text gets smaller, measured
  // again at each size, until it fits between the margins.
  while (excess > 0 && (layout.dataFont.size > kSmallestTableSize ||
                        layout.headingFont.size > kSmallestTableSize)) {
    // The two sizes fall separately, each down to its limit: data 8 and heading 10 go to 7 and 9,
    // 6 and 8, 6 and 7, then 6 and 6. The layout keeps the reduced sizes.
    if (layout.dataFont.size > kSmallestTableSize) --layout.dataFont.size;
    if (layout.headingFont.size > kSmallestTableSize) --layout.headingFont.size;
    // Forgets the column narrowed at the previous size, since the smaller text may fit without
    // narrowing one.
    layout.shrunkColumn = -1;
    RemeasureTable(layout, font);
    excess = FitAtSizes(layout, font, available);
  }
  // Still too wide at the smallest size: the widest column takes the rest.
  if (excess > 0) GiveExcessToWidest(layout, excess);
}
