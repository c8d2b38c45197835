// PDFReportWriter: the table side. The generic and special table writers emit rows
// and cells; here they are measured and collected into the document's table
// layout, and a complete table is flushed: laid out and written across as
// many columns and pages as it needs, with its bookmark.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/status.h"
#include "common/utf8.h"
#include "graphics/graph_layout.h"
#include "common/written_files.h"
#include "engine/lists/report_domain.h"
#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "engine/lists/statlist.h"
#include "pdf/pdf_language.h"
#include "pdf/pdf_table_layout.h"
#include "reports/help_cards.h"
#include "reports/html_escape.h"
#include "reports/pdf_report_writer.h"
#include "reports/report_utils.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {

// Cell flags handed to the layout.
constexpr int kCellLeft = 1;
constexpr int kCellRight = 4;
constexpr int kCellHeading = 8;
constexpr int kCellLinkOnce = 16;  // a link cell whose annotation is placed once
constexpr int kCellLink = 32;  // a link cell

// Style of PDFFont::SplitStyledRuns for texts with inline tags.
constexpr int kMarkupStyle = 4;

bool IsWeekdayReport(int id) { return id >= kReportSunday && id <= kReportSaturday; }

// A link that a PDF viewer can follow: an absolute address. Relative names
// (the HTML listing files) have no file behind them in a PDF report.
bool IsAbsoluteLink(const char* link) {
  return link && (std::strstr(link, "://") || std::strncmp(link, "mailto:", 7) == 0);
}

// Log text as the HTML shows it: literally (an entity stays its own text),
// in the font's encoding, with what the font lacks escaped.
std::string ShownLogText(const char* text) { return WinAnsiShownText(text ? text : ""); }

std::string Grouped(int64_t n) {
  char text[kNumberTextSize];
  FormatInt64Grouped(n, text);
  return text;
}

}  // namespace

void PDFReportWriter::ResetPdfTable() {
  PDFDocument::ResetTableLayout();
  headerColumns = 0;
  cellColumn = 0;
  rowsBegun = 0;
  rowKinds.clear();
  rowLinks.clear();
  rowMap.clear();
  if (outlineRoot) outlineRoot->ClearPendingLinks();
}

void PDFReportWriter::AddPdfRowCells(std::vector<PDFCellLine> lines, int flags) {
  if (cellColumn == headerColumns) cellColumn = 0;
  const PDFTableFont& data = tableLayout->dataFont;
  const int style = (flags & kCellHeading) ? tableLayout->headingFont.style : data.style;
  for (PDFCellLine& line : lines)
    line.width = font->StringWidth(line.text, data.size, style);
  // A table begins with its caption and heading rows: the third row begun
  // is data row 0.
  tableLayout->SetCellLines(cellColumn, rowsBegun - 3, lines, flags);
  ++cellColumn;
}

void PDFReportWriter::AddPdfTableCell(const std::string& text, int flags) {
  StyledRuns runs(1);
  runs[0].text = text;
  // Through AddCellRuns, so that a subclass sees every cell there.
  AddCellRuns(runs, flags);
}

void PDFReportWriter::AddCellRuns(const StyledRuns& runs, int flags) {
  std::vector<PDFCellLine> lines;
  for (const StyledTextRun& run : runs) {
    PDFCellLine line;
    line.text = run.text;
    while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r'))
      line.text.pop_back();
    lines.push_back(line);
  }
  AddPdfRowCells(std::move(lines), flags);
}

void PDFReportWriter::FlushPdfTable(int level) {
  // A table that an anchor link points at is written even without data rows
  // (as the HTML writes it), so that the link lands on it.
  const bool anchored = headerColumns > 0 &&
                        std::any_of(tableTargetNames.begin(), tableTargetNames.end(),
                                    [](const std::string& n) { return !n.empty() && n[0] == '#'; });
  if ((tableLayout->RowCount() > 0 && !tableLayout->rows.begin()->second.cells.empty()) || anchored) {
    // A report's first block starts its page before its bookmark is made,
    // so that the bookmark points at the page the table starts on.
    BreakForNewReport();
    const int room = PDFDocument::ScaledTitleSize() + PDFDocument::ScaledHeadingSize() +
                     (pageSetup.PDFMinimumTableSizeAtPageEnd - 2) * PDFDocument::ScaledDataSize() +
                     pageSetup.PDFBottomMargin;
    if (!PDFDocument::FitsOnPage(room)) {
      PDFDocument::EndPage();
      PDFDocument::NewPage();
    }
    FlushGroupHeading();

    const std::string caption = ConvertText(tableCaption.c_str());
    tableLayout->title += caption;
    const std::string title = tableLayout->title;
    int tableLevel = level;
    if (!tableOutlineOff && reportEntryText.empty()) {
      // The report's own bookmark.
      const int entryLevel = IsWeekdayReport(tableReportId) ? 2 : 1;
      if (PDFDocument::AddOutlineEntry(tableLayout->title, entryLevel, false) > 0)
        reportEntryText = title;
    }
    if (tableOutlineOff || (!reportEntryText.empty() && title == reportEntryText)) {
      // The report's graph has the bookmark, or the table is the report's
      // bookmark already: no entry of its own.
      tableLevel = 1;
      levelOneOutlineFlag = 1;
    }
    if (tableReportId >= 0) {
      const char* fileName = GetReportFileName(tableReportId);
      if (fileName && *fileName) {
        // As the report tables name it in a link: the file name and this
        // writer's extension.
        tableTargetNames.push_back(fileName);
        tableTargetNames.push_back(std::string(fileName) + (extension ? extension : ""));
      }
    }
    PDFDocument::WriteTable(rowsBegun - 1, ConvertText(Lang(466)), ConvertText(Lang(467)), caption,
                            tableLevel);
  }
  ResetPdfTable();
}

// ---- Rows and cells ----

int PDFReportWriter::WriteText(ReportOutput, const char* text) {
  AddPdfTableCell(text ? text : "", kCellLeft);
  return 1;
}

void PDFReportWriter::BeginRow(ReportOutput, int32_t kind, int) {
  rowKinds.push_back(kind);
  ++rowsBegun;
}

void PDFReportWriter::EndRow(ReportOutput) {}

void PDFReportWriter::BeginTable(ReportOutput, int) { rowsBegun = 0; }

void PDFReportWriter::WriteCaption(ReportOutput, int, int, const char* text) {
  // Nothing is shown: the table's title in the PDF is this text.
  tableCaption = text ? text : "";
}

void PDFReportWriter::WriteIconCell(ReportOutput, const char* text, const char*, const char*) {
  const std::string t = text ? text : "";
  const PDFTableFont& data = tableLayout->dataFont;
  std::vector<PDFCellLine> lines;
  font->SplitStyledRuns(t, data.size, PDFFont::CheckMarkupText(t) ? kMarkupStyle : data.style,
                        lines);
  StyledRuns runs;
  for (const PDFCellLine& line : lines) {
    StyledTextRun run;
    run.text = line.text;
    runs.push_back(run);
  }
  AddCellRuns(runs, kCellLeft);
}

void PDFReportWriter::WriteHeadTextCell(ReportOutput, const char* text, int) {
  AddPdfTableCell(ConvertText(text), 10);
  // The label of a summary row: the row keeps a row above it on its page.
  for (const int label : {235, 233, 212, 234}) {
    const char* name = GetLangString(label);
    if (!text || !name || std::strcmp(text, name) != 0) continue;
    auto row = tableLayout->rows.find(rowsBegun - 3);
    if (row != tableLayout->rows.end()) row->second.keepWithPrevious = true;
  }
}

void PDFReportWriter::WriteHeaderCell(ReportOutput, const char* text, int) {
  const std::string t = ConvertText(text);
  const PDFTableFont& heading = tableLayout->headingFont;
  const double width = font->StringWidth(t, heading.size, heading.style);
  tableLayout->headings[headerColumns] = PDFTableColumn(t, width, 2);
  ++headerColumns;
}

void PDFReportWriter::WriteHeaderCellPair(ReportOutput file, const char* text1, const char* text2) {
  WriteHeaderCell(file, text1, 1);
  WriteHeaderCell(file, text2, 1);
}

void PDFReportWriter::WriteTextCell(ReportOutput file, int, int32_t, const char* text) {
  WriteText(file, ShownLogText(text).c_str());
}

void PDFReportWriter::WriteNumberCell(ReportOutput, int64_t number) {
  AddPdfTableCell(ConvertText(Grouped(number).c_str()), kCellRight);
}

void PDFReportWriter::WriteRealCell(ReportOutput, double value) {
  char text[kNumberTextSize];
  FormatRealGrouped(value, text);
  AddPdfTableCell(text, kCellRight);
}

bool PDFReportWriter::LinksOn() const { return pageSetup.PDFLinks != 0; }

void PDFReportWriter::WriteNumberedLink(ReportOutput, int, const char* link, const char* text) {
  const std::string t = text ? text : "";
  if (LinksOn() && IsAbsoluteLink(link)) {
    PDFDocument::AddURILink(t, link);
    AddPdfTableCell(t, kCellLink | kCellLeft);
  } else {
    AddPdfTableCell(t, kCellLeft);
  }
}

void PDFReportWriter::WriteLinkCell(ReportOutput, int, int32_t, const char* link,
                                    const char* text) {
  const std::string t = ShownLogText(text);
  if (LinksOn() && IsAbsoluteLink(link)) {
    PDFDocument::AddURILink(t, link);
    AddPdfTableCell(t, kCellLinkOnce | kCellLeft);
  } else {
    AddPdfTableCell(t, kCellLeft);
  }
}

void PDFReportWriter::WriteInternalLinkCell(ReportOutput, int, int32_t, const char* link,
                                            const char* text) {
  const std::string t = ShownLogText(text);
  if (LinksOn()) {
    PDFDocument::AddInternalLink(t, link ? link : "");
    AddPdfTableCell(t, kCellLink | kCellLeft);
  } else {
    AddPdfTableCell(t, kCellLeft);
  }
}

// The anchor ("#n") names the table that WriteAnchorNumber marks.
void PDFReportWriter::WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour,
                                          const char* link, const char* text) {
  WriteInternalLinkCell(file, span, colour, link && *link ? link : text, text);
}

void PDFReportWriter::WriteAnchorNumber(ReportOutput, int number) {
  char target[16];
  snprintf(target, sizeof target, "#%d", number);
  tableTargetNames.push_back(target);
}

// A named anchor ("#name") marks the next table the same way.
void PDFReportWriter::WriteAnchorName(ReportOutput, const char* text) {
  if (text && *text) tableTargetNames.push_back(std::string("#") + text);
}

void PDFReportWriter::WriteRightTextCell(ReportOutput, int, int32_t, const char* text) {
  AddPdfTableCell(text ? text : "", kCellRight);
}

void PDFReportWriter::WriteRightValueText(ReportOutput file, int span, int32_t colour,
                                          const char* text) {
  WriteRightTextCell(file, span, colour, text);
}

void PDFReportWriter::WriteSplitCell(ReportOutput, const char* text1, const char* text2) {
  AddPdfTableCell(text1 ? text1 : "", kCellRight);
  AddPdfTableCell(text2 ? text2 : "", kCellRight);
}

void PDFReportWriter::EndTableBlock() { FlushPdfTable(2); }

// ---- Whole tables ----

void PDFReportWriter::WriteReportTable(DomainStats* d, StatList* list, ReportOutput file,
                                       const char* fileName, const char* title,
                                       const char* keyLabel, int16_t id, uint32_t kind,
                                       int startIndex, int n, int graphFlag) {
  if (!list) return;
  tableReportId = id;
  baseFile::WriteReportTable(d, list, file, fileName, title, keyLabel, id, kind, startIndex, n,
                             graphFlag);
  LogElapsedTime(d, "PDF Table Info: Number of Data Columns",
                 tableLayout->RowCount() ? static_cast<int64_t>(
                                              tableLayout->rows.begin()->second.cells.size())
                                        : 0);
  LogElapsedTime(d, "PDF Table Info: Number of Data    Rows", tableLayout->RowCount());
  FlushPdfTable(IsWeekdayReport(id) || id == -1 ? 2 : 1);
  tableReportId = -1;
}

void PDFReportWriter::WriteMeanPathsTable(DomainStats* d, ReportOutput file, int rowLimit) {
  baseFile::WriteMeanPathsTable(d, file, rowLimit);
  LogElapsedTime(d, "PDF Table Info - Number of Data Columns:",
                 tableLayout->RowCount() ? static_cast<int64_t>(
                                              tableLayout->rows.begin()->second.cells.size())
                                        : 0);
  LogElapsedTime(d, "PDF Table Info - Number of Data Rows   :", tableLayout->RowCount());
  FlushPdfTable(1);
}

// ---- Index of a split run ----

// The named file of a split run: one row a domain, its name and a link to
// its document (relative to this file, as the HTML list pages give it).
int PDFReportWriter::WriteDomainIndex() {
  char indexPath[1024];
  if (!ExpandPathTokens(gSettings.out, indexPath, sizeof indexPath))
    snprintf(indexPath, sizeof indexPath, "%s", gSettings.out);
  char folderOfOut[1024];
  PathDirPart(indexPath, folderOfOut);
  FILE* file = OpenOutputFile(indexPath, "wb");
  if (!file) {
    const char* reason = strerror(errno);
    PrintCatalogMessage(677, indexPath, reason);
    ShowCatalogMessage(677, indexPath, reason);
    return 0;
  }
  if (PDFDocument::Open(indexPath, file) != 1) {
    PrintCatalogMessage(677, indexPath, errorText.c_str());
    return 0;
  }
  // Titled as the HTML index of the domains is, in the run's language.
  documentLanguage = PDFLanguageTag(InUseLanguageName());
  documentTitle = ConvertText(Lang(153));
  PDFDocument::NewPage();
  DrawVirtualHostsGraph();
  ResetPdfTable();
  BeginTable(nullptr, GetGraphWidth());
  BeginRow(nullptr, gSettings.rgb[1], 1);
  WriteCaption(nullptr, 2, 0, ConvertText(Lang(2)).c_str());
  EndRow(nullptr);
  BeginRow(nullptr, gSettings.rgb[2], 2);
  WriteHeaderCell(nullptr, " ", 1);
  WriteHeaderCell(nullptr, ConvertText(Lang(2)).c_str(), 1);
  EndRow(nullptr);
  const size_t outLength = strlen(folderOfOut);
  int listed = 0;
  for (DomainStats* d : VDListOrder) {
    if (!d || GetDomainHits(d) < 1) continue;
    std::string report = DomainReportPath(d);
    if (outLength && report.compare(0, outLength, folderOfOut) == 0) report.erase(0, outLength);
    while (!report.empty() && report[0] == '/') report.erase(0, 1);
    BeginRow(nullptr, -1, 2);
    WriteNumberCell(nullptr, ++listed);
    const std::string shown = ConvertText(ReportDomainName(d));
    PDFDocument::AddFileLink(shown, report);
    AddPdfTableCell(shown, kCellLinkOnce | kCellLeft);
    EndRow(nullptr);
  }
  FlushPdfTable(1);
  const int closed = PDFDocument::Close();
  if (!closed) PrintCatalogMessage(677, indexPath, errorText.c_str());
  return closed;
}
