// The session listings of RTF reports: each listing is a part document like
// the reports' own, so the writer's close joins it into the report.
#pragma once

#include "reports/report_output.h"
#include "reports/session_writer.h"

class CKRTFSessionWriter : public CKSessionWriter {
 public:
  CKRTFSessionWriter(const char* ext, baseFile* owner) : CKSessionWriter(ext, owner) {}

  void WriteSessionLine(ReportOutput file, int number, const char* text, const char* baseUrl,
                        const char* name, int index) override;
  void WriteListingHead(ReportOutput file, const char* visitor, const char* averageLength,
                        const char* browser, const char* os) override;
  void WriteTimeOnline(ReportOutput file, int32_t totalSeconds, int days) override;
  void WriteOmittedPages(ReportOutput file, int count) override;
  void WriteSessionLength(ReportOutput file, const char* text) override;
  void WriteSessionHead(ReportOutput file, int32_t colour, int number, const char* date) override;
  void WriteDetailLine(ReportOutput file, const char* text) override;
  void WriteSummaryLine(ReportOutput file, const char* text) override;
  void WriteListingPageHead(DomainStats* domain, ReportOutput file, const char* title) override;
  void WriteListingPageEnd(DomainStats* domain, ReportOutput file) override;
};
