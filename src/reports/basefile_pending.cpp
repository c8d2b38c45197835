// Report operations whose units are not built yet: each body here writes
// nothing and leaves a debug line. A unit that implements an operation
// removes it from this file.
#include "common/debuglog.h"
#include "reports/basefile.h"

namespace {

void NotBuilt(const char* what) { DebugPrintf("Report writer: %s not available", what); }

}  // namespace

// ---- Report file and body ----

void baseFile::WriteReportFile(DomainStats*, StatList*, int id) {
  DebugPrintf("Report writer: report file of report %d not available", id);
}
void baseFile::WriteReportBody(DomainStats*, StatList*, FILE*, const char*, int, uint32_t,
                               const char*, const char*, const char*, int16_t, int16_t, int16_t,
                               int16_t) {
  NotBuilt("report body");
}
int baseFile::DrawReportGraphHook(DomainStats*, StatList*, int id, uint32_t, const char*,
                                  const char*, const char*, int, int, int) {
  DebugPrintf("Report writer: graph of report %d not drawn (graphs not available)", id);
  return 0;
}
void baseFile::WriteReportPage(DomainStats*, FILE*, const char*, int) { NotBuilt("report page"); }
void baseFile::WriteReportPageBody(DomainStats*, FILE*, const char*, int) {
  NotBuilt("report page body");
}
void baseFile::WriteRunTimeLine(DomainStats*, FILE*) { NotBuilt("run-time line"); }
void baseFile::WriteLogFilesLine(FILE*, int, const char*) { NotBuilt("log-files line"); }
int baseFile::WriteReportVDList(int) {
  NotBuilt("virtual-domain index");
  return 0;
}

// ---- Generic tables ----

int baseFile::WriteColumnHeaderCell(FILE*, uint32_t, uint32_t, int, const char*) { return 0; }
void baseFile::WriteReportTable(DomainStats*, StatList*, FILE*, const char*, const char*,
                                const char*, int16_t, uint32_t, int, int, int) {
  NotBuilt("report table");
}
void baseFile::WriteTableRows(DomainStats*, StatList*, FILE*, const char*, const char*,
                              const char*, uint32_t, int, int, int, int, int, int, const uint32_t*,
                              const char*) {}
void baseFile::ParseColumnLayout(DomainStats*, uint32_t* codes, int*, int* columnCount, uint32_t*,
                                 uint32_t) {
  if (codes) codes[0] = 0;
  if (columnCount) *columnCount = 0;
}
void baseFile::WriteTableHeader(int, FILE*, int, int16_t, const char*, const char*, int,
                                const uint32_t*, uint32_t, int) {}

// ---- Value cells ----

void baseFile::WriteCostCell(FILE*, int64_t) {}
void baseFile::WriteAverageTimeCell(FILE*, int64_t, int64_t) {}
void baseFile::WritePercentCell(FILE*, double) {}
void baseFile::WriteCountPercentCell(FILE*, int64_t, double) {}
void baseFile::WriteByteSizeCell(FILE*, int64_t) {}
void baseFile::WriteKbpsCell(FILE*, int64_t) {}
void baseFile::WriteBytesPercentCell(FILE*, int64_t, double) {}
void baseFile::WriteCountBytesCells(FILE*, int64_t, double, int64_t, double) {}
void baseFile::WriteCountBytesShareCells(FILE*, int64_t, int64_t, int64_t, int64_t) {}
void baseFile::WriteCountShareCell(FILE*, int64_t, int64_t) {}
void baseFile::WriteBytesShareCell(FILE*, int64_t, int64_t) {}
int64_t baseFile::WriteErrorClassCell(FILE*, DomainStats*, StatEntry*, int) { return 0; }
void baseFile::WriteHitsHeaderPair(FILE*) {}
void baseFile::WriteBytesHeaderPair(FILE*) {}
void baseFile::WriteHitsBytesHeaders(FILE*) {}
void baseFile::WritePercentOfCell(FILE*, double, double) {}
void baseFile::WriteCountOrNoError(FILE*, int64_t) {}
int baseFile::WriteErrorCodeHeader(FILE*, DomainStats*, int) { return 0; }

// ---- Summary blocks ----

void baseFile::BeginBox(FILE*, int, const char*, int) { boxEntryCount = 0; }
void baseFile::EndBox(FILE*) {}
void baseFile::WriteBandwidthBlock(FILE*, const char*, int64_t, int, double) {}
void baseFile::WritePeriodBlock(DomainStats*, FILE*, int, int, int) { NotBuilt("period block"); }
void baseFile::WriteSessionsBlock(DomainStats*, FILE*, int, int, int) {
  NotBuilt("sessions block");
}

// ---- Virtual-domain and special tables ----

void baseFile::WriteVirtualDomainTable(DomainStats*, FILE*, const char*, const char*) {
  NotBuilt("virtual-domain table");
}
void baseFile::WriteClickStreamRow(DomainStats*, FILE*, uint32_t, int, int, int, int) {}
void baseFile::WriteMeanPathsTable(DomainStats*, FILE*, int) { NotBuilt("mean paths table"); }
void baseFile::WriteSearchTermsTable(DomainStats*, FILE*, StatList*, int, int, int) {}
void baseFile::WriteMeanTimeTable(DomainStats*, FILE*, StatList*, int, int, int) {}
void baseFile::WriteSearchEnginesTables(DomainStats*, FILE*, StatList*, int, int, int) {
  NotBuilt("search engine tables");
}
void baseFile::WriteKeyVisitorTables(DomainStats*, FILE*, StatList*, int, int) {
  NotBuilt("key visitor tables");
}
void baseFile::WriteErrorTraversalTables(DomainStats*, FILE*, const char*, StatList*, int, int,
                                         StatList*, const char*, const char*, int) {
  NotBuilt("error traversal tables");
}
const char* baseFile::GetSearchEngineQueryUrl(const char*, char* out, size_t outSize) {
  if (out && outSize) out[0] = '\0';
  return nullptr;
}
