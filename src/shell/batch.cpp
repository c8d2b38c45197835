#include "shell/batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/run_failures.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/url.h"
#include "engine/logsource.h"
#include "engine/database.h"
#include "shell/checked_output.h"
#include "shell/run_locks.h"
#include "shell/frontend.h"
#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/shell_seams.h"

int BusyFlag = 0;
int ScheduledRunFlag = 0;
int W3CExportFlag = 0;
int LastProgressPercent = 0;
ProgressFunc ProgressCallback = ShowProgress;

namespace {

void AppendText(char* out, int out_size, const char* text) {
  size_t used = strnlen(out, static_cast<size_t>(out_size));
  if (used + 1 >= static_cast<size_t>(out_size) || !text) return;
  snprintf(out + used, static_cast<size_t>(out_size) - used, "%s", text);
}

// Locks the run's output folder and statistics database against another
// run; 0 when a lock cannot be had (told already).
int LockRunFiles(const SettingsRecord* settings) {
  char folder[kMaxPathText];
  snprintf(folder, sizeof folder, "%s", settings->out);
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

int FormatProgressLine(int permille, int lines, const char* text, double start_time, double now,
                       char* out, int out_size) {
  if (out_size > 0) out[0] = 0;
  int percent = permille / 10;
  if (permille < 0) return -1;
  char main_text[1024] = "";
  char rate_text[64] = "";
  if (permille > 0 && start_time != 0) {
    double elapsed = now - start_time;
    int64_t elapsed_ms = static_cast<int64_t>(elapsed * 1000);
    int64_t remaining = (elapsed_ms * 1000 / permille - elapsed_ms) / 1000;
    if (remaining != 0) {
      if (remaining < 60)
        snprintf(main_text, sizeof main_text, "      %2d sec remaining", static_cast<int>(remaining));
      else
        snprintf(main_text, sizeof main_text, "    %2d:%02d Time remaining",
                 static_cast<int>((remaining / 60) % 60), static_cast<int>(remaining % 60));
      // No rate in the first second: it would divide by (almost) nothing.
      if (lines != 0 && elapsed >= 1.0)
        snprintf(rate_text, sizeof rate_text, "   (%d/sec)", static_cast<int>(lines / elapsed));
    }
  }
  if (lines != 0) {
    FormatIntGrouped(lines, main_text);
    AppendText(main_text, sizeof main_text, " lines ...");
  }
  if (text) AppendText(main_text, sizeof main_text, text);
  snprintf(out, static_cast<size_t>(out_size), "%d%%, %s %s", percent, main_text, rate_text);
  return percent;
}

int ShowProgress(int permille, int lines, const char* text, double start_time) {
  char line[1200];
  int percent = FormatProgressLine(permille, lines, text, start_time, TimeOfDaySeconds(), line,
                                   sizeof line);
  if (permille < 0) {
    LastProgressPercent = 0;
    return 0;
  }
  int result = ShowProgressStatus(percent, line);
  LastProgressPercent = percent;
  return result;
}

int FormatProgressTakenLine(int permille, const char* text, double start_time, double now,
                            char* out, int out_size) {
  if (out_size > 0) out[0] = 0;
  int percent = permille / 10;
  if (!text) return percent;
  snprintf(out, static_cast<size_t>(out_size), "%s", text);
  if (start_time != 0) {
    int taken = static_cast<int>(now - start_time);
    char taken_text[64];
    if (taken < 60)
      snprintf(taken_text, sizeof taken_text, "    %02d sec Taken", taken);
    else
      snprintf(taken_text, sizeof taken_text, " %2d:%02d Taken", (taken / 60) % 60, taken % 60);
    AppendText(out, out_size, taken_text);
  }
  return percent;
}

int ShowProgressTaken(int permille, int /*unused*/, const char* text, double start_time) {
  char line[1200];
  int percent = FormatProgressTakenLine(permille, text, start_time, TimeOfDaySeconds(), line,
                                        sizeof line);
  if (!text) {
    LastProgressPercent = percent;
    return 0;
  }
  int result = ShowProgressStatus(percent, line);
  LastProgressPercent = percent;
  return result;
}

int GetProgressPercent() { return LastProgressPercent; }

int PollUserAbort() { return 0; }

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
  // No log, no run: and no output folder made for it either.
  if (gInputLogs.count <= 0) {
    ShowStatus("There are no logs to be processed...\n");
    ReportFailure(kExitInput, "no log given", nullptr, nullptr);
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
    StatusPrintf("Report output is '%s'\n", out);
    for (int i = 0; i < gInputLogs.count; ++i) {
      char shown[kMaxPathText];
      snprintf(shown, sizeof shown, "%s", gInputLogs.names[i]);
      MaskUrlPassword(shown);
      StatusPrintf("Processing Log %d. '%s'\n", i + 1, shown);
    }
  }
  if (!LockRunFiles(settings)) return 0;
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
  PostProcessReport(status);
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
