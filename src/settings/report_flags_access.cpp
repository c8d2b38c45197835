#include "settings/report_flags_access.h"

ReportFlagSettings& GlobalReportSettings() {
  static ReportFlagSettings settings;
  return settings;
}
