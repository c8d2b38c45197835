// Start-up of the process: the home folder, the definitions file and the
// untitled profile.
#pragma once

#include "common/settings_access.h"
#include "engine/run/process.h"
#include "net/run_hook.h"
#include "reports/report_driver.h"
#include "settings/option_dispatch.h"
#include "settings/settings_files.h"

inline constexpr int kHomeFolderSize = 256;
extern char HomeFolder[kHomeFolderSize];

// Sets HomeFolder from VLTXHOME (a '/' appended when missing), or else the
// first of the install places that holds the definitions file (the first
// place when none does; start-up then stops naming the places tried). A
// VLTXHOME too long for the buffer is ignored with a warning. Returns 1
// when VLTXHOME was used.
int SetHomeFolderFromEnvironment();

// Looks for the definitions file in the home folder and then the fallback
// folders; the first that holds it becomes the home folder. Prints the
// warning and keeps the home folder when none does. 1 when found.
int FindDefinitionsFile();

// Definitions, defaults with the language loaded, "Untitled.vxs". Returns 1.
int InitUntitledProfile();

// The version banner, for the options `ver` and `-version`.
void PrintVersionBanner();
void PrintVersionInfo();

// Everything the layers above hand the layers below them, in one record:
// one registration record per layer that is called upward, each of the type
// that layer declares. The lower layers never call upward otherwise;
// InstallLayerHooks registers them all from kShellRegistration, first thing
// in main (and in the test entry), and nothing changes them afterwards.
struct ShellRegistration {
  // Settings, run days, language names, console echo, output failure.
  CommonLayerHooks common;
  // The option dispatcher's calls: the version banner, a W3C export of the
  // next run, the end of the process, the schedules and the web's log check.
  OptionServices settings;
  // The processing run writes the reports once the logs are read.
  EngineLayerHooks engine;
  // The live report goes out through the HTTP server's template expansion.
  ReportLayerHooks reports;
  // The console and the HTTP server start a batch run.
  NetLayerHooks net;
};
extern const ShellRegistration kShellRegistration;

void InstallLayerHooks();
