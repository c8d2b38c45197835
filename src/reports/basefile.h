// The abstract report writer. It holds the report logic that is the same in
// every output format (the domain loop, the report order, report files and
// bodies, tables, value cells, summary blocks) and reaches every output
// primitive through the jobs of report_jobs.h, which the formats implement;
// the few virtual operations below are the steps of the walk that a format
// (or a test) replaces whole.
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

#include "engine/lists/statentry.h"  // StatFilter
#include "reports/report_jobs.h"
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

class baseFile : public ReportPageFrame, public ReportTables, public ReportSummaryLayout {
 public:
  baseFile();
  baseFile(const baseFile&) = delete;
  baseFile& operator=(const baseFile&) = delete;
  virtual ~baseFile();

  // ---- Document and report walk ----
  int WriteDomains(int16_t value, int logCount);
  virtual int IsReportEnabled(int id);
  int WriteReport(StatList* list, int id);
  int WriteReportFiltered(StatList* list, int id, StatFilter filter);
  const char* GetColumnLayout(uint32_t tag);
  void ResetTableCounters();

  // ---- Raw text ----
  virtual int WriteText(ReportOutput file, const char* text);
  virtual int Printf(ReportOutput file, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  int BufferPrintf(ReportOutput file, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // ---- Value cells ----
  void WriteCostCell(ReportOutput file, int64_t bytes);
  void WriteAverageTimeCell(ReportOutput file, int64_t total, int64_t count);
  void WritePercentCell(ReportOutput file, double percent);
  virtual void WriteCountPercentCell(ReportOutput file, int64_t count, double percent);
  void WriteByteSizeCell(ReportOutput file, int64_t bytes);
  virtual void WriteBytesPercentCell(ReportOutput file, int64_t bytes, double percent);
  void WriteCountBytesCells(ReportOutput file, int64_t count, double countPercent, int64_t bytes,
                            double bytesPercent);
  void WriteCountBytesShareCells(ReportOutput file, int64_t count, int64_t countTotal,
                                 int64_t bytes, int64_t bytesTotal);
  void WriteCountShareCell(ReportOutput file, int64_t count, int64_t total);
  virtual void WriteBytesShareCell(ReportOutput file, int64_t bytes, int64_t total);
  void WriteHitsHeaderPair(ReportOutput file);
  void WriteBytesHeaderPair(ReportOutput file);
  void WritePercentOfCell(ReportOutput file, double a, double b);

  // ---- Special tables ----
  void WriteClickStreamRow(DomainStats* domain, ReportOutput file, uint32_t clientHash,
                           int startIndex, int pageCount, int timesTaken, int rowNumber);
  virtual void WriteMeanPathsTable(DomainStats* domain, ReportOutput file, int rowLimit);
  void WriteSearchTermsTable(DomainStats* domain, ReportOutput file, StatList* engines,
                             int engineIndex, int rowLimit, int sortOrder);
  void WriteMeanTimeTable(DomainStats* domain, ReportOutput file, StatList* visitors,
                          int visitorIndex, int rowLimit, int rowNumber);
  void WriteSearchEnginesTables(DomainStats* domain, ReportOutput file, StatList* engines,
                                int engineCount, int rowLimit, int sortKey);
  void WriteKeyVisitorTables(DomainStats* domain, ReportOutput file, StatList* visitors, int limit,
                             int sortKey);
  void WriteErrorTraversalTables(DomainStats* domain, ReportOutput file, const char* fileName,
                                 StatList* entries, int firstIndex, int count, StatList* names,
                                 const char* keyLabel, const char* captionBefore,
                                 const char* captionAfter, int rowLimit);
  void WriteVirtualDomainTable(DomainStats* domain, ReportOutput file, const char* title,
                               const char* keyLabel);

  // ---- Generic tables ----
  int WriteColumnHeaderCell(ReportOutput file, uint32_t code, uint32_t tag, int flag,
                            const char* keyLabel);
  virtual void WriteReportTable(DomainStats* domain, StatList* list, ReportOutput file,
                                const char* fileName, const char* title, const char* keyLabel,
                                int16_t id, uint32_t kind, int startIndex, int n, int graphFlag);
  void WriteTableRows(DomainStats* domain, StatList* list, ReportOutput file, const char* fileName,
                      const char* title, const char* keyLabel, uint32_t tag, int startIndex, int n,
                      int graphFlag, int id, int columnCount, int cellCount, const uint32_t* codes,
                      const char* siteBase);
  // `codes` holds at least 16 entries.
  void ParseColumnLayout(DomainStats* domain, uint32_t* codes, int* cellCount, int* columnCount,
                         uint32_t* keyCode, uint32_t tag);
  void WriteTableHeader(int width, ReportOutput file, int cellCount, int16_t value,
                        const char* title, const char* keyLabel, int columnCount,
                        const uint32_t* codes, uint32_t tag, int sessionHistory);

  // ---- Summary blocks and layout ----
  void BeginBox(ReportOutput file, int width, const char* title, int style);
  void EndBox(ReportOutput file);
  // Per day over `days` calendar days; bits per second over `seconds`
  // elapsed (days × 86400 when 0).
  void WriteBandwidthBlock(ReportOutput file, const char* title, int64_t bytes, int fontSize,
                           double days, double seconds = 0.0);
  void WritePeriodBlock(DomainStats* domain, ReportOutput file, int days, int width, int fontSize);
  void WriteSessionsBlock(DomainStats* domain, ReportOutput file, int days, int width,
                          int fontSize);

  // ---- Report pages and report files ----
  void WriteReportPageBody(DomainStats* domain, ReportOutput file, const char* path, int logCount);
  void WriteReportBody(DomainStats* domain, StatList* list, ReportOutput file, const char* fileName,
                       int id, uint32_t kind, const char* title, const char* keyLabel,
                       const char* fileName2, int16_t rowLimit, int16_t sortKey, int16_t graphFlag,
                       int16_t tableFlag);
  // The table part of a report body, by the report's kind code.
  void WriteReportTablePart(DomainStats* domain, StatList* list, ReportOutput file,
                            const char* fileName, const char* title, const char* keyLabel, int id,
                            uint32_t kind, int start, int n, int graphFlag, int tableFlag,
                            int rowLimit, int key);
  virtual void WriteReportFile(DomainStats* domain, StatList* list, int id);
  // Returns the number of domains listed.
  virtual int WriteReportVDList(int value);
  virtual int WriteAllReports(DomainStats* domain);
  // The engine's search address up to its query parameter into `out`; null
  // and an empty text when no keyword matches.
  const char* GetSearchEngineQueryUrl(const char* engine, char* out, size_t outSize);

  // ---- Virtual-domain index pages (HTML in the base) ----
  virtual void WriteVDListFrameset(ReportOutput file);
  virtual void WriteVDListHead(ReportOutput file);
  virtual void WriteVDListEntry(ReportOutput file, int number, const char* folder,
                                const char* fileName, DomainStats* domain, int16_t flag);
  virtual void WriteVDListEnd(ReportOutput file);
  void WriteBodyTag(ReportOutput file);
  // The start of every HTML page: the doctype, "<html>", "<head>" and the
  // character set. A frameset page gets the frameset doctype.
  void WriteHtmlStart(ReportOutput file, bool frameset = false);
  void WriteHtmlEnd(ReportOutput file);
  int16_t VDEntryFlagPlain();
  int16_t VDEntryFlagFolder();

  // ---- Page frame operations whose default is report logic ----
  void WriteReportPage(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  void WriteRunTimeLine(DomainStats* domain, ReportOutput file) override;
  void WriteLogFilesLine(ReportOutput file, int logCount, const char* name) override;

  // ---- The jobs some formats do (report_jobs.h) ----
  ReportGraphs* graphs = &NoReportGraphs();
  ReportHelpCards* helpCards = &NoReportHelpCards();
  ReportTypesetting* typesetting = &NoReportTypesetting();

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
  void WriteVisitorCell(TableRowsRun& run, const char* visitor, int index);
  bool WriteTableTimeCell(uint32_t code, DomainStats* d, ReportOutput file, const StatEntry* e,
                          const char* name);
  void WriteTableValueCell(TableRowsRun& run, uint32_t code, StatEntry* e, int32_t indexColour);
  void WriteTableSummaryRows(TableRowsRun& run, int n);

  // vsnprintf into `buffer`, cut to fit; returns the length written.
  static int FormatBounded(char* buffer, size_t size, const char* format, va_list args);
};

// Fills the writer's meta lines and page colours from the settings.
void BuildPageMetaStrings(baseFile* writer);
