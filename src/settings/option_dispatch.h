// The one entry point of every option: command-line arguments, settings-file
// lines, console lines and /savesettings.cgi pairs share one syntax.
// Process-wide state: the header, footer and path blocks (not reentrant).
#pragma once

#include <string>

#include "common/state.h"
#include "settings/settings_record.h"

// Who hands the option over; the console and the web are refused options
// that read or write files or end the process.
enum OptionCaller {
  kCallerLocal = 0,  // command line or settings file
  kCallerConsole = 1,
  kCallerWeb = 2,
};

// Applies the option at argv[index] to the record and returns the number of
// arguments it used, at least 1. raw_line is the whole line for settings-file
// and console lines, nullptr otherwise.
int ParseSettingOption(int argc, const char* const* argv, const char* raw_line, int index,
                       SettingsRecord* record, OptionCaller caller);

// Set by -h and -checkschedule, which ask for that and not for a report run
// (the program runs none without logs); LastOptionUnknown when the last
// ParseSettingOption met an option it does not know.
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
extern int LastOptionUnknown;
// Set (never cleared here: the caller clears it) when an option was refused
// to its caller, the console or the web.
extern int LastOptionRefused;
// Set when the last ParseSettingOption of a line met a number value out of
// its option's range (the line was not applied).
extern int LastOptionValueBad;
// What the last ParseSettingOption of a settings-file line has to tell
// about a value it replaced by the key's default ("" when nothing); the
// reader tells it with the file and line.
extern std::string LastOptionWarning;

// Tells that an option was given a value it cannot take ("expected" says
// what it takes) and makes the exit status 1; the option keeps its value.
// A pair from the web is refused the same way, but told on its page: the
// reason goes to LastOptionValueRefusal and LastOptionValueBad is set.
void RefuseOptionValue(const char* option, const char* value, const char* expected);

// Why the last ParseSettingOption of this thread refused a web pair's value
// ("-5 is not a number from 0 to 10000"); empty when it refused none.
const std::string& LastOptionValueRefusal();

// Reads the number value of an option whose values run from `low` to
// `high`. With `whole` the text must be a whole number and nothing else
// (the command line); otherwise its leading number counts, 0 when there is
// none (settings-file lines). False, told as RefuseOptionValue does, when it is no number or
// lies outside the range; *out is then left as it was.
bool ReadOptionNumber(const char* option, const char* value, long low, long high, bool whole, long* out);

// Closes the header, footer and path blocks; every reader calls it when it
// starts and when it ends.
void ResetOptionBlocks();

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
