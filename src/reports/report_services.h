// What the engine, the shell and the servers use of the report writers.
#pragma once

#include <cstdint>

// The report driver's count of the domains written in the current run; the
// processing run resets it.
extern int ReportDomainCount;

// Writes the report of every domain of the run in the configured format.
// The result is not used by the run.
int RunReportWriter(int16_t server_kind, int log_count);

// Writes the report page of the first domain straight to a connection.
// Returns 0.
int RunLiveReportWriter(void* unused, int socket);

// 0 when one entry of the list (8-byte entries ended by an empty one) is a
// case-insensitive prefix of the text, else 1.
int CheckExtensionList(const char* text, const char* list);

const char* GetTimeOnlineBucketLabel(int index);
const char* GetVisitCountBucketLabel(int index);
// The bucket label followed by "min"/"mins"; valid until the same bucket is
// asked again.
const char* TimeOnlineDisplayName(int index);
