// Where later shell and network stages join the spine. Each function does
// the least that keeps start-up and a batch run whole until its stage is
// built (scheduler transcript, proxy settings, definitions file, country
// index, settings-file check).
#pragma once

#include "shell/postprocess.h"

inline constexpr int kMaxPathText = 1024;

void AppendTranscript(const char* text);
// The front end's proxy switches: the HTTP proxy of the network client.
void SetProxyServer(const char* value);
void SetProxyUsername(const char* value);
void SetProxyPassword(const char* value);
// Reads the definitions file at the path into the one definitions object.
void LoadStartupDefinitions(const char* path);
void BuildStartupCountryIndex();
// The console port setting (0 when none is set).
int ConsolePortSetting();
// Restores the global settings from their backup after a scheduled run.
void RestoreSettingsFromBackup();
