// Report files and bodies: the baseFile operations WriteReportFile,
// WriteReportBody, WriteReportPage, WriteReportPageBody, WriteRunTimeLine,
// WriteLogFilesLine and WriteReportVDList, defined in report_file.cpp.
#pragma once

#include <cstdint>

#include "settings/report_flags_access.h"

// Rows of a table-size code: 1-5 give 10 x c, 6-10 give 100 x c - 500,
// anything else 0.
int16_t ReportRowLimit(int sizeCode);
// The sorting key of a flag word (its top six bits, read with sign; -1 is
// "not sorted").
int16_t ReportSortingKey(ReportFlagWord word);
