// The comma-separated writer (output type 4): each domain's report set as
// one text file of comma-separated rows for spreadsheets and scripts.
// Graphs, images, links and page layout have no form here; link cells keep
// their visible text.
//
// Every text field goes out through CsvField: HTML entities decoded, a field
// holding a comma, a quote or a line break quoted (RFC 4180), and a field
// that a spreadsheet would take for a formula led by a single quote.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/basefile.h"
#include "reports/session_writer.h"

// Visitor listings have no form in a comma-separated file: writes nothing.
class CKCommaSessionWriter : public CKSessionWriter {
 public:
  CKCommaSessionWriter(const char* extension, baseFile* owner)
      : extension_(extension), owner_(owner) {}
  char* WriteVisitorSessions(DomainStats*, StatList*, char*, size_t, const char*, const char*,
                             const char*, int32_t) override {
    return nullptr;
  }

 private:
  const char* extension_;
  baseFile* owner_;
};

// One text as a CSV field: entities decoded; "'" put before a leading '=',
// '+', '-' or '@' unless the text is a plain number or
// that one character; quoted with doubled quotes when it holds ',', '"',
// '\r' or '\n'. Control characters are shown as "\xhh" (tabs kept when
// `keepTabs`).
std::string CsvField(const char* text, bool keepTabs = false);

class commaFile : public baseFile {
 public:
  commaFile();
  ~commaFile() override;

  // Closes an open numbered-link cell before anything else is written.
  int WriteText(ReportOutput file, const char* text) override;
  void CloseReportFile(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  void EndRow(ReportOutput file) override;
  void EndTable(ReportOutput file) override;
  void WriteCaption(ReportOutput file, int columns, int number, const char* text) override;
  void WriteHeadTextCell(ReportOutput file, const char* text, int columns) override;
  void WriteHeaderCell(ReportOutput file, const char* text, int columns) override;
  void WriteFooter(DomainStats* domain, ReportOutput file) override;
  void WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t colour,
                       int fontSize) override;
  void BeginLayoutTable(ReportOutput file, int width, int lead) override;
  void EndLayoutTable(ReportOutput file) override;
  void WriteLayoutTitle(ReportOutput file, const char* title, int32_t colour) override;
  void WriteLayoutSubtitle(ReportOutput file, const char* text) override;
  void WriteLogFilesLine(ReportOutput file, int logCount, const char* name) override;
  void WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteBoldLine(ReportOutput file, const char* text) override;
  void WriteHeaderText(ReportOutput file, const char* text) override;
  void WriteNumberCell(ReportOutput file, int64_t number) override;
  void WriteRealCell(ReportOutput file, double value) override;
  void WriteNumberedLink(ReportOutput file, int number, const char* link,
                         const char* text) override;
  void WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                     const char* text) override;
  void WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  int WritesSingleFile() override;

  // The comma writer's own operations.
  virtual void WriteCsvCell(ReportOutput file, const char* text);
  virtual void WriteCsvLine(ReportOutput file, const char* text);

  int headerCells = 0;
  int rowCell = 0;
  int16_t inLogFilesBlock = 0;

 protected:
  // The separator of the next data cell: none at the start of a row.
  void BeginDataCell(ReportOutput file);
  void WriteField(ReportOutput file, const char* text);
  void FlushNumberedCell();

  // A numbered-link list grows one cell until something else is written.
  std::string numberedCell;
  ReportOutput numberedFile;
  bool numberedOpen = false;
};
