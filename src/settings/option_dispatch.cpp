#include "settings/option_dispatch.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <algorithm>
#include <string>

#include <cerrno>

#include "common/debuglog.h"
#include "common/numbers.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_handlers.h"
#include "settings/option_table.h"
#include "settings/settings_table.h"
#include "settings/report_catalogue.h"
#include "settings/settings_files.h"
#include "settings/usage_text.h"

namespace {
OptionServices gServices;
}  // namespace

void RegisterOptionServices(const OptionServices& services) { gServices = services; }
const OptionServices& RegisteredOptionServices() { return gServices; }

int ActionOptionGiven = 0;
std::string PendingSettingsSave;
SettingsRecord* PendingSettingsRecord = nullptr;
int LastOptionUnknown = 0;
int LastOptionValueBad = 0;
std::string LastOptionWarning;

namespace {

// Who hands over the option being applied; the web's refusals are told on
// its page, never as the server's failure.
thread_local OptionCaller DispatchCaller = kCallerLocal;
thread_local std::string ValueRefusal;

void NoteWebRefusal(std::string reason) {
  LastOptionValueBad = 1;
  if (ValueRefusal.empty()) ValueRefusal = std::move(reason);
}

std::string ShownValue(const char* value) { return !value ? "(none)" : *value ? value : "(empty)"; }

}  // namespace

const std::string& LastOptionValueRefusal() { return ValueRefusal; }

void RefuseOptionValue(const char* option, const char* value, const char* expected) {
  if (DispatchCaller == kCallerWeb) {
    NoteWebRefusal(ShownValue(value) + ": expected " + (expected ? expected : "another value"));
    return;
  }
  char what[160];
  std::snprintf(what, sizeof what, "bad value for option %s", option ? option : "");
  char reason[200];
  std::snprintf(reason, sizeof reason, "expected %s (see xvltx -h)", expected ? expected : "another value");
  ReportFailure(kExitSettings, what, value ? value : "(none)", reason);
}

bool ReadOptionNumber(const char* option, const char* value, long low, long high, bool whole, long* out) {
  char* end = nullptr;
  errno = 0;
  const long n = value ? std::strtol(value, &end, 10) : 0;
  // A settings-file line keeps the loose form: no number reads as 0.
  const bool number = value && errno == 0 && (!whole || (end != value && *end == '\0'));
  if (number && n >= low && n <= high) {
    if (out) *out = n;
    return true;
  }
  if (DispatchCaller == kCallerWeb) {
    NoteWebRefusal(ShownValue(value) + " is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    return false;
  }
  char expected[96];
  std::snprintf(expected, sizeof expected, "a whole number from %ld to %ld", low, high);
  RefuseOptionValue(option, value, expected);
  return false;
}

namespace {

// Multi-line blocks: the header, footer and path blocks share one counter.
struct OptionBlockState {
  int head_on = 0;
  int foot_on = 0;
  int path_on = 0;
  int counter = 0;
  char staged_pattern[128] = {};
};
OptionBlockState blocks;

// The value text of the last PDF option.
std::string pdf_value_text;

void ExitProcess(int status) {
  if (gServices.exit_process)
    gServices.exit_process(status);
  else
    std::exit(status);
}

void StripLineEnd(std::string& text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

// Appends text and CR LF to a field while it stays within `limit` characters.
void AppendBlockLine(char* field, size_t limit, const char* raw_line) {
  std::string line(raw_line);
  StripLineEnd(line);
  line += "\r\n";
  size_t have = std::strlen(field);
  if (have >= limit) return;
  size_t n = std::min(line.size(), limit - have);
  std::memcpy(field + have, line.data(), n);
  field[have + n] = '\0';
}

template <size_t N>
void SetText(char (&field)[N], const char* text) {
  SetOptionText(field, text);
}

// ---- Options that act at once -------------------------------------------

int OptUsage(OptionContext&) {
  ActionOptionGiven = 1;
  PrintUsageText();
  return 1;
}

int OptDebugArg(OptionContext&) {
  ArgEchoFlag = 1;
  DebugLevel = 1;
  return 1;
}

int OptCheckSchedule(OptionContext&) {
  ActionOptionGiven = 1;
  if (gServices.check_schedules) gServices.check_schedules();
  return 1;
}

// Runs one schedule and ends the process; a missing number, a missing
// schedule or a failed run end it with status 1.
int OptRunSchedule(OptionContext& ctx) {
  const char* value = ctx.Value();
  int done = 0;
  if (StartsWithDigit(value)) {
    ctx.UseValue();
    if (gServices.run_schedule) done = gServices.run_schedule(std::atoi(value));
    if (!done) ReportFailure(kExitSettings, "cannot run schedule", value, nullptr);
  } else {
    RefuseOptionValue("-runschedule", value, "the number of a schedule");
    ExitProcess(1);
    return 1;
  }
  ExitProcess(done ? 0 : 1);
  return 2;
}

int OptSettingsVersion(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  if (std::strcmp(value, "4.5") == 0) ctx.record->settings_version = 5;
  ctx.UseValue();
  return 2;
}

using SettingsFileService = int (*)(const char*, SettingsRecord*);

// Reading services give the number of lines read (0 failed); the writer
// gives 0 when written. Failures are reported by the services themselves
// and counted for the front end.
constexpr char kReadPipedDataHow[] =
    "save the data to a file and name that file (.gz and .bz2 files are read directly)";

constexpr char kNotSettingsFile[] =
    "not a settings file: its first line must begin with \"#Vel\" (xvltx -saveprefs FILE writes one to start from)";

int RunFileService(OptionContext& ctx, SettingsFileService hook, SettingsFileService standard,
                   bool is_writer) {
  const char* value = ctx.Value();
  if (value) {
    ctx.UseValue();
    errno = 0;
    int result = (hook ? hook : standard)(value, ctx.record);
    if (is_writer ? result != 0 : result == 0) {
      ++SettingsFileFailures;
      const int error = errno;
      ReportFailure(kExitSettings, is_writer ? "cannot write settings file" : "cannot read settings file",
                    value, error ? std::strerror(error) : kNotSettingsFile);
    }
  }
  return 2;
}

int OptSavePrefs(OptionContext& ctx) {
  // The command line's settings are saved once all of it is read, its logs
  // and the options after this one included.
  if (FromCommandLine(ctx)) {
    if (const char* value = ctx.Value()) {
      ctx.UseValue();
      PendingSettingsSave = value;
      PendingSettingsRecord = ctx.record;
    }
    return 2;
  }
  return RunFileService(ctx, gServices.save_settings, SaveSettingsFile, true);
}
int OptPrefsFile(OptionContext& ctx) {
  return RunFileService(ctx, gServices.read_profile, ReadProfileFile, false);
}
int OptSettingsFile(OptionContext& ctx) {
  return RunFileService(ctx, gServices.load_settings, LoadSettingsFile, false);
}
int OptIncludeSettings(OptionContext& ctx) {
  return RunFileService(ctx, gServices.include_settings, IncludeSettingsFile, false);
}

int OptConvertToW3C(OptionContext& ctx) {
  ctx.value_optional = true;
  const char* path = ctx.RestOfLine();
  if (path) {
    SetText(ctx.record->out, path);
    ctx.UseValue();
  }
  if (gServices.request_w3c_export) gServices.request_w3c_export(path ? ctx.record->out : nullptr);
  return 2;
}

// A log named from the web is one existing local file, never a pattern,
// URL or folder.
void AddLogName(const char* name, OptionCaller caller) {
  if (caller != kCallerWeb) {
    AddInputLogPattern(name);
  } else if (gServices.web_log_allowed && gServices.web_log_allowed(name)) {
    AddInputLog(name, gInputLogs.count);
  } else {
    ReportWarning("log refused from the web", name, "not an existing local log file");
  }
}

int OptLog(OptionContext& ctx) {
  if (const char* name = ctx.RestOfLine()) {
    // A settings file holds an FTP password in its stored form.
    AddLogName(ctx.raw_line ? DecodeFtpUrlPassword(name).c_str() : name, ctx.caller);
    ctx.UseValue();
  }
  return 2;
}

// The front end has applied these switches and marked them with '#'; their
// values are values, never logs or options.
int OptFrontEndValue(OptionContext& ctx) {
  if (ctx.Value()) ctx.UseValue();
  return 1;
}
int OptFrontEndPort(OptionContext& ctx) {
  if (StartsWithDigit(ctx.Value())) ctx.UseValue();
  return 1;
}

}  // namespace

// The token comes from a settings file (or XVLTX_ACCESS_TOKEN): on the
// command line every local account could read it in the process list.
int OptHttpToken(OptionContext& ctx) {
  if (const char* value = ctx.Value()) {
    ctx.UseValue();
    if (!ctx.raw_line) {
      ReportFailure(kExitSettings, "-access_token is not taken on the command line", nullptr,
                    "put it in a settings file or in XVLTX_ACCESS_TOKEN");
      return 1;
    }
    SetOptionText(ctx.record->http_token, value);
  }
  return 1;
}

namespace {

// Every "PDF..." option; the dispatch ends here.
int OptPDF(OptionContext& ctx) {
  ctx.stop_chains = true;
  const char* value = ctx.Value();
  const char* after = ctx.Value(2);
  if (value && after && after[0] == '#') {
    pdf_value_text = value;
  } else if (ctx.raw_line) {
    // A line without a value (an empty banner file, its blank trimmed by
    // the reader) has no value, not the previous option's.
    const char* blank = std::strpbrk(ctx.raw_line, " \t");
    pdf_value_text = blank ? blank + 1 : "";
    StripLineEnd(pdf_value_text);
  } else if (value) {
    // An argument is one value, as for every other option.
    pdf_value_text = value;
  } else {
    pdf_value_text.clear();
  }
  const std::string expected =
      ParsePDFSetting(ctx.name, &ctx.record->pdf, pdf_value_text.empty() ? nullptr : pdf_value_text.c_str());
  if (!expected.empty()) {
    // A settings file keeps working with the key's default; a mistyped
    // command line stops the run.
    if (ctx.raw_line && ctx.caller == kCallerLocal)
      // The settings-file reader tells it with the file and line.
      LastOptionWarning = std::string("bad value, default used (") + ctx.option + " " + pdf_value_text +
                          "): expected " + expected;
    else if (ctx.raw_line)
      ReportWarning((std::string("bad value for option ") + ctx.option).c_str(), pdf_value_text.c_str(),
                    ("expected " + expected).c_str());
    else
      RefuseOptionValue(ctx.option, pdf_value_text.c_str(), expected.c_str());
  }
  if (value) ctx.UseValue();
  return 1;
}

}  // namespace

int OptHtmlHead(OptionContext& ctx) {
  ctx.record->htmlhead[0] = '\0';
  blocks.head_on = 1;
  blocks.counter = 0;
  return 1;
}

int OptHtmlFoot(OptionContext& ctx) {
  ctx.record->htmlfoot[0] = '\0';
  blocks.foot_on = 1;
  blocks.counter = 0;
  return 1;
}

namespace {

int OptPath(OptionContext&) {
  blocks.path_on = 1;
  blocks.counter = 0;
  return 1;
}

int OptConvertToStreaming(OptionContext& ctx) {
  const char* file = ctx.Value();
  if (!file) {
    DebugPrintf("Parameter missing, please supply the filename");
    return 1;
  }
  ctx.UseValue();
  SettingsRecord* r = ctx.record;
  r->AnalysisMode = kAnalysisModeStreaming;
  SetDefaultReportSelection(*r);
  SetSummaryTemplate(r, "Streaming");
  errno = 0;
  int failed = (gServices.save_settings ? gServices.save_settings : SaveSettingsFile)(file, r);
  if (failed) {
    ++SettingsFileFailures;
    const int error = errno;
    ReportFailure(kExitSettings, "cannot write settings file", file, error ? std::strerror(error) : nullptr);
  }
  return 1;
}

int OptVersion(OptionContext&) {
  if (gServices.print_version) gServices.print_version();
  ExitProcess(0);
  return 1;
}

// The output levels: nothing, the important messages only, everything.
int OptOutputOff(OptionContext&) {
  OutputLevel = 0;
  return 1;
}
int OptOutputBrief(OptionContext&) {
  OutputLevel = 1;
  return 1;
}
int OptOutputFull(OptionContext&) {
  OutputLevel = 2;
  return 1;
}
int OptDebug(OptionContext&) {
  DebugLevel = 1;
  return 1;
}
int OptDebugPrint(OptionContext&) {
  DebugLevel = 2;
  return 1;
}
// The scheduler's crontab line passes it; it means nothing here.
int OptNoGui(OptionContext&) { return 1; }

}  // namespace

// ---- The chains -----------------------------------------------------------

// Analysis and report options.
const OptionEntry kFirstChain[] = {
    ROW("h", OptUsage),
    ROW("-help", OptUsage),
    ROW("help", OptUsage),
    ROW("?", OptUsage),
    NOT_WEB_ROW("debugarg", OptDebugArg),
    LOCAL_ROW("checkschedule", OptCheckSchedule),
    LOCAL_ROW("runschedule", OptRunSchedule),
    ROW("SettingsVersion:", OptSettingsVersion),
    LOCAL_ROW("saveprefs", OptSavePrefs),
    LOCAL_ROW("prefsfile", OptPrefsFile),
    LOCAL_ROW("p", OptPrefsFile),
    LOCAL_ROW("settingsfile", OptSettingsFile),
    LOCAL_ROW("r", OptSettingsFile),
    LOCAL_ROW("includesettings", OptIncludeSettings),
    ROW("convert_to_w3c", OptConvertToW3C),
    ROW("log", OptLog),
    ROW("l", OptLog),
    ROW("input", OptLog),
    {"PDF", OptPDF, nullptr, 3, true, false},
    END_ROWS,
};

// Processing, layout and display options.
const OptionEntry kSecondChain[] = {
    ROW("#dns_server", OptFrontEndValue),
    ROW("#dns_timeout", OptFrontEndValue),
    ROW("#dns_retries", OptFrontEndValue),
    ROW("#http", OptFrontEndPort),
    ROW("#crontab_program", OptFrontEndValue),
    ROW("#proxy_server", OptFrontEndValue),
    ROW("#proxy_username", OptFrontEndValue),
    ROW("#proxy_password", OptFrontEndValue),
    LOCAL_ROW("convert_to_streaming", OptConvertToStreaming),
    ROW("PATH", OptPath),
    LOCAL_ROW("ver", OptVersion),
    LOCAL_ROW("-version", OptVersion),
    LOCAL_ROW("V", OptVersion),
    ROW("q", OptOutputOff),
    ROW("quiet", OptOutputOff),
    ROW("q1", OptOutputBrief),
    ROW("q2", OptOutputFull),
    NOT_WEB_ROW("debug", OptDebug),
    NOT_WEB_ROW("debugprint", OptDebugPrint),
    ROW("nogui", OptNoGui),
    END_ROWS,
};

namespace {

int CountOf(const OptionContext& ctx, int row_uses) {
  int count = std::max(row_uses, 1 + ctx.used_values);
  return count < 1 ? 1 : count;
}

}  // namespace

bool PrefixMatches(const char* name, const OptionEntry& group) {
  return group.case_sensitive ? std::strncmp(name, group.name, group.prefix_length) == 0
                              : strncasecmp(name, group.name, group.prefix_length) == 0;
}

int LastOptionRefused = 0;

namespace {

// Options that read or write files or end the process stay with the
// local caller: the console and the web may not use them.
bool Refused(bool local_only, bool web_refused, const OptionContext& ctx) {
  if (!(local_only && ctx.caller != kCallerLocal) && !(web_refused && ctx.caller == kCallerWeb)) return false;
  LastOptionRefused = 1;
  ReportWarning(ctx.caller == kCallerConsole ? "option refused from the remote console" : "option refused from the web",
                ctx.option, "it reads or writes files or ends the process");
  return true;
}

int RunRow(const OptionEntry& row, OptionContext& ctx) {
  return Refused(row.local_only, row.web_refused, ctx) ? 1 : CountOf(ctx, row.handler(ctx));
}

// The options that set fields; true when the table knew the name. A name
// that only begins like a row's (dnsAmout, post_emialon) is unknown.
bool RunSettingTable(OptionContext& ctx, int* count) {
  const SettingRow* row = FindSettingRow(ctx.name);
  if (!row) return false;
  *count = Refused(row->flags & kSettingLocalOnly, row->flags & kSettingWebRefused, ctx)
               ? 1
               : CountOf(ctx, ApplySettingRow(*row, ctx));
  return true;
}

// Tries one chain; true when it knew the name, with the count in *count.
bool RunChain(const OptionEntry* chain, OptionContext& ctx, int* count) {
  for (const OptionEntry* entry = chain; entry->name; ++entry) {
    if (entry->prefix_length == 0 && !entry->handler) {
      if (entry->members && RunChain(entry->members, ctx, count)) return true;
      continue;
    }
    if (entry->prefix_length == 0) {
      if (!OptionNameIs(ctx.name, entry->name)) continue;
      *count = RunRow(*entry, ctx);
      return true;
    }
    if (!PrefixMatches(ctx.name, *entry)) continue;
    if (entry->handler) {
      *count = RunRow(*entry, ctx);
      return true;
    }
    // A captured name outside the group's rows is passed over silently.
    *count = 1;
    for (const OptionEntry* row = entry->members; row && row->name; ++row)
      if (OptionNameIs(ctx.name, row->name)) {
        *count = RunRow(*row, ctx);
        break;
      }
    return true;
  }
  return false;
}

// True when the line belonged to an open block.
bool ApplyBlocks(int argc, const char* const* argv, const char* raw_line, SettingsRecord* record) {
  if (blocks.head_on || blocks.foot_on) {
    if (raw_line[0] == '\n') ++blocks.counter;
    if (argc > 0 && argv[0] && std::strcmp(argv[0], "<HTMLEND>") == 0) blocks.counter = 3;
    if (blocks.counter > 1) {
      blocks.counter = 0;
      if (blocks.head_on)
        blocks.head_on = 0;
      else
        blocks.foot_on = 0;
    } else if (blocks.head_on) {
      AppendBlockLine(record->htmlhead, kHtmlHeadFill, raw_line);
    } else {
      AppendBlockLine(record->htmlfoot, kHtmlFootFill, raw_line);
    }
    return true;
  }
  if (blocks.path_on) {
    if (blocks.counter == 0) {
      SetText(blocks.staged_pattern, raw_line);
      blocks.counter = 1;
    } else {
      char pattern[sizeof blocks.staged_pattern];
      std::memcpy(pattern, blocks.staged_pattern, sizeof pattern);
      std::string path(raw_line);
      AddVhostPath(&record->vhostpath, pattern, path.data());
      blocks.counter = 0;
      blocks.path_on = 0;
    }
    return true;
  }
  return false;
}

bool PathIsThere(const char* word) {
  struct stat st;
  return ::stat(word, &st) == 0;
}

bool HasLogMarker(const char* word) {
  return std::strstr(word, ".log") || std::strstr(word, "_log") || std::strstr(word, ".gz") ||
         std::strstr(word, ".bz2") || strcasestr(word, ".zip");
}

// Whether a chain or the settings table knows the word as an option, as
// RunChain would find it (without running it).
bool ChainKnows(const OptionEntry* chain, const char* name) {
  for (const OptionEntry* entry = chain; entry->name; ++entry) {
    if (entry->prefix_length == 0 && !entry->handler) {
      if (entry->members && ChainKnows(entry->members, name)) return true;
    } else if (entry->prefix_length == 0 ? OptionNameIs(name, entry->name) : PrefixMatches(name, *entry)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// "-q" after "-o": a forgotten value, not a report named "-q".
bool IsOptionName(const char* word) {
  if (!IsOptionWord(word) || !std::isalpha(static_cast<unsigned char>(word[1]))) return false;
  return ChainKnows(kFirstChain, word + 1) || ChainKnows(kSecondChain, word + 1) || FindSettingRow(word + 1);
}

void RefuseOptionAsValue(const char* option, const char* value) {
  char what[160];
  std::snprintf(what, sizeof what, "option %s takes a value, not the option", option);
  char reason[200];
  std::snprintf(reason, sizeof reason, "give %s its value (see xvltx -h)", option);
  ReportFailure(kExitSettings, what, value, reason);
}

const char* OptionContext::RestOfLine() {
  if (!raw_line) return Value();
  const char* blank = std::strpbrk(raw_line, " \t");
  if (!blank) return nullptr;
  rest_buffer = blank + 1;
  StripLineEnd(rest_buffer);
  return rest_buffer.c_str();
}

bool OptionNumberInRange(const OptionContext& ctx, const char* value, long low, long high, long* out) {
  if (FromCommandLine(ctx) || FromWebForm(ctx)) return ReadOptionNumber(ctx.option, value, low, high, true, out);
  const long n = OptionNumber(value);
  if (n < low || n > high) {
    LastOptionValueBad = 1;
    return false;
  }
  if (out) *out = n;
  return true;
}

bool OptionNameIs(const char* name, const char* row_name) {
  for (; *name && *row_name; ++name, ++row_name)
    if (std::toupper(static_cast<unsigned char>(*name)) != std::toupper(static_cast<unsigned char>(*row_name)))
      return false;
  return *name == *row_name;
}

void ResetOptionBlocks() { blocks = OptionBlockState{}; }

int ParseSettingOption(int argc, const char* const* argv, const char* raw_line, int index,
                       SettingsRecord* record, OptionCaller caller) {
  LastOptionUnknown = 0;
  LastOptionValueBad = 0;
  LastOptionWarning.clear();
  ValueRefusal.clear();
  struct CallerScope {
    OptionCaller saved = DispatchCaller;
    ~CallerScope() { DispatchCaller = saved; }
  } scope;
  DispatchCaller = caller;
  if (!record || !argv) return 1;
  if (raw_line && ApplyBlocks(argc, argv, raw_line, record)) return 1;

  if (index < 0 || index >= argc) return 1;
  const char* option = argv[index];
  if (!option || !*option) return 1;

  char prefix = 0;
  const char* name = option;
  if (*name == '-' || *name == '+') prefix = *name++;
  // The command line is strict: every word is an option, its value or a log.
  const bool command_line = !raw_line && caller == kCallerLocal;
  if (std::isdigit(static_cast<unsigned char>(*name)) && !command_line) return 1;

  if (ArgEchoFlag) DebugPrintf("Checking arg (%s)\n", argv[0]);

  // "-" alone: standard input, which is read as no log (the data must be
  // read twice, for its format and then whole).
  if (command_line && std::strcmp(option, "-") == 0) {
    ReportFailure(kExitInput, "standard input is not read as a log", "-", kReadPipedDataHow);
    return 1;
  }

  // A value with a line break would add lines to a saved settings file: it
  // is refused (the mail text alone is written with its breaks escaped).
  if (!raw_line && !OptionNameIs(name, "post_emailmsg")) {
    const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
    if (std::strpbrk(option, "\r\n") || (value && std::strpbrk(value, "\r\n"))) {
      RefuseOptionValue(option, "(a value with a line break)", "a value on one line");
      return value ? 2 : 1;
    }
  }

  OptionContext ctx{argc, argv, raw_line, index, record, caller, option, name, prefix, 0, false, false, {}};
  int count = 1;
  bool known = RunChain(kFirstChain, ctx, &count);
  if (!ctx.stop_chains) {
    int second = 1;
    if (RunChain(kSecondChain, ctx, &second)) {
      known = true;
      count = std::max(count, second);
    }
  }
  if (!ctx.stop_chains && !known) known = RunSettingTable(ctx, &count);
  if (known) {
    if (command_line && count >= 2 && !ctx.value_optional && !ctx.Value())
      ReportFailure(kExitSettings, "option needs a value", option, "see xvltx -h");
    else if (FromWebForm(ctx) && count >= 2 && !ctx.value_optional && !ctx.Value() && !LastOptionRefused)
      NoteWebRefusal("needs a value");
    else if (command_line && ctx.used_values > 0 && IsOptionName(ctx.Value()))
      RefuseOptionAsValue(option, ctx.Value());
    return count;
  }
  LastOptionUnknown = 1;

  if (prefix && command_line) {
    ReportFailure(kExitSettings, "unknown option", option, "see xvltx -h");
  } else if (prefix) {
    // A settings-file reader names the file and line itself.
    if (OutputLevel != 0 && !raw_line) {
      std::printf("please try '%s -h' for a command syntax overview\n", argc > 0 && argv[0] ? argv[0] : "");
      std::printf("unknown option (%s)\n", option);
    }
  } else if (command_line && name[0] != '#' && std::strlen(name) < 2) {
    // Too short for a log name: a stray value, never passed over silently.
    ReportFailure(kExitSettings, "unexpected argument", option,
                  "not an option, an option's value or a log (see xvltx -h)");
  } else if (command_line && name[0] != '#') {
    // Whatever its name: a log that is not there is refused by name.
    AddLogName(name, caller);
  } else if (HasLogMarker(name) || (!raw_line && PathIsThere(name))) {
    // A bare word on the command line that names something on disk is a
    // log too; a folder or FIFO among them is refused when the run starts.
    AddLogName(name, caller);
  }
  return 1;
}

void SavePendingSettings() {
  if (PendingSettingsSave.empty()) return;
  const std::string path = PendingSettingsSave;
  PendingSettingsSave.clear();
  ActionOptionGiven = 1;
  errno = 0;
  SettingsRecord* record = PendingSettingsRecord ? PendingSettingsRecord : &gSettings;
  PendingSettingsRecord = nullptr;
  if ((gServices.save_settings ? gServices.save_settings : SaveSettingsFile)(path.c_str(), record) != 0) {
    ++SettingsFileFailures;
    const int error = errno;
    ReportFailure(kExitSettings, "cannot write settings file", path.c_str(), error ? std::strerror(error) : nullptr);
    return;
  }
  if (OutputLevel != 0) std::printf("settings saved to %s\n", path.c_str());
}
