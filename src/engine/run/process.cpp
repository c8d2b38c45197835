#include "engine/run/process.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/state.h"
#include "common/status.h"
#include "common/system.h"
#include "common/url.h"
#include "common/confined_output.h"
#include "common/written_files.h"
#include "engine/classify/classify.h"
#include "engine/run/cluster_reader.h"
#include "engine/database/database.h"
#include "engine/records/session_spill.h"
#include "engine/core/diagnostics.h"
#include "engine/dns/dns_resolver.h"
#include "engine/lists/memory_census.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/hits/hit_pipeline.h"
#include "engine/hits/hitprep.h"
#include "engine/inputs/input_select.h"
#include "engine/reading/linereader.h"
#include "engine/run/log_walk.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "engine/export/notify_rules.h"
#include "engine/postcalc/postcalc.h"
#include "engine/postcalc/postcalc_run.h"
#include "engine/postcalc/postcalc_threads.h"
#include "engine/lists/report_domain.h"
#include "engine/hits/run_context.h"
#include "engine/core/run_phases.h"
#include "engine/lists/statlist.h"
#include "engine/export/w3c_export.h"
#include "netclient/http_client.h"
#include "settings/input_logs.h"
#include "settings/lang_strings.h"
#include "settings/option_dispatch.h"
#include "settings/report_catalogue.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

namespace {
// Set by RegisterEngineLayerHooks only.
EngineLayerHooks gEngineLayerHooks;
}  // namespace

void RegisterEngineLayerHooks(const EngineLayerHooks& hooks) { gEngineLayerHooks = hooks; }
const EngineLayerHooks& RegisteredEngineLayerHooks() { return gEngineLayerHooks; }

namespace {

// Progress is reported at most this often, from a cheap clock read per line.
constexpr double kProgressInterval = 0.08;

void ShowEndOfRunMessage(int status) {
  switch (status) {
    case kStatusOutOfMemory:
    case kStatusCantInitDomain:
    case kStatusCantOpenLog:
      ShowStatus(ProcessStatusMessage(status));
      break;
    default:
      PrintCatalogMessage(608);
      break;
  }
}

// The pause of a real-time run: one second at a time while nobody stops
// the run. 1 when the next pass is due.
int WaitForNextPass() {
  ShowStatus("Sleeping...");
  int seconds = RefreshIntervalSeconds(gSettings.realtimeinterval);
  for (int i = 0; i < seconds && GetProcessStatus() == kStatusOk; ++i) sleep(1);
  return GetProcessStatus() == kStatusOk;
}

// The logs' first and last hit times, "(none)" each when no hit was dated.
void FormatLogTimes(char* first, char* last, size_t size) {
  const bool dated = gRunCounters.log_first_time <= gRunCounters.log_last_time;
  if (!dated) {
    snprintf(first, size, "(none)");
    snprintf(last, size, "(none)");
    return;
  }
  FormatDateTime(gRunCounters.log_first_time, first, size);
  FormatDateTime(gRunCounters.log_last_time, last, size);
}

// Hits dropped because the database already holds their days: a warning, so
// that an overlap of rotated logs is seen (the rule itself stays).
void WarnDatabaseRangeSkips(const char* database_path) {
  if (gRunCounters.db_range_skips == 0) return;
  char file[1040], last[64], what[160];
  MakeDatabaseFileName(database_path, file, sizeof file);
  FormatDateTime(gRunCounters.db_last_day, last, sizeof last);
  snprintf(what, sizeof what, "%d hit%s at or before the database's last time (%s) not added",
           gRunCounters.db_range_skips, gRunCounters.db_range_skips == 1 ? "" : "s", last);
  ReportWarning(what, file, nullptr);
}

// Hits dropped as dated more than 90 days after the run's start: a database
// would never take them later either, so the run says so once.
void WarnFutureSkips(const char* database_path) {
  if (gRunCounters.future_skips == 0) return;
  char file[1040], what[160];
  MakeDatabaseFileName(database_path, file, sizeof file);
  snprintf(what, sizeof what, "%d hit%s dated more than 90 days after now (in the future) not added",
           gRunCounters.future_skips, gRunCounters.future_skips == 1 ? "" : "s");
  ReportWarning(what, file, nullptr);
}

// Why a run that read its logs produced no data.
void ShowNoDataMessage() {
  char buffer[4000];
  if (gRunCounters.date_range_skips != 0) {
    char range_start[64], range_end[64], first[64], last[64];
    FormatDateTime(RangeStart, range_start, sizeof range_start);
    FormatDateTime(static_cast<int32_t>(std::min<int64_t>(int64_t{RangeEnd} + 86399, INT32_MAX)), range_end,
                   sizeof range_end);
    FormatLogTimes(first, last, sizeof first);
    const char* format = GetCatalogString(670);
    if (!format) return;
    snprintf(buffer, sizeof buffer, format, range_start, range_end, first, last);
    ShowMessageText(buffer);
  } else if (gRunCounters.zero_byte_skips != 0) {
    ShowMessageText(GetCatalogString(684));
  } else if (gRunCounters.filter_skips != 0) {
    ShowMessageText(GetCatalogString(675));
  } else if (NoClientLines != 0) {
    ShowMessageText("No Clients we're found in this log data");
  } else if (gRunCounters.unrecognised_lines != 0) {
    ShowMessageText(GetCatalogString(663));
  }
}

// Why a run that read its logs counted no hit, in a few words.
const char* NoHitCause() {
  const RunCounters& c = gRunCounters;
  if (c.lines_read == 0) return "the logs hold no line";
  if (c.date_range_skips != 0) return "every hit is outside the date range";
  if (c.times_out_of_range != 0 && c.times_out_of_range == c.unrecognised_lines)
    return "every line is dated before 1970 or after 2038-01-19 03:14:07, which the statistics cannot hold";
  if (c.zero_byte_skips != 0) return "every hit was removed by -ignorezerobyte";
  if (c.filter_skips != 0) return "every hit was removed by the filters";
  if (NoClientLines != 0) return "no line names a client";
  if (c.field_lists_without_url != 0) return "no field list (the #Fields: line names no URL field)";
  if (c.unrecognised_lines != 0 || LogFormatCode == kFormatUnknown) return "no line recognised";
  return "every hit was skipped";
}

// A run that analysed no hit wrote no report: that is a failure, and an
// earlier report in the output place stays as it was.
void FailNoHits(const char* const* names, int count) {
  if (RunExitStatus() != kExitOk) {
    NoteFailure(kExitInput);  // the log's own failure told why
    return;
  }
  const std::string reason = std::string(NoHitCause()) + "; no report written" + EarlierReportNote();
  char shown[1024] = "";
  if (count == 1 && names[0]) {
    snprintf(shown, sizeof shown, "%s", names[0]);
    MaskUrlPassword(shown);
  }
  ReportFailure(kExitInput, "no hit analysed", shown, reason.c_str());
}

// Saves the run's domains into the database path, unless nothing new came.
void SaveRunDatabase(const char* database_path) {
  WarnDatabaseRangeSkips(database_path);
  WarnFutureSkips(database_path);
  if (gRunCounters.db_dropped) {
    ShowMessage("The database %s was not used in this run, so it is not saved over.", database_path);
  } else if (gRunCounters.logs_damaged != 0) {
    // What a damaged log gave may be garbage: it never reaches the history.
    char file[1040];
    MakeDatabaseFileName(database_path, file, sizeof file);
    ShowMessage("The database %s is not saved, because a log of this run is damaged.\n", file);
    ReportFailure(kExitInput, "statistics database not saved, a log is damaged", file, "left as it was");
  } else if (gRunCounters.logs_opened == 0) {
    DebugLog("DBASE: No log files have been opened to add data to dbase");
  } else if (gRunCounters.db_loaded_hits != gRunTotals.hits) {
    PrintCatalogMessage(928);
    const int highest = HighestDomainIndex < DomainTable.size() ? HighestDomainIndex : DomainTable.size() - 1;
    int saved = highest > 0 ? SaveDatabaseFiles(DomainTable.data(), highest, database_path)
                                       : SaveDatabaseFile(DomainTable[0], database_path);
    if (saved) NoteDatabaseSavedForStop(DatabaseOutput.finalName);
    if (!saved) {
      ShowMessage("Cannot save database %s", database_path);
      ReportFailure(kExitDatabase, "cannot save statistics database", DatabaseOutput.finalName,
                    DatabaseOutput.error ? OutputErrorText(DatabaseOutput.error) : "write failed");
    }
  } else {
    if (gRunCounters.db_range_skips != 0) {
      char first[64], last[64], log_first[64], log_last[64], text[600];
      FormatDateTime(gRunCounters.db_first_day, first, sizeof first);
      FormatDateTime(gRunCounters.db_last_day, last, sizeof last);
      FormatLogTimes(log_first, log_last, sizeof log_first);
      snprintf(text, sizeof text, "its days (%s - %s) hold every hit of the logs (%s - %s)", first, last,
               log_first, log_last);
      ReportWarning("No hits were added to the database", database_path, text);
    }
    DebugLog("DBASE: No new data added, so we dont need to save.");
  }
}

// A stop that no earlier message gave an exit status (out of memory, a
// domain that could not be made) still fails the process.
void NoteRunStop(int status) {
  if (status == kStatusCantOpenLog) NoteFailure(kExitInput);
  else if (status == kStatusDatabaseFailed) NoteFailure(kExitDatabase);
  else if (status == kStatusCantWriteExport) NoteFailure(kExitOutput);
  else if (status != kStatusOk) NoteFailure(kExitStopped);
}

// Byte counts that were no number or too large counted 0: said once.
void ShowBadByteCounts() {
  const int64_t bad = BadByteCountLines();
  if (bad > 0)
    ShowMessage("\n%lld lines had a byte count that is not a number or too large; they count 0 bytes.\n",
                static_cast<long long>(bad));
}

// The line that closes the reading: how many lines came from how many logs.
void ShowLinesRead(int log_count) {
  char lines[32];
  FormatInt64Grouped(gRunCounters.lines_read, lines);
  StatusPrintf("Read %s lines from %d of %d logs", lines, gRunCounters.logs_opened, log_count);
}

}  // namespace

std::string EarlierReportNote() {
  char out[sizeof gSettings.out];
  snprintf(out, sizeof out, "%s", gSettings.out);
  char expanded[kPathTokenBufferSize];
  ExpandPathTokens(out, expanded, sizeof expanded);
  return access(expanded, F_OK) == 0 ? std::string(", ") + expanded + " is left as it was" : "";
}

const char* ProcessStatusMessage(int status) {
  switch (status) {
    case kStatusOk:
      return "";
    case kStatusOutOfMemory:
      return "Process cancelled: out of ram";
    case kStatusCantInitDomain:
      return "Process cancelled: cant init domain";
    case kStatusCantOpenLog:
      return "Process cancelled: cant open log";
    default:
      return "Cancelled Processing.";
  }
}

void ReportProgress(int64_t bytes_read, int64_t total_size, double start_time,
                    const ProcessParams* params) {
  if (!params || !params->progress) return;
  int permille = total_size > 0 ? static_cast<int>(bytes_read * 1000 / total_size) : 0;
  if (permille > 1000) permille = 1000;
  params->progress(permille, gRunTotals.hits, ProgressText, start_time);
}

int RunProcess(ProcessParams* params) {
  if (!params) return GetProcessStatus();
  const bool clustering = gSettings.clustering_enabled != 0;
  if (clustering) InitClusters();
  LoadLanguage(params->settings ? params->settings->language : nullptr, 0);
  // The database decision: merge into database_file, and with
  // database_excluded report the new logs alone, then merge them in a
  // second pass without a report.
  const SettingsRecord& s = gSettings;
  const bool active = s.database_active != 0;
  const char* database_path = active && !s.database_extended && s.database_file[0] ? s.database_file : nullptr;
  bool second_pass = false;
  char database_name[1040];
  MakeDatabaseFileName(s.database_file, database_name, sizeof database_name);
  if (database_path && !s.database_no_report && s.database_excluded && IsDatabaseFile(database_name)) {
    database_path = nullptr;
    second_pass = true;
  }
  const int write_report = !(active && s.database_no_report);
  int status = Process(params, database_path, write_report);
  if (status == kStatusOk && second_pass) status = Process(params, s.database_file, 0);
  ClearPageTitleCache();
  if (clustering) CloseClusters();
  return status;
}

namespace {

// Every count and state of an earlier run is dropped before this one reads.
void ResetRunState(const char* const* names, int count, const char* database_path) {
  for (LogSource*& slot : LogSourceTable) slot = nullptr;
  StartHitPreparation();
  SetProcessStatus(kStatusOk);
  LogFormatCode = kFormatUnknown;
  ServerKind = kServerWeb;
  LogIndex = 0;
  ReadingDone = 0;
  RealTimePass = 0;
  gRunTotals = RunTotals{};
  gRunCounters = RunCounters{};
  ResetBadByteCounts();
  gRunCounters.db_range_active = database_path && database_path[0];
  ReportDomainCount = 0;
  ProgressText[0] = 0;
  // The table-size presets look at how much input the run has.
  RunInputBytes = 0;
  for (int i = 0; i < count; ++i) {
    int64_t size = GetLogDataSize(names[i]);
    if (size > 0) RunInputBytes += size;
  }
  gSettings.multireport_mode &= kMultiReportModeBits;
}

// The end of a reading pass: the report of what was counted, or why there is none.
void FinishPass(ProcessParams* params, const char* const* names, int count, const char* database_path,
                int& write_report) {
  if (gRunTotals.hits != 0) {
    SetRunPhase(kPhasePostCalc);
    PostCalculateDomains();
    FinishRunDNS();
    SetRunPhase(kPhaseOther);
    if (RunPhasesOn()) TakeMemoryCensus(true);
    if (GetProcessStatus() != kStatusOk) {
      ShowStatus("stopped");
      write_report = 0;
    }
    if (GetProcessStatus() == kStatusOk && database_path && database_path[0]) {
      SetRunPhase(kPhaseDatabase);
      SaveRunDatabase(database_path);
      SetRunPhase(kPhaseOther);
    }
    if (GetProcessStatus() == kStatusOk && write_report) {
      DebugLog("DEBUG: Writing report");
      if (!params->query_run && !params->w3c_export) {
        const int written = CountWrittenFiles();
        const ReportWriterFunc writer = RegisteredEngineLayerHooks().report_writer;
        SetRunPhase(kPhaseReports);
        const int ran = writer ? writer(ServerKind, count) : 0;
        SetRunPhase(kPhaseOther);
        // A report format that writes nothing is no report.
        if (GetProcessStatus() == kStatusOk && RunExitStatus() != kExitOutput &&
            (!ran || (IsRecordingWrittenFiles() && CountWrittenFiles() == written)))
          ReportFailure(kExitOutput,
                        ("report format " + std::to_string(gSettings.reportformat) +
                         " wrote nothing").c_str(),
                        gSettings.out, nullptr);
      }
    }
  } else {
    ShowNoDataMessage();
    if (!params->query_run && gSettings.realtimeinterval <= 0) FailNoHits(names, count);
  }
}

}  // namespace

// No database read or saved, no later pass, no queries, no streaming clips.
bool SessionsMaySpill(const ProcessParams* params, const char* const* names, int count,
                      const char* database_path) {
  const SettingsRecord& s = gSettings;
  if (params->query_run || s.realtimeinterval > 0 || s.database_active || (database_path && database_path[0]))
    return false;
  if (s.AnalysisMode == kAnalysisModeStreaming) return false;
  for (int i = 0; i < count; ++i)
    if (IsDatabaseFile(names[i])) return false;
  return true;
}

namespace {

// One pass's reading: every line of the logs (or of the cluster's merge)
// read, parsed and handed on to be prepared and counted, until the logs end
// or the run is stopped. The progress is shown on the way.
DomainStats* ReadPassLines(RunContext& ctx, DomainStats* domain, const char* const* names, int count,
                           LogEntry* entry, ProcessParams* params, const char* database_path,
                           bool cluster_reading, double start_time, double& last_progress) {
  uint32_t progress_tick = 0;
  while (!ReadingDone && GetProcessStatus() == kStatusOk) {
    int result = kLineSkipped;
    SetThreadPhase(kPhaseRead);
    if (cluster_reading) {
      ++entry->line_number;
      domain = ReadNextClusterLine(ctx.fields, domain, names, count, entry, &result, database_path);
    } else if (!ReadLogInBlocks(ctx, domain, names, count, entry, params)) {
      ++entry->line_number;
      domain = ReadNextLogLine(ctx, domain, names, count, entry, &result, database_path);
    }
    // The clock is read every few lines (once a line it was a hundredth
    // of the reading); a block read counts as a line.
    const double now = progress_tick++ % 64 == 0 ? TimeOfDaySeconds() : last_progress;
    if (now - last_progress > kProgressInterval) {
      last_progress = now;
      ReportProgress(cluster_reading ? GetClusterReadPosition() : GetLogReadPosition(), CurrentLogSize,
                     start_time, params);
    }
    if (result == kLineNoHit) {
      ++gRunCounters.unrecognised_lines;
      CountDomainBadLine(domain);
      DebugPrintf("Ignored line %d", entry->line_number);
    } else if (result >= kLineHit) {
      SetThreadPhase(kPhasePrepare);
      PrepareAndAddHit(ctx, domain, entry, params);
    } else if (result == kLineUnrecognised) {
      ++gRunCounters.unrecognised_lines;  // no format known for it
    }
  }
  return domain;
}

// The next pass of a real-time run goes on where the logs stopped: nothing
// is reset. Its first domain.
DomainStats* StartNextPass(const char* first_log) {
  ++RealTimePass;
  HighestDomainIndex = 0;
  LogIndex = 0;
  if (DomainTable[0]) DomainTable[0]->startTime = NowFloatSeconds();
  for (LogSource* source : LogSourceTable) ResumeLogSource(source);
  ReadLogLine(nullptr, nullptr, nullptr);
  CurrentLogSize = GetLogDataSize(first_log);
  ReadingDone = 0;
  return DomainTable[0];
}

}  // namespace

int Process(ProcessParams* params, const char* database_path, int write_report) {
  // What the run's own thread writes per line; made afresh for every run.
  auto context = std::make_unique<RunContext>();
  RunContext& ctx = *context;
  LogEntry run_entry;
  LogEntry* entry = &run_entry;
  std::vector<const char*> names;
  for (int i = 0; i < params->log_count; ++i)
    if (params->log_names[i]) names.push_back(params->log_names[i]);
  int named_twice = 0;
  int count = FilterInputLogs(names.data(), static_cast<int>(names.size()), database_path, &named_twice);
  gRunCounters.logs_named_twice = named_twice;
  if (count <= 0) {
    ShowNotice("No more valid files left to process!\n");
    // Refused logs were told one by one already.
    if (RunExitStatus() == kExitOk) ReportFailure(kExitInput, "no log left to process", nullptr, nullptr);
    // No input is a failure of the run, never a quiet success.
    SetProcessStatus(kStatusCantOpenLog);
    if (params->progress) params->progress(-10, 0, nullptr, 0);
    return kStatusCantOpenLog;
  }

  ResetRunState(names.data(), count, database_path);
  gRunCounters.logs_named_twice = named_twice;
  BeginRunPhases();
  // A pass nothing reads again is the run's only one and reads no database:
  // no session in it was closed before.
  const bool onlyPass = SessionsMaySpill(params, names.data(), count, database_path);
  BeginSessionSpill(onlyPass);
  SetSessionsClosedBefore(!onlyPass);

  StatusPrintf("Processing %d logs", count);
  StartRunDNS(params);
  double start_time = TimeOfDaySeconds();
  double last_progress = 0;

  if (params->w3c_export == 1) {
    char export_path[sizeof gSettings.out + 8];
    W3CExportPath(gSettings.out, export_path, sizeof export_path);
    if (!WriteW3CLog(export_path, nullptr)) {
      ShowStatus("Cannot create the W3C log");
      SetProcessStatus(kStatusCantWriteExport);
    }
  }
  const bool cluster_reading = gSettings.clustering_enabled != 0 && count > 1;

  DomainStats* domain = nullptr;
  for (;;) {
    SetRunPhase(kPhaseRead);
    StartDeferredCounting(RunThreadCount());
    domain = ReadPassLines(ctx, domain, names.data(), count, entry, params, database_path, cluster_reading,
                           start_time, last_progress);
    // Whatever ended the reading, every handed-over count is in its list
    // before anything reads or frees the lists.
    FinishDeferredCounting();
    NoteThreadCpu(kThreadRun);
    SetThreadPhase(kPhaseNone);
    SetRunPhase(kPhaseOther);
    if (RunPhasesOn()) TakeMemoryCensus(false);
    // Told now that the run knows whether it writes a report.
    const bool no_report = GetProcessStatus() == kStatusOk && gRunTotals.hits == 0 && !params->query_run &&
                           gSettings.realtimeinterval <= 0;
    ReportUnrecognisedLogs(no_report ? ("no report written" + EarlierReportNote()).c_str() : nullptr);

    // Every log failed to open: the run has nothing to stand on.
    if (GetProcessStatus() == kStatusOk && gRunCounters.logs_opened == 0 && gRunCounters.logs_failed > 0)
      SetProcessStatus(kStatusCantOpenLog);

    int status = GetProcessStatus();
    if (status != kStatusOk) {
      ShowEndOfRunMessage(status);
      NoteRunStop(status);
      break;
    }
    ShowLinesRead(count);
    ShowBadByteCounts();
    FinishPass(params, names.data(), count, database_path, write_report);
    if (gSettings.realtimeinterval <= 0) {
      if (GetProcessStatus() == kStatusOk) RunNotifyRules(domain, ctx.hitTime, 1);
      break;
    }
    if (!WaitForNextPass()) break;
    start_time = TimeOfDaySeconds();
    domain = StartNextPass(names[0]);
  }
  // The export stays open over every pass and is closed whatever ended the
  // run, so that no written hit is lost.
  if (IsW3CExportOpen() && !WriteW3CLog(nullptr, nullptr) && GetProcessStatus() == kStatusOk) {
    ShowStatus("Cannot write the W3C log");
    SetProcessStatus(kStatusCantWriteExport);
  }
  if (params->query_run) {
    EndRunPhases();
    PrintMemoryCensus(stderr);
    return GetProcessStatus();
  }
  CloseAllLogSources(names.data(), count);
  const int status = CleanupProcessRun(params);
  EndRunPhases();
  PrintMemoryCensus(stderr);
  return status;
}

int CleanupProcessRun(ProcessParams* params) {
  PrintCatalogMessage(611);
  double start = TimeOfDaySeconds();
  const int hosts = HighestDomainIndex;
  if (!RunEndsProcess || kSanitizedBuild) FreeRunDomains();
  DebugPrintf("Time taken to clear %d Hosts = %d sec", hosts,
              static_cast<int>(TimeOfDaySeconds() - start));
  DebugPrintf("Freeing DNS cache");
  FreeRunDNS();
  EndSessionSpill();
  SetSessionsClosedBefore(true);
  if (params && params->progress) params->progress(-10, 0, nullptr, 0);
  return GetProcessStatus();
}
