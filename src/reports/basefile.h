// The abstract report writer. It holds the report logic that is the same in
// every output format (the domain loop, the report order, report files and
// bodies, tables, value cells, summary blocks) and reaches every output
// primitive through the virtual operations below, which the formats override.
//
// Output: every "file" argument is a ReportOutput (report_output.h), an open
// report file or the live report's sink.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/statentry.h"  // StatFilter
#include "reports/report_output.h"
#include "settings/analysis_options.h"  // ReportFormat

struct DomainStats;
struct StatList;
struct StatEntry;
struct StyledTextRun;
class CKHelpCard;
class CKSessionWriter;

// The doctypes of the pages: the classic markup of the reports (font and
// centre tags, frames) is HTML 4.01, and browsers keep its layout for them.
inline constexpr char kHtmlDoctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
inline constexpr char kHtmlFramesetDoctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\n";

using StyledRuns = std::vector<StyledTextRun>;

// Totals mode of the table writers (read by the Excel writer): the totals
// row is a SUM (1), the average row an AVERAGE (2) of the data rows.
enum ReportTotalsMode : int32_t {
  kTotalsModeNormal = 0,
  kTotalsModeTotals = 1,
  kTotalsModeAverage = 2,
};

constexpr size_t kMetaLineSize = 256;
constexpr size_t kColourTextSize = 7;
constexpr size_t kReportTextBufferSize = 20480;
// Second half of the text buffer: the tables' scratch area and the
// multi-domain prefix.
constexpr size_t kReportScratchOffset = 10240;
constexpr size_t kReportPrintfBufferSize = 10240;

// The empty text passed as the default title (BeginDocument).
extern const std::string EmptyReportText;

class baseFile {
 public:
  baseFile();
  baseFile(const baseFile&) = delete;
  baseFile& operator=(const baseFile&) = delete;
  virtual ~baseFile();

  // ---- Document and report walk ----
  virtual int WriteDomains(int16_t value, int logCount);
  virtual int BeginDocument(const std::string& title, ReportOutput file);
  virtual void AddOutlineText(const std::string& text, int level, int flag);
  virtual std::string ConvertText(const char* text);
  virtual int IsReportEnabled(int id);
  virtual int WriteReport(StatList* list, int id);
  virtual int WriteReportFiltered(StatList* list, int id, StatFilter filter);
  virtual const char* GetColumnLayout(uint32_t tag);
  virtual void ResetTableCounters();

  // ---- Raw text ----
  virtual int WriteText(ReportOutput file, const char* text);
  virtual int Printf(ReportOutput file, const char* format, ...) __attribute__((format(printf, 3, 4)));
  virtual int BufferPrintf(ReportOutput file, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // ---- Pages, headings, tables ----
  virtual void WriteFrontPage(DomainStats* domain, ReportOutput file, const char* path, int logCount);
  virtual void CloseReportFile(DomainStats* domain, ReportOutput file, const char* path, int logCount);
  virtual void WriteSectionHeading(ReportOutput file, const char* title);
  virtual void WriteComment(ReportOutput file, const char* text);
  virtual void BeginRow(ReportOutput file, int32_t colour, int cells);
  virtual void EndRow(ReportOutput file);
  virtual void BeginTable(ReportOutput file, int width);
  virtual void BeginTableSpacing(ReportOutput file, int width, int spacing);
  virtual void EndTable(ReportOutput file);
  virtual void WriteIconCell(ReportOutput file, const char* text, const char* icon, const char* altText);
  virtual void WriteHelpImageLink(ReportOutput file, const char* image, const char* page,
                                  const char* anchor, const char* title, int left);
  virtual int HasHelpCards();
  virtual void StyledRunsToMarkup(const StyledRuns& runs, std::string& result);
  virtual void WriteIconFiles(DomainStats* domain);
  virtual void RemoveIconFiles(DomainStats* domain);
  virtual void BeginCentered(ReportOutput file);
  virtual void EndCentered(ReportOutput file);
  virtual void WriteHelpCardBlock(ReportOutput file, CKHelpCard* card, int tableWanted, int graphWanted);
  virtual void WriteCaption(ReportOutput file, int columns, int number, const char* text);
  virtual void WriteHeadTextCell(ReportOutput file, const char* text, int columns);
  virtual void WriteHeaderCell(ReportOutput file, const char* text, int columns) = 0;
  virtual void WriteHeaderCellPair(ReportOutput file, const char* text1, const char* text2);

  // ---- Value cells ----
  virtual void WriteCostCell(ReportOutput file, int64_t bytes);
  virtual void WriteAverageTimeCell(ReportOutput file, int64_t total, int64_t count);
  virtual void WritePercentCell(ReportOutput file, double percent);
  virtual void WriteCountPercentCell(ReportOutput file, int64_t count, double percent);
  virtual void WriteByteSizeCell(ReportOutput file, int64_t bytes);
  virtual void WriteBytesPercentCell(ReportOutput file, int64_t bytes, double percent);
  virtual void WriteCountBytesCells(ReportOutput file, int64_t count, double countPercent, int64_t bytes,
                                    double bytesPercent);
  virtual void WriteCountBytesShareCells(ReportOutput file, int64_t count, int64_t countTotal,
                                         int64_t bytes, int64_t bytesTotal);
  virtual void WriteCountShareCell(ReportOutput file, int64_t count, int64_t total);
  virtual void WriteBytesShareCell(ReportOutput file, int64_t bytes, int64_t total);
  virtual void WriteHitsHeaderPair(ReportOutput file);
  virtual void WriteBytesHeaderPair(ReportOutput file);
  virtual void WritePercentOfCell(ReportOutput file, double a, double b);

  // ---- Special tables ----
  virtual void WriteClickStreamRow(DomainStats* domain, ReportOutput file, uint32_t clientHash,
                                   int startIndex, int pageCount, int timesTaken, int rowNumber);
  virtual void WriteMeanPathsTable(DomainStats* domain, ReportOutput file, int rowLimit);
  virtual void WriteSearchTermsTable(DomainStats* domain, ReportOutput file, StatList* engines,
                                     int engineIndex, int rowLimit, int sortOrder);
  virtual void WriteMeanTimeTable(DomainStats* domain, ReportOutput file, StatList* visitors,
                                  int visitorIndex, int rowLimit, int rowNumber);
  virtual void WriteSearchEnginesTables(DomainStats* domain, ReportOutput file, StatList* engines,
                                        int engineCount, int rowLimit, int sortKey);
  virtual void WriteKeyVisitorTables(DomainStats* domain, ReportOutput file, StatList* visitors,
                                     int limit, int sortKey);
  virtual void WriteErrorTraversalTables(DomainStats* domain, ReportOutput file, const char* fileName,
                                         StatList* entries, int firstIndex, int count,
                                         StatList* names, const char* keyLabel,
                                         const char* captionBefore, const char* captionAfter,
                                         int rowLimit);
  virtual void WriteVirtualDomainTable(DomainStats* domain, ReportOutput file, const char* title,
                                       const char* keyLabel);

  // ---- Generic tables ----
  virtual int WriteColumnHeaderCell(ReportOutput file, uint32_t code, uint32_t tag, int flag,
                                    const char* keyLabel);
  virtual void WriteReportTable(DomainStats* domain, StatList* list, ReportOutput file,
                                const char* fileName, const char* title, const char* keyLabel,
                                int16_t id, uint32_t kind, int startIndex, int n, int graphFlag);
  virtual void WriteTableRows(DomainStats* domain, StatList* list, ReportOutput file,
                              const char* fileName, const char* title, const char* keyLabel,
                              uint32_t tag, int startIndex, int n, int graphFlag, int id,
                              int columnCount, int cellCount, const uint32_t* codes,
                              const char* siteBase);
  // `codes` holds at least 16 entries.
  virtual void ParseColumnLayout(DomainStats* domain, uint32_t* codes, int* cellCount,
                                 int* columnCount, uint32_t* keyCode, uint32_t tag);
  virtual void WriteTableHeader(int width, ReportOutput file, int cellCount, int16_t value,
                                const char* title, const char* keyLabel, int columnCount,
                                const uint32_t* codes, uint32_t tag, int sessionHistory);

  // ---- Page parts and graphs ----
  virtual void WritePageHead(DomainStats* domain, ReportOutput file, const char* title);
  virtual void BeginGraphFrame(ReportOutput file);
  virtual void EndGraphFrameFull(ReportOutput file);
  virtual void EndGraphFrame(ReportOutput file, int width, int height);
  virtual void WriteGraphImage(DomainStats* domain, ReportOutput file, const char* fileName,
                               const char* keyLabel, int graphFlag, int sorting);
  virtual void WriteRunTimeLine(DomainStats* domain, ReportOutput file);
  virtual void WriteFooter(DomainStats* domain, ReportOutput file);
  virtual void WriteReportEnd(DomainStats* domain, ReportOutput file);
  virtual void WriteTotalsComment(ReportOutput file, DomainStats* domain);

  // ---- Summary blocks and layout ----
  virtual void BeginBox(ReportOutput file, int width, const char* title, int style);
  virtual void EndBox(ReportOutput file);
  virtual void WriteLabelLink(ReportOutput file, const char* text, const char* link, int fontSize);
  virtual void WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t colour,
                               int fontSize);
  virtual void WriteQuickLinkMenu(ReportOutput file, const char* text, const char* link, int mode);
  virtual void BeginLayoutTable(ReportOutput file, int width, int lead);
  virtual void EndLayoutTable(ReportOutput file);
  virtual void WriteLayoutTitle(ReportOutput file, const char* title, int32_t colour);
  virtual void WriteLayoutSubtitle(ReportOutput file, const char* text);
  virtual void BeginLayoutColumn(ReportOutput file, int widthPercent);
  virtual void EndLayoutRow(ReportOutput file);
  virtual void BeginDataColumn(ReportOutput file, int widthPercent);
  virtual void EndDataColumn(ReportOutput file);
  virtual void BeginSpacedTable(ReportOutput file, int width, int height);
  // Per day over `days` calendar days; bits per second over `seconds`
  // elapsed (days × 86400 when 0).
  virtual void WriteBandwidthBlock(ReportOutput file, const char* title, int64_t bytes, int fontSize,
                                   double days, double seconds = 0.0);
  virtual void WriteQuickLinkPlaceholder(DomainStats* domain, ReportOutput file, const char* path);
  virtual void EndQuickLinkLayout(ReportOutput file);
  virtual void WriteFrameset(ReportOutput file, const char* listPage, const char* startPage);
  virtual void WritePeriodBlock(DomainStats* domain, ReportOutput file, int days, int width,
                                int fontSize);
  virtual void WriteSessionsBlock(DomainStats* domain, ReportOutput file, int days, int width,
                                  int fontSize);
  virtual void WritePageImages(DomainStats* domain);

  // ---- Report pages and report files ----
  virtual void WriteReportPageBody(DomainStats* domain, ReportOutput file, const char* path,
                                   int logCount);
  virtual void WriteReportPage(DomainStats* domain, ReportOutput file, const char* path, int logCount);
  virtual void WriteLogFilesLine(ReportOutput file, int logCount, const char* name);
  virtual void WriteRefreshMeta(ReportOutput file);
  virtual void WriteReportBody(DomainStats* domain, StatList* list, ReportOutput file,
                               const char* fileName, int id, uint32_t kind, const char* title,
                               const char* keyLabel, const char* fileName2, int16_t rowLimit,
                               int16_t sortKey, int16_t graphFlag, int16_t tableFlag);
  // The table part of a report body, by the report's kind code.
  void WriteReportTablePart(DomainStats* domain, StatList* list, ReportOutput file, const char* fileName,
                            const char* title, const char* keyLabel, int id, uint32_t kind,
                            int start, int n, int graphFlag, int tableFlag, int rowLimit, int key);
  // Returns 1 when a graph was drawn.
  virtual int DrawReportGraphHook(DomainStats* domain, StatList* list, int id, uint32_t kind,
                                  const char* fileName, const char* keyLabel, const char* title,
                                  int sortKey, int rowLimit, int graphTitleId);
  virtual void WriteReportFile(DomainStats* domain, StatList* list, int id);
  virtual void SetTableFlag(int value);
  // Returns the number of domains listed.
  virtual int WriteReportVDList(int value);
  // A split run's index in the run's own format, after the HTML list pages;
  // nothing but for formats that need one. Returns 0 on failure.
  virtual int WriteDomainIndex() { return 1; }
  virtual int WriteAllReports(DomainStats* domain);
  virtual void IncludePartFiles(ReportOutput file, const char* reportPath);
  virtual void WriteBoxedText(ReportOutput file, const char* text);
  virtual void WriteValueCell(ReportOutput file, double value);
  virtual void ClickStreamHook();

  // ---- Cells ----
  virtual void BeginLeftCell(ReportOutput file);
  virtual void BeginRightCell(ReportOutput file);
  virtual void EndCell(ReportOutput file);
  virtual void BeginTableData(int count, int flag);
  virtual void BeginRowCells();
  virtual void WriteReportIndexList(DomainStats* domain, ReportOutput file);
  virtual void WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text);
  virtual void WriteLineBreaks(ReportOutput file, int count);
  virtual void WriteAnchorNumber(ReportOutput file, int number);
  virtual void WriteAnchorName(ReportOutput file, const char* text);
  virtual void WriteBoldLine(ReportOutput file, const char* text) = 0;
  virtual void WriteHeaderText(ReportOutput file, const char* text);
  virtual void WriteNumberCell(ReportOutput file, int64_t number);
  virtual void WriteRealCell(ReportOutput file, double value);
  virtual void WriteNumberedLink(ReportOutput file, int number, const char* link, const char* text);
  virtual void WriteNumberedLinkAlt(ReportOutput file, int number, const char* link, const char* text);
  virtual void WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                             const char* text);
  virtual void WriteInternalLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                                     const char* text);
  virtual void WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                                   const char* text);
  virtual void WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text);
  virtual void WriteRightValueText(ReportOutput file, int span, int32_t colour, const char* text);
  virtual void WriteSplitCell(ReportOutput file, const char* text1, const char* text2);

  // ---- Format queries and PDF hooks ----
  virtual int WritesSingleFile();
  virtual double GetTextWidth(const std::string& text);
  virtual void AddCellRuns(const StyledRuns& runs, int flags);
  virtual void EndTableBlock();
  // Logo markup of a search engine into `out` (bounded); null when unknown.
  virtual const char* GetSearchEngineLogo(const char* engine, char* out, size_t outSize);
  // The engine's search address up to its query parameter into `out`; null
  // and an empty text when no keyword matches.
  virtual const char* GetSearchEngineQueryUrl(const char* engine, char* out, size_t outSize);
  virtual void SetReportStarted(int value);
  virtual void SetTableOutlineOff(int value);

  // ---- Virtual-domain index pages (HTML in the base) ----
  virtual void WriteVDListFrameset(ReportOutput file);
  virtual void WriteVDListHead(ReportOutput file);
  virtual void WriteVDListEntry(ReportOutput file, int number, const char* folder, const char* fileName,
                                DomainStats* domain, int16_t flag);
  virtual void WriteVDListEnd(ReportOutput file);
  virtual void WriteBodyTag(ReportOutput file);
  // The start of every HTML page: the doctype, "<html>", "<head>" and the
  // character set. A frameset page gets the frameset doctype.
  void WriteHtmlStart(ReportOutput file, bool frameset = false);
  virtual void WriteHtmlEnd(ReportOutput file);
  virtual int16_t VDEntryFlagPlain();
  virtual int16_t VDEntryFlagFolder();
  virtual void FlushSessionListings();

  // ---- Fields ----
  char generatorLine[kMetaLineSize];
  char contentTypeLine[kMetaLineSize];
  char expiryLine[kMetaLineSize];
  char linkColour[kColourTextSize];
  char visitedColour[kColourTextSize];
  char activeColour[kColourTextSize];
  char textColour[kColourTextSize];
  char backgroundColour[kColourTextSize];
  std::string logFilesText;
  DomainStats* domain = nullptr;
  int32_t outputType = kFormatHtml;
  int32_t boxEntryCount = 0;
  int32_t tableRowCount = 0;
  int32_t tableFlagUnused = 0;
  int32_t noSubtotalsRow = 0;
  int32_t noOthersRow = 0;
  int32_t noAverageRow = 0;
  int32_t noTotalsRow = 0;
  std::string currentFileName;
  int32_t totalsMode = kTotalsModeNormal;
  const char* extension = "";
  bool vdPagesAsHtml = false;  // list pages of a run in another format
  char textBuffer[kReportTextBufferSize];
  CKSessionWriter* sessionWriter = nullptr;
  // Formatting space of Printf: one per writer, so that no two writers
  // share it and no text can run past it.
  char printfBuffer[kReportPrintfBufferSize];

 protected:
  // Steps of WriteTableRows (report_tables.cpp): the data rows cell by cell,
  // then the summary rows under them.
  struct TableRowsRun;
  void WriteTableDataRow(TableRowsRun& run, StatEntry* e, const char* name, int index,
                         int32_t indexColour);
  bool WriteTableNameCell(TableRowsRun& run, uint32_t code, StatEntry* e, const char* name,
                          int index);
  void WriteTableValueCell(TableRowsRun& run, uint32_t code, StatEntry* e, int32_t indexColour);
  void WriteTableSummaryRows(TableRowsRun& run, int n);

  // vsnprintf into `buffer`, cut to fit; returns the length written.
  static int FormatBounded(char* buffer, size_t size, const char* format, va_list args);
};

// Fills the writer's meta lines and page colours from the settings.
void BuildPageMetaStrings(baseFile* writer);
