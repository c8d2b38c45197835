// The options that act rather than set a field: usage, schedules, settings
// files, logs, conversions, the version, the output levels and the PDF
// keys. Their rows are in settings_table.cpp.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/debuglog.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_handlers.h"
#include "settings/pdf_settings.h"
#include "settings/report_catalogue.h"
#include "settings/settings_files.h"
#include "settings/usage_text.h"

namespace {

void ExitProcess(int status) {
  const OptionServices& services = RegisteredOptionServices();
  if (services.exit_process)
    services.exit_process(status);
  else
    std::exit(status);
}

void StripLineEnd(std::string& text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

using SettingsFileService = int (*)(const char*, SettingsRecord*);

constexpr char kNotSettingsFile[] =
    "not a settings file: its first line must begin with \"#Vel\" (xvltx -saveprefs FILE writes one to start from)";

// Reading services give the number of lines read (0 failed); the writer
// gives 0 when written. Failures are reported by the services themselves
// and counted for the front end.
int RunFileService(OptionContext& ctx, SettingsFileService hook, SettingsFileService standard, bool is_writer) {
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
      ctx.outcome.Set(OptionStatus::kFailed);
    }
  }
  return 2;
}

}  // namespace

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
  if (const auto check = RegisteredOptionServices().check_schedules) check();
  return 1;
}

// Runs one schedule and ends the process; a missing number, a missing
// schedule or a failed run end it with status 1.
int OptRunSchedule(OptionContext& ctx) {
  const char* value = ctx.Value();
  int done = 0;
  if (StartsWithDigit(value)) {
    ctx.UseValue();
    if (const auto run = RegisteredOptionServices().run_schedule) done = run(std::atoi(value));
    if (!done) ReportFailure(kExitSettings, "cannot run schedule", value, nullptr);
  } else {
    RefuseValue(ctx, value, "the number of a schedule");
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
  return RunFileService(ctx, RegisteredOptionServices().save_settings, SaveSettingsFile, true);
}
int OptPrefsFile(OptionContext& ctx) {
  return RunFileService(ctx, RegisteredOptionServices().read_profile, ReadProfileFile, false);
}
int OptSettingsFile(OptionContext& ctx) {
  return RunFileService(ctx, RegisteredOptionServices().load_settings, LoadSettingsFile, false);
}
int OptIncludeSettings(OptionContext& ctx) {
  return RunFileService(ctx, RegisteredOptionServices().include_settings, IncludeSettingsFile, false);
}

int OptConvertToW3C(OptionContext& ctx) {
  ctx.value_optional = true;
  const char* path = ctx.RestOfLine();
  if (path) {
    SetOptionText(ctx.record->out, path);
    ctx.UseValue();
  }
  if (const auto request = RegisteredOptionServices().request_w3c_export) request(path ? ctx.record->out : nullptr);
  return 2;
}

int OptLog(OptionContext& ctx) {
  if (const char* name = ctx.RestOfLine()) {
    // A settings file holds an FTP password in its stored form.
    AddOptionLog(ctx.raw_line ? DecodeFtpUrlPassword(name).c_str() : name, ctx.caller);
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

// The token comes from a settings file (or XVLTX_ACCESS_TOKEN): on the
// command line every local account could read it in the process list.
int OptHttpToken(OptionContext& ctx) {
  if (const char* value = ctx.Value()) {
    ctx.UseValue();
    if (!ctx.raw_line) {
      ReportFailure(kExitSettings, "-access_token is not taken on the command line", nullptr,
                    "put it in a settings file or in XVLTX_ACCESS_TOKEN");
      ctx.outcome.Set(OptionStatus::kFailed);
      return 1;
    }
    SetOptionText(ctx.record->http_token, value);
  }
  return 1;
}

// Every "PDF..." option.
int OptPDF(OptionContext& ctx) {
  const char* value = ctx.Value();
  const char* after = ctx.Value(2);
  std::string text;
  if (value && after && after[0] == '#') {
    text = value;
  } else if (ctx.raw_line) {
    // A line without a value (an empty banner file, its blank trimmed by
    // the reader) has no value, not the previous option's.
    const char* blank = std::strpbrk(ctx.raw_line, " \t");
    text = blank ? blank + 1 : "";
    StripLineEnd(text);
  } else if (value) {
    // An argument is one value, as for every other option.
    text = value;
  }
  const std::string expected = ParsePDFSetting(ctx.name, &ctx.record->pdf, text.empty() ? nullptr : text.c_str());
  if (!expected.empty()) {
    // A settings file keeps working with the key's default; a mistyped
    // command line stops the run.
    if (ctx.raw_line && ctx.caller == kCallerLocal) {
      // The settings-file reader tells it with the file and line.
      ctx.outcome.Set(OptionStatus::kDefaulted,
                      std::string("bad value, default used (") + ctx.option + " " + text + "): expected " + expected);
    } else if (ctx.raw_line) {
      ReportWarning((std::string("bad value for option ") + ctx.option).c_str(), text.c_str(),
                    ("expected " + expected).c_str());
    } else {
      RefuseValue(ctx, text.c_str(), expected.c_str());
    }
  }
  if (value) ctx.UseValue();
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
  const auto save = RegisteredOptionServices().save_settings;
  int failed = (save ? save : SaveSettingsFile)(file, r);
  if (failed) {
    ++SettingsFileFailures;
    const int error = errno;
    ReportFailure(kExitSettings, "cannot write settings file", file, error ? std::strerror(error) : nullptr);
    ctx.outcome.Set(OptionStatus::kFailed);
  }
  return 1;
}

int OptVersion(OptionContext&) {
  if (const auto print = RegisteredOptionServices().print_version) print();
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
