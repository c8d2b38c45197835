// The settings the statistics engine reads, behind one accessor each, so that
// the engine has a single place that knows where they live. (The ignore-case
// setting reaches the name hash through the shared settings access.)
#pragma once

#include <cstdint>

struct EngineSettingsValues {
  int8_t sessiontime = 10;       // minutes without a hit that end a session
  int32_t analysisMode = 1;      // stat_style: 1 web, 3 streaming, 4 firewall
  int32_t multidomains = 0;      // one domain per log when above 0
  int32_t multireportMode = 0;   // virtual hosts, folders or clients as domains when above 0
};

// Interim home of the values until the settings record is linked in.
extern EngineSettingsValues EngineSettings;

inline int EngineSessionTimeMinutes() {
  // A run treats 0 as the default of 10 minutes.
  return EngineSettings.sessiontime == 0 ? 10 : EngineSettings.sessiontime;
}
inline int EngineAnalysisMode() { return EngineSettings.analysisMode; }
inline bool EngineMultiDomainMode() {
  return EngineSettings.multidomains > 0 || EngineSettings.multireportMode > 0;
}

inline void SetEngineSessionTime(int8_t minutes) { EngineSettings.sessiontime = minutes; }
inline void SetEngineAnalysisMode(int32_t mode) { EngineSettings.analysisMode = mode; }
inline void SetEngineMultiDomains(int32_t count) { EngineSettings.multidomains = count; }
