// The jobs a report writer does, one interface each, so that a format
// implements what it writes. Every format writes pages, tables and the
// summary layout: baseFile derives from those three. Graphs, help cards and
// typesetting are written by some formats only: baseFile reaches them through
// its `graphs`, `helpCards` and `typesetting` members, which point at the
// writer itself when its format does the job and at a shared default that
// writes nothing otherwise. The defaults of every job are in basefile.cpp.
//
// The listings of visitor sessions are a job of their own: CKSessionWriter
// (session_writer.h) and its format subclasses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/report_output.h"

struct DomainStats;
struct StatList;
struct StyledTextRun;
class CKHelpCard;

using StyledRuns = std::vector<StyledTextRun>;

// The document, its files and pages: head, foot, the lines around tables.
class ReportPageFrame {
 public:
  virtual ~ReportPageFrame() = default;

  // The document and its files.
  virtual int BeginDocument(const std::string& title, ReportOutput file);
  virtual void WriteFrontPage(DomainStats* domain, ReportOutput file, const char* path,
                              int logCount);
  virtual void WriteReportPage(DomainStats* domain, ReportOutput file, const char* path,
                               int logCount) = 0;
  virtual void CloseReportFile(DomainStats* domain, ReportOutput file, const char* path,
                               int logCount);
  virtual void IncludePartFiles(ReportOutput file, const char* reportPath);
  virtual void WriteFrameset(ReportOutput file, const char* listPage, const char* startPage);
  virtual void WritePageImages(DomainStats* domain);
  virtual void WriteIconFiles(DomainStats* domain);
  virtual void RemoveIconFiles(DomainStats* domain);
  // A split run's index in the run's own format, after the HTML list pages;
  // nothing but for formats that need one. Returns 0 on failure.
  virtual int WriteDomainIndex() { return 1; }
  virtual int WritesSingleFile();

  // The parts of a page.
  virtual void WritePageHead(DomainStats* domain, ReportOutput file, const char* title);
  virtual void WriteRefreshMeta(ReportOutput file);
  virtual void WriteTotalsComment(ReportOutput file, DomainStats* domain);
  virtual void WriteReportEnd(DomainStats* domain, ReportOutput file);
  virtual void WriteReportIndexList(DomainStats* domain, ReportOutput file);
  virtual void WriteRunTimeLine(DomainStats* domain, ReportOutput file) = 0;
  virtual void WriteLogFilesLine(ReportOutput file, int logCount, const char* name) = 0;
  virtual void WriteFooter(DomainStats* domain, ReportOutput file);

  // Lines and marks between the tables.
  virtual void WriteSectionHeading(ReportOutput file, const char* title);
  virtual void WriteComment(ReportOutput file, const char* text);
  virtual void WriteBoldLine(ReportOutput file, const char* text) = 0;
  virtual void WriteHeaderText(ReportOutput file, const char* text);
  virtual void WriteLineBreaks(ReportOutput file, int count);
  virtual void WriteAnchorNumber(ReportOutput file, int number);
  virtual void WriteAnchorName(ReportOutput file, const char* text);
  virtual void BeginCentered(ReportOutput file);
  virtual void EndCentered(ReportOutput file);
};

// Tables: their frame, rows, header cells and data cells.
class ReportTables {
 public:
  virtual ~ReportTables() = default;

  // The table and its rows.
  virtual void BeginTable(ReportOutput file, int width);
  virtual void BeginTableSpacing(ReportOutput file, int width, int spacing);
  virtual void BeginTableData(int count, int flag);
  virtual void EndTable(ReportOutput file);
  virtual void BeginRow(ReportOutput file, int32_t colour, int cells);
  virtual void BeginRowCells();
  virtual void EndRow(ReportOutput file);

  // The caption and the header cells.
  virtual void WriteCaption(ReportOutput file, int columns, int number, const char* text);
  virtual void WriteHeaderCell(ReportOutput file, const char* text, int columns) = 0;
  virtual void WriteHeadTextCell(ReportOutput file, const char* text, int columns);
  virtual void WriteHeaderCellPair(ReportOutput file, const char* text1, const char* text2);

  // The data cells.
  virtual void BeginLeftCell(ReportOutput file);
  virtual void BeginRightCell(ReportOutput file);
  virtual void EndCell(ReportOutput file);
  virtual void WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text);
  virtual void WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text);
  virtual void WriteRightValueText(ReportOutput file, int span, int32_t colour, const char* text);
  virtual void WriteSplitCell(ReportOutput file, const char* text1, const char* text2);
  virtual void WriteNumberCell(ReportOutput file, int64_t number);
  virtual void WriteRealCell(ReportOutput file, double value);
  virtual void WriteValueCell(ReportOutput file, double value);
  virtual void WriteBoxedText(ReportOutput file, const char* text);
  virtual void WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                             const char* text);
  virtual void WriteInternalLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                                     const char* text);
  virtual void WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                                   const char* text);
  virtual void WriteNumberedLink(ReportOutput file, int number, const char* link, const char* text);
  virtual void WriteNumberedLinkAlt(ReportOutput file, int number, const char* link,
                                    const char* text);
  virtual void WriteIconCell(ReportOutput file, const char* text, const char* icon,
                             const char* altText);
  // Logo markup of a search engine into `out` (bounded); null when unknown.
  virtual const char* GetSearchEngineLogo(const char* engine, char* out, size_t outSize);
};

// The summary page's layout: layout tables and columns, label and value
// lines, the quick-link menu.
class ReportSummaryLayout {
 public:
  virtual ~ReportSummaryLayout() = default;

  virtual void WriteLabelLink(ReportOutput file, const char* text, const char* link, int fontSize);
  virtual void WriteLabelValue(ReportOutput file, const char* label, const char* value,
                               int32_t colour, int fontSize);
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
  virtual void WriteQuickLinkPlaceholder(DomainStats* domain, ReportOutput file, const char* path);
  virtual void EndQuickLinkLayout(ReportOutput file);
};

// Graphs: drawing a report's graph and the frame and image around it. The
// default draws the graph file and writes nothing around it.
class ReportGraphs {
 public:
  virtual ~ReportGraphs() = default;

  virtual void BeginGraphFrame(ReportOutput file);
  virtual void EndGraphFrameFull(ReportOutput file);
  virtual void EndGraphFrame(ReportOutput file, int width, int height);
  virtual void WriteGraphImage(DomainStats* domain, ReportOutput file, const char* fileName,
                               const char* keyLabel, int graphFlag, int sorting);
  // Returns 1 when a graph was drawn.
  virtual int DrawReportGraphHook(DomainStats* domain, StatList* list, int id, uint32_t kind,
                                  const char* fileName, const char* keyLabel, const char* title,
                                  int sortKey, int rowLimit, int graphTitleId);
};

// Help cards: the help image link and the card block of a report.
class ReportHelpCards {
 public:
  virtual ~ReportHelpCards() = default;

  virtual void WriteHelpImageLink(ReportOutput file, const char* image, const char* page,
                                  const char* anchor, const char* title, int left);
  virtual int HasHelpCards();
  virtual void StyledRunsToMarkup(const StyledRuns& runs, std::string& result);
  virtual void WriteHelpCardBlock(ReportOutput file, CKHelpCard* card, int tableWanted,
                                  int graphWanted);
};

// Typesetting hooks of a paginated document: outline, text measures, styled
// cell runs, table blocks.
class ReportTypesetting {
 public:
  virtual ~ReportTypesetting() = default;

  virtual void AddOutlineText(const std::string& text, int level, int flag);
  virtual std::string ConvertText(const char* text);
  virtual void SetTableFlag(int value);
  virtual double GetTextWidth(const std::string& text);
  virtual void AddCellRuns(const StyledRuns& runs, int flags);
  virtual void EndTableBlock();
  virtual void SetReportStarted(int value);
  virtual void SetTableOutlineOff(int value);
  virtual void FlushSessionListings();
};

// The shared defaults of the jobs a format does not do.
ReportGraphs& NoReportGraphs();
ReportHelpCards& NoReportHelpCards();
ReportTypesetting& NoReportTypesetting();
