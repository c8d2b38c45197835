// The command syntax overview printed by -h and sent by the console's
// "help", and the manual page made from the same lines.
#pragma once

#include <string>
#include <vector>

// The options of the original overview, in its order; each entry holds one
// or more lines, every one ended by '\n'.
inline constexpr int kUsageEntries = 134;
extern const char* const UsageText[kUsageEntries];

// Every entry of the overview: UsageText, then the other options the
// program takes, grouped (version and output, server and scheduler, log
// layout and conversion, post-processing, PDF), then the closing notes. The
// console sends it line by line.
const char* const* GetUsageLines(int* count);
// The line -h starts with, before the overview.
inline constexpr const char* kUsageSynopsis = "Usage: xvltx [options] log...   (options below; quote wildcards)\n";
// Writes the usage line, then every entry, to standard output.
void PrintUsageText();

// Cuts an option line of the overview into the option as typed and its
// description; false for headings, notes and continuation lines.
bool SplitUsageLine(const std::string& line, std::string* option, std::string* text);

// Every environment variable the program reads, with what it does (the
// manual page's ENVIRONMENT section).
struct EnvironmentEntry {
  const char* name;
  const char* text;
};
const std::vector<EnvironmentEntry>& EnvironmentVariables();

// The exit statuses and what each means (the manual page's EXIT STATUS).
struct ExitStatusEntry {
  const char* status;
  const char* text;
};
const std::vector<ExitStatusEntry>& ExitStatusTable();

// The manual page (roff, man macros) of the same lines.
std::string FormatManualPage();
