#include "settings/report_flags_access.h"

#include "settings/settings_record.h"

// The global lookups read the working settings.
ReportFlagSettings& GlobalReportSettings() { return gSettings; }
