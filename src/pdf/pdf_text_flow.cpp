// PDFDocument: column texts, queued report lines poured over columns and pages,
// page-number lines and title pages.
#include <cstdio>

#include "pdf/pdf_document.h"
#include "pdf/pdf_help_section.h"
#include "pdf/pdf_table_draw.h"
#include "pdf/pdf_table_layout.h"
#include "pdf/pdf_text_block.h"

namespace {

// Column numbers start at 1. Column 1 and anything below it give slot 0, all higher columns give
// slot 1, so the result never leaves the range 0 to 1 of the per-column text arrays.
int ColumnIndex(int column) { return column > 1 ? 1 : 0; }

}  // namespace

// The text goes to whichever column is current at the time of the call, so SetColumn has to run
// before it. The integer argument is ignored.
void PDFDocument::AppendContent(const std::string& text, int) {
  columnText[ColumnIndex(currentColumn)] += text;
}

// Queues the title and a blank line one and a half times its size, cut to whole points: a size of
// 15 gives a spacer of 22. Both carry keepWithNext, so a column does not end between the heading
// and what follows it.
void PDFDocument::AddHeadingLine(const std::string& text) {
  const int size = ScaledTitleSize();
  textQueue.push_back({text, kAlignCentre, size, 1, size, 0, 1});
  const int spacer = static_cast<int>(size * 1.5);
  textQueue.push_back({"", kAlignCentre, spacer, 1, spacer, 0, 1});
}

// The label moves down by its own size (advance -1), while the value has advance 0 and so lands on
// the same line. A null value queues the label alone; an empty one is still queued. The one-point
// line at the end separates the pair from the next.
void PDFDocument::AddLabelValueLine(const std::string& label, const std::string* value) {
  const int size = ScaledDataSize();
  textQueue.push_back({label, kAlignLabel, -1, 0, size, 0});
  if (value) textQueue.push_back({*value, kAlignValue, 0, 0, size, 0});
  textQueue.push_back({"", kAlignCentre, 1, 1, 1, 0});
}

// Rule, text and spacer all carry keepWithNext and so travel together. The text has advance -2,
// twice its size below the rule: size 11 puts it 22 points down, followed by a spacer of 11 / 2 =
// 5.
void PDFDocument::AddSubHeadingLine(const std::string& text) {
  const int size = ScaledHeadingSize();
  textQueue.push_back({kPDFLineMarker, 0, 0, 1, 9, 0, 1});
  textQueue.push_back({text, 0, -2, 1, size, 0, 1});
  textQueue.push_back({"", kAlignCentre, size / 2, 1, size / 2, 0, 1});
}

namespace {

// The block borrows the document's font, which must outlive it. Fields not set here keep their
// defaults; WriteTextLines updates textColumn and force before each call.
PDFTextBlock MakeBlock(PDFDocument& doc) {
  PDFTextBlock block;
  block.page = doc.pageSetup;
  block.font = doc.font.get();
  block.content.reserve(10240);
  block.textColumn = doc.currentColumn;
  return block;
}

}  // namespace

void PDFDocument::MoveToNextColumn() {
  if (currentColumn < pageSetup.column_count) {
    // The column is switched before anything else because WritePageNumber takes both the number
    // and its storage slot from currentColumn.
    SetColumn(currentColumn + 1);
    currentX = GetColumnLeft();
    currentY = static_cast<float>(pageSetup.PDFTopMargin);
    WritePageNumber();
    PlaceBanner(currentX, currentY);
    // Read after PlaceBanner, so that a currentY moved by the banner counts as the top of the
    // column.
    columnTop = currentY;
  } else {
    EndPage();
    NewPage();
  }
}

// Empties the caller's list, moving through columns and pages until no line is left. A startY of 0
// continues at currentY; another value is used as the start in each column the text reaches.
void PDFDocument::WriteTextLines(PDFTextLineList& lines, int startY, int16_t centre) {
  // A deferred page break is carried out here, ahead of the test of currentPage, so that a page
  // closed by it can be replaced before text is placed.
  if (pageBreakPending) {
    pageBreakPending = 0;
    EndPage();
  }
  if (!currentPage) NewPage();
  PDFTextBlock block = MakeBlock(*this);
  std::string outlineTitle;
  bool outlinePending = false;
  if (!lines.empty() && lines.front().advance == kAdvanceOutlineTitle) {
    outlineTitle = lines.front().text;
    lines.pop_front();
    outlinePending = true;
  }
  // Counted after the outline title has been taken off, so a later difference in size shows that
  // the block has worked on the text itself.
  const size_t count = lines.size();
  // The link markers are resolved to the object number of the current page, so this has to run
  // while the page that holds the text is still open.
  auto addOutline = [&]() {
    AddOutlineEntry(outlineTitle, 2, false);
    if (outlineRoot && currentPage) outlineRoot->ResolveLinkMarkers(outlineTitle, currentPage->objectNumber);
    outlinePending = false;
  };
  // An untouched column is as fresh as a new one: what it cannot hold, no
  // column can.
  bool fresh = ColumnIsFresh();
  while (!lines.empty()) {
    block.textColumn = currentColumn;
    // In a fresh column a line that does not fit will fit nowhere: place it.
    block.force = fresh ? 1 : 0;
    std::string piece =
        WritePDFTextBlock(block, lines, startY != 0 ? startY : static_cast<int>(currentY), centre, 0);
    if (block.placed > 0) AppendContent(piece, 0);
    currentY = static_cast<float>(block.yReached);
    // Runs before the move to the next column, which may end the page. If the first column took
    // nothing, the entry waits until after the move and then points to the new page.
    if (outlinePending && lines.size() != count) addOutline();
    if (!lines.empty()) {
      MoveToNextColumn();
      // Stays true for the rest of the loop, since each further pass starts in a new column. With
      // force set there, an oversized line is placed and the loop comes to an end.
      fresh = true;
      if (outlinePending && lines.size() == count) addOutline();
    }
  }
}

// Gives the title a page of its own, opened and closed here. An empty title falls back to
// documentTitle.
void PDFDocument::AddPageTitleLines(const std::string& title) {
  const int size = ScaledTitleSize();
  PDFTextLineList lines = {{title.empty() ? documentTitle : title, kAlignCentre, size, 1, size, 0}};
  NewPage();
  WriteTextLines(lines, static_cast<int>(currentY), 0);
  EndPage();
}

void PDFDocument::WritePageNumber() {
  const int position = pageSetup.PDFPageNumberingPosition;
  if (position == 0 || pageCount == 1 || !font) return;
  const int columns = pageSetup.column_count < 1 ? 1 : pageSetup.column_count;
  // Columns are numbered, not sheets: with two columns, the second column of page 3 gets (3 - 1) *
  // 2 + 2 = 6. Page 1 shows no number but its columns still count.
  const int16_t n = static_cast<int16_t>((pageCount - 1) * columns + currentColumn);
  char centred[48], right[48];
  std::snprintf(centred, sizeof centred, "--- Page %d ---", n);
  std::snprintf(right, sizeof right, "Page %d", n);
  const int size = ScaledDataSize();
  const unsigned top = static_cast<unsigned>(size + pageSetup.PDFTopMargin) / 2;
  const int T = static_cast<int>(top);
  // B is the distance from the top line to the bottom line, as an advance is relative to the line
  // before. With size 10, margins of 40 and a height of 842, T is 25 and B is 842 - 40 + 25 - 25 =
  // 802. A lone bottom line therefore needs T + B = 827.
  const int B = pageSetup.PDFPageHeight - pageSetup.PDFBottomMargin +
                static_cast<int>(static_cast<unsigned>(size + pageSetup.PDFBottomMargin) / 2) - T;
  PDFTextLineList lines;
  switch (position) {
    case 1:
      lines.push_back({centred, kAlignCentre, T, 0, size, 0});
      lines.push_back({centred, kAlignCentre, B, 0, size, 0});
      break;
    case 2:
      lines.push_back({right, kAlignRight, T, 0, size, 0});
      lines.push_back({right, kAlignRight, B, 0, size, 0});
      break;
    case 3: lines.push_back({centred, kAlignCentre, T, 0, size, 0}); break;
    case 4: lines.push_back({right, kAlignRight, T, 0, size, 0}); break;
    case 5: lines.push_back({centred, kAlignCentre, T + B, 0, size, 0}); break;
    case 6: lines.push_back({right, kAlignRight, T + B, 0, size, 0}); break;
    default: break;
  }
  PDFTextBlock block = MakeBlock(*this);
  // Assigned rather than appended, so a second call for the same column replaces its number
  // instead of printing it twice.
  pageNumberText[ColumnIndex(currentColumn)] = WritePDFTextBlock(block, lines, 1, 0, 1);
}

// Needs an existing tableLayout, whose row count is read without a test. The page is opened first
// because the context takes its start position and column from the document.
void PDFDocument::WriteTextSection(const PDFHelpCardText& card, int tableWanted, int graphWanted) {
  if (!currentPage) NewPage();
  PDFTextContext context(tableLayout.get(), tableLayout->RowCount(), "", "", pageSetup, tableStyle,
                         font.get(), static_cast<int>(currentY), currentColumn);
  // The card stays inside its text column (on one-column pages that is the
  // page width less the margins).
  WritePDFSection(context, *this, card, GetColumnWidth(), tableWanted, graphWanted);
}

// Drops lines queued but not yet written. The text already gathered in columnText is not touched.
void PDFDocument::ResetTextFlow() {
  textQueue.clear();
  // A page-number line never carries over into the next document.
  pageNumberText[0].clear();
  pageNumberText[1].clear();
}
