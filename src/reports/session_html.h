// The session listings of HTML reports: one HTML page per visitor. Every
// text that comes from logs is HTML-escaped; the header and footer texts of
// the settings are our own markup and go out as they are.
#pragma once

#include "reports/report_output.h"
#include "reports/session_writer.h"

class CKHTMLSessionWriter : public CKSessionWriter {
 public:
  CKHTMLSessionWriter(const char* ext, baseFile* owner) : CKSessionWriter(ext, owner) {}

  CKSessionWriter* NewListingWriter() const override { return new CKHTMLSessionWriter(extension, owner); }

  void WriteListingHead(ReportOutput file, const char* visitor, const char* averageLength,
                        const char* browser, const char* os) override;
  void WriteNoteLine(ReportOutput file, const char* text) override;
  void WriteTimeOnline(ReportOutput file, int32_t totalSeconds, int days) override;
  void WriteSessionLength(ReportOutput file, const char* text) override;
  void WriteSessionHead(ReportOutput file, int32_t colour, int number, const char* date) override;
  void WriteDaySeparator(ReportOutput file) override;
  void EndSessionRow(ReportOutput file) override;
  void WriteDetailLine(ReportOutput file, const char* text) override;
  void WriteSummaryLine(ReportOutput file, const char* text) override;
  void WriteComment(ReportOutput file, const char* text) override;
  void WriteListingPageHead(DomainStats* domain, ReportOutput file, const char* title) override;
  void WriteListingPageEnd(DomainStats* domain, ReportOutput file) override;

 private:
  void WriteBoldLine(ReportOutput file, const char* text);
};
