// Report operations whose units are not built yet: each body here writes
// nothing and leaves a debug line. A unit that implements an operation
// removes it from this file.
#include "common/debuglog.h"
#include "reports/basefile.h"

// ---- Report file and body ----

int baseFile::DrawReportGraphHook(DomainStats*, StatList*, int id, uint32_t, const char*,
                                  const char*, const char*, int, int, int) {
  DebugPrintf("Report writer: graph of report %d not drawn (graphs not available)", id);
  return 0;
}
