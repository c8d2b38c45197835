// The writer of each output type. A format joins here when it is built.
#include "common/debuglog.h"
#include "reports/basefile.h"
#include "reports/report_driver.h"

baseFile* NewReportWriter(int output_type) {
  DebugPrintf("Report writer for output type %d not available", output_type);
  return nullptr;
}
