// The settings the statistics engine reads, behind one accessor each, so that
// the engine has a single place that knows where they live. (The ignore-case
// setting reaches the name hash through the shared settings access.)
#pragma once

#include <cstdint>

#include "settings/settings_record.h"

// Minutes without a hit that end a session; a run treats 0 as 10.
inline int EngineSessionTimeMinutes() { return gSettings.sessiontime == 0 ? 10 : gSettings.sessiontime; }
// "stat_style": 1 web, 3 streaming, 4 firewall.
inline int EngineAnalysisMode() { return gSettings.AnalysisMode; }
// One domain per log, virtual host, folder or client.
inline bool EngineMultiDomainMode() { return gSettings.multidomains > 0 || gSettings.multireport_mode != kMultiReportNone; }
