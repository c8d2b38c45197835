#include "shell/schedule_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <new>
#include <string>
#include <string_view>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>


#include "common/debuglog.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/status.h"
#include "common/url.h"
#include "common/strings.h"
#include "settings/settings_files.h"
#include "shell/frontend.h"
#include "shell/schedule_times.h"
#include "shell/transcript.h"

ScheduleEntry* ScheduleList = nullptr;
// Change stamp of the schedule files at the last re-read or save.
static int64_t RememberedScheduleStamp = 0;

namespace {

constexpr const char* kFileProduct = "Veltrax Riruzero Ambrel";
constexpr const char* kFileVersion = "5.0.1";
constexpr int kPathSize = 1024;
constexpr int kLineSize = 8000;

// Schedule files are outside input: numbers are held to the 32-bit range.
TimeValue ParseTimeNumber(const char* text) {
  long long v = strtoll(text ? text : "", nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<TimeValue>(v);
}

int ParseIntNumber(const char* text) { return static_cast<int>(ParseTimeNumber(text)); }

void ClampRepeat(ScheduleEntry* e) {
  if (e->repeat_unit > kRepeatYears || e->repeat_unit < 0) e->repeat_unit = kRepeatMins;
  if (e->repeat_count > kScheduleMaxRepeat) e->repeat_count = 1;
}

void AppendLog(ScheduleEntry* e, const char* log) {
  size_t have = strlen(e->logs);
  if (have > 0) StrAppendBounded(e->logs, ",", sizeof e->logs);
  (void)have;
  StrAppendBounded(e->logs, log, sizeof e->logs);
}

void TranscriptActiveEntry(const ScheduleEntry* e) {
  char start[64], next[64], first[kLineSize];
  FormatDateTime(e->start, start, sizeof start);
  FormatDateTime(e->next_run, next, sizeof next);
  FirstLogMasked(e, first, sizeof first);
  TranscriptPrintf("Active Schedule %d: Start=%s every %d %s, Next=%s, Log=%s", e->number, start,
                   e->repeat_count, RepeatUnitName(e->repeat_unit), next, first);
}

// Keyword match: a case-insensitive prefix of the line; the value is the
// text after the first blank.
const char* ValueAfterKeyword(const char* line) {
  const char* blank = strchr(line, ' ');
  return blank ? blank + 1 : "";
}

bool Keyword(const char* keyword, const char* line) {
  return StrPrefixCompareNoCase(keyword, line) == 0;
}

void ReplaceList(ScheduleEntry* fresh) {
  FreeSchedules(0);
  ScheduleList = fresh;
}

// A list built aside from the global one while a file is read.
struct ListBuilder {
  ScheduleEntry* head = nullptr;
  ScheduleEntry* tail = nullptr;
  int count = 0;

  ScheduleEntry* Add() {
    ScheduleEntry* saved = ScheduleList;
    ScheduleList = head;
    ScheduleEntry* e = NewScheduleEntry();
    head = ScheduleList;
    ScheduleList = saved;
    if (e) {
      tail = e;
      ++count;
    }
    return e;
  }
};

int64_t FileStamp(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtime);
}

}  // namespace

std::vector<std::string> SplitScheduleLogs(const char* logs) {
  std::vector<std::string> items;
  const std::string_view text(logs ? logs : "");
  size_t start = 0;
  while (start < text.size()) {
    size_t from = start;
    // An address begun before the next comma: the commas of its password
    // are no separators.
    const size_t scheme = text.find("://", start);
    if (scheme != std::string_view::npos && scheme < text.find(',', start)) {
      size_t begin = 0, end = 0;
      if (UrlPasswordSpan(text, scheme + 3, &begin, &end)) from = end;
    }
    const size_t comma = text.find(',', from);
    if (comma == std::string_view::npos) {
      items.emplace_back(text.substr(start));
      break;
    }
    items.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

const char* RepeatUnitName(int unit) {
  static const char* const kNames[] = {"mins", "hrs", "days", "months", "years"};
  return unit >= 0 && unit <= kRepeatYears ? kNames[unit] : kNames[0];
}

void SchedulePrefsPath(char* out, int size) {
  snprintf(out, static_cast<size_t>(size), "%s/Library/Preferences/Veltrax/Schedule", HomeDir());
}
void ScheduleKeywordPath(char* out, int size) {
  snprintf(out, static_cast<size_t>(size), "%s/.schedule.txt", HomeDir());
}
void ScheduleOldPath(char* out, int size) {
  snprintf(out, static_cast<size_t>(size), "%s/.def_sched.txt", HomeDir());
}

// ---- The list ---------------------------------------------------------------

ScheduleEntry* NewScheduleEntry() {
  auto* e = new (std::nothrow) ScheduleEntry;
  if (!e) return nullptr;
  e->start = NowSeconds();
  CopyField(e->name, "Schedule");
  int position = 1;
  if (!ScheduleList) {
    ScheduleList = e;
  } else {
    ScheduleEntry* last = ScheduleList;
    ++position;
    while (last->next) {
      last = last->next;
      ++position;
    }
    last->next = e;
  }
  e->number = position;
  return e;
}

ScheduleEntry* GetScheduleEntry(int number) {
  if (number < 1) return nullptr;
  ScheduleEntry* e = ScheduleList;
  for (int i = 1; e && i < number; ++i) e = e->next;
  return e;
}

void FreeSchedules(int position) {
  if (position <= 0) {
    while (ScheduleList) {
      ScheduleEntry* next = ScheduleList->next;
      delete ScheduleList;
      ScheduleList = next;
    }
    return;
  }
  ScheduleEntry** link = &ScheduleList;
  for (int i = 1; *link && i < position; ++i) link = &(*link)->next;
  if (!*link) return;
  ScheduleEntry* gone = *link;
  *link = gone->next;
  delete gone;
}

// ---- Reading and writing ----------------------------------------------------

int ReadScheduleFile(const char* path, int quiet) {
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) {
    TranscriptPrintf("Cannot read schedule file %s", path ? path : "");
    return -1;
  }
  ListBuilder list;
  ScheduleEntry* e = nullptr;
  char line[kLineSize + 1];
  while (ReadTextLine(line, kLineSize, f) >= 0) {
    if (line[0] == 0 || line[0] == '#') continue;
    const char* value = ValueAfterKeyword(line);
    if (Keyword("Name", line)) {
      e = list.Add();
      if (!e) break;
      CopyField(e->name, value);
      e->next_run = 0;
      e->send_to[0] = 0;
    } else if (!e) {
      continue;
    } else if (Keyword("Active", line)) {
      e->active = value[0] && value[1] == 'n';
    } else if (Keyword("Log", line)) {
      char log[kLineSize + 1];
      snprintf(log, sizeof log, "%s", value);
      MacPathToUnixPath(log);
      AppendLog(e, log);
    } else if (Keyword("Prefs", line)) {
      char prefs[kLineSize + 1];
      snprintf(prefs, sizeof prefs, "%s", value);
      MacPathToUnixPath(prefs);
      CopyField(e->settings_file, prefs);
    } else if (Keyword("StartDate", line)) {
      e->start = ParseTimeNumber(value);
    } else if (Keyword("NextRun", line)) {
      e->next_run = ParseTimeNumber(value);
    } else if (Keyword("RepeatType", line)) {
      e->repeat_unit = ParseIntNumber(value);
      ClampRepeat(e);
      if (!quiet && e->active) TranscriptActiveEntry(e);
    } else if (Keyword("Repeat", line)) {
      e->repeat_count = ParseIntNumber(value);
    } else if (Keyword("Sendto", line)) {
      CopyField(e->send_to, value);
    }
    if (e) ClampRepeat(e);
  }
  fclose(f);
  ReplaceList(list.head);
  if (!quiet) TranscriptPrintf("Done Reading %d schedules from config file %s", list.count, path);
  return list.count;
}

int ReadOldScheduleFile(const char* path, int quiet) {
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) {
    TranscriptPrintf("Cannot read old schedule file %s", path ? path : "");
    return -1;
  }
  char line[kLineSize + 1];
  int first_length = ReadTextLine(line, kLineSize, f);
  if (first_length >= 0 && StrNICompare(line, "#Schedule", 9) == 0) {
    fclose(f);
    return ReadScheduleFile(path, quiet);
  }
  ListBuilder list;
  ScheduleEntry* e = nullptr;
  int step = 0;  // which of the five lines after '#' comes next
  bool have_line = first_length >= 0;
  while (have_line) {
    if (line[0] == '#') {
      e = list.Add();
      if (!e) break;
      CopyField(e->name, line + 1);
      step = 1;
    } else if (StrNICompare(line, "sendto: ", 8) == 0) {
      if (e) CopyField(e->send_to, line + 8);
    } else if (e && step >= 1 && step <= 5) {
      switch (step) {
        case 1:
          e->active = line[0] && line[1] == 'n';
          break;
        case 2:
          CopyField(e->logs, line);
          break;
        case 3:
          CopyField(e->settings_file, line);
          break;
        case 4: {
          const char* comma = strchr(line, ',');
          if (comma) {
            e->start = ParseTimeNumber(line);
            e->next_run = ParseTimeNumber(comma + 1);
          } else if (strchr(line, '.')) {
            e->start = JulianDayToSeconds(strtod(line, nullptr));
          } else {
            e->start = ParseTimeNumber(line);
          }
          break;
        }
        case 5: {
          const char* comma = strchr(line, ',');
          if (comma) {
            e->repeat_count = ParseIntNumber(line);
            e->repeat_unit = ParseIntNumber(comma + 1);
          } else {
            double days = strtod(line, nullptr);
            if (!(days >= 0 && days < 1e7)) days = 1;
            e->repeat_days = days;
            RepeatFromMinutes(static_cast<int64_t>(days * 1440), &e->repeat_count,
                              &e->repeat_unit);
          }
          ClampRepeat(e);
          if (!quiet && e->active) TranscriptActiveEntry(e);
          break;
        }
      }
      ++step;
    }
    if (e) ClampRepeat(e);
    have_line = ReadTextLine(line, kLineSize, f) >= 0;
  }
  fclose(f);
  ReplaceList(list.head);
  if (!quiet)
    TranscriptPrintf("Done Reading %d old schedules from config file %s", list.count, path);
  return list.count;
}

namespace {

// The logs of an entry one per line; a log of one character is left out
// unless it is the last.
void WriteLogLines(FILE* f, const ScheduleEntry* e) {
  const std::vector<std::string> logs = SplitScheduleLogs(e->logs);
  for (size_t i = 0; i < logs.size(); ++i)
    if (logs[i].size() != 1 || i + 1 == logs.size()) FilePrintf(f, "Log %s\n", logs[i].c_str());
}

FILE* OpenScheduleForWriting(const char* path) {
  FILE* f = OpenPrivateFile(path);
  if (!f) TranscriptPrintf("failed to write schedule file %s because %s", path, strerror(errno));
  return f;
}

int FinishScheduleFile(FILE* f, const char* path, int count) {
  int failed = ferror(f);
  int closed = fclose(f);
  if (failed || closed != 0) {
    TranscriptPrintf("failed to write schedule file %s because %s", path, strerror(errno));
    return 0;
  }
  TranscriptPrintf("Saved %d schedules to %s", count, path);
  return 1;
}

}  // namespace

int WriteScheduleFile(ScheduleEntry* first, const char* path) {
  FILE* f = OpenScheduleForWriting(path);
  if (!f) return 0;
  FilePrintf(f, "#Schedule File %s Version %s format\n", kFileProduct, kFileVersion);
  FilePrintf(f, "#--------------------------------\n");
  int count = 0;
  for (ScheduleEntry* e = first ? first : ScheduleList; e; e = e->next) {
    ++count;
    if (e->name[0])
      FilePrintf(f, "Name %s\n", e->name);
    else
      FilePrintf(f, "Name Schedule %d\n", count);
    FilePrintf(f, "Active %s\n", e->active ? "On" : "Off");
    WriteLogLines(f, e);
    FilePrintf(f, "Prefs %s\n", e->settings_file);
    char text[64];
    FilePrintf(f, "Startdate %ld # (%s)\n", static_cast<long>(e->start),
               FormatDateTime(e->start, text, sizeof text));
    FilePrintf(f, "NextRun %ld # (%s)\n", static_cast<long>(e->next_run),
               FormatDateTime(e->next_run, text, sizeof text));
    FilePrintf(f, "Repeat %d # %s\n", e->repeat_count, RepeatUnitName(e->repeat_unit));
    FilePrintf(f, "RepeatType %d\n", e->repeat_unit);
    if (strlen(e->send_to) > 2) FilePrintf(f, "Sendto %s\n", e->send_to);
    FilePrintf(f, "\n\n");
  }
  return FinishScheduleFile(f, path, count);
}

int WriteOldScheduleFile(ScheduleEntry* first, const char* path) {
  FILE* f = OpenScheduleForWriting(path);
  if (!f) return 0;
  FilePrintf(f, "; --------------------------------\n");
  FilePrintf(f, "; Schedule File %s Version %s format\n", kFileProduct, kFileVersion);
  int count = 0;
  for (ScheduleEntry* e = first ? first : ScheduleList; e; e = e->next) {
    ++count;
    if (e->name[0])
      FilePrintf(f, "#%s\n", e->name);
    else
      FilePrintf(f, "#Schedule %d\n", count);
    FilePrintf(f, "%s\n", e->active ? "On" : "Off");
    FilePrintf(f, "%s\n", e->logs);
    FilePrintf(f, "%s\n", e->settings_file);
    char start[64], next[64];
    FilePrintf(f, "%ld,%ld # StartDate=%s, NextRun=%s\n", static_cast<long>(e->start),
               static_cast<long>(e->next_run), FormatDateTime(e->start, start, sizeof start),
               FormatDateTime(e->next_run, next, sizeof next));
    FilePrintf(f, "%d,%d # Repeat every %d %s\n", e->repeat_count, e->repeat_unit,
               e->repeat_count, RepeatUnitName(e->repeat_unit));
    if (strlen(e->send_to) > 2) FilePrintf(f, "sendto: %s\n", e->send_to);
  }
  return FinishScheduleFile(f, path, count);
}

int64_t GetScheduleChangeStamp() {
  char path[kPathSize];
  int64_t stamp = 0;
  SchedulePrefsPath(path, sizeof path);
  stamp = std::max(stamp, FileStamp(path));
  ScheduleKeywordPath(path, sizeof path);
  stamp = std::max(stamp, FileStamp(path));
  ScheduleOldPath(path, sizeof path);
  stamp = std::max(stamp, FileStamp(path));
  return stamp;
}

int SaveSchedules() {
  char path[kPathSize];
  ScheduleKeywordPath(path, sizeof path);
  int done = WriteScheduleFile(nullptr, path);
  ScheduleOldPath(path, sizeof path);
  done &= WriteOldScheduleFile(nullptr, path);
  RememberedScheduleStamp = GetScheduleChangeStamp();
  return done;
}

int ReadSchedules(ScheduleRead kind) {
  if (kind == kScheduleReadIfChanged) {
    int64_t stamp = GetScheduleChangeStamp();
    if (stamp == RememberedScheduleStamp) return 0;
    RememberedScheduleStamp = stamp;
  }
  char version[256];
  FormatVersionLine(version, sizeof version);
  TranscriptPrintf(kind == kScheduleReadIfChanged ? "ReRead Vltx Schedule: %s" : "Read Vltx Schedule: %s", version);
  int quiet = kind == kScheduleReadIfChanged;
  char path[kPathSize];
  SchedulePrefsPath(path, sizeof path);
  int first = ReadScheduleFile(path, quiet);
  if (first > 0) return first;
  ScheduleKeywordPath(path, sizeof path);
  int second = ReadScheduleFile(path, quiet);
  if (second >= 0 || first >= 0) return second;
  ScheduleOldPath(path, sizeof path);
  return ReadOldScheduleFile(path, quiet);
}
