#include "settings/option_dispatch.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <string>

#include "common/debuglog.h"
#include "common/numbers.h"
#include "settings/input_logs.h"
#include "settings/option_table.h"
#include "settings/report_catalogue.h"
#include "settings/usage_text.h"

OptionHooks gOptionHooks;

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

// The value text of the last PDF option; a raw line without a blank keeps it.
std::string pdf_value_text;

void ExitProcess(int status) {
  if (gOptionHooks.exit_process)
    gOptionHooks.exit_process(status);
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
  std::snprintf(field, N, "%s", text ? text : "");
}

bool StartsWithDigit(const char* text) { return text && std::isdigit(static_cast<unsigned char>(*text)); }

// ---- Options that act at once -------------------------------------------

int OptUsage(OptionContext&) {
  PrintUsageText();
  return 1;
}

int OptDebugArg(OptionContext&) {
  ArgEchoFlag = 1;
  DebugLevel = 1;
  return 1;
}

int OptCheckSchedule(OptionContext&) {
  if (gOptionHooks.check_schedules) gOptionHooks.check_schedules();
  return 1;
}

int OptRunSchedule(OptionContext& ctx) {
  // Without its number the option names no schedule and does nothing.
  const char* value = ctx.Value();
  if (!StartsWithDigit(value)) return 1;
  ctx.UseValue();
  if (gOptionHooks.run_schedule) gOptionHooks.run_schedule(std::atoi(value));
  ExitProcess(0);
  return 2;
}

int OptSettingsVersion(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  if (std::strcmp(value, "4.5") == 0) ctx.record->settings_version = 5;
  ctx.UseValue();
  return 2;
}

int RunFileHook(OptionContext& ctx, int (*hook)(const char*, SettingsRecord*)) {
  const char* value = ctx.Value();
  if (value) {
    ctx.UseValue();
    if (hook) hook(value, ctx.record);
  }
  return 2;
}

int OptSavePrefs(OptionContext& ctx) { return RunFileHook(ctx, gOptionHooks.save_settings); }
int OptPrefsFile(OptionContext& ctx) { return RunFileHook(ctx, gOptionHooks.read_profile); }
int OptSettingsFile(OptionContext& ctx) { return RunFileHook(ctx, gOptionHooks.load_settings); }
int OptIncludeSettings(OptionContext& ctx) { return RunFileHook(ctx, gOptionHooks.include_settings); }

int OptConvertToW3C(OptionContext& ctx) {
  if (gOptionHooks.request_w3c_export) gOptionHooks.request_w3c_export();
  if (const char* path = ctx.RestOfLine()) {
    SetText(ctx.record->out, path);
    ctx.UseValue();
  }
  return 2;
}

int OptLog(OptionContext& ctx) {
  if (const char* name = ctx.RestOfLine()) {
    AddInputLogPattern(name);
    ctx.UseValue();
  }
  return 2;
}

// Every "PDF..." option; the dispatch ends here.
int OptPDF(OptionContext& ctx) {
  ctx.stop_chains = true;
  const char* value = ctx.Value();
  const char* after = ctx.Value(2);
  if (value && after && after[0] == '#') {
    pdf_value_text = value;
  } else if (ctx.raw_line) {
    const char* blank = std::strpbrk(ctx.raw_line, " \t");
    if (blank) {
      pdf_value_text = blank + 1;
      StripLineEnd(pdf_value_text);
    }
  } else if (value) {
    pdf_value_text.clear();
    for (int k = 1; ctx.Value(k) && ctx.Value(k)[0] != '#'; ++k) {
      if (k > 1) pdf_value_text += ' ';
      pdf_value_text += ctx.Value(k);
    }
  } else {
    pdf_value_text.clear();
  }
  ParsePDFSetting(ctx.name, &ctx.record->pdf, pdf_value_text.empty() ? nullptr : pdf_value_text.c_str());
  if (value) ctx.UseValue();
  return 1;
}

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
  r->AnalysisMode = 3;
  SetDefaultReportSelection(*r);
  SetSummaryTemplate(r, "Streaming");
  if (gOptionHooks.save_settings) gOptionHooks.save_settings(file, r);
  return 1;
}

int OptVersion(OptionContext&) {
  if (gOptionHooks.print_version) gOptionHooks.print_version();
  ExitProcess(0);
  return 1;
}

int OptQuiet(OptionContext&) {
  OutputLevel = 0;
  return 1;
}
int OptQuiet1(OptionContext&) {
  OutputLevel = 1;
  return 1;
}
int OptQuiet2(OptionContext&) {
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

// ---- Options that set fields --------------------------------------------

// Minutes without a hit that end a session, kept within the field's range.
int OptSessionTime(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  long minutes = std::strtol(value, nullptr, 10);
  ctx.record->sessiontime = static_cast<int8_t>(std::clamp(minutes, 1L, 127L));
  ctx.UseValue();
  return 1;
}

int OptRemoteLoginPort(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  int digits = 0;
  int port = ParseDecimalCount(value, &digits);
  // A number that is no port leaves the setting.
  if (digits > 0 && digits <= 5 && port >= 0 && port <= 65535) ctx.record->remotelogin_port = static_cast<uint16_t>(port);
  return 1;
}

// ---- The chains -----------------------------------------------------------

#define ROW(n, h) {n, h, nullptr, 0, false}
#define GROUP(p, members) {p, nullptr, members, sizeof(p) - 1, false}
#define END_ROWS {nullptr, nullptr, nullptr, 0, false}

const OptionEntry kBillingSetupOptions[] = {END_ROWS};
const OptionEntry kDnsOptions[] = {END_ROWS};
const OptionEntry kDnrOptions[] = {END_ROWS};

// Analysis and report options.
const OptionEntry kFirstChain[] = {
    ROW("h", OptUsage),
    ROW("-help", OptUsage),
    ROW("help", OptUsage),
    ROW("?", OptUsage),
    ROW("debugarg", OptDebugArg),
    ROW("checkschedule", OptCheckSchedule),
    ROW("runschedule", OptRunSchedule),
    ROW("SettingsVersion:", OptSettingsVersion),
    GROUP("billingsetup_", kBillingSetupOptions),
    ROW("saveprefs", OptSavePrefs),
    ROW("prefsfile", OptPrefsFile),
    ROW("p", OptPrefsFile),
    ROW("settingsfile", OptSettingsFile),
    ROW("r", OptSettingsFile),
    ROW("includesettings", OptIncludeSettings),
    ROW("convert_to_w3c", OptConvertToW3C),
    ROW("log", OptLog),
    ROW("l", OptLog),
    ROW("input", OptLog),
    {"PDF", OptPDF, nullptr, 3, true},
    GROUP("dns", kDnsOptions),
    GROUP("dnr", kDnrOptions),
    ROW("sessiontime", OptSessionTime),
    END_ROWS,
};

const OptionEntry kPreprocOptions[] = {END_ROWS};
const OptionEntry kPostprocOptions[] = {END_ROWS};
const OptionEntry kPostOptions[] = {END_ROWS};

// Processing, layout and display options.
const OptionEntry kSecondChain[] = {
    GROUP("preproc_", kPreprocOptions),
    GROUP("postproc_", kPostprocOptions),
    GROUP("post_", kPostOptions),
    ROW("remotelogin_port", OptRemoteLoginPort),
    ROW("convert_to_streaming", OptConvertToStreaming),
    ROW("PATH", OptPath),
    ROW("htmlhead", OptHtmlHead),
    ROW("htmlfoot", OptHtmlFoot),
    ROW("ver", OptVersion),
    ROW("-version", OptVersion),
    ROW("q", OptQuiet),
    ROW("quiet", OptQuiet),
    ROW("q1", OptQuiet1),
    ROW("q2", OptQuiet2),
    ROW("debug", OptDebug),
    ROW("debugprint", OptDebugPrint),
    ROW("nogui", OptNoGui),
    END_ROWS,
};

#undef ROW
#undef GROUP
#undef END_ROWS

int CountOf(const OptionContext& ctx, int row_uses) {
  int count = std::max(row_uses, 1 + ctx.used_values);
  return count < 1 ? 1 : count;
}

bool PrefixMatches(const char* name, const OptionEntry& group) {
  return group.case_sensitive ? std::strncmp(name, group.name, group.prefix_length) == 0
                              : strncasecmp(name, group.name, group.prefix_length) == 0;
}

// Tries one chain; true when it knew the name, with the count in *count.
bool RunChain(const OptionEntry* chain, OptionContext& ctx, int* count) {
  for (const OptionEntry* entry = chain; entry->name; ++entry) {
    if (entry->prefix_length == 0) {
      if (!OptionNameIs(ctx.name, entry->name)) continue;
      *count = CountOf(ctx, entry->handler(ctx));
      return true;
    }
    if (!PrefixMatches(ctx.name, *entry)) continue;
    if (entry->handler) {
      *count = CountOf(ctx, entry->handler(ctx));
      return true;
    }
    // A captured name outside the group's rows is passed over silently.
    *count = 1;
    for (const OptionEntry* row = entry->members; row && row->name; ++row)
      if (OptionNameIs(ctx.name, row->name)) {
        *count = CountOf(ctx, row->handler(ctx));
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

bool HasLogMarker(const char* word) {
  return std::strstr(word, ".log") || std::strstr(word, "_log") || std::strstr(word, ".gz") ||
         std::strstr(word, ".bz2");
}

}  // namespace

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

void ResetOptionBlocks() { blocks = OptionBlockState{}; }

int ParseSettingOption(int argc, const char* const* argv, const char* raw_line, int index,
                       SettingsRecord* record, OptionCaller caller) {
  if (!record || !argv) return 1;
  if (raw_line && ApplyBlocks(argc, argv, raw_line, record)) return 1;

  if (index < 0 || index >= argc) return 1;
  const char* option = argv[index];
  if (!option || !*option) return 1;

  char prefix = 0;
  const char* name = option;
  if (*name == '-' || *name == '+') prefix = *name++;
  if (std::isdigit(static_cast<unsigned char>(*name))) return 1;

  if (ArgEchoFlag) DebugPrintf("Checking arg (%s)\n", argv[0]);

  OptionContext ctx{argc, argv, raw_line, index, record, caller, option, name, prefix, 0, false, {}};
  int count = 1;
  bool known = RunChain(kFirstChain, ctx, &count);
  if (!ctx.stop_chains) {
    int second = 1;
    if (RunChain(kSecondChain, ctx, &second)) {
      known = true;
      count = std::max(count, second);
    }
  }
  if (known) return count;

  if (prefix) {
    if (OutputLevel != 0) {
      std::printf("please try '%s -h' for a command syntax overview\n", argc > 0 && argv[0] ? argv[0] : "");
      std::printf("unknown option (%s)\n", option);
    }
  } else if (HasLogMarker(name)) {
    AddInputLogPattern(name);
  }
  return 1;
}
