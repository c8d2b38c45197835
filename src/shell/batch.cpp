#include "shell/batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/url.h"
#include "engine/logsource.h"
#include "shell/frontend.h"
#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/shell_seams.h"

int ScheduledRunFlag = 0;
int W3CExportFlag = 0;
ProgressFunc ProgressCallback = ShowProgress;

int RunBatchReport(int console_echo) {
  if (BusyFlag || ScheduledRunFlag) {
    Beep();
    SetProcessStatus(kStatusRefusedBusy);
    return 0;
  }
  int result = StartReportRun(console_echo);
  if (result == 0) {
    int error = errno;
    Beep();
    // Only a failed system call has a text worth showing.
    if (error != 0) ShowStatus(strerror(error));
    BusyFlag = 0;
  }
  return result;
}

int StartReportRun(int console_echo) {
  SettingsRecord* settings = &gSettings;
  const char* out = settings->out;
  errno = 0;
  if (StatLogPath(out) != 0) {
    char folder[kMaxPathText];
    snprintf(folder, sizeof folder, "%s", out);
    PathDirPart(folder, nullptr);
    StripTrailingChar(folder, '/');
    char expanded[kMaxPathText];
    ExpandPathTokens(folder, expanded, sizeof expanded);
    MakeDirs(expanded);
    StatusPrintf("Making dir '%s'\n", expanded);
    if (StatLogPath(out) != 0) {
      ShowMessage("Output path/file\n%s\ncannot be written!\n", out);
      return 0;
    }
  }
  errno = 0;
  if (gInputLogs.count <= 0) {
    ShowStatus("There are no logs to be processed...\n");
    return 0;
  }
  if (OutputLevel > 0) {
    StatusPrintf("Report output is '%s'\n", out);
    for (int i = 0; i < gInputLogs.count; ++i) {
      char shown[kMaxPathText];
      snprintf(shown, sizeof shown, "%s", gInputLogs.names[i]);
      MaskUrlPassword(shown);
      StatusPrintf("Processing Log %d. '%s'\n", i + 1, shown);
    }
  }
  ConsoleEchoFlag = console_echo;
  RunAnalysis();
  ConsoleEchoFlag = 0;
  return 1;
}

void RunAnalysis() {
  BusyFlag = 1;
  ProcessParams params;
  int status = PreProcessReport();
  if (status == 0) {
    params.log_names = gInputLogs.names;
    params.log_count = gInputLogs.count;
    params.query_run = 0;
    params.dns_timeout = DnsTimeout;
    params.dns_retries = DnsRetries;
    params.dns_server = DnsServerName;
    params.settings = &gSettings;
    params.progress = ProgressCallback;
    if (W3CExportFlag) {
      params.w3c_export = 1;
      W3CExportFlag = 0;
    }
    status = RunProcess(&params);
  }
  FinishRun(status, &params);
  ShowProgressStatus(0, status == 0 ? "Report Completed." : "Report Stopped.");
  BusyFlag = 0;
}

void FinishRun(int status, ProcessParams* /*params*/) {
  PostProcessReport(status);
  if (status == 0) {
    const char* done = GetCatalogString(975);
    ShowStatus(done ? done : "Report Completed.");
  } else {
    ShowStatus("Processing stopped...");
  }
  if (ScheduledRunFlag) {
    AppendTranscript("... Completed Process");
    RestoreSettingsFromBackup();
    usleep(500);
    ScheduledRunFlag = 0;
  }
  BusyFlag = 0;
}
