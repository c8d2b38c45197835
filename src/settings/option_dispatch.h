// The one entry point of every option: command-line arguments, settings-file
// lines, console lines and /savesettings.cgi pairs share one syntax.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/state.h"
#include "settings/settings_record.h"

// Who hands the option over; the console and the web are refused options
// that read or write files or end the process.
enum OptionCaller {
  kCallerLocal = 0,  // command line or settings file
  kCallerConsole = 1,
  kCallerWeb = 2,
};

// What one source of options (a settings file, the command line, the
// console) carries from one line to the next: the header, footer or path
// block that a line opened takes the raw lines after it. Whoever reads the
// source owns one and hands it to every ParseSettingOption of it; a new
// one has every block closed.
struct OptionReader {
  int head_on = 0;
  int foot_on = 0;
  int path_on = 0;
  int counter = 0;  // header and footer: empty lines met; path: lines taken
  char staged_pattern[128] = {};  // a path block's first line

  bool BlockOpen() const { return head_on || foot_on || path_on; }
};

// What became of one option.
enum class OptionStatus : uint8_t {
  kApplied,    // known and taken
  kMoreLines,  // it opened a block, or went into one that is still open
  kUnknown,    // no row answers the name (a bare word may have been taken as a log)
  kBadValue,   // its value was refused and the setting kept; the caller tells `reason`
  kDefaulted,  // a settings-file value the key cannot take: the key's default was used
  kRefused,    // the caller may not use it (already told as a warning)
  kFailed,     // refused and already told as a failure: the exit status says so
};

struct OptionOutcome {
  OptionStatus status = OptionStatus::kApplied;
  int used = 1;  // arguments it took, at least 1: the command line skips them
  // kBadValue: why ("-5 is not a number from 0 to 10000"); kDefaulted: what
  // the settings-file reader tells with the file and line.
  std::string reason;

  // The first thing to tell stays: a later refusal of the same option
  // does not replace it.
  void Set(OptionStatus what, std::string why = {}) {
    if (status != OptionStatus::kApplied) return;
    status = what;
    reason = std::move(why);
  }
};

// Applies the option at argv[index] to the record. raw_line is the whole
// line for settings-file and console lines, nullptr otherwise.
OptionOutcome ParseSettingOption(OptionReader& reader, int argc, const char* const* argv, const char* raw_line,
                                 int index, SettingsRecord* record, OptionCaller caller);

// Set by -h and -checkschedule, which ask for that and not for a report run
// (the program runs none without logs).
extern int ActionOptionGiven;
// Whether a word names an option ("-q" after "-o": a forgotten value, not a
// report named "-q"); a negative number or "-" alone is none.
bool IsOptionName(const char* word);
// Refuses such a value, naming the option and the word (status 1).
void RefuseOptionAsValue(const char* option, const char* value);

// The file -saveprefs named on the command line, saved once the whole
// command line is read (SavePendingSettings); empty without one.
extern std::string PendingSettingsSave;
extern SettingsRecord* PendingSettingsRecord;  // the record it saves
// Saves it: "settings saved to FILE" on standard output, or the failure
// told with status 1. A command line that only saves settings is no run.
void SavePendingSettings();

// Tells that an option was given a value it cannot take ("expected" says
// what it takes) and makes the exit status 1; the option keeps its value.
// (Option handlers refuse through RefuseValue, which also serves the web.)
void RefuseOptionValue(const char* option, const char* value, const char* expected);

// Reads the number value of an option whose values run from `low` to
// `high`. With `whole` the text must be a whole number and nothing else
// (the command line); otherwise its leading number counts, 0 when there is
// none (settings-file lines). False, told as RefuseOptionValue does, when it is no number or
// lies outside the range; *out is then left as it was.
bool ReadOptionNumber(const char* option, const char* value, long low, long high, bool whole, long* out);

// Services of the layers above that some options call, handed in once at
// start-up: main registers the whole record (RegisterOptionServices) before
// it reads any option, and nothing changes it afterwards (tests register
// their own). An unset schedule, version or W3C service makes its option do
// nothing (runschedule then ends the process as failed); unset
// settings-file services use the readers and the writer of
// settings/settings_files.h.
struct OptionServices {
  void (*check_schedules)() = nullptr;    // read the schedules, run a due one
  // Reads the schedules and runs schedule `number`: 1 done, 0 when it is
  // missing or failed (the process then ends with status 1).
  int (*run_schedule)(int number) = nullptr;
  void (*print_version)() = nullptr;
  // The next run writes a W3C log, under `name` when one is given.
  void (*request_w3c_export)(const char* name) = nullptr;
  int (*read_profile)(const char* path, SettingsRecord* record) = nullptr;
  int (*load_settings)(const char* path, SettingsRecord* record) = nullptr;
  int (*include_settings)(const char* path, SettingsRecord* record) = nullptr;
  int (*save_settings)(const char* path, SettingsRecord* record) = nullptr;
  void (*exit_process)(int status) = nullptr;  // default: std::exit
  // Whether a log named from the web may be read (an existing local
  // regular file below the server's start folders); unset: no log is
  // taken from the web.
  bool (*web_log_allowed)(const char* name) = nullptr;
};
void RegisterOptionServices(const OptionServices& services);
const OptionServices& RegisteredOptionServices();
