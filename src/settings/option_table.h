// What an option's handler is handed: the arguments, where they come
// from, and the outcome it fills. The options themselves are rows of the
// one option table (settings_table.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "settings/option_dispatch.h"

struct SettingRow;

struct OptionContext {
  int argc;
  const char* const* argv;
  const char* raw_line;  // nullptr for the command line and web pairs
  int index;
  SettingsRecord* record;
  OptionCaller caller;
  OptionReader* reader;  // the source's blocks
  const char* option;  // the whole argument, prefix included
  const char* name;    // without its '-' or '+'
  char prefix;         // '-', '+' or 0
  int used_values = 0;       // values taken, see UseValue
  bool value_optional = false;  // set by options whose value may be left out
  OptionOutcome outcome;     // what the caller is told; handlers set its status

  // The k-th argument after the option, nullptr past the list.
  const char* Value(int k = 1) const {
    return index + k < argc && index + k >= 0 ? argv[index + k] : nullptr;
  }
  // Marks the first k values as taken, so the command line skips them.
  void UseValue(int k = 1) {
    if (k > used_values) used_values = k;
  }
  // A rest-of-line value: the raw line after its first blank without its
  // line end, else the next argument; nullptr when there is none.
  const char* RestOfLine();

  std::string rest_buffer;  // holds the last RestOfLine text
  const SettingRow* row = nullptr;  // the settings-table row being applied
};

// Returns the number of arguments the option's table row gives.
using OptionHandler = int (*)(OptionContext& ctx);

// Copies a text into a fixed field, cut to the field.
template <size_t N>
void SetOptionText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text ? text : "");
}

inline bool StartsWithDigit(const char* text) {
  return text && *text >= '0' && *text <= '9';
}

// Standard decimal conversion: leading blanks and a sign, 0 for no number.
long OptionNumber(const char* text);

// True for the command line, which is strict: a mistake stops the run.
inline bool FromCommandLine(const OptionContext& ctx) { return !ctx.raw_line && ctx.caller == kCallerLocal; }
// True for a pair of the web's "Save settings": its values are held to the
// command line's checks, and a refusal is told on the page.
inline bool FromWebForm(const OptionContext& ctx) { return !ctx.raw_line && ctx.caller == kCallerWeb; }

// Refuses the option's value ("expected" says what it takes): the command
// line and a settings file tell it as a failure (RefuseOptionValue), the
// web's pair is refused on its page (outcome kBadValue with the reason).
void RefuseValue(OptionContext& ctx, const char* value, const char* expected);

// The option's number value within low..high. The command line and the
// web form refuse anything else (as RefuseValue does); a settings-file or
// console line leaves the setting as it was, outcome kBadValue (the
// settings-file reader tells it with the file and line).
bool OptionNumberInRange(OptionContext& ctx, const char* value, long low, long high, long* out);

// Adds a log named by an option or a bare word; one from the web must be
// an existing local file the server allows, never a pattern or URL.
void AddOptionLog(const char* name, OptionCaller caller);

// Whether a value may be the option's own rather than the next option.
inline bool IsOptionWord(const char* text) { return text && (*text == '-' || *text == '+'); }

// Names are compared whole and without case.
bool OptionNameIs(const char* name, const char* row_name);
