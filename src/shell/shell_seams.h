// Where later shell and network stages join the spine. Each function does
// the least that keeps start-up and a batch run whole until its stage is
// built (scheduler transcript, proxy settings, definitions file, country
// index, settings-file check, pre- and post-processing).
#pragma once

inline constexpr int kMaxPathText = 1024;

void AppendTranscript(const char* text);
void SetProxyServer(const char* value);
void SetProxyUsername(const char* value);
void SetProxyPassword(const char* value);
// Reads the definitions file at the path into the one definitions object.
void LoadStartupDefinitions(const char* path);
void BuildStartupCountryIndex();
// Starts the written-files list; returns the pre-processing status.
int PreProcessReport();
// Post-processing after a run; stops the written-files list. Returns the
// process status.
int PostProcessReport(int stopped);
// The console port setting (0 when none is set).
int ConsolePortSetting();
// Restores the global settings from their backup after a scheduled run.
void RestoreSettingsFromBackup();
