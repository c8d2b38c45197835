// The session listings of PDF reports: instead of a file per visitor, each
// listing becomes a block of PDF text lines that the PDF writer pours into
// the document after the report's table (PDFReportWriter::FlushSessionListings).
// A block's first line carries the visitor as a level-2 outline title.
#pragma once

#include <deque>
#include <set>
#include <string>

#include "pdf/pdf_text_block.h"
#include "reports/report_output.h"
#include "reports/session_writer.h"
#include "settings/pdf_records.h"

class CKPDFSessionWriter : public CKSessionWriter {
 public:
  CKPDFSessionWriter(const char* ext, baseFile* owner, const PDFTableStyle& style);
  ~CKPDFSessionWriter() override;

  // Block helpers. Lines sent while there is no block are dropped.
  void StartSessionBlock(const std::string& text);
  void AddSessionHeading(const std::string& text);
  // `keep`: a heading line, kept with the line after it.
  void AddSessionLine(const std::string& text, int size, int code, int style, int keep = 0);

  int OpenSessionFile(DomainStats* domain, FILE** file, char* name, size_t nameSize,
                      int32_t index) override;
  void WriteSessionLine(ReportOutput file, int number, const char* text, const char* baseUrl,
                        const char* name, int index) override;
  void WriteListingHead(ReportOutput file, const char* visitor, const char* averageLength,
                        const char* browser, const char* os) override;
  void WriteNoteLine(ReportOutput file, const char* text) override;
  void WriteOmittedSessions(ReportOutput file, int count) override;
  void WriteVisitorTotals(ReportOutput file, int64_t bytesUsed, int64_t bytesSent, int days,
                          int omittedSessions) override;
  void WriteTimeOnline(ReportOutput file, int32_t totalSeconds, int days) override;
  void WriteSessionLength(ReportOutput file, const char* text) override;
  void WriteSessionHead(ReportOutput file, int32_t colour, int number, const char* date) override;
  void WriteNoteText(ReportOutput file, const std::string& text) override;
  void EndSession(ReportOutput file) override;
  void WriteDetailLine(ReportOutput file, const char* text) override;
  void WriteSummaryLine(ReportOutput file, const char* text) override;
  int KeepsFileOpen() override;
  void WriteListingPageHead(DomainStats* domain, ReportOutput file, const char* title) override;

  // Text sizes of the lines: the table style's, scaled as the engine scales
  // table text.
  int TitleSize() const;
  int HeadingSize() const;
  int DataSize() const;

  // One block per listed visitor, oldest first.
  std::deque<PDFTextLineList> pendingBlocks;
  // Visitors listed in the document so far: a visitor shown in several
  // tables is listed once. Cleared when a document begins.
  std::set<std::string> listedVisitors;
  // The lines of a visitor listed already are dropped.
  bool skippingListing = false;
  PDFTableStyle tableStyle;
};
