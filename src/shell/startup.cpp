/*
 * Brings the process up: chooses the home folder, loads definitions and defaults for an untitled
 * profile, prints the version banner and connects the lower layers to the functions they call
 * upward. SetHomeFolderFromEnvironment fills HomeFolder, FindDefinitionsFile checks it and may
 * switch to a fallback, and InitUntitledProfile reads the definitions from it, so they belong in
 * that order. InstallLayerHooks stands apart from this chain and has to come before a lower layer
 * uses one of its hooks.
 */
#include "shell/startup.h"
#include "engine/export/w3c_export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/files.h"
#include "common/run_failures.h"
#include "common/strings.h"
#include "settings/home_folder_access.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "common/checked_output.h"
#include "engine/core/diagnostics.h"
#include "engine/run/process.h"
#include "net/run_hook.h"
#include "reports/report_driver.h"
#include "net/console.h"
#include "net/http_server.h"
#include "shell/batch.h"
#include "shell/scheduler.h"
#include "settings/definitions.h"
#include "settings/lang_strings.h"
#include "engine/classify/classify.h"

char HomeFolder[kHomeFolderSize] = "";

namespace {

struct FallbackHome {
  const char* definitions;
  const char* home;
};

// Tried in table order. The last entry is a relative path, so it depends on the current directory.
constexpr FallbackHome kFallbackHomes[] = {
    {"/VX Riruzero Marvek 5.0/VTXSettings.txt", "/VX Riruzero Marvek 5.0/"},
    {"/AnalyzerAmbrel5/VTXSettings.txt", "/AnalyzerAmbrel5/"},
    {"/Rarezuru5/VTXSettings.txt", "/Rarezuru5/"},
    {"Rarezuru5/VTXSettings.txt", "Rarezuru5/"},
};

void SetHome(const char* folder) {
  snprintf(HomeFolder, sizeof HomeFolder, "%s", folder);
  SetHomeFolder(HomeFolder);
}

}  // namespace

// Where the home folder is looked for without VLTXHOME, in this order: the
// installed share folder beside the program's own folder, then the home/
// folder of the source tree the program was built from.
std::vector<std::string> HomeFolderCandidates() {
  std::vector<std::string> places;
  char self[kHomeFolderSize];
  // readlink adds no terminator, so one byte is held back for it. A program at /opt/x/bin/prog
  // gives /opt/x/bin/../share/xvltx/; when the link cannot be read, this place is left out.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    std::string dir(self);
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos) {
      dir.resize(slash);
      places.push_back(dir + "/../share/xvltx/");
    }
  }
#ifdef XVLTX_BUILD_HOME
  places.push_back(XVLTX_BUILD_HOME);
#endif
  return places;
}

int SetHomeFolderFromEnvironment() {
  const char* env = getenv("VLTXHOME");
  if (env) {
    size_t len = strlen(env);
    // The length including a '/' that may have to be added. 254 characters without one need 255
    // and fit beside the terminator; 255 need 256 and are refused. The len > 0 test keeps an empty
    // value from reading env[-1]; such a value becomes "/".
    size_t needed = len + ((len > 0 && env[len - 1] == '/') ? 0 : 1);
    if (needed < sizeof HomeFolder) {
      snprintf(HomeFolder, sizeof HomeFolder, "%s%s", env,
               (len > 0 && env[len - 1] == '/') ? "" : "/");
      SetHomeFolder(HomeFolder);
      return 1;
    }
    char reason[96];
    snprintf(reason, sizeof reason, "%d characters, at most %d; it is ignored", static_cast<int>(len),
             kHomeFolderSize - 2);
    ReportWarning("VLTXHOME is too long", nullptr, reason);
  }
  for (const std::string& place : HomeFolderCandidates()) {
    // The 16 bytes are the 15 characters of VTXSettings.txt and its terminator, so the longest
    // place considered has 239 characters.
    if (place.size() + 16 >= sizeof HomeFolder) continue;
    if (GetLogDataSize((place + "VTXSettings.txt").c_str()) != 0) {
      SetHome(place.c_str());
      return 0;
    }
  }
  const std::vector<std::string> places = HomeFolderCandidates();
  SetHome(places.empty() ? "./" : places.front().c_str());
  return 0;
}

int FindDefinitionsFile() {
  char candidate[kHomeFolderSize + 32];
  // A home folder that already ends in '/' gives a double slash here, which Linux reads as one.
  snprintf(candidate, sizeof candidate, "%s/VTXSettings.txt", HomeFolder);
  if (GetLogDataSize(candidate) != 0) return 1;
  for (const FallbackHome& fallback : kFallbackHomes) {
    if (GetLogDataSize(fallback.definitions) != 0) {
      SetHome(fallback.home);
      return 1;
    }
  }
  std::string tried;
  // No fallback matched, so HomeFolder is unchanged and `candidate` still names the path that was
  // tried in it.
  if (getenv("VLTXHOME")) {
    tried = candidate;
  } else {
    for (const std::string& place : HomeFolderCandidates()) tried += (tried.empty() ? "" : ", ") + place;
  }
  ReportFailure(kExitSettings, "cannot find VTXSettings.txt; tried", tried.c_str(),
                "set VLTXHOME to the home folder");
  return 0;
}

int InitUntitledProfile() {
  char definitions[kHomeFolderSize + 32];
  // No '/' is added here, unlike in FindDefinitionsFile: HomeFolder has to end in one already.
  snprintf(definitions, sizeof definitions, "%sVTXSettings.txt", HomeFolder);
  LoadDefinitions(GetDefinitions(), definitions);
  StripTrailingChar(HomeFolder, '\\');
  SetDefaultSettings(&gSettings, 1);
  snprintf(ProfileName, sizeof ProfileName, "Untitled.vxs");
  BuildCountryIndex();
  return 1;
}

void PrintVersionBanner() {
  char version[64];
  snprintf(version, sizeof version, "Version %s", "5.0.1");
  printf("%-32s %s\n", "Product information", version);
  char date[64] = "";
  GetBuildDateText(date, sizeof date);
  char build[128];
  snprintf(build, sizeof build, "Release build %d (%s)", GetBuildNumber(), date);
  // The blank label is padded to the same 32 columns, which puts the build text under the version.
  printf("%-32s %s\n", "              ", build);
}

void PrintVersionInfo() { PrintVersionBanner(); }

namespace {

void StopRunOnOutputFailure() {
  // Only an OK status is replaced, so an earlier failure keeps its own code.
  if (GetProcessStatus() == kStatusOk) SetProcessStatus(kStatusCantWriteReport);
}

void RequestW3CExport(const char* name) {
  W3CExportFlag = 1;
  SetW3CExportName(name);
}

// What the shared helpers read of the settings and of the run's data (the
// path tokens of its first and last day).
int ReadIgnoreCase() { return gSettings.ignorecase; }
// Functions rather than copied values: the lower layers get the setting as it stands at the time
// of the call.
int ReadWeekStartDay() { return gSettings.weekstartday; }
const char* ReadSiteUrl() { return gSettings.siteurl; }
int32_t RunDataFirstDay() { return gRunTotals.first_day; }
int32_t RunDataLastDay() { return gRunTotals.last_day; }

}  // namespace

// Designated initializers have to follow the order in which the fields are declared, so a new hook
// goes in the same position here as in its struct.
const ShellRegistration kShellRegistration = {
    .common = {.settings = {.ignoreCase = ReadIgnoreCase,
                            .weekStartDay = ReadWeekStartDay,
                            .runFirstDay = RunDataFirstDay,
                            .runLastDay = RunDataLastDay,
                            .siteUrl = ReadSiteUrl},
               .console_status = SendConsoleStatus,
               .language_loaded = IsLanguageLoaded,
               .load_day_month_names = LoadDayMonthNames,
               .output_failure = StopRunOnOutputFailure},
    .settings = {.check_schedules = CheckSchedulesOption,
                 .run_schedule = RunScheduleOption,
                 .print_version = PrintVersionInfo,
                 .request_w3c_export = RequestW3CExport,
                 .exit_process = ExitConsoleProcess,
                 .web_log_allowed = AcceptWebNamedLog},
    .engine = {.report_writer = RunReportWriter},
    .reports = {.live_report_sender = SendExpandedTemplate},
    .net = {.report_run_starter = StartReportRun},
};

void InstallLayerHooks() {
  const ShellRegistration& r = kShellRegistration;
  RegisterCommonLayerHooks(r.common);
  RegisterOptionServices(r.settings);
  RegisterEngineLayerHooks(r.engine);
  RegisterReportLayerHooks(r.reports);
  RegisterNetLayerHooks(r.net);
}
