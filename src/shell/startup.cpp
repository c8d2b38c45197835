#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/files.h"
#include "common/strings.h"
#include "settings/home_folder_access.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/shell_seams.h"
#include "engine/process.h"
#include "net/run_hook.h"
#include "reports/report_driver.h"
#include "shell/batch.h"

char HomeFolder[kHomeFolderSize] = "";

namespace {

struct FallbackHome {
  const char* definitions;
  const char* home;
};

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

int SetHomeFolderFromEnvironment() {
  const char* env = getenv("VLTXHOME");
  if (env) {
    size_t len = strlen(env);
    size_t needed = len + ((len > 0 && env[len - 1] == '/') ? 0 : 1);
    if (needed < sizeof HomeFolder) {
      snprintf(HomeFolder, sizeof HomeFolder, "%s%s", env,
               (len > 0 && env[len - 1] == '/') ? "" : "/");
      SetHomeFolder(HomeFolder);
      return 1;
    }
    ShowMessage("\nVLTXHOME is too long (%d characters, at most %d); it is ignored.\n",
                static_cast<int>(len), kHomeFolderSize - 2);
  }
  SetHome(kDefaultHomeFolder);
  return 0;
}

int FindDefinitionsFile() {
  char candidate[kHomeFolderSize + 32];
  snprintf(candidate, sizeof candidate, "%s/VTXSettings.txt", HomeFolder);
  if (GetLogDataSize(candidate) != 0) return 1;
  for (const FallbackHome& fallback : kFallbackHomes) {
    if (GetLogDataSize(fallback.definitions) != 0) {
      SetHome(fallback.home);
      return 1;
    }
  }
  ShowMessage(
      "\nCould not find the global settings file '%s'\nYou may need to set your VLTXHOME "
      "environment variable\nto the correct path where veltrax is installed\n\n",
      candidate);
  return 0;
}

int InitUntitledProfile() {
  char definitions[kHomeFolderSize + 32];
  snprintf(definitions, sizeof definitions, "%sVTXSettings.txt", HomeFolder);
  LoadStartupDefinitions(definitions);
  StripTrailingChar(HomeFolder, '\\');
  SetDefaultSettings(&gSettings, 1);
  snprintf(ProfileName, sizeof ProfileName, "Untitled.vxs");
  BuildStartupCountryIndex();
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
  printf("%-32s %s\n", "              ", build);
}

void PrintVersionInfo() { PrintVersionBanner(); }

void InstallLayerHooks() {
  SetReportWriterFunc(RunReportWriter);
  SetReportRunStarter(StartReportRun);
}
