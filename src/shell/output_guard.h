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

// Settles what -o means, before any work: a folder (one that exists, one
// given with a trailing '/', or a new name without an extension) takes the
// report's front page inside it (index.html, report.pdf, ...); without
// -reportformat on the command line a report extension (.html, .pdf, .rtf,
// .csv, .xls) picks the format; with it, a name of another report format is
// refused (status 1). The order of the two options never matters. The page
// titles then link to the front page written. 0 when refused (told).
int SettleReportOutput(SettingsRecord* settings);
