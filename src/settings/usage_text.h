// The command syntax overview printed by -h and sent by the console's "help".
#pragma once

inline constexpr int kUsageEntries = 139;

// Each entry holds one or more lines, every one ended by '\n'.
extern const char* const UsageText[kUsageEntries];

// The table and its entry count (the console sends it line by line).
const char* const* GetUsageLines(int* count);
// Writes every entry to standard output, in order.
void PrintUsageText();
