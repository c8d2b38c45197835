#include "engine/run_seams.h"

#include "engine/process.h"

namespace {

// Until domains exist, every log of a run counts into this one stand-in
// domain; nothing ever looks inside it.
alignas(16) unsigned char PlaceholderDomain[16];

}  // namespace

DomainStats* CreateLogDomain(const char* /*log_name*/) {
  return reinterpret_cast<DomainStats*>(PlaceholderDomain);
}

void FinishDomainLog(DomainStats* /*domain*/, int64_t /*position*/) {}

void CountDomainBadLine(DomainStats* /*domain*/) {}

void PrepareAndAddHit(DomainStats* /*domain*/, LogEntry* /*entry*/, ProcessParams* /*params*/) {
  ++gRunTotals.hits;
}

void PostCalculateDomains() {}

void FreeRunDomains() {}
