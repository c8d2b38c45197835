// Outputs never replace inputs: before a run does any work, every path it
// will write (the report and the pages beside it, the DNS cache, the
// statistics database, the W3C export) is checked against the run's logs.
#pragma once

#include "settings/settings_record.h"

// 1 when no output of the run can replace a log: none is one of the logs
// (the same file, through any link), none is another existing file that
// reads as a log, and no log lies beside the report with the extension its
// pages take. Otherwise 0, told on standard error with exit status 1.
int CheckOutputsSpareInputs(const SettingsRecord* settings, const char* const* logs, int log_count,
                            bool w3c_export);
