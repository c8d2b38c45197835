// TEMPORARY stand-ins for shared units still being built elsewhere
// (settings record, option dispatcher, input log list). Removed as soon as the real units are merged.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "common/state.h"
#include "common/strings.h"


struct SettingsRecord {
  char out[1024] = "report/index.html";
  char language[64] = "";
  int remotelogin_port = 0;
};
inline SettingsRecord StandinSettings;
inline SettingsRecord StandinBackup;
inline SettingsRecord* GlobalSettings() { return &StandinSettings; }
inline void SetDefaultSettings(SettingsRecord* record, int) { *record = SettingsRecord{}; }
inline void CopySettings(SettingsRecord* to, const SettingsRecord* from) { *to = *from; }

inline const char* StandinLogs[4000];
inline char StandinPool[1040000];
inline int StandinLogCount = 0;
inline int AddInputLog(const char* name, int index) {
  if (!name || strlen(name) < 2 || index >= 4000 || index < 0) return StandinLogCount;
  size_t at = 0;
  if (index > 0) at = static_cast<size_t>(StandinLogs[index - 1] - StandinPool) + strlen(StandinLogs[index - 1]) + 1;
  if (at + strlen(name) + 1 > sizeof StandinPool) return StandinLogCount;
  memcpy(StandinPool + at, name, strlen(name) + 1);
  StandinLogs[index] = StandinPool + at;
  StandinLogCount = index + 1;
  return StandinLogCount;
}
inline int ParseSettingOption(int argc, char** argv, const char*, int index, SettingsRecord* record) {
  const char* arg = argv[index];
  if (!arg || !*arg || arg[0] == '#') return 1;
  const char* name = (arg[0] == '-' || arg[0] == '+') ? arg + 1 : arg;
  if ((!strcmp(name, "o") || !strcmp(name, "out")) && index + 1 < argc) {
    snprintf(record->out, sizeof record->out, "%s", argv[index + 1]);
    return 2;
  }
  if (!strcmp(name, "q")) OutputLevel = 0;
  if (name == arg && (strstr(arg, ".log") || strstr(arg, "_log") || strstr(arg, ".gz") || strstr(arg, ".bz2")))
    AddInputLog(arg, StandinLogCount);
  return 1;
}

inline int InputLogCount() { return StandinLogCount; }
inline const char* const* InputLogNames() { return StandinLogs; }
inline const char* InputLogName(int i) { return StandinLogs[i]; }
