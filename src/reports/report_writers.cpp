// The writer of each output type. A format joins here when it is built.
#include "common/debuglog.h"
#include "reports/basefile.h"
#include "reports/comma_file.h"
#include "reports/excel_file.h"
#include "reports/html_file.h"
#include "reports/pdf_report_writer.h"
#include "reports/report_driver.h"
#include "reports/rtf_file.h"

baseFile* NewReportWriter(int output_type) {
  if (IsHtmlFormat(output_type)) return new htmlFile();
  if (output_type == kFormatPdf) return NewPdfReportWriter();
  if (output_type == kFormatRtf) return new rtfFile();
  if (output_type == kFormatComma) return new commaFile();
  if (output_type == kFormatExcel) return new excelFile();
  DebugPrintf("Report writer for output type %d not available", output_type);
  return nullptr;
}
