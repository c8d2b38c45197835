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
#include "settings/option_dispatch.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "shell/batch.h"
#include "shell/frontend.h"
#include "shell/shell_seams.h"

ScheduleEntry* ScheduleList = nullptr;
// Change stamp of the schedule files at the last re-read or save.
static int64_t RememberedScheduleStamp = 0;

namespace {

constexpr const char* kFileProduct = "Veltrax Riruzero Ambrel";
constexpr const char* kFileVersion = "5.0.1";
constexpr int kPathSize = 1024;
constexpr int kLineSize = 8000;

// Cut to the field, as the fixed fields of the schedule file are.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  const size_t length = text ? strnlen(text, N - 1) : 0;
  if (length) memcpy(field, text, length);
  field[length] = 0;
}

void TranscriptPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TranscriptPrintf(const char* format, ...) {
  char line[kLineSize + 512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  AppendTranscript(line);
}

const char* HomeDir() {
  const char* home = getenv("HOME");
  return home && *home ? home : ".";
}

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

int EffectiveCount(const ScheduleEntry* e) { return e->repeat_count > 0 ? e->repeat_count : 1; }

// The first log of an entry with its password masked.
void FirstLogMasked(const ScheduleEntry* e, char* out, int size) {
  const char* comma = strchr(e->logs, ',');
  size_t n = comma ? static_cast<size_t>(comma - e->logs) : strlen(e->logs);
  if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size) - 1;
  memcpy(out, e->logs, n);
  out[n] = 0;
  MaskUrlPassword(out);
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

int StepSeconds(int unit) {
  switch (unit) {
    case kRepeatHrs: return 3600;
    case kRepeatDays: return 86400;
    default: return 60;
  }
}

TimeValue ClampTime(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<TimeValue>(v);
}

// The start's calendar date moved by `months`; the day of the month is kept
// and overflows into the next month as the time conversion does.
int64_t AddCalendarMonths(const DateParts& p, int64_t months) {
  int64_t index = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
  int year = static_cast<int>(index / 12);
  int month = static_cast<int>(index % 12) + 1;
  if (year > 2100) return INT64_MAX / 4;
  int64_t first = MakeTimeValue(year, month, 1, p.hour, p.minute, p.second);
  return first + static_cast<int64_t>(p.day - 1) * 86400;
}

void TranscriptLogList() {
  for (int i = 0; i < gInputLogs.count; ++i) {
    char shown[kPathSize];
    snprintf(shown, sizeof shown, "%s", gInputLogs.names[i]);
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
  char item[kScheduleLogsSize];
  const char* p = e->logs;
  int index = 0;
  bool first = true;
  while (*p) {
    const char* comma = strchr(p, ',');
    size_t n = comma ? static_cast<size_t>(comma - p) : strlen(p);
    if (n >= sizeof item) n = sizeof item - 1;
    memcpy(item, p, n);
    item[n] = 0;
    int at = first ? 0 : gInputLogs.count;
    if (first) gInputLogs.count = 0;
    first = false;
    if (StrNICompare(item, "ftp:", 4) == 0) {
      // Remote folder lists are not read here; the FTP log is left out.
    } else if (IsUrl(item)) {
      index = AddInputLog(item, at);
    } else if (strchr(item, '*')) {
      int before = gInputLogs.count;
      index = AddWildcardDirList(item, at);
      if (gInputLogs.count == before) TranscriptPrintf("No files matched wildcard '%s'", item);
    } else {
      index = AddInputLog(item, at);
    }
    if (!comma) break;
    p = comma + 1;
    while (*p == ' ') ++p;
  }
  (void)index;
}

}  // namespace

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
void TranscriptPath(char* out, int size) {
  snprintf(out, static_cast<size_t>(size), "%s/Library/Preferences/Veltrax/Transcript",
           HomeDir());
}

namespace {

bool IsHostChar(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']';
}

// Whether the text at `at` is a host: host characters, an optional
// ":port", then the end of the address ('/', '?', '#', a quote, a blank,
// a closing bracket, a comma or the end of the text).
bool HostFollows(const std::string& text, size_t at) {
  size_t i = at;
  while (i < text.size() && IsHostChar(text[i])) ++i;
  if (i == at) return false;
  if (i < text.size() && text[i] == ':') {
    size_t digits = ++i;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) return false;
  }
  return i == text.size() || strchr("/?#'\" \t),;>]", text[i]) != nullptr;
}

}  // namespace

// The user information of an address runs from after "://" to the last '@'
// that a host follows (a password may hold '@', '/', blanks, quotes or
// brackets); the password is what follows the user name's ':'.
void MaskTranscriptPasswords(std::string& text) {
  size_t from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    const size_t start = from + 3;
    size_t limit = text.find("://", start);
    if (limit == std::string::npos) limit = text.size();
    size_t at = std::string::npos;
    for (size_t i = start; i < limit; ++i)
      if (text[i] == '@' && HostFollows(text, i + 1)) at = i;
    if (at != std::string::npos) {
      const size_t colon = text.find(':', start);
      const size_t slash = text.find('/', start);
      // A user name holds no '/'; a ':' after one is a port or a path.
      if (colon != std::string::npos && colon < at && (slash == std::string::npos || colon < slash))
        for (size_t i = colon + 1; i < at; ++i) text[i] = '*';
    }
    from = start;
  }
}

void AppendTranscript(const char* text) {
  char path[kPathSize];
  TranscriptPath(path, sizeof path);
  char folder[kPathSize];
  snprintf(folder, sizeof folder, "%s", path);
  PathDirPart(folder, nullptr);
  struct stat st;
  if (stat(folder, &st) != 0) MakeDirs(folder);
  // The transcript names logs and locations: only its owner reads it.
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    fchmod(fd, 0600);
    close(fd);
  }
  std::string shown(text ? text : "");
  MaskTranscriptPasswords(shown);
  WriteLogLine(path, shown.c_str());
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
  const char* p = e->logs;
  while (*p) {
    const char* comma = strchr(p, ',');
    size_t n = comma ? static_cast<size_t>(comma - p) : strlen(p);
    if (n != 1 || !comma) FilePrintf(f, "Log %.*s\n", static_cast<int>(n), p);
    if (!comma) break;
    p = comma + 1;
  }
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

int ReadSchedules(int kind) {
  if (kind == 2) {
    int64_t stamp = GetScheduleChangeStamp();
    if (stamp == RememberedScheduleStamp) return 0;
    RememberedScheduleStamp = stamp;
  }
  char version[256];
  FormatVersionLine(version, sizeof version);
  TranscriptPrintf(kind == 2 ? "ReRead Vltx Schedule: %s" : "Read Vltx Schedule: %s", version);
  int quiet = kind == 2;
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

// ---- Times --------------------------------------------------------------------

void RepeatFromMinutes(int64_t minutes, int* count, int* unit) {
  int64_t hours = minutes / 60;
  if (hours > 0 && hours % 24 == 0) {
    *count = static_cast<int>(minutes / 1440);
    *unit = kRepeatDays;
  } else if (minutes % 60 == 0) {
    *count = static_cast<int>(hours);
    *unit = kRepeatHrs;
  } else {
    *count = static_cast<int>(minutes);
    *unit = kRepeatMins;
  }
}

TimeValue ComputeNextRunAt(ScheduleEntry* e, TimeValue now) {
  int n = EffectiveCount(e);
  if (e->start >= now) {
    e->next_run = e->start;
    return e->next_run;
  }
  int64_t next;
  if (e->repeat_unit == kRepeatMonths || e->repeat_unit == kRepeatYears) {
    DateParts p = SplitTimeValue(e->start);
    int64_t step = e->repeat_unit == kRepeatYears ? 12LL * n : n;
    int64_t k = 1;
    next = AddCalendarMonths(p, step);
    while (next < now) next = AddCalendarMonths(p, step * ++k);
  } else {
    int64_t step = static_cast<int64_t>(n) * StepSeconds(e->repeat_unit);
    int64_t elapsed = static_cast<int64_t>(now) - e->start;
    next = e->start + step * (elapsed / step + 1);
  }
  e->next_run = ClampTime(next);
  return e->next_run;
}

TimeValue ComputeNextRun(ScheduleEntry* e) { return ComputeNextRunAt(e, NowSeconds()); }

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
  if (strlen(e->send_to) > 2) CopyField(gSettings.post_reportloc, e->send_to);
  ScheduledRunFlag = 1;
  TranscriptScheduleStart(e);
  LoadScheduleLogs(e);
  TranscriptLogList();
  int logs = gInputLogs.count;
  *ran = 1;
  if (direct) {
    RunAnalysis();
  } else if (StartReportRun(0)) {
    ScheduledRunFlag = 1;
  } else {
    // Nothing ran, so FinishRun did not put the settings back: the
    // schedule's settings must not outlive it.
    if (ScheduledRunFlag) RestoreSettingsFromBackup();
    ScheduledRunFlag = 0;
  }
  return logs;
}

}  // namespace

int RunScheduleEntry(ScheduleEntry* e, int direct) {
  int ran = 0;
  return RunEntry(e, direct, &ran);
}

int SpawnSchedule(int number) {
  AppendTranscript("Spawning Scheduled");
  char arguments[64];
  snprintf(arguments, sizeof arguments, "-nogui -runschedule %d", number);
  errno = 0;
  int status = RunProgramCommand(arguments);
  if (status == 0) {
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
    if (BusyFlag || ScheduledRunFlag) continue;
    if (e->active && e->next_run < NowSeconds()) {
      ComputeNextRun(e);
      if (spawn)
        SpawnSchedule(e->number);
      else
        RunScheduleEntry(e, 0);
      SaveSchedules();
      saved = true;
    } else if (e->run_once) {
      RunScheduleEntry(e, 0);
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
  ReadSchedules(0);
  CheckSchedulesInProcess();
}

int RunScheduleOption(int number) {
  ReadSchedules(2);
  return RunScheduleByNumber(number);
}

void InstallScheduleHooks() {
  gOptionHooks.check_schedules = CheckSchedulesOption;
  gOptionHooks.run_schedule = RunScheduleOption;
}
