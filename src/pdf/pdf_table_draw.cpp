#include "pdf/pdf_table_draw.h"

#include <algorithm>
#include <cmath>

#include "pdf/pdf_font.h"
#include "pdf/pdf_numbers.h"

namespace {

constexpr int kBlue = 255;
constexpr double kPi = 3.14159265358979323846;
constexpr int kSmallestReadableSize = 6;

void Num(std::string& out, double v) { AppendPDFNumber(out, v, 7); }

int HeadingLineCount(PDFTableLayout& layout, int columns) {
  int n = 1;
  for (int c = 0; c < columns; ++c)
    n = std::max(n, static_cast<int>(layout.Heading(c).lines.size()));
  return n;
}

int ColumnWidth(const PDFTableLayout& layout, int c) {
  return c < static_cast<int>(layout.columnWidths.size()) ? layout.columnWidths[c].width : 0;
}

}  // namespace

float PDFTableRowHeight(PDFFont& font, int size, int lines) {
  if (lines < 1) lines = 1;
  return font.GetLineHeightForSize(size) + static_cast<float>((lines - 1) * size);
}

bool PDFTableHeadFits(PDFTextContext& ctx, float y) {
  if (ctx.nextRow >= ctx.rowCount || ctx.nextRow >= static_cast<int>(ctx.rowList.size())) return true;
  PDFFont& font = *ctx.font;
  PDFTableLayout& layout = *ctx.layout;
  // As the frame measures it: title, heading row, then the row itself.
  const float bottom = static_cast<float>(ctx.page.PDFBottomMargin);
  const float remaining = static_cast<float>(ctx.page.PDFPageHeight) - bottom - y -
                          font.GetLineHeightForSize(layout.titleFont.size) -
                          PDFTableRowHeight(font, layout.headingFont.size,
                                            HeadingLineCount(layout, layout.ColumnCount())) -
                          PDFTableRowHeight(font, layout.dataFont.size,
                                            PDFTableLayout::RowLineCount(*ctx.rowList[ctx.nextRow]));
  return remaining >= bottom;
}

PDFTextContext::PDFTextContext(PDFTableLayout* l, int rows, const std::string& below,
                               const std::string& above, const PDFPageSetup& p,
                               const PDFTableStyle& s, PDFFont* f, int currentY, int column)
    : page(p),
      layout(l),
      font(f),
      rowCount(rows),
      usedHeight(currentY),
      continuedBelow(below),
      continuedAbove(above),
      textColumn(column),
      style(s) {
  content.reserve(5120);
  defaultCell = PDFTableColumn("PDFError", font->TextWidth("PDFError", layout->titleFont.size,
                                                           layout->titleFont.style), 0);
  for (const PDFColumnWidth& c : layout->columnWidths) tableWidth += c.width;
  for (auto& [index, row] : layout->rows) rowList.push_back(&row);
  if (rowCount > static_cast<int>(rowList.size())) rowCount = static_cast<int>(rowList.size());
}

int PDFTableColumnLeft(const PDFTextContext& context) {
  const PDFPageSetup& p = context.page;
  const int columns = p.column_count < 1 ? 1 : p.column_count;
  if (columns < 2 || context.textColumn <= 1) return p.PDFLeftMargin;
  const int width = (p.PDFPageWidth - p.PDFLeftMargin - columns * p.PDFRightMargin) / columns;
  return p.PDFLeftMargin + (context.textColumn - 1) * (p.PDFRightMargin + width);
}

void PDFTableMoveLine(PDFTextContext& context, double x1, double y1, double x2, double y2) {
  std::string& o = context.content;
  Num(o, x1);
  o += ' ';
  Num(o, y1);
  o += " m\r";
  Num(o, x2);
  o += ' ';
  Num(o, y2);
  o += " l\r";
}

void PDFTableLineTo(PDFTextContext& context, double x, double y) {
  Num(context.content, x);
  context.content += ' ';
  Num(context.content, y);
  context.content += " l\r";
}

void PDFTableStrokeLine(PDFTextContext& context, double x1, double y1, double x2, double y2) {
  PDFTableMoveLine(context, x1, y1, x2, y2);
  context.content += "S\r";
}

std::string PDFTableFillColor(PDFTextContext& context, int colour) {
  if (colour == context.fillCache) return "";
  context.fillCache = colour;
  const float r = static_cast<float>((colour >> 16) & 0xff) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 0xff) / 255.0f;
  const float b = static_cast<float>(colour & 0xff) / 255.0f;
  std::string out;
  if (r == g && g == b) {
    Num(out, r);
    out += " g\r";
  } else {
    Num(out, r);
    out += ' ';
    Num(out, g);
    out += ' ';
    Num(out, b);
    out += " rg\r";
  }
  return out;
}

void PDFTableFillRect(PDFTextContext& context, double x, double y, int colour, double w, double h) {
  if (colour == -1) return;
  std::string& o = context.content;
  if (context.page.PDFCommentsOn) o += "% Filled Rect\r";
  o += PDFTableFillColor(context, colour);
  Num(o, x);
  o += ' ';
  Num(o, y);
  o += ' ';
  Num(o, w);
  o += ' ';
  Num(o, h);
  o += " re\rf\r";
}

void DrawCornerArc(std::string& out, double x1, double y1, double x2, double y2) {
  const double r = std::fabs(x2 - x1);
  double cx, cy, start, end;
  if (x1 < x2 && y1 < y2) {
    cx = x2, cy = y1, start = 90, end = 180;
  } else if (x1 < x2) {
    cx = x1, cy = y2, start = 0, end = 90;
  } else if (y1 <= y2) {
    cx = x1, cy = y2, start = 180, end = 270;
  } else {
    cx = x2, cy = y1, start = 270, end = 360;
  }
  char buf[64];
  auto g = [&](double v) {
    std::snprintf(buf, sizeof buf, "%g ", std::fabs(v) < 1e-9 ? 0.0 : v);
    out += buf;
  };
  out += FormatPDFNumber(x2) + " " + FormatPDFNumber(y2) + " m\r";
  std::snprintf(buf, sizeof buf, "%% Arc %g %g\r", start, end);
  out += buf;
  const double d = r * (2 - std::cos(30 * kPi / 180));
  const double a1 = (start + 30) * kPi / 180, a2 = (end - 30) * kPi / 180, a3 = end * kPi / 180;
  g(cx + d * std::cos(a1));
  g(cy + d * std::sin(a1));
  g(cx + d * std::cos(a2));
  g(cy + d * std::sin(a2));
  g(cx + r * std::cos(a3));
  g(cy + r * std::sin(a3));
  out += "c\r";
}

namespace {

// The first two queued row colours belong to the title and heading rows,
// taken once per table.
void TakeTitleColours(PDFTextContext& ctx) {
  if (ctx.titleColour != -1) return;
  PDFTableLayout& layout = *ctx.layout;
  if (layout.rowColours.empty()) {
    ctx.titleColour = kBlue;
    return;
  }
  ctx.titleColour = layout.rowColours.front();
  layout.rowColours.pop_front();
  if (!layout.rowColours.empty()) {
    ctx.headingColour = layout.rowColours.front();
    layout.rowColours.pop_front();
  }
}

// The title bar, t high, from top down: its fill and its outline, square or
// with round corners.
void DrawTitleBar(PDFTextContext& ctx, float x, float top, float width, float t, bool curved) {
  PDFTableFillRect(ctx, x, top - t, ctx.titleColour, width, t);
  if (!curved) {
    PDFTableMoveLine(ctx, x, top - t, x, top);
    PDFTableLineTo(ctx, x + width, top);
    PDFTableLineTo(ctx, x + width, top - t);
    ctx.content += "S\r";
    return;
  }
  const float r = t / 2;
  PDFTableStrokeLine(ctx, x, top - t, x, top - r);
  PDFTableStrokeLine(ctx, x + r, top, x + width - r, top);
  PDFTableStrokeLine(ctx, x + width, top - r, x + width, top - t);
  DrawCornerArc(ctx.second, x, top - r, x + r, top);
  DrawCornerArc(ctx.second, x + width - r, top, x + width, top - r);
}

// The row this pass stops before, with `remaining` points left under the
// title. A single last row never goes on alone: the pass leaves two to the
// next column when it would leave one. Summary rows take the row above them
// along.
int PassEndRow(PDFTextContext& ctx, float remaining, int columns) {
  PDFFont& font = *ctx.font;
  PDFTableLayout& layout = *ctx.layout;
  const float bottomMargin = static_cast<float>(ctx.page.PDFBottomMargin);
  int endRow = ctx.rowCount;
  float left = remaining - PDFTableRowHeight(font, layout.headingFont.size, HeadingLineCount(layout, columns));
  int fits = ctx.nextRow;
  while (fits < ctx.rowCount) {
    left -= PDFTableRowHeight(font, layout.dataFont.size, PDFTableLayout::RowLineCount(*ctx.rowList[fits]));
    if (left < bottomMargin) break;
    ++fits;
  }
  if (ctx.rowCount - fits == 1 && fits - ctx.nextRow >= 3) endRow = fits - 1;
  if (fits < ctx.rowCount) {
    int end = std::min(endRow, fits);
    int carried = end;
    while (carried > ctx.nextRow && ctx.rowList[carried]->keepWithPrevious) --carried;
    if (carried != end && carried > ctx.nextRow) endRow = carried;
  }
  return endRow;
}

// The fills of one row h high whose top is at pos: the heading row's own
// colour, or a data row's queued colour and its highlighted cell.
void FillFrameRow(PDFTextContext& ctx, bool heading, float x, float pos, float width, float h) {
  PDFTableLayout& layout = *ctx.layout;
  if (heading) {
    if (ctx.headingColour != -1 && !layout.rowColours.empty())
      PDFTableFillRect(ctx, x, pos - h, ctx.headingColour, width, h);
    return;
  }
  if (!layout.rowColours.empty()) {
    PDFTableFillRect(ctx, x, pos - h, layout.rowColours.front(), width, h);
    layout.rowColours.pop_front();
  }
  if (layout.highlightColumn >= 0 && layout.highlightColumn < layout.ColumnCount() &&
      !layout.highlightColours.empty()) {
    float cx = x;
    for (int c = 0; c < layout.highlightColumn; ++c) cx += ColumnWidth(layout, c);
    const float inset = ctx.cellInset;
    PDFTableFillRect(ctx, cx + inset, pos - h + inset, layout.highlightColours.front(),
                     ColumnWidth(layout, layout.highlightColumn) - 2 * inset, h - 2 * inset);
    layout.highlightColours.pop_front();
  }
}

// The bottom edge at pos (round corners as high as the last row) and the
// column separators from rowsTop down.
void DrawFrameBottom(PDFTextContext& ctx, float x, float width, float pos, float rowsTop,
                     float lastHeight, bool curved) {
  const PDFTableLayout& layout = *ctx.layout;
  const int columns = layout.ColumnCount();
  if (!curved) {
    PDFTableStrokeLine(ctx, x, pos, x + width, pos);
  } else {
    const float r = lastHeight / 2;
    PDFTableStrokeLine(ctx, x + r, pos, x + width - r, pos);
    DrawCornerArc(ctx.second, x + r, pos, x, pos + r);
    DrawCornerArc(ctx.second, x + width, pos + r, x + width - r, pos);
  }
  float cx = x;
  for (int c = 0; c <= columns; ++c) {
    const float end = (curved && c > 0) ? pos + static_cast<float>(layout.dataFont.size) : pos;
    PDFTableStrokeLine(ctx, cx, rowsTop, cx, std::min(end, rowsTop));
    if (c < columns) cx += ColumnWidth(layout, c);
    if (c + 1 == columns) cx = x + width;
  }
}

}  // namespace

std::string DrawPDFTableFrame(PDFTextContext& ctx, float& y) {
  PDFFont& font = *ctx.font;
  PDFTableLayout& layout = *ctx.layout;
  const PDFPageSetup& page = ctx.page;
  if (ctx.continued) {
    const int size = font.currentSize > 0 ? font.currentSize : font.defaultSize;
    y += font.GetLineHeightForSize(size);
  }
  const float pageHeight = static_cast<float>(page.PDFPageHeight);
  float remaining = pageHeight - static_cast<float>(page.PDFBottomMargin) - y;
  const float top = pageHeight - y;
  const float x = static_cast<float>(PDFTableColumnLeft(ctx));
  const float width = static_cast<float>(ctx.tableWidth);
  const bool curved = page.PDFCurvedTables != 0;
  const int columns = layout.ColumnCount();
  ctx.second.clear();
  ctx.fillCache = -1;  // the text between passes set its own colours
  if (page.PDFCommentsOn) ctx.content += "% Veltrax Table\r";
  ctx.content += "0 G\r0 J 0 j 0.005 w 10 M []0 d\r";

  const float t = font.GetLineHeightForSize(layout.titleFont.size);
  TakeTitleColours(ctx);
  DrawTitleBar(ctx, x, top, width, t, curved);
  remaining -= t;
  ctx.passHeight = t;
  ctx.passRowHeights.clear();
  ctx.firstRow = ctx.nextRow;
  ctx.headingRows = 0;

  // Rows: the heading row first on every pass, then data rows until one
  // does not fit above the bottom margin.
  float pos = top - t;
  const float rowsTop = pos;
  float lastHeight = t;
  int dataDrawn = 0;
  const float bottomMargin = static_cast<float>(page.PDFBottomMargin);
  const int endRow = PassEndRow(ctx, remaining, columns);
  for (int row = -1; row < endRow; ++row) {
    if (row >= 0 && row < ctx.nextRow) row = ctx.nextRow;
    if (row >= endRow) break;
    float h = row < 0 ? PDFTableRowHeight(font, layout.headingFont.size, HeadingLineCount(layout, columns))
                      : PDFTableRowHeight(font, layout.dataFont.size,
                                          PDFTableLayout::RowLineCount(*ctx.rowList[row]));
    lastHeight = h;
    if (remaining - h < bottomMargin) {
      // Only a fresh column clips a row, and only until a data row is in.
      if (!(ctx.forceRows && dataDrawn == 0)) break;
      h = std::max(0.0f, remaining - bottomMargin);
    }
    remaining -= h;
    ctx.passHeight += h;
    ctx.passRowHeights.push_back(h);
    FillFrameRow(ctx, row < 0, x, pos, width, h);
    if (row < 0) {
      ++ctx.headingRows;
    } else {
      ++dataDrawn;
      ctx.nextRow = row + 1;
    }
    PDFTableStrokeLine(ctx, x, pos, x + width, pos);
    pos -= h;
  }

  DrawFrameBottom(ctx, x, width, pos, rowsTop, lastHeight, curved);
  ctx.second += "S\r";
  ctx.content += ctx.second;
  return ctx.content;
}

namespace {

// The text state of one table text pass: Td moves are relative to the
// previous line's start.
struct TextPen {
  PDFTextContext& ctx;
  float lastX = 0, lastY = 0;
  void Show(float x, float y, const std::string& text) {
    Num(ctx.content, x - lastX);
    ctx.content += ' ';
    Num(ctx.content, y - lastY);
    ctx.content += " Td\r(";
    ctx.content += PDFFont::EscapeText(text);
    ctx.content += ")Tj\r";
    lastX = x;
    lastY = y;
  }
};

// Fits a cell of the shrunk column; returns the size to draw it in (the data
// size when nothing was reduced).
int FitShrunkColumnCell(PDFTextContext& ctx, PDFTableColumn& cell, int columnWidth) {
  PDFFont& font = *ctx.font;
  const PDFTableLayout& layout = *ctx.layout;
  const int dataSize = layout.dataFont.size;
  const float available = static_cast<float>(columnWidth) - font.GetLeadingForSize(dataSize);
  if (cell.width <= available || ctx.style.PDFTextWrap) return dataSize;
  const int flags = ctx.page.PDFTruncateTextLeftOrRight;
  if (ctx.style.PDFReduceFontSizeOfTooLargeData) {
    cell.flag = 1;
    int size = static_cast<int>(dataSize * available / cell.width);
    // Below 6 pt text is hard to read: the text is cut there instead.
    const int smallest = std::max(dataSize * ctx.style.PDFReduceFontSizeOfTooLargeDataByPercent / 100,
                                  std::min(kSmallestReadableSize, dataSize));
    if (size >= smallest && size >= 1) return size;
    size = std::max(smallest, 1);
    for (PDFCellLine& line : cell.lines)
      line.text = font.FitTextToWidth(line.text, available, size, flags, layout.dataFont.style);
    return size;
  }
  for (PDFCellLine& line : cell.lines)
    line.text = font.FitTextToWidth(line.text, available, dataSize, flags, layout.dataFont.style);
  return dataSize;
}

double RelativeLuminance(int colour) {
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = ((colour >> (16 - 8 * i)) & 0xff) / 255.0;
    sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// The cell of column c in the heading row (row null) or in a data row; a
// row without the column shows the empty default cell.
PDFTableColumn* TableCell(PDFTextContext& ctx, PDFTableRow* row, int c) {
  if (!row) return &ctx.layout->Heading(c);
  auto found = row->cells.find(c);
  return found != row->cells.end() ? &found->second : &ctx.defaultCell;
}

// Selects what a cell of a data row needs over the row's font (a shrunk
// size, the heading style of a highlighted cell, the blue of a link) and
// returns the size it is drawn in; *reselect when the row's font must be
// selected again after it.
int SelectCellFont(PDFTextContext& ctx, PDFTableColumn* cell, int c, int colWidth, bool* reselect) {
  PDFFont& font = *ctx.font;
  PDFTableLayout& layout = *ctx.layout;
  int size = layout.dataFont.size;
  if (c == layout.shrunkColumn && cell != &ctx.defaultCell) {
    size = FitShrunkColumnCell(ctx, *cell, colWidth);
    if (cell->flag) {
      ctx.content += font.SelectFont(layout.dataFont.style, size, 0);
      *reselect = true;
    }
  }
  if ((cell->kind & 8) && !cell->flag) {
    ctx.content += font.SelectFont(layout.headingFont.style, size, layout.headingFont.colour);
    *reselect = true;
  }
  if (cell->kind & 0x30) {
    ctx.content += font.SelectFont(font.currentStyle, size, kBlue);
    *reselect = true;
  }
  return size;
}

// How many of the cell's lines fit a row h high: a row taller than a whole
// column is clipped, each cell keeping the lines that fit.
size_t FittingLineCount(PDFFont& font, const PDFTableColumn& cell, int size, float h) {
  for (size_t n = 0; n < cell.lines.size(); ++n) {
    const float drop = font.GetHalfLeadLineHeight(size) + static_cast<float>(n * size);
    if ((drop > h + 0.01f && n > 0) || (drop > h + 0.01f && h < 1)) return n;
  }
  return cell.lines.size();
}

// Where a line starts right of its column's margin, by the cell's alignment
// (1 left, 2 centred, 4 right).
float LineOffset(const PDFTableColumn& cell, const PDFCellLine& line, int colWidth, float leading,
                 float margin) {
  const float lineWidth = static_cast<float>(line.width);
  const float textWidth = static_cast<float>(cell.width);
  float b;
  if (cell.kind & 4) {
    b = colWidth - (lineWidth - leading) - 2 * margin;
    if ((cell.kind & 2) && colWidth > textWidth) b -= (colWidth - textWidth) / 2;
  } else if (!(cell.kind & 1) && (cell.kind & 2)) {
    b = (colWidth - (lineWidth - leading)) / 2 - margin;
  } else {
    b = ((cell.kind & 2) && colWidth > textWidth) ? (colWidth - textWidth) / 2 : 0;
  }
  return b;
}

// Hands a link cell's clickable area, over its first text line at ly, to
// the links.
void PlaceCellLink(const PDFTableLinks& links, const PDFTableColumn& cell, const std::string& text,
                   float colLeft, int colWidth, float ly, float leading, int size) {
  std::string rect = "[ ";
  Num(rect, colLeft);
  rect += ' ';
  Num(rect, ly - leading);
  rect += ' ';
  Num(rect, colLeft + colWidth);
  rect += ' ';
  Num(rect, ly + static_cast<float>(size));
  rect += " ]";
  links.placeCell(text, rect, (cell.kind & 0x10) != 0);
}

// The text of one cell of a row h high whose top is at rowTop; the last
// line kept of a clipped cell ends in an ellipsis.
void WriteTableCell(PDFTextContext& ctx, TextPen& pen, PDFTableColumn* cell, bool heading, int c,
                    float colLeft, float rowTop, float h, const PDFTableLinks* links) {
  PDFFont& font = *ctx.font;
  PDFTableLayout& layout = *ctx.layout;
  const float margin = static_cast<float>(layout.cellMargin);
  const int colWidth = ColumnWidth(layout, c);
  layout.currentCell = cell;
  bool reselect = false;
  const int size = heading ? layout.headingFont.size : SelectCellFont(ctx, cell, c, colWidth, &reselect);
  const bool link = !heading && (cell->kind & 0x30);
  const float leading = font.GetLeadingForSize(size);
  const size_t shown = FittingLineCount(font, *cell, size, h);
  PDFCellLine cut;
  if (shown > 0 && shown < cell->lines.size()) {
    cut = cell->lines[shown - 1];
    const int style = (cell->kind & 8) ? layout.headingFont.style : layout.dataFont.style;
    cut.text = font.FitTextToWidth(cut.text + "...", colWidth - 2 * margin, size,
                                   FitKeepHead | FitEllipsis, style);
    cut.width = font.StringWidth(cut.text, size, style);
  }
  for (size_t n = 0; n < shown; ++n) {
    const float drop = font.GetHalfLeadLineHeight(size) + static_cast<float>(n * size);
    const PDFCellLine& line = (n + 1 == shown && !cut.text.empty()) ? cut : cell->lines[n];
    const float lx = colLeft + margin + LineOffset(*cell, line, colWidth, leading, margin);
    const float ly = rowTop - drop;
    if (link && n == 0 && links && links->placeCell)
      PlaceCellLink(*links, *cell, line.text, colLeft, colWidth, ly, leading, size);
    pen.Show(lx, ly, line.text);
  }
  if (reselect)
    ctx.content += font.SelectFont(layout.dataFont.style, layout.dataFont.size, layout.dataFont.colour);
}

}  // namespace

double PDFContrastRatio(int a, int b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int PDFReadableTextColour(int text, int background) {
  if (background < 0 || PDFContrastRatio(text, background) >= 4.5) return text;
  return PDFContrastRatio(0xFFFFFF, background) >= PDFContrastRatio(0x000000, background)
             ? 0xFFFFFF
             : 0x000000;
}

std::string WritePDFTableText(PDFTextContext& ctx, float y, const std::string& title,
                              const PDFTableLinks* links, const std::string& linkKey) {
  PDFFont& font = *ctx.font;
  PDFTableLayout& layout = *ctx.layout;
  const PDFPageSetup& page = ctx.page;
  const int columns = layout.ColumnCount();
  const float margin = static_cast<float>(layout.cellMargin);
  ctx.content += "BT\r0 g\rBX /GS1 gs EX\r";
  font.ResetStrokeColor();
  font.ResetFillColor();
  font.currentStyle = -1;
  font.currentSize = -1;
  TextPen pen{ctx};
  const float left = static_cast<float>(PDFTableColumnLeft(ctx));
  const float top = static_cast<float>(page.PDFPageHeight) - y;

  if (ctx.continued) {
    ctx.content += font.SelectFont(0, SizeCurrent, 0);
    const int up = static_cast<int>(
        (static_cast<float>(layout.titleFont.size) + font.GetLeadingForSize(font.defaultSize)) * 0.2f);
    pen.Show(left + margin, top + static_cast<float>(up), ctx.continuedAbove);
  }
  // The title stands on its bar: a colour too close to the bar's gives way
  // to white or black.
  ctx.content += font.SelectFont(layout.titleFont.style, layout.titleFont.size,
                                 PDFReadableTextColour(layout.titleFont.colour, ctx.titleColour));
  pen.Show(left + margin, top - font.GetHalfLeadLineHeight(layout.titleFont.size), title);
  if (links && links->resolveTarget && !linkKey.empty()) links->resolveTarget(linkKey, title);

  const float t = font.GetLineHeightForSize(layout.titleFont.size);
  float rowTop = top - t;
  ctx.content += font.SelectFont(layout.headingFont.style, layout.headingFont.size,
                                 layout.headingFont.colour);
  size_t heightIndex = 0;
  int dataRow = ctx.firstRow;
  while (heightIndex < ctx.passRowHeights.size()) {
    const float h = ctx.passRowHeights[heightIndex];
    const bool heading = heightIndex < static_cast<size_t>(ctx.headingRows);
    ++heightIndex;
    PDFTableRow* row = heading ? nullptr : ctx.rowList[dataRow++];
    float colLeft = left;
    for (int c = 0; c < columns; ++c) {
      WriteTableCell(ctx, pen, TableCell(ctx, row, c), heading, c, colLeft, rowTop, h, links);
      colLeft += static_cast<float>(ColumnWidth(layout, c));
    }
    if (heading)
      ctx.content += font.SelectFont(layout.dataFont.style, layout.dataFont.size, layout.dataFont.colour);
    rowTop -= h;
  }
  if (ctx.nextRow < ctx.rowCount) {
    ctx.content += font.SelectFont(0, SizeCurrent, 0);
    const int size = font.currentSize > 0 ? font.currentSize : font.defaultSize;
    pen.Show(left + margin, rowTop - font.GetHalfLeadLineHeight(size), ctx.continuedBelow);
    ctx.continued = 1;
  }
  ctx.content += "ET\r";
  return ctx.content;
}
