// The writer of each output type. A format joins here when it is built.
#include "common/debuglog.h"
#include "reports/basefile.h"
#include "reports/html_file.h"
#include "reports/report_driver.h"
#include "reports/rtf_file.h"

baseFile* NewReportWriter(int output_type) {
  if (output_type < 2 || output_type > 5) return new htmlFile();
  if (output_type == kOutputRtf) return new rtfFile();
  DebugPrintf("Report writer for output type %d not available", output_type);
  return nullptr;
}
