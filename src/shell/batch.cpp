#include "shell/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/run_failures.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/url.h"
#include "engine/reading/logsource.h"
#include "engine/database/database.h"
#include "engine/run/process.h"
#include "common/checked_output.h"
#include "common/confined_output.h"
#include "shell/run_locks.h"
#include "shell/frontend.h"
#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/output_guard.h"
#include "shell/postprocess.h"
#include "shell/transcript.h"

std::atomic<int> ScheduledRunFlag{0};
int W3CExportFlag = 0;

namespace {

// The folders this run made (parents first), removed again when the run
// fails before anything is written into them; and whether the last run
// wrote its report.
std::vector<std::string> MadeFolders;
bool ReportWritten = false;
// The topmost folder this run made for its report; empty when it made none.
std::string ReportFolderMade;

bool FolderExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes a folder with its parents and notes the ones that were missing.
// 0 when it is not there afterwards; errno then holds the reason of the
// first mkdir that failed (EACCES is told as such, not as the ENOENT of the
// folders below it).
int MakeRunFolder(const char* folder) {
  std::vector<std::string> missing;
  std::string step(folder);
  while (!step.empty() && step != "/" && step != "." && !FolderExists(step)) {
    missing.push_back(step);
    size_t slash = step.find_last_of('/');
    if (slash == std::string::npos) break;
    step.resize(slash);
    while (step.size() > 1 && step.back() == '/') step.pop_back();
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (MakeDir(it->c_str()) != 0 && errno != EEXIST) return 0;
    if (!FolderExists(*it)) {
      errno = ENOTDIR;
      return 0;
    }
    MadeFolders.push_back(*it);
  }
  return 1;
}

// Takes away the folders the run made that stayed empty, deepest first.
void RemoveMadeFolders() {
  for (auto it = MadeFolders.rbegin(); it != MadeFolders.rend(); ++it) ::rmdir(it->c_str());
  MadeFolders.clear();
}

// The expanded folder part of a path, without a trailing '/'; empty for a
// bare file name.
std::string ExpandedFolderOf(const char* path) {
  char folder[kMaxPathText];
  snprintf(folder, sizeof folder, "%s", path);
  PathDirPart(folder, nullptr);
  StripTrailingChar(folder, '/');
  char expanded[kMaxPathText];
  ExpandPathTokens(folder, expanded, sizeof expanded);
  return expanded;
}

// Locks the run's output folder (`out`, the part of the output path known
// before the logs are read) and statistics database against another run; 0
// when a lock cannot be had (told already).
int LockRunFiles(const SettingsRecord* settings, const char* out) {
  std::string folder = ExpandedFolderOf(out);
  if (folder.empty()) folder = "./";
  // The database is locked by the file it is, whatever link names it (a
  // web run follows no link out of its folders, not even for a lock).
  const std::string database = RunDatabaseFile(settings);
  char file[kMaxPathText];
  if (IsOutputConfined()) snprintf(file, sizeof file, "%s", database.c_str());
  else ResolveDatabaseLink(database.c_str(), file, sizeof file);
  return LockRun(folder.c_str(), database.empty() ? "" : file);
}

// Makes the folders of the report and of the database; 0 when one cannot be
// made (told on standard error).
int MakeRunFolders(const SettingsRecord* settings, const char* out) {
  std::string folder = ExpandedFolderOf(out);
  if (!folder.empty() && !FolderExists(folder)) {
    StatusPrintf("Making dir '%s'", folder.c_str());
    if (!MakeRunFolder(folder.c_str()) || StatLogPath(out) != 0) {
      ReportFailure(kExitOutput, "cannot make the output folder", folder.c_str(),
                    errno ? strerror(errno) : nullptr);
      return 0;
    }
    if (!MadeFolders.empty()) ReportFolderMade = MadeFolders.front();
  }
  std::string database = RunDatabaseFile(settings);
  if (!database.empty()) {
    folder = ExpandedFolderOf(database.c_str());
    if (!folder.empty() && !FolderExists(folder)) {
      StatusPrintf("Making dir '%s'", folder.c_str());
      if (!MakeRunFolder(folder.c_str())) {
        ReportFailure(kExitDatabase, "cannot make the database folder", folder.c_str(),
                      errno ? strerror(errno) : nullptr);
        return 0;
      }
    }
  }
  return 1;
}

// Where the run's report is, as the summary names it: the report file, or
// the database when the run writes no report.
std::string RunResultPath(const SettingsRecord* settings) {
  if (settings->database_active && settings->database_no_report) return RunDatabaseFile(settings);
  char raw[kMaxPathText];
  snprintf(raw, sizeof raw, "%s", settings->out);
  char expanded[kMaxPathText];
  ExpandPathTokens(raw, expanded, sizeof expanded);
  return expanded;
}

}  // namespace

std::string RunDatabaseFile(const SettingsRecord* settings) {
  if (!settings->database_active || !settings->database_file[0]) return "";
  char name[kMaxPathText];
  MakeDatabaseFileName(settings->database_file, name, sizeof name);
  char database[kMaxPathText];
  ExpandPathTokens(name, database, sizeof database);
  return database;
}

int RunBatchReport(int console_echo) {
  // The flag is claimed here, so that two starters cannot both pass.
  if (ScheduledRunFlag || BusyFlag.exchange(1)) {
    Beep();
    SetProcessStatus(kStatusRefusedBusy);
    return 0;
  }
  // A run that cannot start has told why on standard error.
  int result = StartReportRun(console_echo);
  if (result == 0) BusyFlag = 0;
  return result;
}

int StartReportRun(int console_echo) {
  SettingsRecord* settings = &gSettings;
  ReportWritten = false;
  MadeFolders.clear();
  ReportFolderMade.clear();
  // What -o means is settled before anything is read or made.
  const bool writes_report =
      !W3CExportFlag && !(settings->database_active && settings->database_file[0] && settings->database_no_report);
  if (gInputLogs.count > 0 && writes_report && !SettleReportOutput(settings)) return 0;
  // Folders named by the log's first or last day are made once the logs
  // are read; before that only the folders above them are.
  const std::string known(settings->out, KnownBeforeRunDayTokens(settings->out));
  const char* out = known.c_str();
  // No log, no run: and no output folder made for it either.
  if (gInputLogs.count <= 0) {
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
  if (!CheckOutputsSpareInputs(settings, gInputLogs.names, gInputLogs.count, W3CExportFlag != 0)) return 0;
  // A database the run could never save is refused before any work.
  if (const std::string database = RunDatabaseFile(settings); !database.empty())
    if (const char* refusal = DatabaseWriteRefusal(database.c_str())) {
      ReportFailure(kExitDatabase, "cannot save statistics database", database.c_str(), refusal);
      return 0;
    }
  if (!MakeRunFolders(settings, out)) {
    RemoveMadeFolders();
    return 0;
  }
  if (OutputLevel > 0) {
    StatusPrintf("Report output is '%s'", settings->out);
    for (int i = 0; i < gInputLogs.count; ++i) {
      char shown[kMaxPathText];
      snprintf(shown, sizeof shown, "%s", gInputLogs.names[i]);
      MaskUrlPassword(shown);
      ProgressLinePrintf("Processing Log %d. '%s'", i + 1, shown);
    }
  }
  if (!LockRunFiles(settings, out)) {
    RemoveMadeFolders();
    return 0;
  }
  // A stop takes away a report folder this run made, with the pages it
  // wrote so far; a database kept in it stays.
  const std::string database = RunDatabaseFile(settings);
  if (!ReportFolderMade.empty() && database.rfind(ReportFolderMade + "/", 0) != 0)
    RegisterRunFolder(ReportFolderMade.c_str());
  // What a stop for want of memory says of the database until it is saved.
  SetStopDatabaseNote(database.empty() ? nullptr : ("the statistics database " + database + " stays as it was").c_str());
  ConsoleEchoFlag = console_echo;
  RunAnalysis();
  ConsoleEchoFlag = 0;
  SetStopDatabaseNote(nullptr);
  // A run without its report leaves no folder of its own behind.
  if (!ReportWritten) RemoveRunFolder();
  ForgetRunFolder();
  UnlockRun();
  // Folders of a failed run that stayed empty go again; ones with files stay.
  if (RunExitStatus() != kExitOk || GetProcessStatus() != kStatusOk) RemoveMadeFolders();
  MadeFolders.clear();
  return 1;
}

void ShowRunSummary(double start_time) {
  const int status = RunExitStatus();
  char lines[32], hits[32], rejected[32], stored[32];
  FormatInt64Grouped(gRunCounters.lines_read, lines);
  // The hits this run counted: a database run's totals hold the loaded ones too.
  const int64_t loaded = gRunCounters.db_loaded_hits;
  FormatInt64Grouped(std::max<int64_t>(0, int64_t{gRunTotals.hits} - loaded), hits);
  FormatInt64Grouped(gRunTotals.hits, stored);
  FormatInt64Grouped(gRunCounters.unrecognised_lines, rejected);
  char outcome[kMaxPathText + 200];
  if (ReportWritten && status == kExitOk) {
    snprintf(outcome, sizeof outcome, "report: %s", RunResultPath(&gSettings).c_str());
  } else if (ReportWritten) {
    snprintf(outcome, sizeof outcome, "report: %s, with errors (exit status %d: %s)",
             RunResultPath(&gSettings).c_str(), status, ExitStatusMeaning(status));
  } else {
    snprintf(outcome, sizeof outcome, "no report (exit status %d: %s)", status ? status : kExitStopped,
             ExitStatusMeaning(status ? status : kExitStopped));
  }
  const double elapsed = start_time > 0 ? TimeOfDaySeconds() - start_time : 0;
  char text[sizeof outcome + 300];
  // A database run also tells what the database holds now.
  char database[64] = "";
  if (gRunCounters.db_range_active && status != kExitDatabase && (ReportWritten || status == kExitOk))
    snprintf(database, sizeof database, "; database: %s hits", stored);
  snprintf(text, sizeof text, "Read %d of %d logs, %s lines: %s hits counted, %s lines rejected, %.1f s; %s%s",
           gRunCounters.logs_opened, gInputLogs.count - gRunCounters.logs_named_twice, lines, hits, rejected,
           elapsed < 0 ? 0.0 : elapsed, outcome, database);
  ShowSummaryLine(text);
}

void RunAnalysis() {
  BusyFlag = 1;
  ClearOutputFailure();
  ProcessParams params;
  int status = PreProcessReport();
  if (status == kStatusOk) {
    params.log_names = gInputLogs.names;
    params.log_count = gInputLogs.count;
    params.query_run = 0;
    params.dns_timeout = DnsTimeout;
    params.dns_retries = DnsRetries;
    params.dns_server = DnsServerName;
    params.settings = &gSettings;
    params.progress = ShowProgress;
    if (W3CExportFlag) {
      params.w3c_export = 1;
      W3CExportFlag = 0;
    }
    status = RunProcess(&params);
  }
  FinishRun(status, &params);
  if (status != kStatusOk) ShowProgressStatus(0, "Report Stopped.");
  BusyFlag = 0;
}

void FinishRun(int status, ProcessParams* /*params*/) {
  // A page a writer left open is completed before anything is zipped or sent.
  CloseCheckedOutputs();
  // A run without hits writes no report; a step after it that fails leaves
  // the report written.
  ReportWritten = status == kStatusOk && gRunTotals.hits > 0 && !OutputWritingFailed() && GetProcessStatus() == kStatusOk;
  // A run whose result is the database has none when the database was not
  // saved (a failed save, a damaged log).
  if (gSettings.database_active && gSettings.database_no_report &&
      (RunExitStatus() == kExitDatabase || gRunCounters.logs_damaged != 0))
    ReportWritten = false;
  // Nothing is compressed, deleted, uploaded or mailed after a run that
  // failed, even one that went to its end with errors.
  PostProcessReport(status != kStatusOk || RunExitStatus() != kExitOk);
  if (status == kStatusOk && RunExitStatus() == kExitOk) {
    const char* done = GetCatalogString(975);
    ShowStatus(done ? done : "Report Completed.");
  } else if (status == kStatusOk) {
    ShowStatus("Report finished with errors.");
  } else {
    ShowStatus("Processing stopped...");
  }
  if (ScheduledRunFlag) {
    AppendTranscript("... Completed Process");
    CopySettings(&gSettings, &gSettingsBackup);
    usleep(500);
    ScheduledRunFlag = 0;
  }
  BusyFlag = 0;
}
