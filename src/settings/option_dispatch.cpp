#include "settings/option_dispatch.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <algorithm>
#include <string>

#include "common/debuglog.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_handlers.h"
#include "settings/option_table.h"
#include "settings/settings_files.h"
#include "settings/settings_table.h"

namespace {
OptionServices gServices;
}  // namespace

void RegisterOptionServices(const OptionServices& services) { gServices = services; }
const OptionServices& RegisteredOptionServices() { return gServices; }

int ActionOptionGiven = 0;
std::string PendingSettingsSave;
SettingsRecord* PendingSettingsRecord = nullptr;

namespace {

std::string ShownValue(const char* value) { return !value ? "(none)" : *value ? value : "(empty)"; }

// The number of a value, with the loose form of settings-file lines unless
// `whole`: no number reads as 0.
bool NumberWithin(const char* value, long low, long high, bool whole, long* out) {
  char* end = nullptr;
  errno = 0;
  const long n = value ? std::strtol(value, &end, 10) : 0;
  const bool number = value && errno == 0 && (!whole || (end != value && *end == '\0'));
  if (!number || n < low || n > high) return false;
  if (out) *out = n;
  return true;
}

std::string NotANumberFrom(const char* value, long low, long high) {
  return ShownValue(value) + " is not a number from " + std::to_string(low) + " to " + std::to_string(high);
}

// A refusal for the web is told on its page, never as the server's failure.
void RefuseFor(OptionCaller caller, OptionOutcome& outcome, const char* option, const char* value,
               const char* expected) {
  if (caller == kCallerWeb) {
    outcome.Set(OptionStatus::kBadValue, ShownValue(value) + ": expected " + (expected ? expected : "another value"));
    return;
  }
  RefuseOptionValue(option, value, expected);
  outcome.Set(OptionStatus::kFailed);
}

}  // namespace

void RefuseOptionValue(const char* option, const char* value, const char* expected) {
  char what[160];
  std::snprintf(what, sizeof what, "bad value for option %s", option ? option : "");
  char reason[200];
  std::snprintf(reason, sizeof reason, "expected %s (see xvltx -h)", expected ? expected : "another value");
  ReportFailure(kExitSettings, what, value ? value : "(none)", reason);
}

bool ReadOptionNumber(const char* option, const char* value, long low, long high, bool whole, long* out) {
  if (NumberWithin(value, low, high, whole, out)) return true;
  char expected[96];
  std::snprintf(expected, sizeof expected, "a whole number from %ld to %ld", low, high);
  RefuseOptionValue(option, value, expected);
  return false;
}

void RefuseValue(OptionContext& ctx, const char* value, const char* expected) {
  RefuseFor(ctx.caller, ctx.outcome, ctx.option, value, expected);
}

bool OptionNumberInRange(OptionContext& ctx, const char* value, long low, long high, long* out) {
  if (FromWebForm(ctx)) {
    if (NumberWithin(value, low, high, true, out)) return true;
    ctx.outcome.Set(OptionStatus::kBadValue, NotANumberFrom(value, low, high));
    return false;
  }
  if (FromCommandLine(ctx)) {
    if (ReadOptionNumber(ctx.option, value, low, high, true, out)) return true;
    ctx.outcome.Set(OptionStatus::kFailed);
    return false;
  }
  const long n = OptionNumber(value);
  if (n < low || n > high) {
    ctx.outcome.Set(OptionStatus::kBadValue, NotANumberFrom(value, low, high));
    return false;
  }
  if (out) *out = n;
  return true;
}

// ---- The blocks ----------------------------------------------------------

namespace {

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

// True when the line belonged to an open block.
bool ApplyBlocks(OptionReader& blocks, int argc, const char* const* argv, const char* raw_line,
                 SettingsRecord* record) {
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
      SetOptionText(blocks.staged_pattern, raw_line);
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

}  // namespace

int OptHtmlHead(OptionContext& ctx) {
  ctx.record->htmlhead[0] = '\0';
  ctx.reader->head_on = 1;
  ctx.reader->counter = 0;
  return 1;
}

int OptHtmlFoot(OptionContext& ctx) {
  ctx.record->htmlfoot[0] = '\0';
  ctx.reader->foot_on = 1;
  ctx.reader->counter = 0;
  return 1;
}

int OptPath(OptionContext& ctx) {
  ctx.reader->path_on = 1;
  ctx.reader->counter = 0;
  return 1;
}

// ---- Dispatch ------------------------------------------------------------

namespace {

constexpr char kReadPipedDataHow[] =
    "save the data to a file and name that file (.gz and .bz2 files are read directly)";

int CountOf(const OptionContext& ctx, int row_uses) {
  int count = std::max(row_uses, 1 + ctx.used_values);
  return count < 1 ? 1 : count;
}

// Options that read or write files or end the process stay with the
// local caller: the console and the web may not use them.
bool Refused(const SettingRow& row, OptionContext& ctx) {
  const bool local_only = row.flags & kSettingLocalOnly;
  const bool web_refused = row.flags & kSettingWebRefused;
  if (!(local_only && ctx.caller != kCallerLocal) && !(web_refused && ctx.caller == kCallerWeb)) return false;
  ctx.outcome.Set(OptionStatus::kRefused);
  ReportWarning(ctx.caller == kCallerConsole ? "option refused from the remote console" : "option refused from the web",
                ctx.option, "it reads or writes files or ends the process");
  return true;
}

bool PathIsThere(const char* word) {
  struct stat st;
  return ::stat(word, &st) == 0;
}

bool HasLogMarker(const char* word) {
  return std::strstr(word, ".log") || std::strstr(word, "_log") || std::strstr(word, ".gz") ||
         std::strstr(word, ".bz2") || strcasestr(word, ".zip");
}

// A word no row answers: refused on the command line, where it is no log;
// a log where it names one.
void TakeUnknownWord(const OptionContext& ctx, bool command_line) {
  const char* option = ctx.option;
  const char* name = ctx.name;
  if (ctx.prefix && command_line) {
    ReportFailure(kExitSettings, "unknown option", option, "see xvltx -h");
  } else if (ctx.prefix) {
    // A settings-file reader names the file and line itself.
    if (OutputLevel != 0 && !ctx.raw_line) {
      std::printf("please try '%s -h' for a command syntax overview\n",
                  ctx.argc > 0 && ctx.argv[0] ? ctx.argv[0] : "");
      std::printf("unknown option (%s)\n", option);
    }
  } else if (command_line && name[0] != '#' && std::strlen(name) < 2) {
    // Too short for a log name: a stray value, never passed over silently.
    ReportFailure(kExitSettings, "unexpected argument", option,
                  "not an option, an option's value or a log (see xvltx -h)");
  } else if (command_line && name[0] != '#') {
    // Whatever its name: a log that is not there is refused by name.
    AddOptionLog(name, ctx.caller);
  } else if (HasLogMarker(name) || (!ctx.raw_line && PathIsThere(name))) {
    // A bare word on the command line that names something on disk is a
    // log too; a folder or FIFO among them is refused when the run starts.
    AddOptionLog(name, ctx.caller);
  }
}

}  // namespace

// A log named from the web is one existing local file, never a pattern,
// URL or folder.
void AddOptionLog(const char* name, OptionCaller caller) {
  if (caller != kCallerWeb) {
    AddInputLogPattern(name);
  } else if (gServices.web_log_allowed && gServices.web_log_allowed(name)) {
    AddInputLog(name, gInputLogs.count);
  } else {
    ReportWarning("log refused from the web", name, "not an existing local log file");
  }
}

// "-q" after "-o": a forgotten value, not a report named "-q".
bool IsOptionName(const char* word) {
  if (!IsOptionWord(word) || !std::isalpha(static_cast<unsigned char>(word[1]))) return false;
  return FindSettingRow(word + 1) != nullptr;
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

bool OptionNameIs(const char* name, const char* row_name) {
  for (; *name && *row_name; ++name, ++row_name)
    if (std::toupper(static_cast<unsigned char>(*name)) != std::toupper(static_cast<unsigned char>(*row_name)))
      return false;
  return *name == *row_name;
}

OptionOutcome ParseSettingOption(OptionReader& reader, int argc, const char* const* argv, const char* raw_line,
                                 int index, SettingsRecord* record, OptionCaller caller) {
  OptionOutcome outcome;
  if (!record || !argv) return outcome;
  if (raw_line && ApplyBlocks(reader, argc, argv, raw_line, record)) {
    if (reader.BlockOpen()) outcome.status = OptionStatus::kMoreLines;
    return outcome;
  }

  if (index < 0 || index >= argc) return outcome;
  const char* option = argv[index];
  if (!option || !*option) return outcome;

  char prefix = 0;
  const char* name = option;
  if (*name == '-' || *name == '+') prefix = *name++;
  // The command line is strict: every word is an option, its value or a log.
  const bool command_line = !raw_line && caller == kCallerLocal;
  if (std::isdigit(static_cast<unsigned char>(*name)) && !command_line) return outcome;

  if (ArgEchoFlag) DebugPrintf("Checking arg (%s)\n", argv[0]);

  // "-" alone: standard input, which is read as no log (the data must be
  // read twice, for its format and then whole).
  if (command_line && std::strcmp(option, "-") == 0) {
    ReportFailure(kExitInput, "standard input is not read as a log", "-", kReadPipedDataHow);
    outcome.status = OptionStatus::kFailed;
    return outcome;
  }

  // A value with a line break would add lines to a saved settings file: it
  // is refused (the mail text alone is written with its breaks escaped).
  if (!raw_line && !OptionNameIs(name, "post_emailmsg")) {
    const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
    if (std::strpbrk(option, "\r\n") || (value && std::strpbrk(value, "\r\n"))) {
      RefuseFor(caller, outcome, option, "(a value with a line break)", "a value on one line");
      outcome.used = value ? 2 : 1;
      return outcome;
    }
  }

  OptionContext ctx{argc, argv, raw_line, index, record, caller, &reader, option, name, prefix, 0, false, {}, {}};
  // A name that only begins like a row's (dnsAmout, post_emialon) is unknown.
  const SettingRow* row = FindSettingRow(name);
  if (!row) {
    TakeUnknownWord(ctx, command_line);
    ctx.outcome.Set(OptionStatus::kUnknown);
    return ctx.outcome;
  }
  const bool block_was_open = reader.BlockOpen();
  const int count = Refused(*row, ctx) ? 1 : CountOf(ctx, ApplySettingRow(*row, ctx));
  ctx.outcome.used = count;
  if (command_line && count >= 2 && !ctx.value_optional && !ctx.Value()) {
    ReportFailure(kExitSettings, "option needs a value", option, "see xvltx -h");
    ctx.outcome.Set(OptionStatus::kFailed);
  } else if (FromWebForm(ctx) && count >= 2 && !ctx.value_optional && !ctx.Value() &&
             ctx.outcome.status != OptionStatus::kRefused) {
    ctx.outcome.Set(OptionStatus::kBadValue, "needs a value");
  } else if (command_line && ctx.used_values > 0 && IsOptionName(ctx.Value())) {
    RefuseOptionAsValue(option, ctx.Value());
    ctx.outcome.Set(OptionStatus::kFailed);
  }
  if (!block_was_open && reader.BlockOpen()) ctx.outcome.Set(OptionStatus::kMoreLines);
  return ctx.outcome;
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
