#include "engine/run/log_walk.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/status.h"
#include "common/debuglog.h"
#include "common/numbers.h"
#include "common/paths.h"
#include "common/run_failures.h"
#include "common/url.h"
#include "common/system.h"
#include "engine/hits/block_front.h"
#include "engine/lists/domains.h"
#include "engine/classify/filters.h"
#include "engine/inputs/input_select.h"
#include "settings/settings_record.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "engine/run/process.h"
#include "engine/hits/hitprep.h"
#include "engine/hits/run_context.h"

LogSource* LogSourceTable[kMaxLogSources] = {};

namespace {

// The current log's file name without its folder; the entry points here.
char CurrentLogFileName[1024] = "";

// Every line of the current log was read in blocks: its end is met
// without reading again.
bool CurrentLogRead = false;

// The run's line counts when the current log was opened.
int64_t LogStartLines = 0;
int64_t LogStartUnrecognised = 0;
int64_t LogStartOutOfRange = 0;

// Logs in which no line was recognised, told once the run knows whether it
// writes a report (an earlier one is then left as it was).
std::vector<std::string> UnrecognisedLogs;

// A plain log cut or rewritten while it was read (a copytruncate rotation,
// with a writer busy behind it or not) lost the lines past the cut to this
// run: a failure, though what was read stays counted.
// One replaced by another file was read whole: the user is only told.
void TellChangedLog(const LogSource* source, const char* name, int64_t lines) {
  int64_t readTo = 0, sizeNow = 0;
  const int changed = LogSourceChanged(source, &readTo, &sizeNow);
  if (changed == 0) return;
  char shown[1024];
  snprintf(shown, sizeof shown, "%s", name ? name : "");
  MaskUrlPassword(shown);
  char reason[200];
  if (changed == 1) {
    snprintf(reason, sizeof reason, "read to byte %lld (%lld lines), now %lld bytes long; the lines read are counted",
             static_cast<long long>(readTo), static_cast<long long>(lines), static_cast<long long>(sizeNow));
    ReportFailure(kExitInput, "log cut short while it was read", shown, reason);
  } else if (changed == 3) {
    snprintf(reason, sizeof reason,
             "its first bytes changed: cut and written again; read to byte %lld (%lld lines), now %lld bytes long; "
             "the lines read are counted",
             static_cast<long long>(readTo), static_cast<long long>(lines), static_cast<long long>(sizeNow));
    ReportFailure(kExitInput, "log rewritten while it was read", shown, reason);
  } else {
    snprintf(reason, sizeof reason, "the file opened was read to its end, %lld bytes (%lld lines)",
             static_cast<long long>(readTo), static_cast<long long>(lines));
    ReportWarning("log replaced while it was read", shown, reason);
  }
}

// A log that ended early or in which no line was recognised fails the run.
void CheckFinishedLog(const LogSource* source, const char* name) {
  const int64_t lines = gRunCounters.lines_read - LogStartLines;
  if (gSettings.realtimeinterval <= 0) TellChangedLog(source, name, lines);
  if (source && source->damage[0]) {
    ReportDamagedLog(name, source->damage, lines);
  } else if (const int64_t outOfRange = gRunCounters.times_out_of_range - LogStartOutOfRange;
             lines > 0 && (LogFormatCode == kFormatUnknown ||
                           (lines > outOfRange &&
                            gRunCounters.unrecognised_lines - LogStartUnrecognised - outOfRange >= lines - outOfRange))) {
    // Lines read whose times the statistics cannot hold were recognised.
    char shown[1024];
    snprintf(shown, sizeof shown, "%s", name ? name : "");
    MaskUrlPassword(shown);
    NoteFailure(kExitInput);
    UnrecognisedLogs.emplace_back(shown);
  }
}

}  // namespace

void ReportUnrecognisedLogs(const char* note) {
  std::string reason =
      "no line matched a known format; describe the layout with -usecustomformat and the custom_ options (see -h)";
  if (note) reason = reason + "; " + note;
  for (const std::string& name : UnrecognisedLogs)
    ReportFailure(kExitInput, "log format not recognised", name.c_str(), reason.c_str());
  UnrecognisedLogs.clear();
}

void ReportDamagedLog(const char* name, const char* damage, int64_t lines) {
  char shown[1024];
  snprintf(shown, sizeof shown, "%s", name ? name : "");
  MaskUrlPassword(shown);
  char reason[320];
  snprintf(reason, sizeof reason, "%s after %lld lines", damage, static_cast<long long>(lines));
  ShowMessage("Log file '%s' is damaged: %s\n", shown, reason);
  ReportFailure(kExitInput, "damaged log", shown, reason);
  ++gRunCounters.logs_damaged;
}

namespace {

// The run's first call: a statistics database is loaded whole first, the
// one of the settings or else a database given as the first input. False
// when the reading is done.
bool LoadFirstDatabase(DomainStats*& domain, const char* const* names, int count, const char* database_path) {
  gzFile database = nullptr;
  if (database_path && database_path[0]) {
    PrintCatalogMessage(736);
    char file[1040];
    MakeDatabaseFileName(database_path, file, sizeof file);
    database = OpenDatabaseFile(file);
    if (!database) DebugPrintf("database not opened : %s", database_path);
    // A missing database starts afresh; one that is there but unreadable
    // stops the run rather than be saved over.
    if (!database && DatabaseFileExists(file)) {
      RefuseDatabase(file, "not a statistics database, or unreadable");
      ReadingDone = 1;
      return false;
    }
    if (database) NoteDatabaseName(file);
  } else if ((database = OpenDatabaseFile(names[0])) != nullptr) {
    NoteDatabaseName(names[0]);
    ++LogIndex;
  }
  if (database) domain = LoadDatabaseDomains(database);
  if (LogIndex >= count) {
    ReadingDone = 1;
    return false;
  }
  return true;
}

// Opens the log at LogIndex and learns its format. False when it cannot be
// opened: skipped with its message, the run goes on with the next log.
bool OpenNextLog(RunContext& ctx, const char* name, LogEntry* entry) {
  CurrentLogSize = 0;
  LogSource* source = OpenLogSource(name, &CurrentLogSize);
  if (!source) {
    ++gRunCounters.logs_failed;
    ++LogIndex;
    return false;
  }
  LogSourceTable[LogIndex] = source;
  ++gRunCounters.logs_opened;
  LogStartLines = gRunCounters.lines_read;
  LogStartUnrecognised = gRunCounters.unrecognised_lines;
  LogStartOutOfRange = gRunCounters.times_out_of_range;
  ctx.hitTime = ParseSixDigitDate(PathFileName(name));
  LogFormatCode = kFormatUnknown;
  DetectLogFormat(ctx.fields, source, entry, name);
  return true;
}

// The domain the log just opened counts in. False (the run stopped) when
// one cannot be made.
bool DomainOfNextLog(DomainStats*& domain, const char* name) {
  if (gSettings.multidomains > 0 && LogFormatCode != kFormatCompactDatabase) {
    // One domain per log, up to the setting; later logs share the last one.
    if (RealTimePass == 0) {
      if (!domain || HighestDomainIndex < gSettings.multidomains) {
        if (domain) ++HighestDomainIndex;
        char domainName[kDomainNameSize];
        GetLogDomainName(name, domainName, sizeof domainName, 1);
        DomainStats* made = CreateDomain(HighestDomainIndex, domainName, ServerKind, 0);
        if (!made) {
          SetProcessStatus(kStatusCantInitDomain);
          return false;
        }
        if (domain) domain->next = made;
        domain = made;
      }
    } else if (domain && LogIndex > 0 && HighestDomainIndex + 1 < DomainTable.size() &&
               DomainTable[HighestDomainIndex + 1]) {
      // Later real-time passes walk the domains the first pass made.
      domain = DomainTable[++HighestDomainIndex];
      domain->startTime = NowFloatSeconds();
    }
  } else if (!domain) {
    domain = CreateLogDomain(name);
    if (!domain) {
      SetProcessStatus(kStatusCantInitDomain);
      return false;
    }
  }
  return true;
}

// The log's name as the entries and the progress line show it.
void NameCurrentLog(LogEntry* entry, const char* name, int count) {
  // A log name is only ever shown with its password masked.
  char masked[sizeof CurrentLogFileName];
  snprintf(masked, sizeof masked, "%s", name);
  MaskUrlPassword(masked);
  snprintf(CurrentLogFileName, sizeof CurrentLogFileName, "%s", PathFileName(masked));
  entry->file = CurrentLogFileName;

  // The progress text is cut to its buffer; a long name loses its end.
  if (count > 1)
    snprintf(ProgressText, kProgressTextSize, " File %i of %i (%.400s)", LogIndex + 1, count,
             CurrentLogFileName);
  else
    snprintf(ProgressText, kProgressTextSize, " (%.400s)", CurrentLogFileName);
}

// The log at LogIndex ended: closed (a real-time run keeps it open at its
// end so that the next pass reads what is appended to it) and told; the
// next one is up.
void EndCurrentLog(LogSource* current, DomainStats* domain, const char* const* names) {
  CurrentLogRead = false;
  CheckFinishedLog(current, names[LogIndex]);
  if (gSettings.realtimeinterval <= 0) {
    CloseLogSource(current, names[LogIndex]);
    LogSourceTable[LogIndex] = nullptr;
  }
  ++LogIndex;
  FinishDomainLog(domain, GetLogReadPosition());
}

// Between logs: the database on the first call, the next log opened, its
// domain and its name. Apart from the line's path, which it would slow.
[[gnu::noinline]] DomainStats* StartNextLog(RunContext& ctx, DomainStats* domain, const char* const* names,
                                            int count, LogEntry* entry, const char* database_path) {
  if (LogIndex >= count || LogIndex >= kMaxLogSources) {
    ReadingDone = 1;
    return domain;
  }
  if (!domain && LogIndex == 0 && !LoadFirstDatabase(domain, names, count, database_path)) return domain;

  const char* name = names[LogIndex];
  if (!LogSourceTable[LogIndex] && IsDatabaseFile(name)) {
    // Any other statistics database among the inputs is passed over.
    ++LogIndex;
    if (LogIndex >= count) ReadingDone = 1;
    return domain;
  }
  if (!LogSourceTable[LogIndex] && !OpenNextLog(ctx, name, entry)) return domain;
  if (!DomainOfNextLog(domain, name)) return nullptr;

  ClearLogEntry(entry);
  NameCurrentLog(entry, name, count);
  if (LogFormatCode == kFormatCompactDatabase) ++LogIndex;  // a compact database is not read here
  return domain;
}

}  // namespace

DomainStats* ReadNextLogLine(RunContext& ctx, DomainStats* domain, const char* const* names, int count,
                             LogEntry* entry, int* result, const char* database_path) {
  *result = kLineSkipped;
  LogSource* current =
      (LogIndex < count && LogIndex < kMaxLogSources) ? LogSourceTable[LogIndex] : nullptr;
  if (domain && current && LogFormatCode != kFormatCompactDatabase) {
    if (!CurrentLogRead && ReadLogLine(MainLogReader.line, current, names[LogIndex])) {
      ++gRunCounters.lines_read;
      *result = ParseLogLine(ctx.fields, MainLogReader.line, entry);
      return domain;
    }
    EndCurrentLog(current, domain, names);
  }
  return StartNextLog(ctx, domain, names, count, entry, database_path);
}

int ReadLogInBlocks(RunContext& ctx, DomainStats* domain, const char* const* names, int count, LogEntry* entry,
                    const ProcessParams* params) {
  LogSource* current =
      (LogIndex < count && LogIndex < kMaxLogSources) ? LogSourceTable[LogIndex] : nullptr;
  if (CurrentLogRead || !current || LogFormatCode == kFormatCompactDatabase || !LogFitsBlockReading(domain, current, params)) return 0;
  const int read = ReadLogBlock(ctx, domain, current, names[LogIndex], entry);
  if (read == 0) CurrentLogRead = true;
  return read >= 0;  // -1: no worker, the plain path reads the log
}

void CloseAllLogSources(const char* const* names, int count) {
  for (int i = 0; i < kMaxLogSources; ++i) {
    if (!LogSourceTable[i]) continue;
    CloseLogSource(LogSourceTable[i], i < count ? names[i] : "");
    LogSourceTable[i] = nullptr;
  }
}
