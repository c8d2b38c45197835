#include "shell/batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/numbers.h"
#include "common/run_failures.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/url.h"
#include "engine/logsource.h"
#include "engine/database.h"
#include "common/checked_output.h"
#include "shell/run_locks.h"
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

namespace {

// Locks the run's output folder (`out`, the known part of the output path)
// and statistics database against another run; 0 when a lock cannot be had
// (told already).
int LockRunFiles(const SettingsRecord* settings, const char* out) {
  char folder[kMaxPathText];
  snprintf(folder, sizeof folder, "%s", out);
  PathDirPart(folder, nullptr);
  char expanded_folder[kMaxPathText];
  ExpandPathTokens(folder, expanded_folder, sizeof expanded_folder);
  if (!expanded_folder[0]) snprintf(expanded_folder, sizeof expanded_folder, "./");
  char database[kMaxPathText] = "";
  if (settings->database_active && settings->database_file[0]) {
    char name[kMaxPathText];
    MakeDatabaseFileName(settings->database_file, name, sizeof name);
    ExpandPathTokens(name, database, sizeof database);
  }
  return LockRun(expanded_folder, database);
}

}  // namespace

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
  // Folders named by the log's first or last day are made once the logs
  // are read; before that only the folders above them are.
  const std::string known(settings->out, KnownBeforeRunDayTokens(settings->out));
  const char* out = known.c_str();
  errno = 0;
  // No log, no run: and no output folder made for it either.
  if (gInputLogs.count <= 0) {
    ShowStatus("There are no logs to be processed...\n");
    // A pattern that matched nothing has been told already.
    if (RunExitStatus() == kExitInput) NoteFailure(kExitInput);
    else ReportFailure(kExitInput, "no log given", nullptr, nullptr);
    return 0;
  }
  // The database is read before the first log line: its name cannot wait
  // for the log's dates, and a name of today would be saved under another.
  if (settings->database_active &&
      KnownBeforeRunDayTokens(settings->database_file) != strlen(settings->database_file)) {
    RefuseOptionValue("-database_file", settings->database_file,
                      "a name without first- or last-day tokens (the database is read before the logs)");
    return 0;
  }
  if (StatLogPath(out) != 0) {
    char folder[kMaxPathText];
    snprintf(folder, sizeof folder, "%s", out);
    PathDirPart(folder, nullptr);
    StripTrailingChar(folder, '/');
    char expanded[kMaxPathText];
    ExpandPathTokens(folder, expanded, sizeof expanded);
    MakeDirs(expanded);
    const int made_error = errno;
    StatusPrintf("Making dir '%s'\n", expanded);
    if (StatLogPath(out) != 0) {
      ShowMessage("Output path/file\n%s\ncannot be written!\n", out);
      ReportFailure(kExitOutput, "cannot make the output folder", expanded,
                    made_error ? strerror(made_error) : nullptr);
      errno = 0;
      return 0;
    }
  }
  errno = 0;
  if (OutputLevel > 0) {
    StatusPrintf("Report output is '%s'\n", settings->out);
    for (int i = 0; i < gInputLogs.count; ++i) {
      char shown[kMaxPathText];
      snprintf(shown, sizeof shown, "%s", gInputLogs.names[i]);
      MaskUrlPassword(shown);
      StatusPrintf("Processing Log %d. '%s'\n", i + 1, shown);
    }
  }
  if (!LockRunFiles(settings, out)) return 0;
  ConsoleEchoFlag = console_echo;
  RunAnalysis();
  ConsoleEchoFlag = 0;
  UnlockRun();
  return 1;
}

void RunAnalysis() {
  BusyFlag = 1;
  ClearOutputFailure();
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
  if (status != 0) ShowProgressStatus(0, "Report Stopped.");
  BusyFlag = 0;
}

void FinishRun(int status, ProcessParams* /*params*/) {
  // A page a writer left open is completed before anything is zipped or sent.
  CloseCheckedOutputs();
  // Nothing is compressed, deleted, uploaded or mailed after a run that
  // failed, even one that went to its end with errors.
  PostProcessReport(status != 0 || RunExitStatus() != kExitOk);
  if (status == 0 && RunExitStatus() == kExitOk) {
    const char* done = GetCatalogString(975);
    ShowStatus(done ? done : "Report Completed.");
  } else if (status == 0) {
    ShowStatus("Report finished with errors.");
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
