// What the shared helpers take from the layers above them: the settings
// record, the current run, the language, the console and the owner of the
// run, all in one record registered at start-up; and what they read of the
// installation. Until the record is registered (and for any field left
// null) each value has its default and each call does nothing.
#pragma once

#include <cstdint>

struct SettingsAccess {
  int (*ignoreCase)() = nullptr;            // "ignorecase" setting; default 0
  int (*weekStartDay)() = nullptr;          // 0 = Sunday .. 6; default 0
  int32_t (*runFirstDay)() = nullptr;       // first day of the run's data; default 0 (none)
  int32_t (*runLastDay)() = nullptr;        // last day of the run's data; default 0 (none)
  const char* (*siteUrl)() = nullptr;       // "siteurl" setting; default ""
  const char* (*profilePath)() = nullptr;   // current settings file; default "Untitled.vxs"
};

// Registered once at start-up, read-only afterwards (tests register theirs
// around a case and restore the one they found); an empty record restores
// every default.
struct CommonLayerHooks {
  SettingsAccess settings;
  // Sends one status line to the connected console client while a run the
  // console started is busy (ConsoleEchoFlag); none: the line is not sent.
  int (*console_status)(const char* text) = nullptr;
  // Day and month names of the loaded language: whether a language text
  // has been parsed, and the loader (7 day names in 16-byte slots, Sunday
  // first, followed by one NUL byte; a copy of the 12 month names and the 12
  // month names in 16-byte slots; every name cut to 15 characters). Without
  // a loaded language the dates unit uses its English names.
  int (*language_loaded)() = nullptr;
  void (*load_day_month_names)(char* dayNames, char* monthCopy, char* monthNames) = nullptr;
  // Stops the run at the first report file that could not be written.
  void (*output_failure)() = nullptr;
};
void RegisterCommonLayerHooks(const CommonLayerHooks& hooks);
const CommonLayerHooks& RegisteredCommonLayerHooks();

int SettingIgnoreCase();
int SettingWeekStartDay();  // always 0..6
int32_t RunFirstDay();
int32_t RunLastDay();
const char* SettingSiteUrl();      // never NULL
const char* SettingProfilePath();  // never NULL

// The 8-byte key of the stored-password scrambler, an installation value: the
// environment variable VLTX_PASSWORD_KEY when set and not empty (its first 8
// bytes, NUL-padded), else the built-in default. Read on every call.
void GetStoredPasswordKey(unsigned char key[8]);
