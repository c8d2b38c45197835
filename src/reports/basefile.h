// The abstract report writer. It holds the report logic that is the same in
// every output format (the domain loop, the report order, report files and
// bodies, tables, value cells, summary blocks) and reaches every output
// primitive through the virtual operations below, which the formats override.
//
// Output handles: every "file" argument is either an open FILE or
// kLiveReportHandle, which stands for the live-report connection. Only
// WriteOutput (report_driver.h) and the close/flush helpers look at it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/lists/statentry.h"  // StatFilter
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

// The pseudo handle of the live-report connection ("output handle 3").
inline FILE* const kLiveReportHandle = reinterpret_cast<FILE*>(static_cast<uintptr_t>(3));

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
  virtual int BeginDocument(const std::string& title, FILE* file);
  virtual void AddOutlineText(const std::string& text, int level, int flag);
  virtual std::string ConvertText(const char* text);
  virtual int IsReportEnabled(int id);
  virtual int WriteReport(StatList* list, int id);
  virtual int WriteReportFiltered(StatList* list, int id, StatFilter filter);
  virtual const char* GetColumnLayout(uint32_t tag);
  virtual void ResetTableCounters();

  // ---- Raw text ----
  virtual int WriteText(FILE* file, const char* text);
  virtual int Printf(FILE* file, const char* format, ...) __attribute__((format(printf, 3, 4)));
  virtual int BufferPrintf(FILE* file, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // ---- Pages, headings, tables ----
  virtual void WriteFrontPage(DomainStats* domain, FILE* file, const char* path, int logCount);
  virtual void CloseReportFile(DomainStats* domain, FILE* file, const char* path, int logCount);
  virtual void WriteSectionHeading(FILE* file, const char* title);
  virtual void WriteComment(FILE* file, const char* text);
  virtual void BeginRow(FILE* file, int32_t colour, int cells);
  virtual void EndRow(FILE* file);
  virtual void BeginTable(FILE* file, int width);
  virtual void BeginTableSpacing(FILE* file, int width, int spacing);
  virtual void EndTable(FILE* file);
  virtual void WriteIconCell(FILE* file, const char* text, const char* icon, const char* altText);
  virtual void WriteHelpImageLink(FILE* file, const char* image, const char* page,
                                  const char* anchor, const char* title, int left);
  virtual int HasHelpCards();
  virtual void StyledRunsToMarkup(const StyledRuns& runs, std::string& result);
  virtual void WriteIconFiles(DomainStats* domain);
  virtual void RemoveIconFiles(DomainStats* domain);
  virtual void BeginCentered(FILE* file);
  virtual void EndCentered(FILE* file);
  virtual void WriteHelpCardBlock(FILE* file, CKHelpCard* card, int tableWanted, int graphWanted);
  virtual void WriteCaption(FILE* file, int columns, int number, const char* text);
  virtual void WriteHeadTextCell(FILE* file, const char* text, int columns);
  virtual void WriteHeaderCell(FILE* file, const char* text, int columns) = 0;
  virtual void WriteHeaderCellPair(FILE* file, const char* text1, const char* text2);

  // ---- Value cells ----
  virtual void WriteCostCell(FILE* file, int64_t bytes);
  virtual void WriteAverageTimeCell(FILE* file, int64_t total, int64_t count);
  virtual void WritePercentCell(FILE* file, double percent);
  virtual void WriteCountPercentCell(FILE* file, int64_t count, double percent);
  virtual void WriteByteSizeCell(FILE* file, int64_t bytes);
  virtual void WriteBytesPercentCell(FILE* file, int64_t bytes, double percent);
  virtual void WriteCountBytesCells(FILE* file, int64_t count, double countPercent, int64_t bytes,
                                    double bytesPercent);
  virtual void WriteCountBytesShareCells(FILE* file, int64_t count, int64_t countTotal,
                                         int64_t bytes, int64_t bytesTotal);
  virtual void WriteCountShareCell(FILE* file, int64_t count, int64_t total);
  virtual void WriteBytesShareCell(FILE* file, int64_t bytes, int64_t total);
  virtual void WriteHitsHeaderPair(FILE* file);
  virtual void WriteBytesHeaderPair(FILE* file);
  virtual void WritePercentOfCell(FILE* file, double a, double b);

  // ---- Special tables ----
  virtual void WriteClickStreamRow(DomainStats* domain, FILE* file, uint32_t clientHash,
                                   int startIndex, int pageCount, int timesTaken, int rowNumber);
  virtual void WriteMeanPathsTable(DomainStats* domain, FILE* file, int rowLimit);
  virtual void WriteSearchTermsTable(DomainStats* domain, FILE* file, StatList* engines,
                                     int engineIndex, int rowLimit, int sortOrder);
  virtual void WriteMeanTimeTable(DomainStats* domain, FILE* file, StatList* visitors,
                                  int visitorIndex, int rowLimit, int rowNumber);
  virtual void WriteSearchEnginesTables(DomainStats* domain, FILE* file, StatList* engines,
                                        int engineCount, int rowLimit, int sortKey);
  virtual void WriteKeyVisitorTables(DomainStats* domain, FILE* file, StatList* visitors,
                                     int limit, int sortKey);
  virtual void WriteErrorTraversalTables(DomainStats* domain, FILE* file, const char* fileName,
                                         StatList* entries, int firstIndex, int count,
                                         StatList* names, const char* keyLabel,
                                         const char* captionBefore, const char* captionAfter,
                                         int rowLimit);
  virtual void WriteVirtualDomainTable(DomainStats* domain, FILE* file, const char* title,
                                       const char* keyLabel);

  // ---- Generic tables ----
  virtual int WriteColumnHeaderCell(FILE* file, uint32_t code, uint32_t tag, int flag,
                                    const char* keyLabel);
  virtual void WriteReportTable(DomainStats* domain, StatList* list, FILE* file,
                                const char* fileName, const char* title, const char* keyLabel,
                                int16_t id, uint32_t kind, int startIndex, int n, int graphFlag);
  virtual void WriteTableRows(DomainStats* domain, StatList* list, FILE* file,
                              const char* fileName, const char* title, const char* keyLabel,
                              uint32_t tag, int startIndex, int n, int graphFlag, int id,
                              int columnCount, int cellCount, const uint32_t* codes,
                              const char* siteBase);
  // `codes` holds at least 16 entries.
  virtual void ParseColumnLayout(DomainStats* domain, uint32_t* codes, int* cellCount,
                                 int* columnCount, uint32_t* keyCode, uint32_t tag);
  virtual void WriteTableHeader(int width, FILE* file, int cellCount, int16_t value,
                                const char* title, const char* keyLabel, int columnCount,
                                const uint32_t* codes, uint32_t tag, int sessionHistory);

  // ---- Page parts and graphs ----
  virtual void WritePageHead(DomainStats* domain, FILE* file, const char* title);
  virtual void BeginGraphFrame(FILE* file);
  virtual void EndGraphFrameFull(FILE* file);
  virtual void EndGraphFrame(FILE* file, int width, int height);
  virtual void WriteGraphImage(DomainStats* domain, FILE* file, const char* fileName,
                               const char* keyLabel, int graphFlag, int sorting);
  virtual void WriteRunTimeLine(DomainStats* domain, FILE* file);
  virtual void WriteFooter(DomainStats* domain, FILE* file);
  virtual void WriteReportEnd(DomainStats* domain, FILE* file);
  virtual void WriteTotalsComment(FILE* file, DomainStats* domain);

  // ---- Summary blocks and layout ----
  virtual void BeginBox(FILE* file, int width, const char* title, int style);
  virtual void EndBox(FILE* file);
  virtual void WriteLabelLink(FILE* file, const char* text, const char* link, int fontSize);
  virtual void WriteLabelValue(FILE* file, const char* label, const char* value, int32_t colour,
                               int fontSize);
  virtual void WriteQuickLinkMenu(FILE* file, const char* text, const char* link, int mode);
  virtual void BeginLayoutTable(FILE* file, int width, int lead);
  virtual void EndLayoutTable(FILE* file);
  virtual void WriteLayoutTitle(FILE* file, const char* title, int32_t colour);
  virtual void WriteLayoutSubtitle(FILE* file, const char* text);
  virtual void BeginLayoutColumn(FILE* file, int widthPercent);
  virtual void EndLayoutRow(FILE* file);
  virtual void BeginDataColumn(FILE* file, int widthPercent);
  virtual void EndDataColumn(FILE* file);
  virtual void BeginSpacedTable(FILE* file, int width, int height);
  // Per day over `days` calendar days; bits per second over `seconds`
  // elapsed (days × 86400 when 0).
  virtual void WriteBandwidthBlock(FILE* file, const char* title, int64_t bytes, int fontSize,
                                   double days, double seconds = 0.0);
  virtual void WriteQuickLinkPlaceholder(DomainStats* domain, FILE* file, const char* path);
  virtual void EndQuickLinkLayout(FILE* file);
  virtual void WriteFrameset(FILE* file, const char* listPage, const char* startPage);
  virtual void WritePeriodBlock(DomainStats* domain, FILE* file, int days, int width,
                                int fontSize);
  virtual void WriteSessionsBlock(DomainStats* domain, FILE* file, int days, int width,
                                  int fontSize);
  virtual void WritePageImages(DomainStats* domain);

  // ---- Report pages and report files ----
  virtual void WriteReportPageBody(DomainStats* domain, FILE* file, const char* path,
                                   int logCount);
  virtual void WriteReportPage(DomainStats* domain, FILE* file, const char* path, int logCount);
  virtual void WriteLogFilesLine(FILE* file, int logCount, const char* name);
  virtual void WriteRefreshMeta(FILE* file);
  virtual void WriteReportBody(DomainStats* domain, StatList* list, FILE* file,
                               const char* fileName, int id, uint32_t kind, const char* title,
                               const char* keyLabel, const char* fileName2, int16_t rowLimit,
                               int16_t sortKey, int16_t graphFlag, int16_t tableFlag);
  // The table part of a report body, by the report's kind code.
  void WriteReportTablePart(DomainStats* domain, StatList* list, FILE* file, const char* fileName,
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
  virtual void IncludePartFiles(FILE* file, const char* reportPath);
  virtual void WriteBoxedText(FILE* file, const char* text);
  virtual void WriteValueCell(FILE* file, double value);
  virtual void ClickStreamHook();

  // ---- Cells ----
  virtual void BeginLeftCell(FILE* file);
  virtual void BeginRightCell(FILE* file);
  virtual void EndCell(FILE* file);
  virtual void BeginTableData(int count, int flag);
  virtual void BeginRowCells();
  virtual void WriteReportIndexList(DomainStats* domain, FILE* file);
  virtual void WriteTextCell(FILE* file, int span, int32_t colour, const char* text);
  virtual void WriteLineBreaks(FILE* file, int count);
  virtual void WriteAnchorNumber(FILE* file, int number);
  virtual void WriteAnchorName(FILE* file, const char* text);
  virtual void WriteBoldLine(FILE* file, const char* text) = 0;
  virtual void WriteHeaderText(FILE* file, const char* text);
  virtual void WriteNumberCell(FILE* file, int64_t number);
  virtual void WriteRealCell(FILE* file, double value);
  virtual void WriteNumberedLink(FILE* file, int number, const char* link, const char* text);
  virtual void WriteNumberedLinkAlt(FILE* file, int number, const char* link, const char* text);
  virtual void WriteLinkCell(FILE* file, int span, int32_t colour, const char* link,
                             const char* text);
  virtual void WriteInternalLinkCell(FILE* file, int span, int32_t colour, const char* link,
                                     const char* text);
  virtual void WriteAnchorLinkCell(FILE* file, int span, int32_t colour, const char* link,
                                   const char* text);
  virtual void WriteRightTextCell(FILE* file, int span, int32_t colour, const char* text);
  virtual void WriteRightValueText(FILE* file, int span, int32_t colour, const char* text);
  virtual void WriteSplitCell(FILE* file, const char* text1, const char* text2);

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
  virtual void WriteVDListFrameset(FILE* file);
  virtual void WriteVDListHead(FILE* file);
  virtual void WriteVDListEntry(FILE* file, int number, const char* folder, const char* fileName,
                                DomainStats* domain, int16_t flag);
  virtual void WriteVDListEnd(FILE* file);
  virtual void WriteBodyTag(FILE* file);
  // The start of every HTML page: the doctype, "<html>", "<head>" and the
  // character set. A frameset page gets the frameset doctype.
  void WriteHtmlStart(FILE* file, bool frameset = false);
  virtual void WriteHtmlEnd(FILE* file);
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
