// The session listings of RTF reports: each listing is a part document like
// the reports' own, so the writer's close joins it into the report.
#pragma once

#include "reports/session_writer.h"

class CKRTFSessionWriter : public CKSessionWriter {
 public:
  CKRTFSessionWriter(const char* ext, baseFile* owner) : CKSessionWriter(ext, owner) {}

  void WriteSessionLine(FILE* file, int number, const char* text, const char* baseUrl,
                        const char* name, int index) override;
  void WriteListingHead(FILE* file, const char* visitor, const char* averageLength,
                        const char* browser, const char* os) override;
  void WriteTimeOnline(FILE* file, int32_t totalSeconds, int days) override;
  void WriteOmittedPages(FILE* file, int count) override;
  void WriteSessionLength(FILE* file, const char* text) override;
  void WriteSessionHead(FILE* file, int32_t colour, int number, const char* date) override;
  void WriteDetailLine(FILE* file, const char* text) override;
  void WriteSummaryLine(FILE* file, const char* text) override;
  void WriteListingPageHead(DomainStats* domain, FILE* file, const char* title) override;
  void WriteListingPageEnd(DomainStats* domain, FILE* file) override;
};
