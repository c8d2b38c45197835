// Start-up of the process: the home folder, the definitions file and the
// untitled profile.
#pragma once

#include "engine/process.h"
#include "net/run_hook.h"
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

// Everything the shell hands the layers below it, in one record. The lower
// layers never call upward otherwise; InstallLayerHooks sets them all from
// kShellRegistration, first thing in main (and in the test entry), and
// nothing changes them afterwards.
struct ShellRegistration {
  // The processing run writes the reports with it once the logs are read.
  ReportWriterFunc report_writer;
  // The console and the HTTP server start a batch run with it.
  ReportRunStarter report_run_starter;
  // A report file that could not be written stops the run.
  void (*output_failure)();
  // The option dispatcher's calls: the version banner, a W3C export of the
  // next run, the end of the process, and the schedules.
  void (*print_version)();
  void (*request_w3c_export)();
  void (*exit_process)(int status);
  void (*check_schedules)();
  int (*run_schedule)(int number);
  // Whether a log named from the web may be read.
  bool (*web_log_allowed)(const char* name);
};
extern const ShellRegistration kShellRegistration;

void InstallLayerHooks();
