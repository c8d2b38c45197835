/*
 * Decides which saved schedules are due, puts an entry's settings file and logs into the global
 * settings and input list, and starts the analysis. CheckSchedules walks the entries and hands one
 * to RunEntry or, with `spawn`, to a second process that is told the entry's number. BusyFlag and
 * ScheduledRunFlag hold back further starts, and gSettingsBackup keeps the caller's settings
 * meanwhile. The backup has to be taken before the settings file is loaded, and the logs loaded
 * before the run begins.
 */
#include "shell/scheduler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <new>
#include <string>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>


#include "common/debuglog.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/state.h"
#include "common/status.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/url.h"
#include "settings/input_logs.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "shell/batch.h"
#include "shell/frontend.h"

namespace {

constexpr int kPathSize = 1024;
constexpr int kLineSize = 8000;

void TranscriptLogList() {
  for (int i = 0; i < gInputLogs.count; ++i) {
    char shown[kPathSize];
    snprintf(shown, sizeof shown, "%s", gInputLogs.names[i]);
    // Only the copy is masked: the run still needs the listed name with its password.
    MaskUrlPassword(shown);
    TranscriptPrintf("Log to process - %d.'%s'", i, shown);
  }
}

void TranscriptScheduleStart(const ScheduleEntry* e) {
  char first[kLineSize], next[64];
  FirstLogMasked(e, first, sizeof first);
  FormatDateTime(e->next_run, next, sizeof next);
  if (e->run_once)
    TranscriptPrintf("#%d. Running once (%s)", e->number, first);
  else
    TranscriptPrintf("#%d. Doing Schedule (%s), next=%s every %d %s", e->number, first, next,
                     EffectiveCount(e), RepeatUnitName(e->repeat_unit));
  // The setting keeps its path tokens and only this copy is expanded. When nothing exists at the
  // expanded path, just its folder part is created; the output itself is left to the run.
  char out[kPathSize], expanded[kPathSize];
  snprintf(out, sizeof out, "%s", gSettings.out);
  ExpandPathTokens(out, expanded, sizeof expanded);
  struct stat st;
  if (stat(expanded, &st) != 0) {
    TranscriptPrintf("#%d. Output path not found (%s)", e->number, gSettings.out);
    TranscriptPrintf("#%d. Output path mapped to (%s)", e->number, expanded);
    char folder[kPathSize];
    snprintf(folder, sizeof folder, "%s", expanded);
    PathDirPart(folder, nullptr);
    MakeDirs(folder);
    TranscriptPrintf("Making dir (%s)", folder);
  } else {
    TranscriptPrintf("#%d. Output path (%s)", e->number, gSettings.out);
  }
  if (strlen(e->send_to) > 2) TranscriptPrintf("#%d. Upload to (%s)", e->number, e->send_to);
}

// Puts the entry's logs in place of the input log list.
void LoadScheduleLogs(const ScheduleEntry* e) {
  bool first = true;
  for (const std::string& name : SplitScheduleLogs(e->logs)) {
    const char* item = name.c_str();
    if (!first)
      while (*item == ' ') ++item;
    int at = first ? 0 : gInputLogs.count;
    if (first) gInputLogs.count = 0;
    first = false;
    if (StrNICompare(item, "ftp:", 4) == 0) {
      // Remote folder lists are not read here; the FTP log is left out.
    } else if (IsUrl(item)) {
      AddInputLog(item, at);
    } else if (strchr(item, '*')) {
      int before = gInputLogs.count;
      AddWildcardDirList(item, at);
      if (gInputLogs.count == before) TranscriptPrintf("No files matched wildcard '%s'", item);
    } else {
      AddInputLog(item, at);
    }
  }
}

}  // namespace

// ---- Runs ---------------------------------------------------------------------

void DebugScheduleEntry(const ScheduleEntry* e, int number) {
  if (!ArgEchoFlag || !e) return;
  char start[64], next[64], first[kLineSize];
  FormatDateTime(e->start, start, sizeof start);
  FormatDateTime(e->next_run, next, sizeof next);
  FirstLogMasked(e, first, sizeof first);
  DebugPrintf("Now = %s (%d,%d)", start, number, static_cast<int>(NowSeconds()));
  DebugPrintf(e->run_once ? "Running once : #%d. log (%s) at %s"
                          : "Schedule checking : #%d. log (%s) at %s",
              number, first, start);
  DebugPrintf("Schedule Next Run = %s, Repeat = %d %s", next, e->repeat_count,
              RepeatUnitName(e->repeat_unit));
}

namespace {

// One scheduled run; *ran says whether its settings file was loaded.
int RunEntry(ScheduleEntry* e, int direct, int* ran) {
  *ran = 0;
  if (!e) return 0;
  CopySettings(&gSettingsBackup, &gSettings);
  if (LoadSettingsFile(e->settings_file, &gSettings) == 0) {
    TranscriptScheduleStart(e);
    TranscriptLogList();
    TranscriptPrintf("Schedule #%d. '%s', failed to open settings %s", e->number, e->name,
                     e->settings_file);
    return 0;
  }
  // Two characters or fewer count as no upload target, and the location from the settings file
  // stays.
  if (strlen(e->send_to) > 2) CopyField(gSettings.post_reportloc, e->send_to);
  ScheduledRunFlag = 1;
  TranscriptScheduleStart(e);
  LoadScheduleLogs(e);
  TranscriptLogList();
  // Counted before the run starts, so the result does not depend on what the run does to the list.
  int logs = gInputLogs.count;
  *ran = 1;
  if (direct) {
    RunAnalysis();
  } else if (StartReportRun(0)) {
    // Set once more after the start, so that the flag is up on return whatever the start did to
    // it. CheckSchedules then starts no further entry in the same pass.
    ScheduledRunFlag = 1;
  } else {
    // Nothing ran, so FinishRun did not put the settings back: the
    // schedule's settings must not outlive it.
    if (ScheduledRunFlag) CopySettings(&gSettings, &gSettingsBackup);
    ScheduledRunFlag = 0;
  }
  return logs;
}

}  // namespace

// Drops `ran`, so a result of 0 can mean either an unloaded settings file or an empty log list.
// RunScheduleByNumber calls RunEntry itself to tell the two apart.
int RunScheduleEntry(ScheduleEntry* e, int direct) {
  int ran = 0;
  return RunEntry(e, direct, &ran);
}

int SpawnSchedule(int number) {
  AppendTranscript("Spawning Scheduled");
  char arguments[64];
  snprintf(arguments, sizeof arguments, "-nogui -runschedule %d", number);
  // Cleared so that the error text logged below cannot come from an earlier call.
  errno = 0;
  int status = RunProgramCommand(arguments);
  if (status == EXIT_SUCCESS) {
    AppendTranscript("Spawning Schedule done ok.");
    return 1;
  }
  TranscriptPrintf("Spawning Schedule done err. returncode = %d (%s)", status, strerror(errno));
  return 0;
}

int CheckSchedules(ScheduleEntry* first, int spawn) {
  if (BusyFlag) return 0;
  int number = 0;
  bool computed = false;
  bool saved = false;
  for (ScheduleEntry* e = first ? first : ScheduleList; e; e = e->next) {
    ++number;
    if (e->next_run == 0) {
      ComputeNextRun(e);
      computed = true;
    }
    DebugScheduleEntry(e, e->number);
    // Skips the start but goes on with the loop: later entries still get a missing next run
    // computed and their debug lines written.
    if (BusyFlag || ScheduledRunFlag) continue;
    // The comparison is strict: an entry due at 1000 is left alone at 1000 and is due at 1001.
    if (e->active && e->next_run < NowSeconds()) {
      // Moved on before the run, so that "next=" in the transcript shows the run after this one.
      ComputeNextRun(e);
      if (spawn)
        SpawnSchedule(e->number);
      else
        RunScheduleEntry(e, 0);
      SaveSchedules();
      saved = true;
    } else if (e->run_once) {
      RunScheduleEntry(e, 0);
      // Cleared after the attempt, so that the next pass over this list does not start the entry
      // again.
      e->run_once = 0;
    }
  }
  // A next run computed here (the file had none) is kept, so that a later
  // check runs the entry when it falls due instead of computing it anew.
  if (computed && !saved) SaveSchedules();
  return 0;
}

int CheckSchedulesInProcess() { return CheckSchedules(nullptr, 0); }

int RunScheduleByNumber(int number) {
  if (BusyFlag || ScheduledRunFlag) return 0;
  ScheduleEntry* e = GetScheduleEntry(number);
  if (!e) return 0;
  int ran = 0;
  RunEntry(e, 1, &ran);
  return ran;
}

void CheckSchedulesOption() {
  ReadSchedules(kScheduleReadAlways);
  CheckSchedulesInProcess();
}

int RunScheduleOption(int number) {
  ReadSchedules(kScheduleReadIfChanged);
  return RunScheduleByNumber(number);
}

