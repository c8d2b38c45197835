// What the shared helpers read of the settings record, of the current run and
// of the installation. The settings and engine units install providers for
// the live values; until they do (and for any provider left empty) each value
// has its default.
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

// Replaces every provider at once; a default-constructed record restores the
// defaults.
void InstallSettingsAccess(const SettingsAccess& access);

// Replaces the providers of the run's first and last day only (the engine
// installs them when a run starts).
void InstallRunDayAccess(int32_t (*firstDay)(), int32_t (*lastDay)());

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
