// The PDF report writer (output type 2): a domain's whole report set as one
// PDF document. The report logic of baseFile calls the output primitives
// below; each becomes a document operation of PDFDocument (the private second
// base): text lines go into the text-flow queue, table cells into the
// document's table layout (pdf_tables.cpp), graphs are drawn as vector
// operators by a PDFPlot on a page of their own, and bookmarks and links
// are added along the way. Session listings come from a CKPDFSessionWriter
// and are poured into the same document after their report.
//
// Log text reaches the document only through the font's escaping (names,
// URLs and titles are never decoded as entities or markup).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "settings/pdf_settings.h"
#include "reports/basefile.h"

class CKPDFSessionWriter;

class PDFReportWriter : public baseFile,
                        public ReportGraphs,
                        public ReportHelpCards,
                        public ReportTypesetting,
                        private PDFDocument {
 public:
  explicit PDFReportWriter(PDFSettings settings);
  ~PDFReportWriter() override;

  // ---- Document and text (pdf_report_writer.cpp) ----
  int BeginDocument(const std::string& title, ReportOutput file) override;
  void AddOutlineText(const std::string& text, int level, int flag) override;
  std::string ConvertText(const char* text) override;
  void CloseReportFile(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  int HasHelpCards() override;
  void StyledRunsToMarkup(const StyledRuns& runs, std::string& result) override;
  void WriteIconFiles(DomainStats* domain) override;
  void BeginCentered(ReportOutput file) override;
  void EndCentered(ReportOutput file) override;
  void WriteHelpCardBlock(ReportOutput file, CKHelpCard* card, int tableWanted,
                          int graphWanted) override;
  void WriteCaption(ReportOutput file, int columns, int number, const char* text) override;
  void WritePageHead(DomainStats* domain, ReportOutput file, const char* title) override;
  void BeginGraphFrame(ReportOutput file) override;
  void EndGraphFrameFull(ReportOutput file) override;
  void EndGraphFrame(ReportOutput file, int width, int height) override;
  void WriteGraphImage(DomainStats* domain, ReportOutput file, const char* fileName,
                       const char* keyLabel, int graphFlag, int sorting) override;
  void WriteFooter(DomainStats* domain, ReportOutput file) override;
  void WriteQuickLinkMenu(ReportOutput file, const char* text, const char* link, int mode) override;
  void BeginSpacedTable(ReportOutput file, int width, int height) override;
  void WriteRunTimeLine(DomainStats* domain, ReportOutput file) override;
  void WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t colour,
                       int fontSize) override;
  void WriteLayoutTitle(ReportOutput file, const char* title, int32_t colour) override;
  void WriteLayoutSubtitle(ReportOutput file, const char* text) override;
  void WriteReportPage(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  void WriteLogFilesLine(ReportOutput file, int logCount, const char* name) override;
  int DrawReportGraphHook(DomainStats* domain, StatList* list, int id, uint32_t kind,
                          const char* fileName, const char* keyLabel, const char* title,
                          int sortKey, int rowLimit, int graphTitleId) override;
  void SetTableFlag(int value) override;
  void WriteLineBreaks(ReportOutput file, int count) override;
  void WriteBoldLine(ReportOutput file, const char* text) override;
  void WriteHeaderText(ReportOutput file, const char* text) override;
  int WritesSingleFile() override;
  double GetTextWidth(const std::string& text) override;
  void SetReportStarted(int value) override;
  void SetTableOutlineOff(int value) override;
  void FlushSessionListings() override;

  // ---- Tables (pdf_tables.cpp) ----
  int WriteText(ReportOutput file, const char* text) override;
  void BeginRow(ReportOutput file, int32_t colour, int cells) override;
  void EndRow(ReportOutput file) override;
  void BeginTable(ReportOutput file, int width) override;
  void WriteIconCell(ReportOutput file, const char* text, const char* icon,
                     const char* altText) override;
  void WriteHeadTextCell(ReportOutput file, const char* text, int columns) override;
  void WriteHeaderCell(ReportOutput file, const char* text, int columns) override;
  void WriteHeaderCellPair(ReportOutput file, const char* text1, const char* text2) override;
  void WriteMeanPathsTable(DomainStats* domain, ReportOutput file, int rowLimit) override;
  void WriteReportTable(DomainStats* domain, StatList* list, ReportOutput file,
                        const char* fileName, const char* title, const char* keyLabel, int16_t id,
                        uint32_t kind, int startIndex, int n, int graphFlag) override;
  void WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteNumberCell(ReportOutput file, int64_t number) override;
  void WriteRealCell(ReportOutput file, double value) override;
  void WriteNumberedLink(ReportOutput file, int number, const char* link,
                         const char* text) override;
  void WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                     const char* text) override;
  void WriteInternalLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                             const char* text) override;
  void WriteAnchorNumber(ReportOutput file, int number) override;
  void WriteAnchorName(ReportOutput file, const char* text) override;
  int WriteDomainIndex() override;
  void WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                           const char* text) override;
  void WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteRightValueText(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteSplitCell(ReportOutput file, const char* text1, const char* text2) override;
  void AddCellRuns(const StyledRuns& runs, int flags) override;
  void EndTableBlock() override;

  // Debug-log line "Time: hh:mm:ss.t, <label>: <value>" with the time since
  // the domain started.
  void LogElapsedTime(DomainStats* domain, const char* label, int64_t value);

  // Table state: reset after every flush.
  void ResetPdfTable();
  void AddPdfRowCells(std::vector<PDFCellLine> lines, int flags);
  void AddPdfTableCell(const std::string& text, int flags);
  void FlushPdfTable(int level);

  // For tests: the document part of the writer.
  PDFDocument& Document() { return *this; }
  CKPDFSessionWriter* SessionWriter();

  // Table state of the current table.
  int rowsBegun = 0;
  int headerColumns = 0;
  int cellColumn = 0;
  std::vector<int> rowKinds;
  std::vector<int> rowLinks;
  int tableOutlineOff = 0;
  std::map<int, int> rowMap;
  // The id of the report whose table is being written (-1 outside one).
  int tableReportId = -1;

 private:
  // Draws a report's graph as vector operators at the current line.
  int DrawPlotGraph(DomainStats* d, StatList* list, int id, uint32_t kind, const char* fileName,
                    const char* title, const char* keyLabel, int sortKey, int rowLimit,
                    int graphTitleId);
  // The index of a split run shows the Virtual Hosts graph, as the HTML
  // index does.
  void DrawVirtualHostsGraph();
  // Outline entry of the writer: the text converted, the entry added at
  // `level`; the text's link marker is kept in `entry` for the caller.
  int AddEntry(std::string& entry, const std::string& text, int level, bool force);
  // A group heading waits until its first report has a page to point at.
  void FlushGroupHeading();
  // Page break of a report that has started and placed nothing yet.
  void BreakForNewReport();
  // The page set-up's links setting.
  bool LinksOn() const;

  PDFSettings settings;
  std::string groupHeading;
  // Where the last session listings ended (0: none since), for the help
  // card of their report.
  float listingsEndY = 0;
  // The text of the current report's own bookmark (empty until it has one).
  std::string reportEntryText;
  int reportStarted = 0;
  // The caption of the table being collected (its title in the PDF).
  std::string tableCaption;
};

baseFile* NewPdfReportWriter();
