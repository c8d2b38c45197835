#include "shell/shell_seams.h"

#include <cstdio>
#include <cstring>

#include "engine/process.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "engine/classify.h"
#include "settings/definitions.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/written_files.h"

void SetProxyServer(const char* /*value*/) {}
void SetProxyUsername(const char* /*value*/) {}
void SetProxyPassword(const char* /*value*/) {}
void LoadStartupDefinitions(const char* path) { LoadDefinitions(GetDefinitions(), path); }
void BuildStartupCountryIndex() { BuildCountryIndex(); }

int PreProcessReport() {
  StartWrittenFileList();
  return 0;
}

int PostProcessReport(int stopped) {
  if (stopped) DebugLog("Post processing skipped... stopped.");
  StopWrittenFileList();
  return GetProcessStatus();
}

int ConsolePortSetting() { return gSettings.remotelogin_port; }

void RestoreSettingsFromBackup() { CopySettings(&gSettings, &gSettingsBackup); }
