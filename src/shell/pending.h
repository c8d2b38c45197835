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
  char out[256] = "report/index.html";
  char language[64] = "";
  uint16_t remotelogin_port = 0;
};
inline SettingsRecord gSettings;
inline SettingsRecord gSettingsBackup;
inline void SetDefaultSettings(SettingsRecord* record, int) { *record = SettingsRecord{}; }
inline void CopySettings(SettingsRecord* to, const SettingsRecord* from) { *to = *from; }

struct InputLogList {
  char* names[4000];
  int32_t count;
};
inline InputLogList gInputLogs;
inline char StandinPool[1040000];
inline int AddInputLog(const char* name, int index) {
  if (!name || strlen(name) < 2 || index >= 4000 || index < 0 || index > gInputLogs.count) return gInputLogs.count;
  size_t at = 0;
  if (index > 0) at = static_cast<size_t>(gInputLogs.names[index - 1] - StandinPool) + strlen(gInputLogs.names[index - 1]) + 1;
  if (at + strlen(name) + 1 > sizeof StandinPool) return gInputLogs.count;
  memcpy(StandinPool + at, name, strlen(name) + 1);
  gInputLogs.names[index] = StandinPool + at;
  gInputLogs.count = index + 1;
  return gInputLogs.count;
}
enum OptionCaller { kCallerLocal = 0 };
inline int ParseSettingOption(int argc, const char* const* argv, const char*, int index, SettingsRecord* record, OptionCaller) {
  const char* arg = argv[index];
  if (!arg || !*arg || arg[0] == '#') return 1;
  const char* name = (arg[0] == '-' || arg[0] == '+') ? arg + 1 : arg;
  if ((!strcmp(name, "o") || !strcmp(name, "out")) && index + 1 < argc) {
    snprintf(record->out, sizeof record->out, "%s", argv[index + 1]);
    return 2;
  }
  if (!strcmp(name, "q")) OutputLevel = 0;
  if (name == arg && (strstr(arg, ".log") || strstr(arg, "_log") || strstr(arg, ".gz") || strstr(arg, ".bz2")))
    AddInputLog(arg, gInputLogs.count);
  return 1;
}
