/*
 * Defines the shared state of a report run, empty at start.
 */
#include "reports/report_state.h"

int ReportsTotal = 0;
int ReportsDone = 0;
FILE* CurrentReportFile = nullptr;
int32_t GraphTableFirstRow = 0;
std::vector<DomainStats*> VDListOrder;
