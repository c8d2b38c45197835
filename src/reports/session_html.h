// The session listings of HTML reports: one HTML page per visitor. Every
// text that comes from logs is HTML-escaped; the header and footer texts of
// the settings are our own markup and go out as they are.
#pragma once

#include "reports/session_writer.h"

class CKHTMLSessionWriter : public CKSessionWriter {
 public:
  CKHTMLSessionWriter(const char* ext, baseFile* owner) : CKSessionWriter(ext, owner) {}

  CKSessionWriter* NewListingWriter() const override { return new CKHTMLSessionWriter(extension, owner); }

  void WriteListingHead(FILE* file, const char* visitor, const char* averageLength,
                        const char* browser, const char* os) override;
  void WriteNoteLine(FILE* file, const char* text) override;
  void WriteTimeOnline(FILE* file, int32_t totalSeconds, int days) override;
  void WriteSessionLength(FILE* file, const char* text) override;
  void WriteSessionHead(FILE* file, int32_t colour, int number, const char* date) override;
  void WriteDaySeparator(FILE* file) override;
  void EndSessionRow(FILE* file) override;
  void WriteDetailLine(FILE* file, const char* text) override;
  void WriteSummaryLine(FILE* file, const char* text) override;
  void WriteComment(FILE* file, const char* text) override;
  void WriteListingPageHead(DomainStats* domain, FILE* file, const char* title) override;
  void WriteListingPageEnd(DomainStats* domain, FILE* file) override;

};
