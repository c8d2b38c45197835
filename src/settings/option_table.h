// How the option chains are built: each option is one row (a name and a
// small handler); a group captures every name beginning with its prefix.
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
  const char* option;  // the whole argument, prefix included
  const char* name;    // without its '-' or '+'
  char prefix;         // '-', '+' or 0
  int used_values = 0;       // values taken, see UseValue
  bool stop_chains = false;  // set by options that end the dispatch at once
  bool value_optional = false;  // set by options whose value may be left out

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

struct OptionEntry {
  const char* name;               // whole name of a row, or a group's prefix
  OptionHandler handler;          // a row's handler, or a group's own handler
  const OptionEntry* members;     // a group's rows, ended by a null name
  size_t prefix_length;           // 0 for a row
  bool case_sensitive;            // only the "PDF" group
  bool local_only = false;        // refused from the console and the web
  bool web_refused = false;       // refused from the web (a group: all its rows)
};

#define ROW(n, h) {n, h, nullptr, 0, false, false}
// Rows that read or write files or end the process.
#define LOCAL_ROW(n, h) {n, h, nullptr, 0, false, true}
// Rows the web may not use.
#define NOT_WEB_ROW(n, h) {n, h, nullptr, 0, false, false, true}
#define END_ROWS {nullptr, nullptr, nullptr, 0, false, false}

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

// The option's number value within low..high. The command line and the
// web form refuse anything else (ReadOptionNumber); a settings-file or
// console line leaves the setting as it was and sets LastOptionValueBad
// (the settings-file reader tells it with the file and line).
bool OptionNumberInRange(const OptionContext& ctx, const char* value, long low, long high, long* out);

// Whether a value may be the option's own rather than the next option.
inline bool IsOptionWord(const char* text) { return text && (*text == '-' || *text == '+'); }

// Names are compared whole and without case.
bool OptionNameIs(const char* name, const char* row_name);

// The dispatcher's two chains of rows and groups, each ended by a null name;
// the settings table comes after them.
extern const OptionEntry kFirstChain[];
extern const OptionEntry kSecondChain[];
// Whether a group's prefix captures the name (case-sensitive for "PDF").
bool PrefixMatches(const char* name, const OptionEntry& group);
