// Process-wide state of report generation. One report run writes at a time;
// nothing here is locked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/lists/report_domain.h"

struct DomainStats;

// Reports expected and written for the current domain; set by
// WriteAllReports, advanced by WriteReport.
extern int ReportsTotal;
extern int ReportsDone;

// The file WriteDomains opened for the current domain; single-file formats
// write every report into it. Written by WriteDomains only.
extern FILE* CurrentReportFile;


// First-row flag of the graph tables, cleared after every report file.
extern int32_t GraphTableFirstRow;

// The domains in the order of the virtual-domain index (as many as the run
// made).
extern std::vector<DomainStats*> VDListOrder;
