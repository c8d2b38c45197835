/*
 * Thin adapters that give start-up and the batch chain plain calls into the network client, the
 * definitions and the global settings.
 */
#include "shell/shell_seams.h"

#include <cstdio>
#include <cstring>

#include "engine/process.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "engine/classify.h"
#include "netclient/http_client.h"
#include "settings/definitions.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

// This setter and the two below fill one argument each and pass nullptr for the others.
void SetProxyServer(const char* value) { SetHttpProxy(value, nullptr, nullptr); }
void SetProxyUsername(const char* value) { SetHttpProxy(nullptr, value, nullptr); }
void SetProxyPassword(const char* value) { SetHttpProxy(nullptr, nullptr, value); }
void LoadStartupDefinitions(const char* path) { LoadDefinitions(GetDefinitions(), path); }
void BuildStartupCountryIndex() { BuildCountryIndex(); }

int ConsolePortSetting() { return gSettings.remotelogin_port; }

// Needs a filled backup, which a scheduled run makes before loading its settings file.
void RestoreSettingsFromBackup() { CopySettings(&gSettings, &gSettingsBackup); }
