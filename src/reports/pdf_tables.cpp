// pdfFile: the table side. The generic and special table writers emit rows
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
#include "graphics/graph_layout.h"
#include "common/written_files.h"
#include "engine/report_domain.h"
#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "engine/statlist.h"
#include "pdf/pdf_table_layout.h"
#include "reports/help_cards.h"
#include "reports/html_escape.h"
#include "reports/pdf_file.h"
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

bool IsWeekdayReport(int id) { return id >= 9 && id <= 15; }

// The WinAnsi byte of a Unicode character, 0 when the encoding has none.
unsigned char WinAnsiByte(uint32_t cp) {
  if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  static constexpr struct {
    uint16_t cp;
    unsigned char byte;
  } kHigh[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
               {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
               {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
               {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
               {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
               {0x017E, 0x9E}, {0x0178, 0x9F}};
  for (const auto& h : kHigh)
    if (h.cp == cp) return h.byte;
  return 0;
}

// Length of the well-formed UTF-8 sequence at `p` (its character in `cp`),
// 0 when the bytes there are not one.
size_t Utf8Sequence(const unsigned char* p, uint32_t& cp) {
  size_t n;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) n = 2, cp = p[0] & 0x1F;
  else if (p[0] >= 0xE0 && p[0] <= 0xEF) n = 3, cp = p[0] & 0x0F;
  else if (p[0] >= 0xF0 && p[0] <= 0xF4) n = 4, cp = p[0] & 0x07;
  else return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Log text as the PDF shows it: control bytes as the other writers show
// them (\xNN), bytes that are not UTF-8 as \xNN too, UTF-8 characters that
// WinAnsi has as that byte, and the others as a character reference.
std::string PdfShownText(const char* text) {
  const std::string visible = VisibleText(text ? text : "");
  std::string out;
  out.reserve(visible.size());
  const auto* p = reinterpret_cast<const unsigned char*>(visible.c_str());
  while (*p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
      continue;
    }
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(p, cp);
    char shown[16];
    if (n == 0) {
      std::snprintf(shown, sizeof shown, "\\x%02x", static_cast<unsigned>(*p));
      out += shown;
      ++p;
      continue;
    }
    if (const unsigned char b = WinAnsiByte(cp)) {
      out += static_cast<char>(b);
    } else {
      std::snprintf(shown, sizeof shown, "&#%u;", static_cast<unsigned>(cp));
      out += shown;
    }
    p += n;
  }
  return out;
}

// A link that a PDF viewer can follow: an absolute address. Relative names
// (the HTML listing files) have no file behind them in a PDF report.
bool IsAbsoluteLink(const char* link) {
  return link && (std::strstr(link, "://") || std::strncmp(link, "mailto:", 7) == 0);
}

std::string Grouped(int64_t n) {
  char text[kNumberTextSize];
  FormatInt64Grouped(n, text);
  return text;
}

}  // namespace

void pdfFile::ResetPdfTable() {
  PDFFile::ResetTableLayout();
  headerColumns = 0;
  cellColumn = 0;
  rowsBegun = 0;
  rowKinds.clear();
  rowLinks.clear();
  rowMap.clear();
  if (outlineRoot) outlineRoot->ClearPendingLinks();
}

void pdfFile::AddPdfRowCells(std::vector<PDFCellLine> lines, int flags) {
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

void pdfFile::AddPdfTableCell(const std::string& text, int flags) {
  StyledRuns runs(1);
  runs[0].text = text;
  // Through AddCellRuns, so that a subclass sees every cell there.
  AddCellRuns(runs, flags);
}

void pdfFile::AddCellRuns(const StyledRuns& runs, int flags) {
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

void pdfFile::FlushPdfTable(int level) {
  if (tableLayout->RowCount() > 0 && !tableLayout->rows.begin()->second.cells.empty()) {
    // A report's first block starts its page before its bookmark is made,
    // so that the bookmark points at the page the table starts on.
    BreakForNewReport();
    const int room = PDFFile::ScaledTitleSize() + PDFFile::ScaledHeadingSize() +
                     (pageSetup.PDFMinimumTableSizeAtPageEnd - 2) * PDFFile::ScaledDataSize() +
                     pageSetup.PDFBottomMargin;
    if (!PDFFile::FitsOnPage(room)) {
      PDFFile::EndPage();
      PDFFile::NewPage();
    }
    FlushGroupHeading();

    const std::string caption = ConvertText(tableCaption.c_str());
    tableLayout->title += caption;
    const std::string title = tableLayout->title;
    int tableLevel = level;
    if (!tableOutlineOff && reportEntryText.empty()) {
      // The report's own bookmark.
      const int entryLevel = IsWeekdayReport(tableReportId) ? 2 : 1;
      if (PDFFile::AddOutlineEntry(tableLayout->title, entryLevel, false) > 0)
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
    PDFFile::WriteTable(rowsBegun - 1, ConvertText(Lang(466)), ConvertText(Lang(467)), caption,
                        tableLevel);
  }
  ResetPdfTable();
}

// ---- Rows and cells ----

int pdfFile::WriteText(FILE*, const char* text) {
  AddPdfTableCell(text ? text : "", kCellLeft);
  return 1;
}

void pdfFile::BeginRow(FILE*, int32_t kind, int) {
  rowKinds.push_back(kind);
  ++rowsBegun;
}

void pdfFile::EndRow(FILE*) {}

void pdfFile::BeginTable(FILE*, int) { rowsBegun = 0; }

void pdfFile::WriteCaption(FILE*, int, int, const char* text) {
  // Nothing is shown: the table's title in the PDF is this text.
  tableCaption = text ? text : "";
}

void pdfFile::WriteIconCell(FILE*, const char* text, const char*, const char*) {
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

void pdfFile::WriteHeadTextCell(FILE*, const char* text, int) {
  AddPdfTableCell(ConvertText(text), 10);
}

void pdfFile::WriteHeaderCell(FILE*, const char* text, int) {
  const std::string t = ConvertText(text);
  const PDFTableFont& heading = tableLayout->headingFont;
  const double width = font->StringWidth(t, heading.size, heading.style);
  tableLayout->headings[headerColumns] = PDFTableColumn(t, width, 2);
  ++headerColumns;
}

void pdfFile::WriteHeaderCellPair(FILE* file, const char* text1, const char* text2) {
  WriteHeaderCell(file, text1, 1);
  WriteHeaderCell(file, text2, 1);
}

void pdfFile::WriteTextCell(FILE* file, int, int32_t, const char* text) {
  WriteText(file, ConvertText(PdfShownText(text).c_str()));
}

void pdfFile::WriteNumberCell(FILE*, int64_t number) {
  AddPdfTableCell(ConvertText(Grouped(number).c_str()), kCellRight);
}

void pdfFile::WritePairCell(FILE*, int64_t a, int64_t b) {
  std::string text = Grouped(a);
  if (b != a) text += std::string(" ") + ConvertText(Lang(314)) + " " + Grouped(b);
  AddPdfTableCell(text, kCellRight);
}

void pdfFile::WriteRealCell(FILE*, double value) {
  char text[kNumberTextSize];
  FormatRealGrouped(value, text);
  AddPdfTableCell(text, kCellRight);
}

bool pdfFile::LinksOn() const { return pageSetup.PDFLinks != 0; }

void pdfFile::WriteNumberedLink(FILE*, int, const char* link, const char* text) {
  const std::string t = text ? text : "";
  if (LinksOn() && IsAbsoluteLink(link)) {
    PDFFile::AddURILink(t, link);
    AddPdfTableCell(t, kCellLink | kCellLeft);
  } else {
    AddPdfTableCell(t, kCellLeft);
  }
}

void pdfFile::WriteLinkCell(FILE*, int, int32_t, const char* link, const char* text) {
  const std::string t = ConvertText(PdfShownText(text).c_str());
  if (IsAbsoluteLink(link)) {
    PDFFile::AddURILink(t, link);
    AddPdfTableCell(t, kCellLinkOnce | kCellLeft);
  } else {
    AddPdfTableCell(t, kCellLeft);
  }
}

void pdfFile::WriteRightLinkCell(FILE*, int, int32_t, const char* link, const char* text) {
  const std::string t = ConvertText(PdfShownText(text).c_str());
  if (LinksOn() && IsAbsoluteLink(link)) {
    PDFFile::AddURILink(t, link);
    AddPdfTableCell(t, kCellLinkOnce | kCellRight);
  } else {
    AddPdfTableCell(t, kCellRight);
  }
}

void pdfFile::WriteInternalLinkCell(FILE*, int, int32_t, const char* link, const char* text) {
  const std::string t = ConvertText(PdfShownText(text).c_str());
  if (LinksOn()) {
    PDFFile::AddInternalLink(t, link ? link : "");
    AddPdfTableCell(t, kCellLink | kCellLeft);
  } else {
    AddPdfTableCell(t, kCellLeft);
  }
}

// The anchor ("#n") names the table that WriteAnchorNumber marks.
void pdfFile::WriteAnchorLinkCell(FILE* file, int span, int32_t colour, const char* link,
                                  const char* text) {
  WriteInternalLinkCell(file, span, colour, link && *link ? link : text, text);
}

void pdfFile::WriteAnchorNumber(FILE*, int number) {
  char target[16];
  snprintf(target, sizeof target, "#%d", number);
  tableTargetNames.push_back(target);
}

void pdfFile::WriteRightTextCell(FILE*, int, int32_t, const char* text) {
  AddPdfTableCell(text ? text : "", kCellRight);
}

void pdfFile::WriteRightTextCellAlt(FILE* file, int span, int32_t colour, const char* text) {
  WriteRightTextCell(file, span, colour, ConvertText(text));
}

void pdfFile::WriteRightValueText(FILE* file, int span, int32_t colour, const char* text) {
  WriteRightTextCell(file, span, colour, text);
}

void pdfFile::WriteSplitCell(FILE*, const char* text1, const char* text2) {
  AddPdfTableCell(text1 ? text1 : "", kCellRight);
  AddPdfTableCell(text2 ? text2 : "", kCellRight);
}

void pdfFile::EndTableBlock() { FlushPdfTable(2); }

// ---- Whole tables ----

void pdfFile::WriteReportTable(DomainStats* d, StatList* list, FILE* file, const char* fileName,
                               const char* title, const char* keyLabel, int16_t id,
                               uint32_t kind, int startIndex, int n, int graphFlag) {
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

void pdfFile::WriteMeanPathsTable(DomainStats* d, FILE* file, int rowLimit) {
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
int pdfFile::WriteDomainIndex() {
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
  if (PDFFile::Open(indexPath, file) != 1) {
    PrintCatalogMessage(677, indexPath, errorText.c_str());
    return 0;
  }
  PDFFile::NewPage();
  ResetPdfTable();
  BeginTable(nullptr, GetGraphWidth());
  BeginRow(nullptr, gSettings.rgb[1], 1);
  WriteCaption(nullptr, 2, 0, ConvertText(Lang(2)));
  EndRow(nullptr);
  BeginRow(nullptr, gSettings.rgb[2], 2);
  WriteHeaderCell(nullptr, " ", 1);
  WriteHeaderCell(nullptr, ConvertText(Lang(2)), 1);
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
    PDFFile::AddFileLink(shown, report);
    AddPdfTableCell(shown, kCellLinkOnce | kCellLeft);
    EndRow(nullptr);
  }
  FlushPdfTable(1);
  const int closed = PDFFile::Close();
  if (!closed) PrintCatalogMessage(677, indexPath, errorText.c_str());
  return closed;
}
