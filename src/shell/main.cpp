// xvltx: web-server log analyser.
#include <unistd.h>

#include <cstdio>

#include "shell/argv_secrets.h"
#include "shell/batch.h"
#include "shell/frontend.h"
#include "shell/scheduler.h"
#include "shell/server_modes.h"
#include "shell/startup.h"
#include "common/dates.h"
#include "common/state.h"
#include "common/strings.h"
#include "common/debuglog.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "engine/core/engine_state.h"
#include "engine/run/process.h"
#include "net/http_server.h"

#include "reports/report_utils.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"

int main(int argc, char** argv) {
  ProtectArgvSecrets(argc, argv);
  int exit_code = 0;
  InstallStopHandlers();
  const double start_time = TimeOfDaySeconds();
  InstallLayerHooks();
  // A hint is no output of the program: it must not land in a pipe or file.
  if (argc <= 1) fprintf(stderr, "try %s -h\n", argc > 0 ? argv[0] : "xvltx");
  OutputLevel = 2;
  InitDateTables();
  SetHomeFolderFromEnvironment();
  FindDefinitionsFile();
  InitUntitledProfile();
  ParseFrontEndOptions(argc, argv);
  TellArgvSecrets();

  DebugPrintf("\nVeltrax Home Dir is '%s'", HomeFolder);
  if (DebugLevel != 0) DebugLog("Debug state on\n");

  if (SettingsFileFailures != 0 || RunExitStatus() == kExitSettings) {
    // A settings file that could not be read, or an option mistyped or
    // given a value it cannot take, must not turn into a run or a server
    // with other settings.
    NoteFailure(kExitSettings);
    ShowRunSummary(start_time);
  } else if (HttpServerOn) {
    StopQuietlyWhenServing();
    DebugPrintf("Starting http server...");
    StartHttpServer(HttpServerPort);
    while (HttpServerPort != 0) sleep(1);
    DebugPrintf("Ending.");
  } else if (argc > 1 && (StrPrefixCompareNoCase("-daemon", argv[1]) == 0 ||
                          StrPrefixCompareNoCase("-server", argv[1]) == 0)) {
    StopQuietlyWhenServing();
    int port = gSettings.remotelogin_port;
    DebugPrintf("Daemon mode activated on port %d\n", port);
    RunConsoleServer(port != 0 ? port : 911);
  } else if ((ActionOptionGiven || CronRequested) && gInputLogs.count == 0) {
    // -h or -enablecron alone asks for that, not for a run.
  } else {
    RunEndsProcess = true;
    RunBatchReport(0);
    ShowRunSummary(start_time);
  }

  EndStatusLine();
  fflush(stdout);
  FreeSettingsLists(&gSettings);
  if (exit_code == 0) exit_code = RunExitStatus();
  return exit_code;
}
