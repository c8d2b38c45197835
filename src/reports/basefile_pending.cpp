// Report operations whose units are not built yet: each body here writes
// nothing and leaves a debug line. A unit that implements an operation
// removes it from this file.
#include "common/debuglog.h"
#include "reports/basefile.h"

namespace {

void NotBuilt(const char* what) { DebugPrintf("Report writer: %s not available", what); }

}  // namespace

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
