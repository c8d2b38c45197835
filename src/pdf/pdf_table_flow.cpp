// PDFDocument: a fitted table written in passes over columns and pages, the
// reset of the table layout, vector graphs and the data-text measure.
#include <algorithm>

#include "pdf/pdf_document.h"
#include "pdf/pdf_table_draw.h"
#include "pdf/pdf_table_layout.h"

// Runs a table from layout to page content around one shared PDFTableLayout. InitTableLayout must
// create that layout before the reset or the writer uses it. WriteTable fits the columns, then
// builds a context that carries the next row, row heights and pending operators from pass to pass.
// In each pass the frame decides which rows fit and the text is then written from the heights it
// recorded. All vertical placement goes through currentY.
void PDFDocument::InitTableLayout() {
  // The reduction percentage becomes a remaining factor: 30 gives (100 - 30) / 100 = 0.7.
  tableLayout = std::make_unique<PDFTableLayout>(
      tableStyle.PDFMinimumTableColumnHeadingChars,
      static_cast<float>(100 - tableStyle.PDFReduceBiggestDataColWidthByPercent) / 100.0f,
      tableStyle.PDFTextWrap, static_cast<int>(tableStyle.cell_margin));
  // A borrowed pointer, which ResetTableLayout does not renew.
  tableLayout->font = font.get();
  tableLayout->titleFont = {ScaledTitleSize(), tableStyle.PDFTitleStyle, tableStyle.PDFTitleColor};
  tableLayout->headingFont = {ScaledHeadingSize(), tableStyle.PDFColHeadingStyle,
                              tableStyle.PDFColHeadingColor};
  tableLayout->dataFont = {ScaledDataSize(), tableStyle.PDFDataStyle, tableStyle.PDFDataColor};
}

void PDFDocument::ResetTableLayout() {
  PDFTableLayout& layout = *tableLayout;
  captionText.clear();
  layout.title.clear();
  layout.headings.clear();
  layout.headingCursor = 0;
  layout.ResetCells();
  layout.ResetStatistics();
  // Drawing pops colours off these queues, so leftovers would tint the next table's rows.
  layout.rowColours.clear();
  layout.highlightColours.clear();
  layout.highlightColumn = -1;
  layout.shrunkColumn = -1;
  layout.columnWidths.clear();
  layout.titleFont = {ScaledTitleSize(), tableStyle.PDFTitleStyle, tableStyle.PDFTitleColor};
  layout.headingFont = {ScaledHeadingSize(), tableStyle.PDFColHeadingStyle,
                        tableStyle.PDFColHeadingColor};
  layout.dataFont = {ScaledDataSize(), tableStyle.PDFDataStyle, tableStyle.PDFDataColor};
}

void PDFDocument::WriteTable(int, const std::string& below, const std::string& above,
                             const std::string& reportTitle, int outlineLevel) {
  PDFTableLayout& layout = *tableLayout;
  // Must precede the context, whose constructor sums the fitted widths into tableWidth.
  FitTableColumns(layout, *font, GetColumnWidth());
  if (pageBreakPending) {
    pageBreakPending = 0;
    EndPage();
    NewPage();
  }
  if (!currentPage) NewPage();
  PDFTextContext context(&layout, layout.RowCount(), below, above, pageSetup, tableStyle,
                         font.get(), static_cast<int>(currentY), currentColumn);
  // The minimum counts title and heading as two rows, hence the minus 2: sizes 12, 10 and 8, a
  // minimum of 5 and a margin of 40 need 12 + 10 + 24 + 40 = 86.
  const int room = ScaledTitleSize() + ScaledHeadingSize() +
                   (pageSetup.PDFMinimumTableSizeAtPageEnd - 2) * ScaledDataSize() +
                   pageSetup.PDFBottomMargin;
  bool fresh = false;
  // The first test uses bare font sizes; the second measures real line heights, including a first
  // row of several lines.
  if (!FitsOnPage(room) || !PDFTableHeadFits(context, currentY)) {
    EndPage();
    NewPage();
    fresh = true;
  }
  AddOutlineEntry(layout.title, outlineLevel, false);
  if (outlineRoot && currentPage) outlineRoot->ResolveLinkMarkers(layout.title, currentPage->objectNumber);
  pendingLinkMarker = outlineText;
  context.content.clear();

  // Link annotations of the table's cells and its title.
  PDFTableLinks links;
  // Links name their target by the table's caption or title, the report's
  // file name (with any extension) or an anchor given before the table.
  std::vector<std::string> names = std::move(tableTargetNames);
  // A moved-from vector has no guaranteed content; clearing keeps these names from reaching the
  // next table.
  tableTargetNames.clear();
  links.resolveTarget = [this, names](const std::string& key, const std::string& title) {
    auto answers = [&](const std::string& target) {
      if (target.empty()) return false;
      if (target == key || target == title) return true;
      // The name "sales" answers to "sales" and "sales.htm" but not to "sales2.htm".
      for (const std::string& n : names)
        if (!n.empty() && target.compare(0, n.size(), n) == 0 &&
            (target.size() == n.size() || target[n.size()] == '.'))
          return true;
      return false;
    };
    const int page = currentPage->objectNumber;
    for (const std::string& n : names) drawnTargets.emplace(n, page);
    drawnTargets.emplace(key, page);
    drawnTargets.emplace(title, page);
    for (auto it = internalLinks.begin(); it != internalLinks.end();) {
      if (answers((*it)->GetTargetName())) {
        (*it)->SetDestination(PageDestination(page));
        it = internalLinks.erase(it);
      } else {
        ++it;
      }
    }
  };
  // The first annotation with equal text wins, URI links before internal ones. Returning straight
  // after the erase matters, as the iterator is then invalid.
  links.placeCell = [this](const std::string& linkText, const std::string& rect, bool leave) {
    for (std::vector<PDFAnnotObject*>* list : {&uriLinks, &internalLinks}) {
      for (auto it = list->begin(); it != list->end(); ++it) {
        if ((*it)->GetLinkText() != linkText) continue;
        (*it)->SetRect(rect);
        currentPage->AddAnnotation(*it);
        if (leave) list->erase(it);
        return;
      }
    }
  };

  // A table without data rows still shows its title and headings once.
  bool headingsOnly = context.rowCount == 0;
  // DrawPDFTableFrame advances nextRow, which ends the loop; headingsOnly grants an empty table
  // its single turn.
  while (context.nextRow < context.rowCount || headingsOnly) {
    headingsOnly = false;
    context.textColumn = currentColumn;
    // A pass at the top of a column places at least one row.
    context.forceRows = fresh ? 1 : 0;
    // On a continued pass this also moves currentY down one line for the continuation text, so the
    // text pass must receive the updated value.
    DrawPDFTableFrame(context, currentY);
    if (currentColumn == 1 && currentPage) AssignPendingLinks(currentPage->objectNumber);
    std::string title = layout.title;
    if (outlineRoot && currentPage) outlineRoot->ResolveLinkMarkers(title, currentPage->objectNumber);
    std::string piece = WritePDFTableText(context, currentY, title, &links, reportTitle);
    // The piece holds frame and text together, since both append to context.content.
    AppendContent(piece, 0);
    levelOneOutlineFlag = 0;
    if (context.nextRow < context.rowCount) {
      MoveToNextColumn();
      fresh = true;
      // Otherwise the next piece would repeat this pass's operators.
      context.content.clear();
    } else {
      // passHeight covers title bar and rows of the last pass only; earlier passes ended in a
      // column change.
      currentY += context.passHeight + static_cast<float>(pageSetup.PDFTableTrailSpace);
    }
  }
}

// A graph taller than a page causes one break and is then placed anyway. The trailing space is not
// part of the fit test.
void PDFDocument::PlacePlotGraphics(const std::string& operators, int height) {
  if (!FitsOnPage(height)) {
    EndPage();
    NewPage();
  }
  AppendContent(operators, 0);
  currentY += static_cast<float>(height + pageSetup.PDFGraphTrailSpace);
}

// Uses the same size and style as the layout's dataFont, so results are comparable with cell
// widths.
double PDFDocument::MeasureDataText(const std::string& text) {
  return font->TextWidth(text, ScaledDataSize(), tableStyle.PDFDataStyle);
}
